/*
 * Picks the folder a benchmark runs on: a first argument must name an existing folder, or nothing
 * is returned; with no argument, the data files are written to "zek_" + bench + "_data" under the
 * temporary directory.
 */
#include "bench/data_set.hpp"

#include <cstdio>
#include <string>
#include <system_error>

#include "tools/zekdata/zekdata.hpp"

std::optional<std::filesystem::path> bench_data_set(int argc, char** argv, const char* bench) {
    if (argc > 1) {
        std::error_code error;
        // With an error code, a path that cannot be examined counts as not a folder, and no
        // exception is thrown.
        if (std::filesystem::is_directory(argv[1], error)) return std::filesystem::path(argv[1]);
        std::fprintf(stderr, "%s: %s is not a folder\n", bench, argv[1]);
        return std::nullopt;
    }
    const std::filesystem::path data = std::filesystem::temp_directory_path() / (std::string("zek_") + bench + "_data");
    if (const std::string error = zekdata::write_data_files(data); !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", bench, error.c_str());
        return std::nullopt;
    }
    return data;
}
