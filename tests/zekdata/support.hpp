// Shared helpers for the zekdata tests.
#pragma once

#include <array>
#include <span>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>


#include "tools/zekdata/zekdata.hpp"

namespace zekdata_test {

using Bytes = std::vector<std::uint8_t>;

using ExpectedFile = zekdata::DataFile;

// The show's load table: every data file by name, length and the generator that makes it.
inline const std::span<const ExpectedFile> expected_files = zekdata::data_files();

inline int le16(const Bytes& b, std::size_t word) {
    return b.at(2 * word) | (b.at(2 * word + 1) << 8);
}

inline Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Brightness of palette entry i as the sum of its three levels.
inline int brightness(const Bytes& palette, int i) {
    const auto at = static_cast<std::size_t>(3 * i);
    return palette.at(at) + palette.at(at + 1) + palette.at(at + 2);
}

// A fresh, empty directory of a unique name under the system's temporary directory,
// removed afterwards; two test runs at once never share one.
class TempDir : public zekdata::TemporaryDirectory {
public:
    explicit TempDir(std::string_view tag) : zekdata::TemporaryDirectory("zekdata_test_" + std::string(tag)) {}
};

}  // namespace zekdata_test
