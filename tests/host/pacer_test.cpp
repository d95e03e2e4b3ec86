// The pacer holds frames to the clock it is handed: each frame waits for its time,
// a machine a little late catches up, one far behind starts afresh rather than race,
// and a pause is not taken for lag.
#include <gtest/gtest.h>

#include <vector>

#include "host/core/play/pacer.hpp"
#include "platform/clock.hpp"

namespace {

const double kFrame = platform::seconds(platform::kUnitsPerFrame);

// A clock that moves only when it is waited on, or when the test moves it.
class FakeClock : public host::PaceClock {
public:
    double time = 1000.0;
    std::vector<double> waits;
    bool wakes = false;

    double now() override { return time; }
    bool wakes_for_input() const override { return wakes; }
    void wait_until(double when, bool) override {
        waits.push_back(when);
        if (when > time) time = when;
    }
};

TEST(Pacer, EachFrameWaitsForItsTime) {
    FakeClock clock;
    host::Pacer pacer(clock);
    pacer.pace(0);  // the first frame starts the clock
    EXPECT_TRUE(clock.waits.empty());
    for (std::uint64_t frame = 1; frame <= 700; ++frame) pacer.pace(frame);
    ASSERT_EQ(clock.waits.size(), 700u);
    // Frame 700 is ten emulated seconds after frame 0, to the nanosecond.
    EXPECT_NEAR(clock.waits.back(), 1000.0 + platform::seconds(platform::frame_start(700)), 1e-9);
    EXPECT_NEAR(clock.waits.back() - 1000.0, 700.0 * 359'200 / 25'175'000, 1e-9);
    EXPECT_EQ(pacer.restarts_behind(), 0u);
}

TEST(Pacer, ALittleLateCatchesUpOnTheSameSchedule) {
    FakeClock clock;
    host::Pacer pacer(clock);
    pacer.pace(0);
    clock.time += 2 * kFrame + 0.5 * host::Pacer::kMaxLag;  // frame 1 comes late, within the limit
    pacer.pace(1);
    pacer.pace(2);
    ASSERT_EQ(clock.waits.size(), 2u);
    EXPECT_NEAR(clock.waits[0], 1000.0 + kFrame, 1e-9);  // due long ago: no wait
    EXPECT_NEAR(clock.waits[1], 1000.0 + 2 * kFrame, 1e-9);
    EXPECT_EQ(pacer.restarts_behind(), 0u);
}

TEST(Pacer, FarBehindStartsAfreshInsteadOfRacing) {
    FakeClock clock;
    host::Pacer pacer(clock);
    pacer.pace(0);
    pacer.pace(1);
    clock.time += 2.0;  // the computer was busy for two seconds
    const double resumed = clock.time;
    pacer.pace(2);
    pacer.pace(3);
    EXPECT_EQ(pacer.restarts_behind(), 1u);
    ASSERT_EQ(clock.waits.size(), 2u);  // frame 2 did not wait
    EXPECT_NEAR(clock.waits[1], resumed + kFrame, 1e-9);  // frame 3 is due a frame after frame 2
}

TEST(Pacer, PausedItWaitsForNothingAndAfterwardsDoesNotMakeUpThePause) {
    FakeClock clock;
    host::Pacer pacer(clock);
    pacer.pace(0);
    pacer.pace(1);
    pacer.set_paused(true);
    EXPECT_TRUE(pacer.paused());
    clock.time += 30.0;  // half a minute paused, frame 2 waiting to start
    pacer.pace(2);
    EXPECT_EQ(clock.waits.size(), 1u);
    pacer.set_paused(false);
    const double resumed = clock.time;
    pacer.pace(2);
    pacer.pace(3);
    ASSERT_EQ(clock.waits.size(), 2u);
    EXPECT_NEAR(clock.waits[1], resumed + kFrame, 1e-9);
    EXPECT_EQ(pacer.restarts_behind(), 0u) << "a pause is not lag";
}

TEST(Pacer, StandingStillAClockThatWakesForInputLetsFramesGatherIntoOneWake) {
    FakeClock clock;
    clock.wakes = true;
    host::Pacer pacer(clock);
    pacer.pace(0);
    for (std::uint64_t frame = 1; frame <= 70; ++frame) pacer.pace(frame, true);
    // One wait a few frames, each until the frame is kStillLag late; the frames due
    // meanwhile wait for nothing (a wait until a time past).
    std::size_t woken = 0;
    for (std::size_t i = 0; i < clock.waits.size(); ++i) {
        const double due = 1000.0 + static_cast<double>(i + 1) * kFrame;
        if (clock.waits[i] > due + 1e-9) {
            ++woken;
            EXPECT_NEAR(clock.waits[i], due + host::Pacer::kStillLag, 1e-9);
        }
    }
    EXPECT_GE(woken, 10u);
    EXPECT_LE(woken, 70 * kFrame / host::Pacer::kStillLag + 1);
    EXPECT_EQ(pacer.restarts_behind(), 0u);
    // Moving again, the next frame is on time once more.
    clock.waits.clear();
    pacer.pace(71, false);
    pacer.pace(72, false);
    EXPECT_NEAR(clock.waits.back(), 1000.0 + 72 * kFrame, 1e-9);

    FakeClock plain;  // a clock that a key cannot wake: no lag
    host::Pacer steady(plain);
    steady.pace(0);
    for (std::uint64_t frame = 1; frame <= 10; ++frame) steady.pace(frame, true);
    EXPECT_NEAR(plain.waits.back(), 1000.0 + 10 * kFrame, 1e-9);
}

TEST(Pacer, ARestartTakesTheNextFrameAsItsStart) {
    FakeClock clock;
    host::Pacer pacer(clock);
    pacer.pace(0);
    pacer.restart();  // the show ran unpaced to a scene, far ahead of the clock
    pacer.pace(5'000);
    pacer.pace(5'001);
    ASSERT_EQ(clock.waits.size(), 1u);
    EXPECT_NEAR(clock.waits[0], 1000.0 + kFrame, 1e-9);
    EXPECT_EQ(pacer.restarts_behind(), 0u);
}

}  // namespace
