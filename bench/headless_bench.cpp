// How fast the headless host runs the show: emulated seconds per second of wall time,
// with and without composing every displayed frame. Prints figures; asserts nothing.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "host/run.hpp"
#include "platform/pc.hpp"
#include "tools/zekdata/zekdata.hpp"

namespace {

class BenchHost : public platform::Host {
public:
    explicit BenchHost(bool compose) : compose_(compose) {}
    void frame_start(std::uint64_t frame, platform::Machine& machine) override {
        if (frame == 0) machine.keyboard().press({0x2E, 'c'});
    }
    bool wants_frame(std::uint64_t) override { return compose_; }
    void frame(std::uint64_t, const platform::FrameImage& image) override { checksum_ += image.rgb[image.rgb.size() / 2]; }
    void audio(std::span<const std::uint8_t> samples) override { samples_ += samples.size(); }
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void trace(const platform::TraceEvent&) override {}
    std::uint64_t samples() const { return samples_; }

private:
    bool compose_;
    std::uint64_t checksum_ = 0;
    std::uint64_t samples_ = 0;
};

void measure(const std::filesystem::path& data, bool compose) {
    BenchHost host(compose);
    platform::Machine machine(platform::Profile{}, &host, data);
    const auto start = std::chrono::steady_clock::now();
    const int status = host::run_program_on(machine);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double emulated = platform::seconds(machine.now());
    std::printf("%-22s status %d  %6llu frames  %7.2f s emulated  %7.3f s wall  %8.1f x real time",
                compose ? "composing every frame" : "no frames", status,
                static_cast<unsigned long long>(machine.frame()), emulated, wall, emulated / wall);
    if (compose) std::printf("  %6.1f us a frame", wall * 1e6 / static_cast<double>(machine.frames_composed()));
    std::printf("\n");
}

}  // namespace

int main() {
    const auto data = std::filesystem::temp_directory_path() / ("zek_bench_" + std::to_string(::getpid()));
    if (const std::string error = zekdata::write_data_files(data); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (int round = 0; round < 2; ++round) {
        measure(data, false);
        measure(data, true);
    }
    std::filesystem::remove_all(data);
    return 0;
}
