// How fast the headless host runs the show: emulated seconds per second of wall time,
// without pictures, composing every displayed frame, and writing every frame as PNG.
// Prints figures; asserts nothing.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "host/core/record/recorder.hpp"
#include "host/core/play/run.hpp"
#include "platform/pc.hpp"
#include "tools/zekdata/zekdata.hpp"

namespace {

// How far each frame goes: not composed at all, composed only, or composed and then written as PNG
// by the recorder.
enum class Output { none, compose, png };

class BenchHost : public platform::Host {
public:
    BenchHost(bool compose, host::Recorder* recorder) : compose_(compose), recorder_(recorder) {}
    // Presses c (scan code 0x2E) as frame 0 starts; this is the only input the run gets.
    void frame_start(std::uint64_t frame, platform::Machine& machine) override {
        if (frame == 0) machine.keyboard().press({0x2E, 'c'});
    }
    // Frames are asked for only when composing, so with Output::none no frame image is made.
    bool wants_frame(std::uint64_t) override { return compose_; }
    void frame(std::uint64_t frame, const platform::FrameImage& image) override {
        checksum_ += image.rgb[image.rgb.size() / 2];
        if (recorder_ != nullptr) recorder_->frame(frame, image);
    }
    void audio(std::span<const std::uint8_t> samples) override { samples_ += samples.size(); }
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void trace(const platform::TraceEvent&) override {}
    std::uint64_t samples() const { return samples_; }

private:
    bool compose_;
    host::Recorder* recorder_;
    std::uint64_t checksum_ = 0;
    std::uint64_t samples_ = 0;
};

// Runs the whole show once on a new machine, timing run_program_on in wall time against the time
// the machine emulated.
void measure(const std::filesystem::path& data, Output output) {
    const bool compose = output != Output::none;
    host::RecorderSettings settings;
    settings.frames_directory = data / "frames";
    std::optional<host::Recorder> recorder;
    // A recorder exists only for the PNG run; the other runs pass the host a null pointer.
    if (output == Output::png) recorder.emplace(settings);
    BenchHost host(compose, recorder ? &*recorder : nullptr);
    platform::Machine machine(platform::Profile{}, &host, data);
    const auto start = std::chrono::steady_clock::now();
    const int status = host::run_program_on(machine);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double emulated = platform::seconds(machine.now());
    // The recorder is finished before its folder is removed, so it never writes into a deleted
    // folder.
    if (recorder) recorder->finish({});
    // The frames folder is removed after every run, so PNG files do not pile up inside the data
    // set.
    std::filesystem::remove_all(*settings.frames_directory);
    const char* name = output == Output::none ? "no frames" : output == Output::compose ? "composing every frame"
                                                                                        : "every frame as PNG";
    std::printf("%-22s status %d  %6llu frames  %7.2f s emulated  %7.3f s wall  %8.1f x real time", name, status,
                static_cast<unsigned long long>(machine.frame()), emulated, wall, emulated / wall);
    // This divides the whole run's wall time by the frames composed, so it includes emulation as
    // well as composing.
    if (compose) std::printf("  %6.1f us a frame", wall * 1e6 / static_cast<double>(machine.frames_composed()));
    std::printf("\n");
}

}  // namespace

int main() {
    // Naming the folder after the process id keeps two benchmark runs from writing into the same
    // folder.
    const auto data = std::filesystem::temp_directory_path() / ("zek_bench_" + std::to_string(::getpid()));
    if (const std::string error = zekdata::write_data_files(data); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The two cheaper outputs are measured twice each, and the PNG run once, last.
    for (int round = 0; round < 2; ++round) {
        measure(data, Output::none);
        measure(data, Output::compose);
    }
    measure(data, Output::png);
    std::filesystem::remove_all(data);
    return 0;
}
