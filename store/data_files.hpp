// The data files: 21 raw files read once at start-up, each straight into its final
// place: EMS pages seen through the page frame, tables in the data area, or the five
// sample buffers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace store {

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
