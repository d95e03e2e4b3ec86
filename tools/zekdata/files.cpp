/*
 * Pairs each data-file code of the show with the function that builds its bytes, checks at compile
 * time that this table matches the show's own list, and drives the command line. run_cli picks one
 * of help, version, list, check or write from the arguments. data_files builds the name, length
 * and generator list once, on first use. write_data_files runs each generator, compares the
 * output's length with the expected one before writing, and stops at the first problem with a
 * message; an empty string means success.
 */
#include <algorithm>
#include <array>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <stdlib.h>
#include <system_error>

#include "store/data_files.hpp"
#include "tools/zekdata/check.hpp"
#include "tools/zekdata/zekdata.hpp"
#include "zek_version.hpp"

namespace zekdata {

namespace {

// Matched to store::data_files by position, not by code, so the two lists must keep the same
// order.
struct Generator {
    std::string_view code;
    std::vector<std::uint8_t> (*make)();
};

constexpr std::array<Generator, 21> generators = {{
    {"00", make_stars},
    {"01", make_zoom_frames},
    {"02", make_working_palette},
    {"03", make_first_picture},
    {"04", make_big_font},
    {"05", make_cell_picture},
    {"06", make_trail_shape},
    {"07", make_trail_path},
    {"08", make_target_palette},
    {"09", make_second_picture},
    {"10", make_panel_font},
    {"11", make_end_font},
    {"12", make_third_picture},
    {"13", make_ball_font},
    {"14", make_ball_offsets},
    {"S0", make_intro_loop},
    {"S1", make_bridge},
    {"S2", make_picture_loop},
    {"S3", make_show_loop},
    {"S4", make_tunnel_loop},
    {"S5", make_final_sting},
}};

// Every file the show reads has its generator, in the show's order.
constexpr bool generators_match_the_show() {
    if (generators.size() != store::data_files.size()) return false;
    for (std::size_t i = 0; i < generators.size(); ++i) {
        if (generators[i].code != store::data_files[i].code) return false;
    }
    return true;
}
// Adding, dropping or reordering a file in only one of the two lists stops the build here, instead
// of silently giving a file another file's generator.
static_assert(generators_match_the_show());

#ifndef ZEK_DOC_DIR
// Can be set at build time; only used to point the usage text at the format description.
#define ZEK_DOC_DIR "/usr/local/share/doc/zekdemo"
#endif

constexpr std::string_view usage =
    "usage: zekdata DIR\n"
    "       zekdata --list\n"
    "       zekdata --check DIR\n"
    "       zekdata --version\n"
    "Writes the show's 21 data files (VELTOR00.ZEK .. VELTORS5.ZEK) into DIR, lists\n"
    "their names, one a line, or checks the files in DIR: file by file, whether it is\n"
    "there, of its length, with values the show can use (status 0 when the whole set\n"
    "is, 1 otherwise). The formats are described in\n"
    ZEK_DOC_DIR "/data-files.md.\n";

}  // namespace

std::span<const DataFile> data_files() {
    // Function-local static: built once, and the returned span stays valid for the rest of the
    // program.
    static const std::vector<DataFile> files = [] {
        std::vector<DataFile> all;
        for (std::size_t i = 0; i < generators.size(); ++i) {
            all.push_back({store::data_file_name(store::data_files[i].code), store::data_files[i].length,
                           generators[i].make});
        }
        return all;
    }();
    return files;
}

TemporaryDirectory::TemporaryDirectory(std::string_view tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "_XXXXXX")).string();
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern string holds the created path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string write_data_files(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return "cannot create directory " + dir.string() + ": " + ec.message();
    for (const DataFile& file : data_files()) {
        const std::vector<std::uint8_t> bytes = file.make();
        const std::filesystem::path path = dir / std::string(file.name);
        // Checked before opening, so a wrongly sized file is never written, but files written
        // earlier in the loop stay in DIR.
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
        // Also catches a failed open or a failed flush on close, since both leave the stream in a
        // failed state.
        if (!stream) return "cannot write " + path.string();
    }
    return {};
}

int run_cli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    // args[0] is the program name, so each option is only recognised as the sole argument.
    if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
        out << usage;
        return 0;
    }
    if (args.size() == 2 && args[1] == "--version") {
        out << "zekdata " ZEK_VERSION "\n" ZEK_LICENCE_LINE;
        return 0;
    }
    if (args.size() == 2 && args[1] == "--list") {
        for (const DataFile& file : data_files()) out << file.name << '\n';
        return 0;
    }
    if (args.size() == 3 && args[1] == "--check" && !args[2].empty()) {
        const std::filesystem::path dir(args[2]);
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) {
            err << "zekdata: " << dir.string() << " is not a directory\n";
            return 2;
        }
        const std::vector<FileCheck> files = check_directory(dir);
        print_check(files, out);
        // Status 0 only when every file passes; a path that is not a directory gave 2 above.
        return std::all_of(files.begin(), files.end(), [](const FileCheck& f) { return f.whole(); }) ? 0 : 1;
    }
    const auto known = [](std::string_view option) {
        return option == "--help" || option == "-h" || option == "--version" || option == "--list" || option == "--check";
    };
    // Example: "zekdata --frob" is reported as unknown, while "zekdata --check" without DIR is
    // known and falls through to the plain usage below.
    if (args.size() >= 2 && args[1].starts_with('-') && !known(args[1])) {
        err << "zekdata: unknown option '" << args[1] << "'\n" << usage;
        return 2;
    }
    // Anything but exactly one non-empty, non-option argument, such as "zekdata --list extra", is
    // a usage error with status 2.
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
