// Sets a recording of the live sound against the bytes the machine made (its --wav):
// where the recording repeats a single byte, skips one, has a gap (a run of bytes
// that are not the sound, the card waiting for the ring), or skips a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bench {

// One place where the recording departs from the sound: where in the sound, and how
// many bytes.
struct Departure {
    enum class Kind { repeated, dropped, gap, loss };
    Kind kind;
    std::size_t at;
    std::size_t length;
};

struct StreamMatch {
    bool found = false;              // the sound was found in the recording at all
    std::size_t offset = 0;          // where its first sounding byte is in the recording
    std::size_t matched = 0;         // bytes of the sound heard
    std::size_t compared = 0;        // bytes of the sound followed through the recording
    std::size_t repeated = 0;        // single bytes played twice, at most one in 64
    std::size_t dropped = 0;         // single bytes never played, at most one in 64
    std::vector<std::size_t> gaps;   // lengths of the runs played that are not the sound
    std::vector<std::size_t> losses; // lengths of the runs of the sound never played
    std::vector<Departure> departures;  // all of the above, in order
    bool lost_track = false;         // the two part ways beyond any repair sought
    std::size_t lost_at = 0;         // where in the sound
};

// `sound` is the machine's bytes; `recording` what the card played. The comparison
// runs from the first byte of the sound that is not the idle level (a gap in silence
// cannot be heard or told) to the last. It follows the sound through the recording a
// short window at a time (256 bytes apart), and tells a departure by where the next
// window turns up, at most `longest` bytes from where it was due: departures closer
// together than that count as one, and any in silence or a held level go untold. A
// window that moved by no more than one byte in 64 of the sound since the last window
// found tells that many single bytes repeated or dropped (the live ring's corrections,
// spread over its calls); a larger move, a gap or a run lost.
StreamMatch match_streams(std::span<const std::uint8_t> sound, std::span<const std::uint8_t> recording,
                          std::size_t longest = 30'000);

// The figures, a line each; with `listed`, each departure too, up to that many.
std::string describe(const StreamMatch& match, double rate, std::size_t listed = 0);

}  // namespace bench
