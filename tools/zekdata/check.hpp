// zekdata --check: reads a directory of data files, ours or anyone's, and tells file
// by file what the show will do with them: a file that is missing, too short or too
// long, and values that break the layout a scene relies on, each with its offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zekdata {

enum class Severity {
    fault,  // breaks the file's layout or a scene's limits: the set is not whole
    note,   // allowed, but shows or sounds worse than the file's author may mean
};

struct Finding {
    Severity severity;
    std::size_t offset;   // byte offset in the file of the value
    std::string message;  // what the value is and what is wrong with it
    // How many values the finding stands for: one, or for the line that counts the
    // rest of a kind, that many.
    std::size_t count = 1;
};

// The findings for one file's contents as the show holds them: `image` is exactly the
// number of bytes the show loads for `code` (a short file padded with the zeros the
// destination keeps, a long one cut). At most a few findings of each kind are listed,
// followed by a count of the others.
std::vector<Finding> check_contents(std::string_view code, std::span<const std::uint8_t> image);

// One sample as the player plays it: the file, its byte index, and its image.
struct SampleImages {
    std::span<const std::uint8_t> s0, s1, s2, s3, s4, s5;
};

// Notes on the joins the sound cues make between samples and within them (a step at
// a join larger than any step inside the music is a click) and on clipped runs, each
// given for the file whose byte comes after the join. The result holds one list per
// sample file, S0 to S5.
std::vector<std::vector<Finding>> check_sample_joins(const SampleImages& samples);

struct FileCheck {
    std::string name;        // VELTORxx.ZEK
    std::string_view code;   // xx
    std::string_view holds;  // what the show takes from it
    std::size_t expected = 0;
    std::size_t actual = 0;  // bytes in the file; 0 when it is missing
    bool present = false;
    std::vector<Finding> findings;

    // How many values are at fault, and how many noted, the uncounted ones included.
    std::size_t faults() const;
    std::size_t notes() const;
    // Present, of the exact length and without a fault.
    bool whole() const;
};

// Every data file of the show, in the order of their names.
std::vector<FileCheck> check_directory(const std::filesystem::path& dir);

// The report, file by file, and a last line that says whether the set is whole.
void print_check(std::span<const FileCheck> files, std::ostream& out);

}  // namespace zekdata
