// The data files: 21 raw files read once at start-up, each straight into its final
// place: EMS pages seen through the page frame, tables in the data area, or the five
// sample buffers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace store {

// One of the 21 data files: its two-character code (VELTORxx.ZEK) and the number of
// bytes the show loads from it, which is the file's whole length.
struct DataFile {
    std::string_view code;
    std::uint16_t length;
};

// Every data file the show reads, in the order of their names. The loads, the data
// generator, the tests and run.sh all take the files from here.
inline constexpr std::array<DataFile, 21> data_files = {{
    {"00", 1'200},  {"01", 65'340}, {"02", 768},    {"03", 64'000}, {"04", 31'680}, {"05", 4'000},
    {"06", 500},    {"07", 1'260},  {"08", 768},    {"09", 64'000}, {"10", 11'280}, {"11", 11'024},
    {"12", 64'000}, {"13", 5'632},  {"14", 25'856}, {"S0", 51'383}, {"S1", 65'535}, {"S2", 36'070},
    {"S3", 42'040}, {"S4", 18'463}, {"S5", 31'044},
}};

// The length of the file with this code; 0 for a code that names no file.
constexpr std::uint16_t data_file_length(std::string_view code) {
    for (const DataFile& file : data_files) {
        if (file.code == code) return file.length;
    }
    return 0;
}

// "VELTOR" + code + ".ZEK".
inline std::string data_file_name(std::string_view code) {
    return "VELTOR" + std::string(code) + ".ZEK";
}

struct LoaderState {
    // "VELTORxx.ZEK" and a zero byte; characters 7 and 8 take each load's file code.
    std::array<char, 13> data_file_name = {'V', 'E', 'L', 'T', 'O', 'R', 'x', 'x', '.', 'Z', 'E', 'K', '\0'};
    std::uint16_t load_length = 0;
    std::uint16_t load_segment = 0;
    std::uint16_t load_offset = 0;
};

extern LoaderState loader;

// Reads `load_length` bytes of the file with this two-character code into
// load_segment:load_offset. A missing file ends the program (see data_files.cpp).
void load_data_file(std::string_view file_code);

// All 21 loads and the EMS mappings between them, in their fixed order.
void run_load_sequence();

}  // namespace store
