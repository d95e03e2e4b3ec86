#include <array>
#include <fstream>
#include <ostream>
#include <system_error>

#include "tools/zekdata/zekdata.hpp"

namespace zekdata {

namespace {

constexpr std::array<DataFile, 21> files = {{
    {"VELTOR00.ZEK", 1200, make_stars},
    {"VELTOR01.ZEK", 65340, make_zoom_frames},
    {"VELTOR02.ZEK", 768, make_working_palette},
    {"VELTOR03.ZEK", 64000, make_first_picture},
    {"VELTOR04.ZEK", 31680, make_big_font},
    {"VELTOR05.ZEK", 4000, make_cell_picture},
    {"VELTOR06.ZEK", 500, make_trail_shape},
    {"VELTOR07.ZEK", 1260, make_trail_path},
    {"VELTOR08.ZEK", 768, make_target_palette},
    {"VELTOR09.ZEK", 64000, make_second_picture},
    {"VELTOR10.ZEK", 11280, make_panel_font},
    {"VELTOR11.ZEK", 11024, make_end_font},
    {"VELTOR12.ZEK", 64000, make_third_picture},
    {"VELTOR13.ZEK", 5632, make_ball_font},
    {"VELTOR14.ZEK", 25856, make_ball_offsets},
    {"VELTORS0.ZEK", 51383, make_intro_loop},
    {"VELTORS1.ZEK", 65535, make_bridge},
    {"VELTORS2.ZEK", 36070, make_picture_loop},
    {"VELTORS3.ZEK", 42040, make_show_loop},
    {"VELTORS4.ZEK", 18463, make_tunnel_loop},
    {"VELTORS5.ZEK", 31044, make_final_sting},
}};

constexpr std::string_view usage =
    "usage: zekdata DIR\n"
    "Writes the show's 21 data files (VELTOR00.ZEK .. VELTORS5.ZEK) into DIR.\n";

}  // namespace

std::span<const DataFile> data_files() { return files; }

std::string write_data_files(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return "cannot create directory " + dir.string() + ": " + ec.message();
    for (const DataFile& file : files) {
        const std::vector<std::uint8_t> bytes = file.make();
        const std::filesystem::path path = dir / std::string(file.name);
        if (bytes.size() != file.length) {
            return "internal error: " + std::string(file.name) + " came out " +
                   std::to_string(bytes.size()) + " bytes long instead of " +
                   std::to_string(file.length);
        }
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        if (stream) {
            stream.write(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<std::streamsize>(bytes.size()));
            stream.close();
        }
        if (!stream) return "cannot write " + path.string();
    }
    return {};
}

int run_cli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
        out << usage;
        return 0;
    }
    if (args.size() != 2 || args[1].empty() || args[1].starts_with('-')) {
        err << usage;
        return 2;
    }
    const std::string problem = write_data_files(std::filesystem::path(args[1]));
    if (!problem.empty()) {
        err << "zekdata: " << problem << '\n';
        return 1;
    }
    return 0;
}

}  // namespace zekdata
