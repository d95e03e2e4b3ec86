// The live-sound benchmark's comparison: a recording set against the machine's sound
// tells each kind of fault apart, where it is.
#include <gtest/gtest.h>

#include <functional>

#include "bench/stream_match.hpp"

namespace {

// A second of sound after a short silence, then silence again.
std::vector<std::uint8_t> sound() {
    std::vector<std::uint8_t> bytes(500, 128);
    std::uint32_t noise = 99;
    for (int i = 0; i < 11'364; ++i) {
        noise = noise * 1'103'515'245u + 12'345u;
        bytes.push_back(static_cast<std::uint8_t>(noise >> 24));
    }
    bytes.insert(bytes.end(), 300, 128);
    return bytes;
}

// Twelve loops of a thousand bytes of noise, as the show's samples loop.
std::vector<std::uint8_t> looping_noise() {
    std::vector<std::uint8_t> loop;
    std::uint32_t noise = 5;
    for (int i = 0; i < 1'000; ++i) {
        noise = noise * 1'103'515'245u + 12'345u;
        loop.push_back(static_cast<std::uint8_t>(noise >> 24));
    }
    std::vector<std::uint8_t> looping;
    for (int n = 0; n < 12; ++n) looping.insert(looping.end(), loop.begin(), loop.end());
    return looping;
}

struct Fault {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> make;
    std::size_t repeated, dropped, gaps, losses;
    bool lost_track;
};

TEST(StreamMatch, TellsEachFaultApart) {
    const std::vector<std::uint8_t> original = sound();
    const auto at = [](std::vector<std::uint8_t>& v, std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
    for (const Fault& f : {
             Fault{"none", [](std::vector<std::uint8_t>&) {}, 0, 0, 0, 0, false},
             Fault{"a repeated byte", [&](auto& r) { r.insert(at(r, 3'000), r[2'999]); }, 1, 0, 0, 0, false},
             Fault{"two dropped bytes", [&](auto& r) { r.erase(at(r, 4'000)); r.erase(at(r, 9'000)); }, 0, 2, 0, 0,
                   false},
             // The live ring's corrections at their densest, one in 64, for half a second.
             Fault{"a byte in 64 dropped",
                   [&](auto& r) { for (std::size_t i = 8'000; i > 2'000; i -= 64) r.erase(at(r, i)); }, 0, 94, 0, 0,
                   false},
             Fault{"a byte in 64 repeated",
                   [&](auto& r) { for (std::size_t i = 8'000; i > 2'000; i -= 64) r.insert(at(r, i), r[i - 1]); }, 94,
                   0, 0, 0, false},
             Fault{"a gap of 300 bytes",
                   [&](auto& r) { r.insert(at(r, 6'000), 300, r[5'999]); }, 0, 0, 1, 0, false},
             Fault{"800 bytes lost", [&](auto& r) { r.erase(at(r, 2'000), at(r, 2'800)); }, 0, 0, 0, 1, false},
             Fault{"all of it", [&](auto& r) { r.insert(at(r, 700), r[699]); r.erase(at(r, 5'000));
                                                r.insert(at(r, 8'000), 57, 128); }, 1, 1, 1, 0, false},
             Fault{"noise from the middle on",
                   [&](auto& r) { for (std::size_t i = 6'000; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 7); },
                   0, 0, 0, 0, true},
         }) {
        std::vector<std::uint8_t> recording(1'234, 128);  // the card played silence first
        std::vector<std::uint8_t> played = original;
        f.make(played);
        recording.insert(recording.end(), played.begin(), played.end());
        const bench::StreamMatch m = bench::match_streams(original, recording);
        ASSERT_TRUE(m.found) << f.what;
        EXPECT_EQ(m.offset, 1'234u + 500u) << f.what;
        EXPECT_EQ(m.repeated, f.repeated) << f.what;
        EXPECT_EQ(m.dropped, f.dropped) << f.what;
        EXPECT_EQ(m.gaps.size(), f.gaps) << f.what;
        EXPECT_EQ(m.losses.size(), f.losses) << f.what;
        EXPECT_EQ(m.lost_track, f.lost_track) << f.what;
        if (!f.lost_track) {
            // Followed to the last window, which ends at most a step from the end.
            EXPECT_GT(m.compared, 11'364u - 512u) << f.what;
            EXPECT_LE(m.compared, 11'364u) << f.what;
        }
    }
}

TEST(StreamMatch, GapsAndLossesKeepTheirLengths) {
    const std::vector<std::uint8_t> original = sound();
    std::vector<std::uint8_t> played = original;
    played.insert(played.begin() + 3'000, 250, played[2'999]);
    played.erase(played.begin() + 7'000, played.begin() + 7'600);
    const bench::StreamMatch m = bench::match_streams(original, played);
    EXPECT_EQ(m.gaps, std::vector<std::size_t>{250});
    EXPECT_EQ(m.losses, std::vector<std::size_t>{600});
    EXPECT_NE(bench::describe(m, 11'364).find("gaps: 1, from 22.0 to 22.0 ms"), std::string::npos)
        << bench::describe(m, 11'364);
}

// A sound that loops, as the show's samples do: a gap is told by its own length, not
// by that less a loop.
TEST(StreamMatch, LoopingSoundKeepsItsPlace) {
    const std::vector<std::uint8_t> looping = looping_noise();
    std::vector<std::uint8_t> played = looping;
    played.insert(played.begin() + 5'300, 700, 128);  // a gap of silence longer than half the loop
    const bench::StreamMatch m = bench::match_streams(looping, played);
    EXPECT_EQ(m.gaps, std::vector<std::size_t>{700});
    EXPECT_TRUE(m.losses.empty());
    EXPECT_EQ(m.repeated + m.dropped, 0u);
}

// A corrected byte inside a window of looping sound: the window's bytes lie whole a
// loop away, but it is the single byte that is told, not a loop's length.
TEST(StreamMatch, ACorrectionInsideAWindowOfLoopingSound) {
    const std::vector<std::uint8_t> looping = looping_noise();
    for (const bool dropped : {true, false}) {
        std::vector<std::uint8_t> played = looping;
        // Within the window that starts at byte 2,560.
        if (dropped) {
            played.erase(played.begin() + 2'570);
        } else {
            played.insert(played.begin() + 2'570, played[2'569]);
        }
        const bench::StreamMatch m = bench::match_streams(looping, played);
        EXPECT_EQ(m.dropped, dropped ? 1u : 0u) << bench::describe(m, 11'364, 5);
        EXPECT_EQ(m.repeated, dropped ? 0u : 1u) << bench::describe(m, 11'364, 5);
        EXPECT_TRUE(m.gaps.empty()) << bench::describe(m, 11'364, 5);
        EXPECT_TRUE(m.losses.empty()) << bench::describe(m, 11'364, 5);
        EXPECT_FALSE(m.lost_track) << bench::describe(m, 11'364, 5);
    }
}

TEST(StreamMatch, SoundNowhereInTheRecording) {
    const std::vector<std::uint8_t> silence(5'000, 128);
    EXPECT_FALSE(bench::match_streams(sound(), silence).found);
    EXPECT_EQ(bench::describe(bench::match_streams(sound(), silence), 11'364),
              "the sound was not found in the recording\n");
}

}  // namespace
