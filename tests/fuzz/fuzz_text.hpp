// What the parsers' fuzz targets share: libFuzzer's bytes as the text a person typed,
// and a stop that names the input's fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/fuzz/input_rate.hpp"

namespace fuzz_text {

// Counts the input too (tests/fuzz/input_rate.hpp).
inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    fuzz_rate::count_input();
    return {reinterpret_cast<const char*>(data), size};
}

// Stops the run: what was read, and what came of it that should not have.
[[noreturn]] inline void fail(std::string_view input, const std::string& what) {
    std::fprintf(stderr, "for the text '%.*s': %s\n", static_cast<int>(input.size()), input.data(), what.c_str());
    std::abort();
}

}  // namespace fuzz_text
