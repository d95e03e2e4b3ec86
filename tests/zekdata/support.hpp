// Shared helpers for the zekdata tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "tools/zekdata/zekdata.hpp"

namespace zekdata_test {

using Bytes = std::vector<std::uint8_t>;

struct ExpectedFile {
    std::string_view name;
    std::size_t length;
    Bytes (*make)();
};

// The show's load table: every data file by name, length and the generator that makes it.
inline const std::array<ExpectedFile, 21> expected_files = {{
    {"VELTOR00.ZEK", 1200, zekdata::make_stars},
    {"VELTOR01.ZEK", 65340, zekdata::make_zoom_frames},
    {"VELTOR02.ZEK", 768, zekdata::make_working_palette},
    {"VELTOR03.ZEK", 64000, zekdata::make_first_picture},
    {"VELTOR04.ZEK", 31680, zekdata::make_big_font},
    {"VELTOR05.ZEK", 4000, zekdata::make_cell_picture},
    {"VELTOR06.ZEK", 500, zekdata::make_trail_shape},
    {"VELTOR07.ZEK", 1260, zekdata::make_trail_path},
    {"VELTOR08.ZEK", 768, zekdata::make_target_palette},
    {"VELTOR09.ZEK", 64000, zekdata::make_second_picture},
    {"VELTOR10.ZEK", 11280, zekdata::make_panel_font},
    {"VELTOR11.ZEK", 11024, zekdata::make_end_font},
    {"VELTOR12.ZEK", 64000, zekdata::make_third_picture},
    {"VELTOR13.ZEK", 5632, zekdata::make_ball_font},
    {"VELTOR14.ZEK", 25856, zekdata::make_ball_offsets},
    {"VELTORS0.ZEK", 51383, zekdata::make_intro_loop},
    {"VELTORS1.ZEK", 65535, zekdata::make_bridge},
    {"VELTORS2.ZEK", 36070, zekdata::make_picture_loop},
    {"VELTORS3.ZEK", 42040, zekdata::make_show_loop},
    {"VELTORS4.ZEK", 18463, zekdata::make_tunnel_loop},
    {"VELTORS5.ZEK", 31044, zekdata::make_final_sting},
}};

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

// A fresh, empty directory under the system's temporary directory, removed afterwards.
class TempDir {
public:
    explicit TempDir(std::string_view tag)
        : path_(std::filesystem::temp_directory_path() /
                ("zekdata_test_" + std::string(tag) + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace zekdata_test
