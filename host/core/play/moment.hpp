// A moment of the show, as the command line and the player name it: a scene, a time
// from program start, or a frame. Frames count from program start, 70.086 a second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The scenes that a moment names: D is the picture show between scenes C and E, which
// begins where scene C ends.
inline constexpr std::string_view kSceneLetters = "ABCDEFGHI";

struct Moment {
    enum class Kind { scene, frame };
    Kind kind = Kind::frame;
    char scene = 0;          // 'A' to 'I' (D: the picture show after C)
    std::uint64_t frame = 0;

    static Moment at_scene(char scene) { return {Kind::scene, scene, 0}; }
    static Moment at_frame(std::uint64_t frame) { return {Kind::frame, 0, frame}; }
    bool operator==(const Moment&) const = default;
};

// "G" (a scene), "83.4" or "1:23.4" or "1:02:03" (a time: the frame on screen then),
// or "frame:5000"; nothing for any other text.
std::optional<Moment> parse_moment(std::string_view text);
// The same, for what `who` ("--from", a link's "t=") was given: throws UsageError with
// the words that say what a moment is.
Moment read_moment(std::string_view who, std::string_view text);
// The shortest time in seconds ("83.4", "0.01") that parse_moment reads as frame
// `frame`.
std::string moment_time_text(std::uint64_t frame);

// The frame on screen `microseconds` after program start.
std::uint64_t frame_at_microseconds(std::uint64_t microseconds);
// When frame `frame` begins, in seconds from program start.
double frame_seconds(std::uint64_t frame);
// When frame `frame` begins, as a player shows it: "1:23.45".
std::string clock_text(std::uint64_t frame);

}  // namespace host
