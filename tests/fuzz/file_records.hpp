// What the fuzz targets that take data files apart share: their input is records of a
// file byte (the low five bits, modulo 21, choose the file; bit 7 takes it away, else
// bit 6 puts a directory there), then for bytes a 16-bit little-endian length and that
// many bytes. Their seeds are a record of each file as the free set has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/zekdata/zekdata.hpp"

namespace fuzz_files {

// `path` made a file holding `size` bytes from `bytes`, whatever stood there before.
inline void write_file(const std::filesystem::path& path, const std::uint8_t* bytes, std::size_t size) {
    std::filesystem::remove_all(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// With ZEK_FUZZ_WRITE_SEEDS=DIR in the environment: writes a seed for each of the free
// set's files there, as a record, and ends the process. Otherwise nothing.
inline void write_free_set_seeds_if_asked() {
    const char* seeds = std::getenv("ZEK_FUZZ_WRITE_SEEDS");
    if (seeds == nullptr) return;
    std::filesystem::create_directories(seeds);
    for (std::size_t i = 0; i < zekdata::data_files().size(); ++i) {
        const zekdata::DataFile& file = zekdata::data_files()[i];
        const std::vector<std::uint8_t> bytes = file.make();
        std::ofstream out(std::filesystem::path(seeds) / ("free_" + file.name), std::ios::binary | std::ios::trunc);
        const char head[3] = {static_cast<char>(i), static_cast<char>(bytes.size() & 0xFF), static_cast<char>(bytes.size() >> 8)};
        out.write(head, 3);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::exit(0);
}

}  // namespace fuzz_files
