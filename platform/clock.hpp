// The emulated PC's one clock. Every timed thing (the VGA's frames and retrace, the
// interval timer's ticks, the converter's output samples) is derived from a single
// integer count of time units, chosen so that one dot of the VGA's 25.175 MHz dot
// clock and one input clock of the 1,193,182 Hz interval timer are both whole
// numbers of units. No rounding ever accumulates.
#pragma once

#include <cstdint>

namespace platform {

using Time = std::uint64_t;

inline constexpr std::uint64_t kDotClockHz = 25'175'000;
inline constexpr std::uint64_t kPitClockHz = 1'193'182;

// gcd(25,175,000, 1,193,182) is 2, so a unit is 1 / (12,587,500 x 1,193,182) s.
inline constexpr Time kUnitsPerSecond = (kDotClockHz / 2) * kPitClockHz;
inline constexpr Time kUnitsPerDot = kPitClockHz / 2;
inline constexpr Time kUnitsPerPitClock = kDotClockHz / 2;
static_assert(kUnitsPerDot * kDotClockHz == kUnitsPerSecond);
static_assert(kUnitsPerPitClock * kPitClockHz == kUnitsPerSecond);

// The VGA's 70 Hz timing: 800 dots a line, 449 lines a frame (25.175 MHz / 359,200
// = 70.086 Hz). A frame period begins with the vertical retrace, which lasts two
// lines.
inline constexpr Time kDotsPerLine = 800;
inline constexpr Time kLinesPerFrame = 449;
inline constexpr Time kUnitsPerFrame = kDotsPerLine * kLinesPerFrame * kUnitsPerDot;
inline constexpr Time kRetraceLines = 2;
inline constexpr Time kUnitsPerRetrace = kRetraceLines * kDotsPerLine * kUnitsPerDot;

// The printer-port converter's level is recorded at this rate for the host.
inline constexpr std::uint64_t kAudioRateHz = 11'364;

inline constexpr Time kNever = UINT64_MAX;

inline constexpr std::uint64_t frame_at(Time t) { return t / kUnitsPerFrame; }
inline constexpr Time frame_start(std::uint64_t frame) { return frame * kUnitsPerFrame; }

// Time of the i-th output sample, i / 11,364 s, computed without overflow.
inline constexpr Time audio_sample_time(std::uint64_t i) {
    return (i / kAudioRateHz) * kUnitsPerSecond +
           (i % kAudioRateHz) * kUnitsPerSecond / kAudioRateHz;
}

// Exact for durations up to about a second, which is all the machine profiles need.
inline constexpr Time nanoseconds(std::uint64_t ns) {
    static_assert(kUnitsPerSecond % 1'000 == 0);
    return ns * (kUnitsPerSecond / 1'000) / 1'000'000;
}

inline constexpr double seconds(Time t) {
    return static_cast<double>(t) / static_cast<double>(kUnitsPerSecond);
}

}  // namespace platform
