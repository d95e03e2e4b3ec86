/*
 * Turns a machine description such as "default,cpu=386,ems=none" into a platform::Profile.
 * parse_profile requires the first comma-separated field to be "default", splits each later field
 * at its first '=' and hands it to apply in order, so a key given twice keeps its last value,
 * except ems-fail flags, which accumulate. Every malformed field throws UsageError naming the key
 * and the value; profile_help holds the text that lists the keys.
 */
#include "host/core/cli/machine_profile.hpp"

#include <string>

#include "host/core/cli/options.hpp"
#include "host/core/play/text_parse.hpp"

namespace host {

namespace {

using platform::CpuClass;
using platform::Profile;

template <typename Number>
Number number_for(std::string_view key, std::string_view value, Number low, Number high) {
    // parse_number checks the bounds itself; uint8_t bounds reach to_string promoted to int, so
    // they print as digits, as in "'100' is not a number from 0 to 99".
    if (const auto number = parse_number<Number>(value, low, high)) return *number;
    throw UsageError("machine key '" + std::string(key) + "': '" + std::string(value) + "' is not a number from " +
                     std::to_string(low) + " to " + std::to_string(high));
}

bool yes_or_no(std::string_view key, std::string_view value) {
    // Only the lower-case words are accepted; "Yes" throws.
    if (value == "yes") return true;
    if (value == "no") return false;
    throw UsageError("machine key '" + std::string(key) + "' takes yes or no, not '" + std::string(value) + "'");
}

void apply(Profile& profile, std::string_view key, std::string_view value) {
    if (key == "cpu") {
        if (value == "8086") profile.cpu = CpuClass::i8086;
        else if (value == "80286") profile.cpu = CpuClass::i80286;
        else if (value == "386") profile.cpu = CpuClass::i386;
        else if (value == "486") profile.cpu = CpuClass::i486;
        else throw UsageError("machine key 'cpu' takes 8086, 80286, 386 or 486, not '" + std::string(value) + "'");
    } else if (key == "vga") {
        profile.vga = yes_or_no(key, value);
    } else if (key == "dos") {
        // Exactly one dot: "6.22" gives major 6 and minor 22, while "6" or "6.2.1" throws.
        const auto parts = split(value, '.');
        if (parts.size() != 2) {
            throw UsageError("machine key 'dos' takes MAJOR.MINOR, not '" + std::string(value) + "'");
        }
        profile.dos_major = number_for<std::uint8_t>(key, parts[0], 0, 255);
        profile.dos_minor = number_for<std::uint8_t>(key, parts[1], 0, 99);
    } else if (key == "mouse") {
        profile.mouse = yes_or_no(key, value);
    } else if (key == "ems") {
        // "none" leaves ems_free_pages as it was; any number, 0 included, marks the driver present
        // with that many free pages.
        if (value == "none") {
            profile.ems_present = false;
        } else {
            profile.ems_present = true;
            profile.ems_free_pages = number_for<std::uint16_t>(key, value, 0, 65'535);
        }
    } else if (key == "ems-name") {
        // The limit counts bytes of the value.
        if (value.size() > 8) throw UsageError("machine key 'ems-name' takes at most 8 characters");
        profile.ems_name = std::string(value);
    } else if (key == "ems-fail") {
        // Services only set flags, never clear them, so "frame+map:3" sets frame and map_call to
        // 3, and a second ems-fail key adds to the first.
        for (const std::string_view service : split(value, '+')) {
            if (service == "frame") profile.ems_fail.frame = true;
            else if (service == "count") profile.ems_fail.count = true;
            else if (service == "alloc") profile.ems_fail.alloc = true;
            else if (service == "free") profile.ems_fail.free = true;
            else if (service.starts_with("map:")) {
                // substr(4) drops "map:"; the low bound of 1 refuses map:0.
                profile.ems_fail.map_call = number_for<unsigned>(key, service.substr(4), 1, 1'000'000);
            } else {
                throw UsageError("machine key 'ems-fail' takes frame, count, alloc, free or map:N, joined by +, not '" +
                                 std::string(value) + "'");
            }
        }
    } else if (key == "read-ns") {
        profile.read_cost_ns = number_for<std::uint32_t>(key, value, 0, 1'000'000);
    } else {
        throw UsageError("unknown machine key '" + std::string(key) + "'");
    }
}

}  // namespace

Profile parse_profile(std::string_view text) {
    const auto parts = split(text, ',');
    if (parts.front() != "default") {
        throw UsageError("unknown machine '" + std::string(parts.front()) +
                         "' (the one machine is 'default', changed by key=value)");
    }
    Profile profile;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // The first '=' splits, so a value may itself hold '='.
        const auto equals = parts[i].find('=');
        if (equals == std::string_view::npos) {
            throw UsageError("machine setting '" + std::string(parts[i]) + "' is not key=value");
        }
        apply(profile, parts[i].substr(0, equals), parts[i].substr(equals + 1));
    }
    return profile;
}

// The defaults in brackets are text only; nothing here ties them to Profile's initial values.
std::string_view profile_help() {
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

}  // namespace host
