// Moments as --from and --until take them, from any text: a refusal is fine, anything
// read is a scene from A to I or a frame, and a frame's shortest time, as the player
// writes it, reads back to the same frame.
#include <optional>
#include <string>

#include "host/core/play/moment.hpp"
#include "host/core/play/text_parse.hpp"
#include "tests/fuzz/fuzz_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz_text::text_of(data, size);
    const std::optional<host::Moment> moment = host::parse_moment(text);
    try {
        if (host::read_moment("--from", text) != moment) fuzz_text::fail(text, "read_moment and parse_moment differ");
    } catch (const host::UsageError&) {
        if (moment) fuzz_text::fail(text, "read_moment refuses what parse_moment reads");
    }
    if (!moment) return 0;
    if (moment->kind == host::Moment::Kind::scene) {
        if (host::kSceneLetters.find(moment->scene) == std::string_view::npos) fuzz_text::fail(text, "no such scene");
        return 0;
    }
    const std::string printed = host::moment_time_text(moment->frame);
    const std::optional<host::Moment> again = host::parse_moment(printed);
    if (again != moment) fuzz_text::fail(text, "its time '" + printed + "' reads back to another moment");
    (void)host::clock_text(moment->frame);
    return 0;
}
