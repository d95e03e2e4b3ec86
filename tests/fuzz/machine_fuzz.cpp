// --machine profiles from any text: a refusal is fine, a crash or a read out of bounds
// is not; a profile read twice is the same.
#include "host/core/cli/machine_profile.hpp"
#include "host/core/play/text_parse.hpp"
#include "tests/fuzz/fuzz_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz_text::text_of(data, size);
    try {
        const platform::Profile profile = host::parse_profile(text);
        const platform::Profile again = host::parse_profile(text);
        if (profile.cpu != again.cpu || profile.ems_free_pages != again.ems_free_pages || profile.ems_name != again.ems_name ||
            profile.read_cost_ns != again.read_cost_ns) {
            fuzz_text::fail(text, "two readings differ");
        }
    } catch (const host::UsageError&) {
    }
    return 0;
}
