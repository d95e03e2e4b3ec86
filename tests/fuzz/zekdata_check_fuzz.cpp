// `zekdata --check` on hostile files: a directory holding the free set, in which the
// input's records replace files with their bytes, take them away or put a directory
// in their place. The check must neither crash nor read out of bounds, and its report
// must name every file with what it found there: each file's line, a finding for every
// fault, and a last line that says whether the set is whole, as its exit status does.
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
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/file_records.hpp"
#include "tests/fuzz/input_rate.hpp"
#include "tests/fuzz/scratch_directory.hpp"
#include "tools/zekdata/check.hpp"
#include "tools/zekdata/zekdata.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct FreeSet {
    fuzz_files::ScratchDirectory directory{"zek_check_fuzz"};
    std::vector<std::string> names;
    std::vector<Bytes> files;
    std::vector<bool> changed;  // by the last input
};

FreeSet& free_set() {
    static FreeSet* set = [] {
        auto* s = new FreeSet;
        for (const zekdata::DataFile& file : zekdata::data_files()) {
            s->names.push_back(file.name);
            s->files.push_back(file.make());
        }
        s->changed.assign(s->files.size(), true);
        return s;
    }();
    return *set;
}

[[noreturn]] void fail(const std::string& report, const std::string& what) {
    std::fprintf(stderr, "zekdata --check: %s\nits report:\n%s\n", what.c_str(), report.c_str());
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
    const std::filesystem::path& dir = set.directory.path();
    // The free set's files again where the last input changed them.
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        if (set.changed[i]) fuzz_files::write_file(dir / set.names[i], set.files[i].data(), set.files[i].size());
    }
    std::vector<bool>& changed = set.changed;
    std::fill(changed.begin(), changed.end(), false);
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t head = data[at++];
        const std::size_t index = (head & 0x1F) % set.files.size();
        const std::filesystem::path path = dir / set.names[index];
        changed[index] = true;
        if ((head & 0x80) != 0) {
            std::filesystem::remove_all(path);
        } else if ((head & 0x40) != 0) {
            std::filesystem::remove_all(path);
            std::filesystem::create_directory(path);
        } else {
            if (at + 2 > size) break;
            const std::size_t length = static_cast<std::size_t>(data[at] | data[at + 1] << 8);
            at += 2;
            const std::size_t taken = std::min(length, size - at);
            fuzz_files::write_file(path, data + at, taken);
            at += taken;
        }
    }

    std::ostringstream out, err;
    const std::string dir_text = dir.string();
    const std::string_view args[] = {"zekdata", "--check", dir_text};
    const int status = zekdata::run_cli(args, out, err);
    const std::string report = out.str() + err.str();
    // Each file's line, and what it says of the file as the input left it.
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        const std::string& name = set.names[i];
        const std::size_t line_at = report.find("\n" + name + "  ");
        const std::size_t at_start = report.starts_with(name + "  ") ? 0 : std::string::npos;
        const std::size_t begins = at_start == 0 ? 0 : line_at == std::string::npos ? line_at : line_at + 1;
        if (begins == std::string::npos) fail(report, name + " is not named");
        const std::string line = report.substr(begins, report.find('\n', begins) - begins);
        std::error_code error;
        const std::filesystem::path path = dir / name;
        const std::string_view told = !std::filesystem::is_regular_file(path, error) ? "missing"
                                      : !changed[i] && name[6] != 'S' ? ", ok"
                                      : std::filesystem::file_size(path, error) < set.files[i].size() ? "too short"
                                      : std::filesystem::file_size(path, error) > set.files[i].size() ? "too long"
                                      : " bytes";
        if (line.find(told) == std::string::npos) fail(report, name + "'s line does not say '" + std::string(told) + "'");
    }
    const bool says_whole = report.find("The set is whole") != std::string::npos;
    const bool says_not = report.find("The set is not whole") != std::string::npos;
    if (says_whole == says_not) fail(report, "the last line does not say whether the set is whole");
    if (status != (says_whole ? 0 : 1)) fail(report, "exit status " + std::to_string(status));
    return 0;
}
