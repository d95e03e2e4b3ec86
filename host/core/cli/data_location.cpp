/*
 * Locates the show's data files on disk. A directory counts as holding them by how many of its
 * entries are named as one of store::data_files, compared without regard to case; holds_data_files
 * and missing_data_words both rest on that count. choose_data_directory prefers the current
 * directory, then the installed set found through program_directory and installed_data_directory.
 */
#include "host/core/cli/data_location.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

#include "store/data_files.hpp"

// The path from the installed program's directory to its data set, from the install
// layout (host/CMakeLists.txt).
#ifndef ZEK_DATA_FROM_PROGRAM
#define ZEK_DATA_FROM_PROGRAM "../share/zekdemo/data"
#endif

namespace host {

namespace {

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Characters go through unsigned char because toupper on a negative char value is
               // undefined.
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool is_data_file_name(std::string_view name) {
    return std::any_of(store::data_files.begin(), store::data_files.end(), [&](const store::DataFile& file) {
        return same_name_ignoring_case(name, store::data_file_name(file.code));
    });
}

}  // namespace

namespace {

// How many of the data files `directory` holds, by name in any case.
std::size_t data_files_held(const std::filesystem::path& directory) {
    std::error_code error;
    // The error_code overload makes a missing or unreadable directory count as 0 held files
    // instead of throwing.
    std::filesystem::directory_iterator entries(directory, error);
    if (error) return 0;
    std::size_t held = 0;
    for (const auto& entry : entries) {
        // Each matching entry counts, so two entries differing only in case both count.
        if (is_data_file_name(entry.path().filename().string())) ++held;
    }
    return held;
}

}  // namespace

bool holds_data_files(const std::filesystem::path& directory) { return data_files_held(directory) > 0; }

std::string missing_data_words(const std::filesystem::path& directory) {
    const std::size_t held = data_files_held(directory);
    const std::size_t all = store::data_files.size();
    if (held >= all) return {};
    std::error_code error;
    std::filesystem::path shown = std::filesystem::absolute(directory, error).lexically_normal();
    // Normalising "/x/data/." gives "/x/data/", whose filename is empty; parent_path then yields
    // "/x/data".
    if (!shown.has_filename() && shown.has_relative_path()) shown = shown.parent_path();  // "dir/" of "dir/."
    // When absolute fails, the directory is shown as it was given.
    const std::string where = (error ? directory : shown).string();
    // With 21 files and 18 held this reads "3 of the 21 data files are missing from" the
    // directory.
    const std::string what = held == 0 ? "no data files in " + where
                                       : std::to_string(all - held) + " of the " + std::to_string(all) +
                                             " data files are missing from " + where;
    return what + "; write the free set there with 'zekdata " + where +
           "' (./run.sh does that), or name the directory that holds the files with --data DIR";
}

std::optional<std::filesystem::path> program_directory(const char* argv0) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && self.is_absolute()) return self.parent_path();
    if (argv0 == nullptr) return std::nullopt;
    const std::filesystem::path named(argv0);
    if (!named.has_parent_path()) return std::nullopt;
    const std::filesystem::path absolute = std::filesystem::absolute(named, error);
    if (error) return std::nullopt;
    // absolute uses the current working directory, so a relative argv0 resolves right only while
    // that is still the directory the program started in.
    return absolute.lexically_normal().parent_path();
}

std::filesystem::path installed_data_directory(const std::filesystem::path& program_dir) {
    // Lexical only: from "/opt/z/bin" this gives "/opt/z/share/zekdemo/data", without following
    // symlinks.
    return (program_dir / ZEK_DATA_FROM_PROGRAM).lexically_normal();
}

DataChoice choose_data_directory(const std::filesystem::path& current,
                                 const std::optional<std::filesystem::path>& program_dir) {
    if (holds_data_files(current) || !program_dir) return {current, {}};
    const std::filesystem::path installed = installed_data_directory(*program_dir);
    // When neither holds any file the current directory is kept with no notice, so later
    // missing-file reports name it.
    if (!holds_data_files(installed)) return {current, {}};
    return {installed, "zekdemo: no data files in the current directory; using the installed set in " +
                           installed.string()};
}

}  // namespace host
