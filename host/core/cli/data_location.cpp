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
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool is_data_file_name(std::string_view name) {
    return std::any_of(store::data_files.begin(), store::data_files.end(), [&](const store::DataFile& file) {
        return same_name_ignoring_case(name, store::data_file_name(file.code));
    });
}

}  // namespace

bool holds_data_files(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    if (error) return false;
    for (const auto& entry : entries) {
        if (is_data_file_name(entry.path().filename().string())) return true;
    }
    return false;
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
    return absolute.lexically_normal().parent_path();
}

std::filesystem::path installed_data_directory(const std::filesystem::path& program_dir) {
    return (program_dir / ZEK_DATA_FROM_PROGRAM).lexically_normal();
}

DataChoice choose_data_directory(const std::filesystem::path& current,
                                 const std::optional<std::filesystem::path>& program_dir) {
    if (holds_data_files(current) || !program_dir) return {current, {}};
    const std::filesystem::path installed = installed_data_directory(*program_dir);
    if (!holds_data_files(installed)) return {current, {}};
    return {installed, "zekdemo: no data files in the current directory; using the installed set in " +
                           installed.string()};
}

}  // namespace host
