// The live sound's ring: bytes in order, the target fill before play, the fill held
// against the drift between the machine's clock and the sound card's by single
// bytes, pause, running dry, a full ring, and two threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "host/window/audio_out.hpp"
#include "host/window/audio_ring.hpp"

namespace {

using host::AudioRing;

constexpr double kRate = 11'364;
constexpr double kFrameRate = 70.086;
// The device takes what the live sound device takes at each call.
constexpr std::size_t kCallback = host::kDeviceCallBytes;

// The bytes the machine makes: no byte equals either neighbour or the one two back,
// so that a repeated or a skipped byte can be told from the stream.
std::uint8_t source_byte(std::uint64_t i) {
    return static_cast<std::uint8_t>(i % 251);
}

// The first `n` bytes the machine makes.
std::vector<std::uint8_t> source_bytes(std::uint64_t n) {
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t i = 0; i < n; ++i) bytes.push_back(source_byte(i));
    return bytes;
}

// What the played stream is, set against the source: a repeat is a byte played
// again, a drop a byte never played. Bytes played before the first byte of the source
// (the idle level while the ring fills) are `leading`. `faithful` is false when the
// stream holds anything else.
struct Walk {
    std::uint64_t leading = 0;
    std::uint64_t repeats = 0;
    std::uint64_t drops = 0;
    std::uint64_t next = 0;  // source bytes accounted for
    bool faithful = true;
};

Walk walk(const std::vector<std::uint8_t>& played) {
    Walk w;
    for (const std::uint8_t byte : played) {
        if (byte == source_byte(w.next)) {
            ++w.next;
        } else if (w.next == 0) {
            ++w.leading;
        } else if (byte == source_byte(w.next - 1)) {
            ++w.repeats;
        } else if (byte == source_byte(w.next + 1)) {
            ++w.drops;
            w.next += 2;
        } else {
            w.faithful = false;
            break;
        }
    }
    return w;
}

// A simulated run: the machine pushes each frame's bytes at the frame's start on the
// wall clock; the sound card takes a call's bytes at a time on its own clock, `drift_ppm`
// faster, each call late by up to `jitter_ms`; the machine stops making sound for
// `stall_s` seconds at `stall_at_s`, and then goes on at its pace or, when it
// `catches_up`, first makes the frames it missed at once.
struct Run {
    double seconds = 60;
    double drift_ppm = 0;
    double jitter_ms = 0;
    double stall_at_s = -1;
    double stall_s = 0;
    bool catches_up = false;
    // The highest fill is watched from this time on.
    double watch_from_s = 10;
    // The device makes no call for `hiccup_s` at `hiccup_at_s`, then goes on at its
    // pace, never making up for it.
    double hiccup_at_s = -1;
    double hiccup_s = 0;
    // The device makes its calls two at once, at the time of the second.
    bool paired_calls = false;
};

struct Result {
    std::vector<std::uint8_t> played;
    host::AudioRingCounts counts;
    std::size_t lowest_fill = SIZE_MAX;  // after the first ten seconds
    std::size_t highest_fill = 0;
};

Result simulate(AudioRing& ring, const Run& run) {
    Result result;
    std::uint64_t frame = 1;
    std::uint64_t made = 0;
    std::uint64_t call = 0;
    std::uint32_t noise = 12345;
    const auto jitter = [&] {
        noise = noise * 1'103'515'245u + 12'345u;
        return run.jitter_ms / 1000 * static_cast<double>((noise >> 16) % 1000) / 1000;
    };
    double next_call = jitter();
    std::vector<std::uint8_t> buffer(kCallback);
    while (true) {
        // A stalled machine makes nothing for a while, then goes on at its pace.
        double next_frame = static_cast<double>(frame) / kFrameRate;
        if (run.stall_at_s >= 0 && next_frame >= run.stall_at_s) {
            if (!run.catches_up) {
                next_frame += run.stall_s;
            } else if (next_frame < run.stall_at_s + run.stall_s) {
                next_frame = run.stall_at_s + run.stall_s;
            }
        }
        if (std::min(next_frame, next_call) > run.seconds) break;
        if (next_frame <= next_call) {
            const auto due = static_cast<std::uint64_t>(static_cast<double>(frame) * kRate / kFrameRate);
            std::vector<std::uint8_t> bytes;
            for (; made < due; ++made) bytes.push_back(source_byte(made));
            ring.push(bytes);
            ++frame;
        } else {
            const std::size_t fill = ring.fill();
            if (next_call > run.watch_from_s) {
                result.lowest_fill = std::min(result.lowest_fill, fill);
                result.highest_fill = std::max(result.highest_fill, fill);
            }
            ring.pull(buffer);
            result.played.insert(result.played.end(), buffer.begin(), buffer.end());
            ++call;
            const std::uint64_t slot = run.paired_calls ? (call | 1) : call;
            next_call = static_cast<double>(slot * kCallback) / (kRate * (1 + run.drift_ppm * 1e-6)) + jitter();
            if (run.hiccup_at_s >= 0 && next_call >= run.hiccup_at_s) next_call += run.hiccup_s;
        }
    }
    result.counts = ring.counts();
    return result;
}

// The ring's counts, for a failure's message: what it did where the stream departs.
std::string what_the_ring_did(const host::AudioRingCounts& c) {
    return "skipped " + std::to_string(c.skipped) + ", starts again " + std::to_string(c.resettled) + ", stalls " +
           std::to_string(c.stalls) + ", dry " + std::to_string(c.underruns) + ", dropped " +
           std::to_string(c.dropped) + ", repeated " + std::to_string(c.repeated);
}

// The device has begun to play: it has asked for its first bytes.
void start_device(AudioRing& ring) {
    std::vector<std::uint8_t> first(1);
    ring.pull(first);
}

TEST(AudioRing, TakesNothingBeforeTheDevicePlays) {
    AudioRing ring;
    ring.push(source_bytes(500));
    EXPECT_EQ(ring.fill(), 0u);
    EXPECT_EQ(ring.counts().skipped, 500u);
    start_device(ring);
    ring.push(source_bytes(500));
    EXPECT_EQ(ring.fill(), 500u);
}

TEST(AudioRing, PlaysNothingUntilTheTargetFillThenEveryByteInOrder) {
    host::AudioRingSettings settings;
    settings.target_fill = 100;
    AudioRing ring(settings);
    start_device(ring);
    std::vector<std::uint8_t> bytes = source_bytes(99);
    ring.push(bytes);
    std::vector<std::uint8_t> out(50);
    ring.pull(out);
    EXPECT_EQ(out, std::vector<std::uint8_t>(50, 128));  // the idle level
    EXPECT_EQ(ring.fill(), 99u);
    ring.push(std::vector<std::uint8_t>{source_byte(99)});
    bytes.push_back(source_byte(99));
    std::vector<std::uint8_t> played(100);
    ring.pull(played);
    EXPECT_EQ(played, bytes);
    EXPECT_EQ(ring.counts().played, 100u);
}

TEST(AudioRing, ClocksThatAgreeNeedNoCorrectionInTenMinutes) {
    AudioRing ring(host::live_audio_settings());
    const Result result = simulate(ring, {.seconds = 600, .jitter_ms = 8});
    const Walk w = walk(result.played);
    ASSERT_TRUE(w.faithful);
    EXPECT_EQ(result.counts.dropped, 0u);
    EXPECT_EQ(result.counts.repeated, 0u);
    EXPECT_EQ(result.counts.underruns, 0u);
    EXPECT_EQ(result.counts.stalls, 0u);
    EXPECT_EQ(result.counts.resettled, 0u);
    EXPECT_EQ(w.drops, 0u);
    EXPECT_EQ(w.repeats, 0u);
    EXPECT_GT(w.next, static_cast<std::uint64_t>(599 * kRate));
}

struct DriftCase {
    double ppm;
};

class AudioRingDrift : public ::testing::TestWithParam<DriftCase> {};

// A card faster than the wall clock would empty the ring: single bytes are played
// twice. A slower one would fill it: single bytes are skipped. As many as the drift
// needs, give or take the dead band; nothing else is lost or added, and the fill stays
// near where it settled.
TEST_P(AudioRingDrift, IsAbsorbedBySingleBytes) {
    const double ppm = GetParam().ppm;
    const host::AudioRingSettings settings = host::live_audio_settings();
    AudioRing ring(settings);
    const double seconds = 300;
    const Result result = simulate(ring, {.seconds = seconds, .drift_ppm = ppm, .jitter_ms = 5});
    const Walk w = walk(result.played);
    ASSERT_TRUE(w.faithful) << what_the_ring_did(result.counts) << ", at byte " << w.next;
    EXPECT_EQ(result.counts.underruns, 0u);
    EXPECT_EQ(result.counts.stalls, 0u);
    EXPECT_EQ(w.drops, result.counts.dropped);
    EXPECT_EQ(w.repeats, result.counts.repeated);
    const double expected = std::abs(ppm) * 1e-6 * kRate * seconds;
    const double slack = static_cast<double>(settings.dead_band) + 200;
    const auto& needed = ppm > 0 ? result.counts.repeated : result.counts.dropped;
    const auto& other = ppm > 0 ? result.counts.dropped : result.counts.repeated;
    EXPECT_GT(static_cast<double>(needed), expected - slack) << ppm;
    EXPECT_LT(static_cast<double>(needed), expected + slack) << ppm;
    EXPECT_LE(other, 2u) << ppm;
    EXPECT_GT(result.lowest_fill, settings.target_fill / 4) << ppm;
    EXPECT_LT(result.highest_fill, settings.target_fill * 2) << ppm;
}

INSTANTIATE_TEST_SUITE_P(Clocks, AudioRingDrift,
                         ::testing::Values(DriftCase{500}, DriftCase{-500}, DriftCase{3000}, DriftCase{-3000}),
                         [](const ::testing::TestParamInfo<DriftCase>& drift) {
                             return std::string(drift.param.ppm > 0 ? "CardFaster" : "CardSlower") +
                                    std::to_string(static_cast<int>(std::abs(drift.param.ppm))) + "ppm";
                         });

// A device that falls 150 ms behind in its first second (a sound server starting a
// stream) leaves the ring that much fuller: once settled, play starts again at the
// target fill, and from there on nothing is corrected.
TEST(AudioRing, FillSettledFarFromTheTargetStartsAgainAtIt) {
    const host::AudioRingSettings settings = host::live_audio_settings();
    AudioRing ring(settings);
    const Result result = simulate(ring, {.seconds = 60, .jitter_ms = 5, .hiccup_at_s = 0.5, .hiccup_s = 0.15});
    EXPECT_EQ(result.counts.resettled, 1u);
    EXPECT_EQ(result.counts.stalls, 0u);
    EXPECT_EQ(result.counts.underruns, 0u);
    EXPECT_EQ(result.counts.dropped, 0u);
    EXPECT_EQ(result.counts.repeated, 0u);
    // The hiccup's bytes, give or take where in the dead band play began and a frame.
    EXPECT_NEAR(static_cast<double>(result.counts.skipped), 0.15 * kRate, static_cast<double>(settings.dead_band) + 300);
    EXPECT_LT(result.highest_fill, settings.target_fill + settings.dead_band + 300);
}

TEST(AudioRing, PausedPlaysTheLastLevelAndGoesOnAtTheSameByte) {
    host::AudioRingSettings settings;
    settings.target_fill = 10;
    AudioRing ring(settings);
    start_device(ring);
    ring.push(source_bytes(40));
    std::vector<std::uint8_t> out(15);
    ring.pull(out);
    EXPECT_EQ(out.back(), source_byte(14));
    ring.set_paused(true);
    ring.pull(out);
    EXPECT_EQ(out, std::vector<std::uint8_t>(15, source_byte(14)));
    EXPECT_EQ(ring.fill(), 25u);
    ring.set_paused(false);
    ring.pull(out);
    EXPECT_EQ(out.front(), source_byte(15));
    EXPECT_EQ(out.back(), source_byte(29));
    EXPECT_EQ(ring.counts().played, 30u);
}

// A machine that stops for 300 ms: the ring runs dry once, plays the last level, fills
// to the target again and goes on from the next byte; nothing is skipped.
TEST(AudioRing, RunningDryHoldsTheLevelAndLosesNoByte) {
    AudioRing ring(host::live_audio_settings());
    const Result result = simulate(ring, {.seconds = 20, .stall_at_s = 5, .stall_s = 0.3});
    const Walk w = walk(result.played);
    ASSERT_TRUE(w.faithful) << what_the_ring_did(result.counts);
    EXPECT_EQ(result.counts.underruns, 1u);
    EXPECT_EQ(w.drops, 0u);
    EXPECT_EQ(result.counts.repeated, 0u);
    // The gap: about the stall less what the ring held, plus the refill.
    EXPECT_GT(static_cast<double>(w.repeats), 0.2 * kRate);
    EXPECT_LT(static_cast<double>(w.repeats), 0.45 * kRate);
}

// A machine that stops for 200 ms and then makes the frames it missed at once: the
// ring runs dry, then gets their sound all together. What is more than a dead band over
// the target is skipped as play starts again, and from then on the fill, and with it
// the sound's latency, is where it was before the stall; a ring that kept it all would
// stay a fifth of a second late for the rest of the show.
TEST(AudioRing, AfterRunningDryTheFillIsBackAtItsTargetAtOnce) {
    const host::AudioRingSettings settings = host::live_audio_settings();
    AudioRing ring(settings);
    const Result result = simulate(ring, {.seconds = 20, .stall_at_s = 8, .stall_s = 0.2, .catches_up = true,
                                          .watch_from_s = 9});
    EXPECT_EQ(result.counts.underruns, 1u) << what_the_ring_did(result.counts);
    EXPECT_EQ(result.counts.stalls, 0u);
    // The missed frames' sound, less what the ring held when it ran dry.
    EXPECT_GT(static_cast<double>(result.counts.skipped),
              0.2 * kRate - static_cast<double>(settings.target_fill) - static_cast<double>(settings.dead_band));
    EXPECT_LT(static_cast<double>(result.counts.skipped), 0.2 * kRate);
    EXPECT_LE(result.highest_fill, result.counts.target + settings.dead_band + kCallback);

    AudioRing before(settings);
    const Result steady = simulate(before, {.seconds = 8, .watch_from_s = 4});
    EXPECT_LE(result.highest_fill, steady.highest_fill + settings.dead_band + settings.growth);
}

// A device that takes two calls' bytes at once, more than the target fill allows for,
// runs the ring dry: each time, the target grows by a step, so that after a few times it
// holds enough and plays on. A ring whose target cannot grow runs dry more often.
TEST(AudioRing, UnevenDeviceMakesTheTargetGrowUntilItNoLongerRunsDry) {
    // A dead band as wide as the device's unevenness: the fill is never corrected, so
    // that only the growth is at work.
    host::AudioRingSettings settings = host::live_audio_settings();
    settings.dead_band = kCallback;
    host::AudioRingSettings fixed = settings;
    fixed.growth = 0;
    AudioRing stuck(fixed);
    const Result without_growth = simulate(stuck, {.seconds = 60, .jitter_ms = 5, .paired_calls = true});

    AudioRing ring(settings);
    const Result result = simulate(ring, {.seconds = 60, .jitter_ms = 5, .paired_calls = true});
    const Walk w = walk(result.played);
    ASSERT_TRUE(w.faithful) << what_the_ring_did(result.counts);
    EXPECT_GE(result.counts.underruns, 1u);
    EXPECT_LT(result.counts.underruns, without_growth.counts.underruns);
    EXPECT_EQ(result.counts.target,
              std::min(settings.target_fill + result.counts.underruns * settings.growth, settings.largest_target));
    EXPECT_GE(result.counts.target, 2 * kCallback);
    EXPECT_EQ(w.drops, 0u);
}

// A device that stops taking bytes for a second (its sound server was busy) comes back
// to an overfull ring: it skips, once, to the target fill, and plays on from there.
TEST(AudioRing, DeviceBackFromAStallSkipsToTheTargetFill) {
    host::AudioRingSettings settings;
    settings.target_fill = 100;
    settings.dead_band = 20;
    settings.stall = 300;
    AudioRing ring(settings);
    start_device(ring);
    ring.push(source_bytes(100));
    std::vector<std::uint8_t> out(50);
    ring.pull(out);
    EXPECT_EQ(out.back(), source_byte(49));
    std::vector<std::uint8_t> more;
    for (std::uint64_t i = 100; i < 1'100; ++i) more.push_back(source_byte(i));
    ring.push(more);  // the device took nothing meanwhile
    std::vector<std::uint8_t> after(10);
    ring.pull(after);
    EXPECT_EQ(ring.counts().stalls, 1u);
    EXPECT_EQ(ring.counts().skipped, 950u);
    EXPECT_EQ(after.front(), source_byte(1'000));
    EXPECT_EQ(after.back(), source_byte(1'009));
    EXPECT_EQ(ring.fill(), 90u);
}

TEST(AudioRing, FullRingLosesOnlyWhatDoesNotFit) {
    host::AudioRingSettings settings;
    settings.capacity = 64;
    settings.target_fill = 8;
    AudioRing ring(settings);
    start_device(ring);
    const std::vector<std::uint8_t> bytes = source_bytes(100);
    ring.push(bytes);
    EXPECT_EQ(ring.fill(), 64u);
    EXPECT_EQ(ring.counts().overflowed, 36u);
    std::vector<std::uint8_t> out(64);
    ring.pull(out);
    EXPECT_EQ(out, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 64));
}

// The machine's thread and the card's at once: every byte arrives, in order, whatever
// the two threads' timing, with only the corrections the ring counts.
TEST(AudioRing, TwoThreadsShareItSafely) {
    host::AudioRingSettings settings;
    settings.capacity = 4096;
    settings.target_fill = 512;
    // Neither a stall nor a start with too much to skip: whatever the threads' timing,
    // every byte is played.
    settings.stall = 4096;
    settings.dead_band = 4096;
    AudioRing ring(settings);
    start_device(ring);
    constexpr std::uint64_t kBytes = 200'000;
    // The machine makes a target fill more than is checked, so that the last bytes
    // checked are played and not left waiting for a fill that never comes.
    constexpr std::uint64_t kMade = kBytes + 512;
    std::thread machine([&] {
        std::uint64_t made = 0;
        std::uint32_t noise = 7;
        while (made < kMade) {
            noise = noise * 1'103'515'245u + 12'345u;
            std::vector<std::uint8_t> bytes;
            const std::uint64_t n = std::min<std::uint64_t>(1 + (noise >> 16) % 300, kMade - made);
            if (ring.fill() + n > 4096) {
                std::this_thread::yield();
                continue;
            }
            for (std::uint64_t i = 0; i < n; ++i) bytes.push_back(source_byte(made++));
            ring.push(bytes);
        }
    });
    std::vector<std::uint8_t> played;
    std::vector<std::uint8_t> buffer(200);
    while (ring.counts().played + ring.counts().dropped < kBytes) {
        ring.pull(buffer);
        played.insert(played.end(), buffer.begin(), buffer.end());
        std::this_thread::yield();
    }
    machine.join();
    const Walk w = walk(played);
    ASSERT_TRUE(w.faithful);
    EXPECT_EQ(w.drops, ring.counts().dropped);
    EXPECT_GE(w.next, kBytes - 1);
    EXPECT_EQ(ring.counts().overflowed, 0u);
}

}  // namespace
