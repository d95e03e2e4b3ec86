// DOS (interrupt 21h): the console that "$"-terminated strings are printed to, the
// version, files of the data directory opened for reading, and the program's end.
// What is printed goes to the screen through the video BIOS's teletype; the host
// gets each printed line as well, from the console.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "platform/link.hpp"
#include "platform/profile.hpp"
#include "platform/types.hpp"

namespace platform {

class Dos {
public:
    Dos(const Profile& profile, std::filesystem::path data_directory, Host* host);

    // Service 30h.
    DosVersion version() const;
    // Service 3Dh: a plain file name of the data directory, matched without regard
    // to case as DOS does; nothing else can be named.
    DosResult open_file(std::string_view asciiz_name);
    // Service 3Fh: up to `into.size()` bytes; AX is the number read.
    DosResult read_file(std::uint16_t handle, std::span<std::uint8_t> into);
    // Service 3Eh.
    DosResult close_file(std::uint16_t handle);
    // Service 4Ch: every file is closed.
    void close_all_files() { open_files_.clear(); }

    // Whether a file is open: a snapshot of the machine is taken only while none is.
    bool files_open() const {
        return std::any_of(open_files_.begin(), open_files_.end(), [](const auto& file) { return file != nullptr; });
    }

private:
    std::uint8_t major_;
    std::uint8_t minor_;
    std::filesystem::path data_directory_;
    Host* host_;
    std::vector<std::unique_ptr<std::ifstream>> open_files_;
};

// The host's copy of what DOS prints: a line for each line feed.
class Console {
public:
    explicit Console(Host* host) : host_(host) {}

    // One printed character.
    void put(char character);
    // The host gets the line that has no line feed yet.
    void flush();

private:
    // An assignment of another console's state keeps this one's host.
    Link<Host> host_;
    // The line that has no line feed yet.
    std::string line_;
};

}  // namespace platform
