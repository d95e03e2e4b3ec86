// A side run in WebAssembly (host/core/play/side_run.cpp's fibers) under the page's
// Asyncify, in Node: a run of the whole show that, like the page, awaits JavaScript
// between frames, resumes at each frame start a side run of a second whole show that
// yields every few frames; each must hand out what it would alone, the one with
// sound, the other silent. Then a side run abandoned midway, with awaits between its
// slices, unwinds and leaves no machine installed. Prints what differs and exits 1.
//
//   node build-web/side_run_check.js DATA_DIR   (test.sh builds and runs it)
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/play/run.hpp"
#include "host/core/play/side_run.hpp"
#include "platform/machine.hpp"

namespace {

// The page's waits give the browser its turn: Asyncify unwinds the module's stack
// and rewinds it when the promise settles.
// clang-format off
EM_ASYNC_JS(void, js_next_turn, (), { await new Promise((resolve) => setTimeout(resolve, 0)); });
// clang-format on

std::filesystem::path data_directory;

// What a run hands out: the picture of every fifth frame, the sound, the events.
class Recorder : public platform::Host {
public:
    explicit Recorder(platform::Keystroke setup_key) : setup_key_(setup_key) {}

    std::function<void(std::uint64_t)> at_frame_start = [](std::uint64_t) {};
    struct Record {
        int status = -1;
        std::uint64_t end_frame = 0;
        std::vector<std::uint64_t> pictures;
        std::vector<std::uint8_t> sound;
        std::vector<std::string> events;
    } record;

    void frame_start(std::uint64_t frame, platform::Machine& machine) override {
        if (frame == 140) machine.keyboard().press(setup_key_);
        at_frame_start(frame);
    }
    bool wants_frame(std::uint64_t frame) override { return frame % 5 == 0; }
    void frame(std::uint64_t frame, const platform::FrameImage& image) override {
        std::uint64_t print = frame;
        for (const std::uint8_t byte : image.rgb) print = print * 1'000'003u + byte;
        record.pictures.push_back(print);
    }
    void audio(std::span<const std::uint8_t> samples) override {
        record.sound.insert(record.sound.end(), samples.begin(), samples.end());
    }
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void trace(const platform::TraceEvent& e) override {
        record.events.push_back(std::to_string(e.frame) + ":" + std::to_string(static_cast<int>(e.kind)) + ":" +
                                std::to_string(e.value));
    }

    Record run() {
        platform::Machine machine(platform::Profile{}, this, data_directory);
        record.status = host::run_program_on(machine);
        record.end_frame = machine.frame();
        return record;
    }

private:
    platform::Keystroke setup_key_;
};

constexpr platform::Keystroke kSound{0x2E, 'c'};
constexpr platform::Keystroke kSilence{0x39, ' '};

bool same(const Recorder::Record& got, const Recorder::Record& alone, const char* which) {
    const bool equal = got.status == alone.status && got.end_frame == alone.end_frame &&
                       got.pictures == alone.pictures && got.sound == alone.sound && got.events == alone.events;
    std::printf("%s: %s (%llu frames, %zu pictures, %zu bytes of sound, %zu events; alone %llu, %zu, %zu, %zu)\n",
                which, equal ? "as alone" : "DIFFERS from the run alone", static_cast<unsigned long long>(got.end_frame),
                got.pictures.size(), got.sound.size(), got.events.size(),
                static_cast<unsigned long long>(alone.end_frame), alone.pictures.size(), alone.sound.size(),
                alone.events.size());
    return equal;
}

bool two_runs_side_by_side() {
    const Recorder::Record with_sound = Recorder(kSound).run();
    const Recorder::Record in_silence = Recorder(kSilence).run();
    if (with_sound.sound == in_silence.sound) {
        std::printf("the runs with sound and in silence sound the same\n");
        return false;
    }
    Recorder::Record side;
    host::SideRun survey([&] {
        Recorder recorder(kSilence);
        recorder.at_frame_start = [](std::uint64_t frame) {
            if (frame % 3 == 2) host::SideRun::yield();
        };
        side = recorder.run();
    });
    Recorder watched(kSound);
    std::uint64_t slices = 0;
    watched.at_frame_start = [&](std::uint64_t frame) {
        if (frame % 4 == 0) js_next_turn();
        if (survey.ended()) return;
        survey.resume();
        ++slices;
    };
    const Recorder::Record seen = watched.run();
    std::printf("the side run went in %llu slices\n", static_cast<unsigned long long>(slices));
    bool ok = survey.ended() && slices > 1000;
    ok = same(seen, with_sound, "the watched run, with sound") && ok;
    ok = same(side, in_silence, "the side run, in silence") && ok;
    return ok;
}

bool abandoned_midway() {
    bool unwound = false;
    {
        host::SideRun side([&] {
            struct Mark {
                bool& done;
                ~Mark() { done = true; }
            } unwinding{unwound};
            Recorder recorder(kSilence);
            recorder.at_frame_start = [](std::uint64_t) { host::SideRun::yield(); };
            recorder.run();
        });
        for (int slice = 0; slice < 300 && !side.ended(); ++slice) {
            side.resume();
            if (slice % 10 == 0) js_next_turn();
        }
        if (side.ended()) {
            std::printf("a side run to abandon midway: ENDED FIRST\n");
            return false;
        }
    }
    const bool none_installed = platform::detail::installed_machine == nullptr;
    std::printf("a side run abandoned midway: %s, %s\n", unwound ? "unwound" : "NOT UNWOUND",
                none_installed ? "no machine installed after" : "A MACHINE LEFT INSTALLED");
    return unwound && none_installed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: node side_run_check.js DATA_DIR\n");
        return 2;
    }
    data_directory = argv[1];
    bool ok = two_runs_side_by_side();
    ok = abandoned_midway() && ok;
    std::printf("%s\n", ok ? "side runs: passed" : "side runs: FAILED");
    // After an await, what main returns reaches no one: main was entered again from
    // JavaScript by Asyncify. The status goes to Node through exit().
    std::exit(ok ? 0 : 1);
}
