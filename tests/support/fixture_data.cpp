#include "tests/support/fixture_data.hpp"

#include <fstream>

#include "store/data_files.hpp"

namespace testing_support {

const std::vector<DataFile>& data_files() {
    static const std::vector<DataFile> files = [] {
        std::vector<DataFile> all;
        for (const auto& file : store::data_files) all.push_back({std::string(file.code), file.length});
        return all;
    }();
    return files;
}

std::uint8_t fixture_byte(const std::string& code, std::size_t index) {
    const unsigned seed = static_cast<unsigned>(code[0]) * 7u + static_cast<unsigned>(code[1]) * 13u;
    // Never zero, so that a loaded byte is told from untouched memory.
    return static_cast<std::uint8_t>(1 + (seed + index * 5u + (index >> 8) * 3u) % 255u);
}

void write_fixture_data(const std::filesystem::path& directory, const std::string& missing, std::size_t extra) {
    std::filesystem::create_directories(directory);
    for (const auto& file : data_files()) {
        if (file.code == missing) continue;
        std::ofstream out(directory / ("VELTOR" + file.code + ".ZEK"), std::ios::binary);
        for (std::size_t i = 0; i < file.length + extra; ++i) out.put(static_cast<char>(fixture_byte(file.code, i)));
    }
}

}  // namespace testing_support
