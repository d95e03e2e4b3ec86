// The load table on hostile files: the 21 files read at start, each the free set's or
// the input's bytes (short, long, empty, of another file's kind), taken away or a
// directory in its place. The program runs from the setup key through every load to
// the first scene's start, and no further. Whatever the files are, it must neither
// touch memory it does not own nor hang; a file that cannot be read ends it at once,
// with status 1 and a message on the screen that names the file, and a set that can
// be read brings it to the first scene.
//
// Input: records of a file byte (the low five bits, modulo 21, choose the file; bit 7
// takes it away, else bit 6 puts a directory there), then for bytes a 16-bit
// little-endian length and that many bytes (fewer when the input ends first). With
// ZEK_FUZZ_WRITE_SEEDS=DIR in the environment the target writes its seeds there, a
// record of each file as the free set has it, and ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/core/play/run.hpp"
#include "platform/machine.hpp"
#include "store/data_files.hpp"
#include "tests/fuzz/file_records.hpp"
#include "tests/fuzz/input_rate.hpp"
#include "tests/fuzz/scratch_directory.hpp"
#include "tools/zekdata/zekdata.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The loads take a few frames after the setup key; far more have hung.
constexpr std::uint64_t kFrameBound = 2'000;

struct FirstScene {};

class LoadHost : public platform::Host {
public:
    void frame_start(std::uint64_t frame, platform::Machine& machine) override {
        if (frame == 0) machine.keyboard().press(platform::Keystroke{0x2E, 'c'});
        if (frame > kFrameBound) {
            std::fprintf(stderr, "the loads have not ended after %llu frames\n", static_cast<unsigned long long>(frame));
            std::abort();
        }
    }
    bool wants_frame(std::uint64_t) override { return false; }
    void frame(std::uint64_t, const platform::FrameImage&) override {}
    void audio(std::span<const std::uint8_t>) override {}
    void console_line(std::string_view line) override { screen += std::string(line) + '\n'; }
    void notice(std::string_view) override {}
    void trace(const platform::TraceEvent&) override {}
    bool plays_scene(char, platform::Machine&) override { throw FirstScene{}; }

    std::string screen;
};

struct FreeSet {
    fuzz_files::ScratchDirectory directory{"zek_load_fuzz"};
    std::vector<Bytes> files;
    std::vector<bool> changed;  // by the last input
};

FreeSet& free_set() {
    static FreeSet* set = [] {
        auto* s = new FreeSet;
        for (const zekdata::DataFile& file : zekdata::data_files()) s->files.push_back(file.make());
        s->changed.assign(s->files.size(), true);
        return s;
    }();
    return *set;
}

std::filesystem::path file_path(std::size_t index) {
    return free_set().directory.path() / store::data_file_name(store::data_files[index].code);
}

void write_file(std::size_t index, const std::uint8_t* bytes, std::size_t size) {
    fuzz_files::write_file(file_path(index), bytes, size);
}

[[noreturn]] void fail(const std::string& what, const std::string& screen) {
    std::fprintf(stderr, "the loads: %s\nthe screen:\n%s\n", what.c_str(), screen.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_files::write_free_set_seeds_if_asked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FreeSet& set = free_set();
    fuzz_rate::count_input();
    // The free set's files again where the last input changed them.
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        if (set.changed[i]) write_file(i, set.files[i].data(), set.files[i].size());
    }
    std::fill(set.changed.begin(), set.changed.end(), false);
    std::optional<std::size_t> first_unreadable;
    std::vector<bool> unreadable(set.files.size(), false);
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t head = data[at++];
        const std::size_t index = (head & 0x1F) % set.files.size();
        unreadable[index] = (head & 0xC0) != 0;
        set.changed[index] = true;
        if ((head & 0x80) != 0) {
            std::filesystem::remove_all(file_path(index));
        } else if ((head & 0x40) != 0) {
            std::filesystem::remove_all(file_path(index));
            std::filesystem::create_directory(file_path(index));
        } else {
            if (at + 2 > size) {
                write_file(index, nullptr, 0);
                break;
            }
            const std::size_t length = static_cast<std::size_t>(data[at] | data[at + 1] << 8);
            at += 2;
            const std::size_t taken = std::min(length, size - at);
            write_file(index, data + at, taken);
            at += taken;
        }
    }
    for (std::size_t i = 0; i < unreadable.size() && !first_unreadable; ++i) {
        if (unreadable[i]) first_unreadable = i;
    }

    LoadHost host;
    platform::Machine machine(platform::Profile{}, &host, set.directory.path());
    bool reached_scene = false;
    int status = -1;
    try {
        status = host::run_program_on(machine);
    } catch (const FirstScene&) {
        reached_scene = true;
    }
    if (!first_unreadable) {
        if (!reached_scene) fail("a set that can be read ends with status " + std::to_string(status), host.screen);
        return 0;
    }
    if (reached_scene) fail("the first scene begins without a file", host.screen);
    if (status != 1) fail("a missing file ends with status " + std::to_string(status), host.screen);
    const std::string name = store::data_file_name(store::data_files[*first_unreadable].code);
    if (host.screen.find(name + " is missing") == std::string::npos) fail(name + " is not named", host.screen);
    return 0;
}
