/*
 * Writes the data set into a temporary directory named after the process id on first use, and
 * hands out its path; the directory is removed at normal process exit.
 */
#include "tests/support/show_data.hpp"

#include <stdexcept>
#include <unistd.h>

#include "tools/zekdata/zekdata.hpp"

namespace testing_support {

namespace {

struct GeneratedData {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zek_generated_data_" + std::to_string(::getpid()));
    GeneratedData() {
        const std::string error = zekdata::write_data_files(path);
        // A non-empty string from the generator is its error, and it is thrown from the first
        // call.
        if (!error.empty()) throw std::runtime_error(error);
    }
    ~GeneratedData() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::filesystem::path& generated_data() {
    static const GeneratedData data;
    return data.path;
}

}  // namespace testing_support
