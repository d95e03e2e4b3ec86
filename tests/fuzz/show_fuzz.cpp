// Hostile data for the whole show: libFuzzer gives bytes, which replace any of the 21
// data files (shorter, longer, empty or garbage); the others are the free set. The
// show then runs headless from the setup key to its end, with samples or in silence,
// through every scene. Whatever the files hold, it must neither touch memory it does
// not own nor hang; the sanitizers and a bound on its frames tell.
//
// Input: one byte whose low bit chooses samples, then records of a file index byte
// (mod 21), a 16-bit little-endian length and that many bytes (fewer when the input
// ends first).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "frame/program.hpp"
#include "host/core/play/run.hpp"
#include "platform/machine.hpp"
#include "store/data_files.hpp"
#include "tools/zekdata/zekdata.hpp"
#include "tests/fuzz/input_rate.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The show is about 8,500 frames long; a run far past that has hung.
constexpr std::uint64_t kFrameBound = 20'000;

struct FreeSet {
    std::vector<Bytes> files;
    std::filesystem::path directory;
};

FreeSet& free_set() {
    static FreeSet set = [] {
        FreeSet s;
        for (const zekdata::DataFile& file : zekdata::data_files()) s.files.push_back(file.make());
        s.directory = std::filesystem::temp_directory_path() / ("zek_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(s.directory);
        return s;
    }();
    return set;
}

class FuzzHost : public platform::Host {
public:
    explicit FuzzHost(bool samples) : samples_(samples) {}
    void frame_start(std::uint64_t frame, platform::Machine& machine) override {
        if (frame == 0) machine.keyboard().press(samples_ ? platform::Keystroke{0x2E, 'c'} : platform::Keystroke{0x39, ' '});
        if (frame > kFrameBound) {
            std::fprintf(stderr, "the show has not ended after %llu frames\n", static_cast<unsigned long long>(frame));
            std::abort();
        }
    }
    bool wants_frame(std::uint64_t frame) override { return frame % 97 == 0; }  // composition too, now and then
    void frame(std::uint64_t, const platform::FrameImage&) override {}
    void audio(std::span<const std::uint8_t>) override {}
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void trace(const platform::TraceEvent&) override {}

private:
    bool samples_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FreeSet& set = free_set();
    fuzz_rate::count_input();
    std::vector<Bytes> files = set.files;
    const bool samples = size > 0 && (data[0] & 1) != 0;
    std::size_t at = size > 0 ? 1 : 0;
    while (at + 3 <= size) {
        const std::size_t index = data[at] % files.size();
        const std::size_t length = static_cast<std::size_t>(data[at + 1] | data[at + 2] << 8);
        at += 3;
        const std::size_t taken = std::min(length, size - at);
        files[index].assign(data + at, data + at + taken);
        at += taken;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::ofstream out(set.directory / store::data_file_name(store::data_files[i].code), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(files[i].data()), static_cast<std::streamsize>(files[i].size()));
    }
    FuzzHost host(samples);
    platform::Machine machine(platform::Profile{}, &host, set.directory);
    host::run_program_on(machine);
    return 0;
}
