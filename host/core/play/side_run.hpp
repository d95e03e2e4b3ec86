// A second run of the program beside the first, in slices: a body of straight-line
// code (a whole run of the show, say) with a stack of its own, which runs until it
// yields and goes on from there at the next resume. The show's code keeps its
// variables with static lifetime and reaches the one installed machine, so at each
// switch the program's variables and the installed machine are put away and the other
// side's put back: each side sees only its own, as if it ran alone.
//
// Only one side runs at a time, and a body runs only inside resume(). Natively the
// body's stack is a thread's, used as a coroutine (the stop signals stay with the
// thread that runs the show); in a web page it is a fiber's, which the page's Asyncify
// unwinds and rewinds at each switch.
#pragma once

#include <exception>
#include <functional>
#include <memory>

namespace frame {
struct ProgramImage;
}
namespace platform {
class Machine;
}

namespace host {

// Thrown out of yield() inside a side run that is being abandoned: it must be let
// through.
struct SideRunAbandoned {};

class SideRun {
public:
    explicit SideRun(std::function<void()> body);
    // A body that has begun and not ended is abandoned: resumed once more, its yield()
    // throws SideRunAbandoned, and it unwinds to its end.
    ~SideRun();
    SideRun(const SideRun&) = delete;
    SideRun& operator=(const SideRun&) = delete;

    // Runs the body (from its start, or from where it yielded) until it yields or ends.
    // Meanwhile the program's variables and the installed machine are the side run's;
    // when resume returns they are the caller's again, exactly as they were. An
    // exception that escapes the body is rethrown here. Not after the body's end, nor
    // from inside the body itself.
    void resume();
    bool ended() const { return ended_; }

    // Inside a body: hands control back to the caller of resume().
    static void yield();
    // Whether the code calling it runs inside a side run's body.
    static bool inside();

private:
    // The body's own stack and the switches to it and back, as the platform has them.
    struct Stack;

    // On the body's stack: the body, to its end, however it ends.
    void run_body() noexcept;
    // The caller's machine out (returned) and the body's program variables and machine
    // in; and the reverse, the caller's variables as `caller_image` has them.
    platform::Machine* enter_body() noexcept;
    void leave_body(const frame::ProgramImage& caller_image, platform::Machine* caller_machine) noexcept;

    std::function<void()> body_;
    std::unique_ptr<Stack> stack_;
    // The body's program variables and machine while the caller runs. No image before
    // the body's first start: what the body runs loads one of its own.
    std::shared_ptr<const frame::ProgramImage> image_;
    platform::Machine* machine_ = nullptr;
    std::exception_ptr failure_;
    // The side run whose body called resume(), when side runs nest.
    SideRun* outer_ = nullptr;
    bool started_ = false;
    bool running_ = false;
    bool ended_ = false;
    bool abandoning_ = false;
};

}  // namespace host
