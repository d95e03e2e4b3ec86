/*
 * Parses a machine description such as "default,cpu=386,ems=none" into a Profile. The first piece
 * must name the default machine, and each key=value after it is applied in order over Profile's
 * initial values, so a later value of a key replaces an earlier one. Any malformed piece throws
 * ProfileError with a message naming it, and profile_help gives the matching usage text.
 */
#include "platform/profile.hpp"

#include <charconv>
#include <vector>

namespace platform {
namespace {

// Keeps empty pieces: "a,,b" gives "a", "", "b", and text without the separator comes back whole
// as the one piece, so the result is never empty.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (true) {
        const auto end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end - begin));
        if (end == std::string_view::npos) return parts;
        begin = end + 1;
    }
}

template <typename Number>
Number parse_number(std::string_view key, std::string_view value, Number low, Number high) {
    Number number{};
    // from_chars takes no leading spaces or plus sign, and for unsigned types no minus sign; a
    // value too big for Number reports an error rather than wrapping.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole value must be read, so "128k" fails, as does anything outside low to high.
    if (error != std::errc{} || end != value.data() + value.size() || number < low ||
        number > high) {
        throw ProfileError("machine key '" + std::string(key) + "': '" + std::string(value) +
                           "' is not a number from " + std::to_string(low) + " to " +
                           std::to_string(high));
    }
    return number;
}

bool parse_yes_no(std::string_view key, std::string_view value) {
    if (value == "yes") return true;
    if (value == "no") return false;
    throw ProfileError("machine key '" + std::string(key) + "' takes yes or no, not '" +
                       std::string(value) + "'");
}

void apply(Profile& profile, std::string_view key, std::string_view value) {
    if (key == "cpu") {
        if (value == "8086") profile.cpu = CpuClass::i8086;
        else if (value == "80286") profile.cpu = CpuClass::i80286;
        else if (value == "386") profile.cpu = CpuClass::i386;
        else if (value == "486") profile.cpu = CpuClass::i486;
        else throw ProfileError("machine key 'cpu' takes 8086, 80286, 386 or 486, not '" +
                                std::string(value) + "'");
    } else if (key == "vga") {
        profile.vga = parse_yes_no(key, value);
    } else if (key == "dos") {
        // The version splits at the first dot: "6.22" gives 6 and 22, while "6.2.1" fails because
        // "2.1" is not wholly a number.
        const auto dot = value.find('.');
        if (dot == std::string_view::npos) {
            throw ProfileError("machine key 'dos' takes MAJOR.MINOR, not '" + std::string(value) +
                               "'");
        }
        profile.dos_major = parse_number<std::uint8_t>(key, value.substr(0, dot), 0, 255);
        profile.dos_minor = parse_number<std::uint8_t>(key, value.substr(dot + 1), 0, 99);
    } else if (key == "mouse") {
        profile.mouse = parse_yes_no(key, value);
    } else if (key == "ems") {
        if (value == "none") {
            // none only clears ems_present; ems_free_pages keeps its value.
            profile.ems_present = false;
        } else {
            profile.ems_present = true;
            profile.ems_free_pages = parse_number<std::uint16_t>(key, value, 0, 2048);
        }
    } else if (key == "ems-name") {
        if (value.size() > 8) {
            throw ProfileError("machine key 'ems-name' takes at most 8 characters");
        }
        profile.ems_name = std::string(value);
    } else if (key == "ems-fail") {
        // Services join with +: "alloc+map:3" fails allocation and the third map call. The flags
        // are only ever set, so a second ems-fail key adds to the first rather than replacing it.
        for (const std::string_view service : split(value, '+')) {
            if (service == "frame") profile.ems_fail.frame = true;
            else if (service == "count") profile.ems_fail.count = true;
            else if (service == "alloc") profile.ems_fail.alloc = true;
            else if (service == "free") profile.ems_fail.free = true;
            else if (service.starts_with("map:")) {
                // map:0 is refused, since counting starts at 1.
                profile.ems_fail.map_call = parse_number<unsigned>(key, service.substr(4), 1, 1'000'000);
            } else {
                throw ProfileError(
                    "machine key 'ems-fail' takes frame, count, alloc, free or map:N, joined by +, "
                    "not '" + std::string(value) + "'");
            }
        }
    } else if (key == "read-ns") {
        profile.read_cost_ns = parse_number<std::uint32_t>(key, value, 0, 1'000'000);
    } else {
        throw ProfileError("unknown machine key '" + std::string(key) + "'");
    }
}

}  // namespace

Profile parse_profile(std::string_view text) {
    const auto parts = split(text, ',');
    // split always yields at least one piece, so front() is valid; "default" alone gives the
    // initial Profile.
    if (parts.front() != "default") {
        throw ProfileError("unknown machine '" + std::string(parts.front()) +
                           "' (the one machine is 'default', changed by key=value)");
    }
    Profile profile;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // The key ends at the first '=', so a value may itself contain '='; a trailing comma makes
        // an empty piece, which is rejected here.
        const auto equals = parts[i].find('=');
        if (equals == std::string_view::npos) {
            throw ProfileError("machine setting '" + std::string(parts[i]) +
                               "' is not key=value");
        }
        apply(profile, parts[i].substr(0, equals), parts[i].substr(equals + 1));
    }
    return profile;
}

std::string_view profile_help() {
    // The defaults in parentheses repeat Profile's initial values, so a change to one needs the
    // other.
    return "  cpu=8086|80286|386|486   processor class (486)\n"
           "  vga=yes|no               VGA adapter (yes)\n"
           "  dos=MAJOR.MINOR          DOS version (6.22)\n"
           "  mouse=yes|no             mouse driver (yes)\n"
           "  ems=none|PAGES           EMS driver and its free 16 KB pages (128)\n"
           "  ems-name=TEXT            device name of the EMS driver (EMMXXXX0)\n"
           "  ems-fail=frame|count|alloc|free|map:N[+...]\n"
           "                           make EMS services fail (map: its Nth call)\n"
           "  read-ns=N                cost of one video memory read in ns (2315)\n";
}

}  // namespace platform
