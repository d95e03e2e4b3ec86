// zekdata: writes the show's 21 data files (pictures, fonts, palettes, tables, the
// flight path and the samples), all drawn, composed and synthesised here.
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

// VELTOR00: the starfield, 200 x, then 200 y, then 200 z (16-bit words).
std::vector<std::uint8_t> make_stars();
// VELTOR01: the zooming animation, 18 frames of 66x55 pixels.
std::vector<std::uint8_t> make_zoom_frames();
// VELTOR02: the working palette of the starfield scenes and the first picture.
std::vector<std::uint8_t> make_working_palette();
// VELTOR03: the first picture, 320x200.
std::vector<std::uint8_t> make_first_picture();
// VELTOR04: the wave scroller's 32x32 font sheet, 960x33.
std::vector<std::uint8_t> make_big_font();
// VELTOR05: the zoom-in scene's 80x50 cell picture.
std::vector<std::uint8_t> make_cell_picture();
// VELTOR06: the dot trail's shape, 125 x then 125 y (16-bit words).
std::vector<std::uint8_t> make_trail_shape();
// VELTOR07: the dot trail's flight path, 630 x bytes then 630 y bytes.
std::vector<std::uint8_t> make_trail_path();
// VELTOR08: the palette of the second picture.
std::vector<std::uint8_t> make_target_palette();
// VELTOR09: the second picture, 320x200.
std::vector<std::uint8_t> make_second_picture();
// VELTOR10: the intro panels' 16x16 font sheet, 705x16.
std::vector<std::uint8_t> make_panel_font();
// VELTOR11: the end scroller's 16x16 font sheet, 689x16.
std::vector<std::uint8_t> make_end_font();
// VELTOR12: the third picture, 320x200, in the VGA's default 256-colour palette.
std::vector<std::uint8_t> make_third_picture();
// VELTOR13: the ball scroller's font, 44 glyphs of 8x8 cells.
std::vector<std::uint8_t> make_ball_font();
// VELTOR14: the ball scroller's offset table, 202 blocks of 64 words.
std::vector<std::uint8_t> make_ball_offsets();

// The samples: unsigned 8-bit mono at 1,193,182 / 105 samples a second.
// VELTORS0: the intro loop.
std::vector<std::uint8_t> make_intro_loop();
// VELTORS1: the bridge after the zooming animation, played once from byte 1.
std::vector<std::uint8_t> make_bridge();
// VELTORS2: the loop under the first picture.
std::vector<std::uint8_t> make_picture_loop();
// VELTORS3: the picture show's loop (bytes 0..21019) and its lead-out (21020..42039).
std::vector<std::uint8_t> make_show_loop();
// VELTORS4: the loop of the last scenes (bytes 128..18462; 0..127 are never played).
std::vector<std::uint8_t> make_tunnel_loop();
// VELTORS5: the closing sting, played once from byte 1.
std::vector<std::uint8_t> make_final_sting();

// Sample rate of the player, samples per second.
inline constexpr double sample_rate = 1193182.0 / 105.0;

struct DataFile {
    std::string name;    // VELTORxx.ZEK
    std::size_t length;  // what the show loads of it: the whole file
    std::vector<std::uint8_t> (*make)();
};

// The show's 21 files in the order of their names, VELTOR00..14 then VELTORS0..S5,
// each with its generator.
std::span<const DataFile> data_files();

// Writes every file into dir, creating dir if needed. Returns an empty string on
// success, otherwise a one-line description of what failed.
std::string write_data_files(const std::filesystem::path& dir);

// A fresh, empty directory of a name of its own ("<tag>_XXXXXX") under the system's
// temporary directory, removed with everything in it when the object goes.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(std::string_view tag);
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The command line: zekdata DIR writes the files, zekdata --list names them, zekdata
// --check DIR checks a set. Returns the exit status (0 done or the set is whole, 1 a
// file could not be written or the set is not whole, 2 wrong arguments).
int run_cli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace zekdata
