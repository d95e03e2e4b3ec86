// A fresh directory for a fuzz target's files, in memory where the system has a
// memory file system (/dev/shm): rewriting a data file for each input on a disk's file
// system waits for the disk at every close. Removed with everything in it when the
// object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace fuzz_files {

class ScratchDirectory {
public:
    explicit ScratchDirectory(std::string_view tag) {
        std::error_code error;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, error)) base = std::filesystem::temp_directory_path();
        std::string pattern = (base / (std::string(tag) + "_XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace fuzz_files
