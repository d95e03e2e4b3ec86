#include "platform/dos.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint16_t kErrorFileNotFound = 2;
constexpr std::uint16_t kErrorPathNotFound = 3;
constexpr std::uint16_t kErrorTooManyOpenFiles = 4;
constexpr std::uint16_t kErrorAccessDenied = 5;
constexpr std::uint16_t kErrorInvalidHandle = 6;
constexpr std::uint16_t kFirstHandle = 5;  // 0 to 4 are the standard devices
constexpr std::size_t kMaxOpenFiles = 15;

// A plain DOS file name: 1 to 8 characters, optionally a dot and 1 to 3 more.
bool is_plain_dos_name(std::string_view name) {
    const auto dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    if (dot != std::string_view::npos && extension.empty()) return false;
    const auto allowed = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '$' ||
               c == '~' || c == '!' || c == '#' || c == '%' || c == '&';
    };
    return std::all_of(base.begin(), base.end(), allowed) &&
           std::all_of(extension.begin(), extension.end(), allowed);
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

Dos::Dos(const Profile& profile, std::filesystem::path data_directory, Host* host)
    : major_(profile.dos_major), minor_(profile.dos_minor), data_directory_(std::move(data_directory)), host_(host) {}

DosVersion Dos::version() const {
    // DOS 1 has no version service and leaves AL at 0.
    if (major_ < 2) return DosVersion{0, 0};
    return DosVersion{major_, minor_};
}

// Only a plain name is accepted: drives and directories are refused as a path that
// does not exist, so nothing outside the data directory can be named. A link in the
// data directory is followed wherever it leads (whoever put it there meant it), as
// long as it ends at a regular file. When a file of the name is there but cannot be
// used, the host is told why; the program sees only DOS's error code.
DosResult Dos::open_file(std::string_view asciiz_name) {
    const std::string_view name = asciiz_name.substr(0, asciiz_name.find('\0'));
    if (name.find_first_of("/\\:") != std::string_view::npos) {
        return DosResult{true, kErrorPathNotFound};
    }
    if (!is_plain_dos_name(name)) return DosResult{true, kErrorFileNotFound};

    std::filesystem::path found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(data_directory_, error)) {
        const std::string entry_name = entry.path().filename().string();
        if (!same_name_ignoring_case(entry_name, name)) continue;
        found = entry.path();
        if (entry_name == name) break;  // an exact match is preferred
    }
    if (found.empty()) return DosResult{true, kErrorFileNotFound};

    const auto unusable = [&](std::uint16_t dos_error, const std::string& why) {
        if (host_ != nullptr) host_->notice(found.string() + " " + why);
        return DosResult{true, dos_error};
    };
    const std::filesystem::file_status status = std::filesystem::status(found, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return unusable(kErrorFileNotFound, "is a link that leads nowhere");
    }
    if (status.type() == std::filesystem::file_type::directory) return unusable(kErrorAccessDenied, "is a directory");
    if (status.type() != std::filesystem::file_type::regular) {
        return unusable(kErrorAccessDenied, "is not a regular file");
    }

    auto file = std::make_unique<std::ifstream>(found, std::ios::binary);
    if (!*file) return unusable(kErrorAccessDenied, std::string("cannot be read: ") + std::strerror(errno));

    auto slot = std::find(open_files_.begin(), open_files_.end(), nullptr);
    if (slot == open_files_.end()) {
        if (open_files_.size() >= kMaxOpenFiles) return DosResult{true, kErrorTooManyOpenFiles};
        slot = open_files_.insert(open_files_.end(), nullptr);
    }
    *slot = std::move(file);
    return DosResult{false, static_cast<std::uint16_t>(kFirstHandle + (slot - open_files_.begin()))};
}

DosResult Dos::read_file(std::uint16_t handle, std::span<std::uint8_t> into) {
    const std::size_t index = static_cast<std::size_t>(handle) - kFirstHandle;
    if (handle < kFirstHandle || index >= open_files_.size() || !open_files_[index]) {
        return DosResult{true, kErrorInvalidHandle};
    }
    auto& stream = *open_files_[index];
    stream.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
    return DosResult{false, static_cast<std::uint16_t>(stream.gcount())};
}

DosResult Dos::close_file(std::uint16_t handle) {
    const std::size_t index = static_cast<std::size_t>(handle) - kFirstHandle;
    if (handle < kFirstHandle || index >= open_files_.size() || !open_files_[index]) {
        return DosResult{true, kErrorInvalidHandle};
    }
    open_files_[index].reset();
    return DosResult{false, 0};
}

void Console::put(char character) {
    if (character == '\n') {
        if (host_.get() != nullptr) host_->console_line(line_);
        line_.clear();
    } else if (static_cast<unsigned char>(character) >= 0x20) {
        line_.push_back(character);
    }
}

void Console::flush() {
    if (line_.empty()) return;
    if (host_.get() != nullptr) host_->console_line(line_);
    line_.clear();
}

}  // namespace platform
