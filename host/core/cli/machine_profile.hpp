// The --machine option: "default" changed by KEY=VALUE settings, into the profile of
// the emulated PC.
#pragma once

#include <string_view>

#include "platform/profile.hpp"

namespace host {

// Throws UsageError with a message fit for the user.
platform::Profile parse_profile(std::string_view text);

// The keys that parse_profile understands, for --help.
std::string_view profile_help();

}  // namespace host
