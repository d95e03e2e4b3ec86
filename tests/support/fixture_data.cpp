/*
 * Builds the loader's test fixtures. It copies the data files' codes and lengths once from the
 * store's table, and writes files whose every byte follows fixture_byte. It also provides helpers
 * that read a file back whole or by lines, and that run a shell command, keeping its standard
 * output and exit status.
 */
#include "tests/support/fixture_data.hpp"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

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
    // Code "00" gives seed 48 * 7 + 48 * 13 = 960, so byte 0 is 1 + 960 % 255 = 196 and byte 1 is
    // 1 + 965 % 255 = 201.
    const unsigned seed = static_cast<unsigned>(code[0]) * 7u + static_cast<unsigned>(code[1]) * 13u;
    // Never zero, so that a loaded byte is told from untouched memory.
    return static_cast<std::uint8_t>(1 + (seed + index * 5u + (index >> 8) * 3u) % 255u);
}

void write_fixture_data(const std::filesystem::path& directory, const std::string& missing, std::size_t extra) {
    std::filesystem::create_directories(directory);
    for (const auto& file : data_files()) {
        if (file.code == missing) continue;
        // Each file's name is built from its code; the extra bytes continue the same pattern past
        // the length the loads read.
        std::ofstream out(directory / ("VELTOR" + file.code + ".ZEK"), std::ios::binary);
        for (std::size_t i = 0; i < file.length + extra; ++i) out.put(static_cast<char>(fixture_byte(file.code, i)));
    }
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Ran run_command(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::string output;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // The exit status counts only when the command exited normally; otherwise the result is -1, as
    // it is when popen itself fails.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace testing_support
