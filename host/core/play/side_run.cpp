#include "host/core/play/side_run.hpp"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "frame/program.hpp"
#include "platform/machine.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten/fiber.h>
#else
#include <pthread.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#endif

namespace host {

namespace {

// The side run whose body runs now; null while none does. Only one side runs at a
// time, and each switch hands over with a happens-before (a thread's baton, or the one
// thread of a page), so a plain variable does.
SideRun* current_side_run = nullptr;

}  // namespace

#ifdef __EMSCRIPTEN__

// A fiber: a C stack of its own, and room for Asyncify to keep each side's call
// stack while the other side runs. A switch unwinds the side that leaves down to the
// module's entry from JavaScript and rewinds the other one's from there.
struct SideRun::Stack {
    static constexpr std::size_t kCStackBytes = 512 * 1024;
    // A side's call stack at a switch: a whole run of the show down to a frame start
    // (the page keeps its own with 64 KB, web.cmake), with room to spare.
    static constexpr std::size_t kKeptStackBytes = 128 * 1024;

    struct Free {
        void operator()(void* memory) const { std::free(memory); }
    };
    using Memory = std::unique_ptr<void, Free>;
    static Memory allocate(std::size_t bytes) {
        void* memory = std::aligned_alloc(16, bytes);
        if (memory == nullptr) throw std::bad_alloc();
        return Memory(memory);
    }

    Memory c_stack = allocate(kCStackBytes);
    Memory body_kept = allocate(kKeptStackBytes);
    Memory caller_kept = allocate(kKeptStackBytes);
    emscripten_fiber_t body{};
    emscripten_fiber_t caller{};
    bool begun = false;

    // A fiber's entry never returns: at the body's end it hands back for good, and
    // nothing switches to it again.
    static void entry(void* argument) {
        auto* run = static_cast<SideRun*>(argument);
        run->run_body();
        run->stack_->to_caller();
        std::abort();
    }

    void prepare(SideRun& run) {
        if (begun) return;
        emscripten_fiber_init(&body, &entry, &run, c_stack.get(), kCStackBytes, body_kept.get(), kKeptStackBytes);
        begun = true;
    }
    void to_body() {
        // The caller may itself be a body, on a fiber of its own: the context is
        // whichever runs now.
        emscripten_fiber_init_from_current_context(&caller, caller_kept.get(), kKeptStackBytes);
        emscripten_fiber_swap(&caller, &body);
    }
    void to_caller() { emscripten_fiber_swap(&body, &caller); }
    // Nothing to wait for: the fiber has handed back for good, and its stacks go with
    // the side run.
    void ended() {}
};

#else

// A thread used as a coroutine: a baton under a mutex says whose turn it is, and
// each side waits for its turn while the other runs. The thread begins at the first
// switch to the body and ends with the body.
struct SideRun::Stack {
    std::mutex mutex;
    std::condition_variable turn_changed;
    bool body_turn = false;
    std::thread thread;

    ~Stack() { ended(); }

    void prepare(SideRun& run) {
        if (!thread.joinable()) start(run);
    }
    void to_body() {
        std::unique_lock lock(mutex);
        body_turn = true;
        turn_changed.notify_all();
        turn_changed.wait(lock, [this] { return !body_turn; });
    }
    void to_caller() {
        std::unique_lock lock(mutex);
        hand_back();
        turn_changed.wait(lock, [this] { return body_turn; });
    }
    void ended() {
        if (thread.joinable()) thread.join();
    }

private:
    // With the mutex held.
    void hand_back() {
        body_turn = false;
        turn_changed.notify_all();
    }

    // The thread waits for its first turn.
    void start(SideRun& run) {
        // The stop signals go to the thread that runs the show: the new thread is born
        // with them blocked, as the caller's are while it starts.
        sigset_t stop_signals;
        sigemptyset(&stop_signals);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_signals, signal);
        sigset_t caller_mask;
        pthread_sigmask(SIG_BLOCK, &stop_signals, &caller_mask);
        struct Restore {
            const sigset_t& mask;
            ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
        } restore{caller_mask};
        thread = std::thread([this, &run] {
            {
                std::unique_lock lock(mutex);
                turn_changed.wait(lock, [this] { return body_turn; });
            }
            run.run_body();
            std::lock_guard lock(mutex);
            hand_back();
        });
    }
};

#endif

SideRun::SideRun(std::function<void()> body) : body_(std::move(body)), stack_(std::make_unique<Stack>()) {}

SideRun::~SideRun() {
    if (started_ && !ended_) {
        abandoning_ = true;
        try {
            resume();
        } catch (...) {
            // What the body's unwinding threw: it has ended all the same.
        }
    }
    stack_->ended();
}

void SideRun::resume() {
    if (running_) throw std::logic_error("a side run resumed from its own body");
    if (ended_) throw std::logic_error("a side run resumed after its end");
    // What may fail comes first, while nothing has changed yet.
    const std::shared_ptr<const frame::ProgramImage> caller_image = frame::snapshot_program_image();
    stack_->prepare(*this);
    platform::Machine* const caller_machine = enter_body();
    stack_->to_body();
    leave_body(*caller_image, caller_machine);
    if (ended_) stack_->ended();
    if (failure_ != nullptr) std::rethrow_exception(std::exchange(failure_, nullptr));
}

// Neither of these fails but for want of memory, and then the caller's state cannot
// be put back: the process ends.

platform::Machine* SideRun::enter_body() noexcept {
    platform::Machine* const caller_machine = platform::detail::uninstall_machine();
    if (image_ != nullptr) frame::restore_program_image(*image_);
    image_.reset();
    platform::detail::install_machine(std::exchange(machine_, nullptr));
    outer_ = std::exchange(current_side_run, this);
    running_ = true;
    started_ = true;
    return caller_machine;
}

void SideRun::leave_body(const frame::ProgramImage& caller_image, platform::Machine* caller_machine) noexcept {
    running_ = false;
    current_side_run = outer_;
    // A body that has ended has nothing to keep: its machine's scope has closed.
    machine_ = platform::detail::uninstall_machine();
    if (!ended_) image_ = frame::snapshot_program_image();
    frame::restore_program_image(caller_image);
    platform::detail::install_machine(caller_machine);
}

void SideRun::yield() {
    SideRun* const run = current_side_run;
    if (run == nullptr) throw std::logic_error("a yield outside a side run");
    // Abandoned, the body only unwinds: it does not hand back again until its end.
    if (!run->abandoning_) run->stack_->to_caller();
    if (run->abandoning_) throw SideRunAbandoned{};
}

bool SideRun::inside() {
    return current_side_run != nullptr;
}

void SideRun::run_body() noexcept {
    try {
        body_();
    } catch (const SideRunAbandoned&) {
        // Abandoned, and unwound to here: the end of the body.
    } catch (...) {
        failure_ = std::current_exception();
    }
    ended_ = true;
}

}  // namespace host
