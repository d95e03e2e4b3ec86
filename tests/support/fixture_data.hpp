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

// A fresh directory of a unique name under the system's temporary directory, removed
// by the destructor.
using TemporaryDirectory = zekdata::TemporaryDirectory;

}  // namespace testing_support
