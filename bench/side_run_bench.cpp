// What a side run costs (host/core/play/side_run.hpp): one switch, a resume and the
// yield that ends its slice, with the program's variables and the machine swapped
// both ways, against a frame's 14.27 ms; the part of it that is the swap of the
// program's variables alone; and a quiet run of the whole show in slices of one frame
// against the same run made at once. Prints figures; asserts nothing.
//
//   build/bench/side_run_bench [DATA_DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "bench/data_set.hpp"
#include "frame/program.hpp"
#include "host/core/play/run.hpp"
#include "host/core/play/side_run.hpp"
#include "platform/clock.hpp"
#include "platform/machine.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A host that sees and hears nothing, with the setup key at frame 140, and yields at
// every frame start when it runs in a side run.
class Quiet : public platform::Host {
public:
    void frame_start(std::uint64_t frame, platform::Machine& machine) override {
        if (frame == 140) machine.keyboard().press({0x2E, 'c'});
        if (host::SideRun::inside()) host::SideRun::yield();
    }
    bool wants_frame(std::uint64_t) override { return false; }
    void frame(std::uint64_t, const platform::FrameImage&) override {}
    void audio(std::span<const std::uint8_t>) override {}
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void trace(const platform::TraceEvent&) override {}
};

double show_seconds(const std::filesystem::path& data) {
    Quiet quiet;
    platform::Machine machine(platform::Profile{}, &quiet, data);
    const auto start = Clock::now();
    host::run_program_on(machine);
    return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::filesystem::path> found = bench_data_set(argc, argv, "side_run_bench");
    if (!found) return 1;
    const std::filesystem::path& data = *found;
    const double frame_us = static_cast<double>(platform::kUnitsPerFrame) * 1e6 / static_cast<double>(platform::kUnitsPerSecond);

    // Both sides with a machine installed and the program's variables loaded, as in a
    // run beside a run.
    platform::Machine machine(platform::Profile{}, nullptr, data);
    platform::MachineScope scope(machine);
    frame::load_program_image();

    constexpr int kSwitches = 2'000;
    double best_switch = 1e9;
    double best_swap = 1e9;
    for (int round = 0; round < 5; ++round) {
        platform::Machine side_machine(platform::Profile{}, nullptr, data);
        host::SideRun side([&] {
            platform::MachineScope side_scope(side_machine);
            frame::load_program_image();
            for (;;) host::SideRun::yield();
        });
        side.resume();
        auto start = Clock::now();
        for (int i = 0; i < kSwitches; ++i) side.resume();
        best_switch = std::min(best_switch, seconds_since(start) * 1e6 / kSwitches);

        // The program's variables, out and in on either side of a switch: two
        // snapshots and two restores.
        start = Clock::now();
        for (int i = 0; i < kSwitches; ++i) {
            const auto first = frame::snapshot_program_image();
            const auto second = frame::snapshot_program_image();
            frame::restore_program_image(*second);
            frame::restore_program_image(*first);
        }
        best_swap = std::min(best_swap, seconds_since(start) * 1e6 / kSwitches);
    }
    std::printf("one switch (resume + yield, the program's variables and the machine swapped both ways): %.1f us,"
                " %.2f%% of a frame (%.2f ms)\n",
                best_switch, 100.0 * best_switch / frame_us, frame_us / 1000.0);
    std::printf("  of which the program's variables, swapped both ways: %.1f us\n", best_swap);

    // A whole quiet show in slices of one frame, beside nothing else, against the show
    // run at once: the best of three each.
    double alone = 1e9;
    double sliced = 1e9;
    std::uint64_t slices = 0;
    for (int round = 0; round < 3; ++round) {
        alone = std::min(alone, show_seconds(data));
        host::SideRun side([&] { show_seconds(data); });
        const auto start = Clock::now();
        slices = 0;
        for (; !side.ended(); ++slices) side.resume();
        sliced = std::min(sliced, seconds_since(start));
    }
    std::printf("a quiet show (%llu frames): %.3f s at once, %.3f s in slices of one frame"
                " (%.1f us a slice more)\n",
                static_cast<unsigned long long>(slices), alone, sliced,
                (sliced - alone) * 1e6 / static_cast<double>(slices));
    return 0;
}
