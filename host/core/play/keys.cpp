/*
 * Maps key names to keystrokes and back. keystroke_named searches the table of named keys first
 * and falls back to single letters and digits through keystroke_for_character. key_name reverses
 * those two lookups, and when neither matches it spells out the codes in hexadecimal.
 */
#include "host/core/play/keys.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

namespace host {

namespace {

struct NamedKey {
    std::string_view name;
    platform::Keystroke key;
};

// key_name searches this table before trying letters and digits, so any keystroke listed here is
// named by its entry.
constexpr std::array<NamedKey, 21> kNamedKeys = {{
    {"space", {0x39, 0x20}},
    {"end", {0x4F, 0x00}},
    {"kp-end", {0x4F, '1'}},
    {"esc", {0x01, 0x1B}},
    {"enter", {0x1C, 0x0D}},
    {"backspace", {0x0E, 0x08}},
    {"tab", {0x0F, 0x09}},
    {"up", {0x48, 0x00}},
    {"down", {0x50, 0x00}},
    {"left", {0x4B, 0x00}},
    {"right", {0x4D, 0x00}},
    {"f1", {0x3B, 0x00}},
    {"f2", {0x3C, 0x00}},
    {"f3", {0x3D, 0x00}},
    {"f4", {0x3E, 0x00}},
    {"f5", {0x3F, 0x00}},
    {"f6", {0x40, 0x00}},
    {"f7", {0x41, 0x00}},
    {"f8", {0x42, 0x00}},
    {"f9", {0x43, 0x00}},
    {"f10", {0x44, 0x00}},
}};

// Scan codes of the letter keys a to z.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

}  // namespace

std::optional<platform::Keystroke> keystroke_named(std::string_view name) {
    for (const auto& named : kNamedKeys) {
        // The comparison is exact and case-sensitive: "Space" matches nothing here, and being
        // longer than one character it yields nothing.
        if (named.name == name) return named.key;
    }
    if (name.size() != 1) return std::nullopt;
    return keystroke_for_character(name[0]);
}

std::optional<platform::Keystroke> keystroke_for_character(char c) {
    const auto character = static_cast<std::uint8_t>(c);
    // Both cases share the letter's scan code and differ only in the character: 'a' and 'A' get
    // one scan code, with characters 0x61 and 0x41.
    if (c >= 'a' && c <= 'z') return platform::Keystroke{kLetterScan[static_cast<std::size_t>(c - 'a')], character};
    if (c >= 'A' && c <= 'Z') return platform::Keystroke{kLetterScan[static_cast<std::size_t>(c - 'A')], character};
    // Digits 1 to 9 have consecutive scan codes from 0x02, so '3' gives 0x02 + 2 = 0x04; '0' comes
    // after '9'.
    if (c >= '1' && c <= '9') return platform::Keystroke{static_cast<std::uint8_t>(0x02 + (c - '1')), character};
    if (c == '0') return platform::Keystroke{0x0B, character};
    // Punctuation and every other character has no keystroke.
    return std::nullopt;
}

std::string key_name(platform::Keystroke key) {
    for (const auto& named : kNamedKeys) {
        if (named.key == key) return std::string(named.name);
    }
    const auto c = static_cast<char>(key.character);
    // The round trip keeps a keystroke that has a letter's character but another scan code from
    // being named as that letter.
    if (keystroke_for_character(c) == key) return std::string(1, c);
    std::array<char, 32> codes{};
    // Example: scan 0x1E with character 0x00 matches neither lookup and becomes "scan-1E-char-00",
    // 15 characters in the 32-byte buffer.
    std::snprintf(codes.data(), codes.size(), "scan-%02X-char-%02X", key.scan, key.character);
    return codes.data();
}

}  // namespace host
