// A set of the 21 data files with recognisable contents, for the loader's tests:
// byte i of each file is fixture_byte(code, i).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/zekdata/zekdata.hpp"

namespace testing_support {

struct DataFile {
    std::string code;  // "00" to "14", "S0" to "S5"
    std::size_t length;
};

// The files with the lengths that the loads read.
const std::vector<DataFile>& data_files();

std::uint8_t fixture_byte(const std::string& code, std::size_t index);

// Writes every file, or all but `missing`, at its length plus `extra` bytes.
void write_fixture_data(const std::filesystem::path& directory, const std::string& missing = "",
                        std::size_t extra = 0);

// A file's bytes, and its lines; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);
std::vector<std::string> lines_of(const std::filesystem::path& path);

// What a shell command did: its exit status (-1 when it did not exit), and what it
// wrote to standard output.
struct Ran {
    int status;
    std::string output;
};
Ran run_command(const std::string& command);

// A fresh directory of a unique name under the system's temporary directory, removed
// by the destructor.
using TemporaryDirectory = zekdata::TemporaryDirectory;

}  // namespace testing_support
