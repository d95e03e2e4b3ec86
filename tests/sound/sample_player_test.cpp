// The sample player, tick by tick: what reaches the converter, how armed samples
// follow, and how a cue meets a tick that falls due while it is written.
#include <vector>

#include "sound/sample_player.hpp"
#include "tests/support/program_fixture.hpp"

namespace {

using namespace platform;
using namespace sound;

// Gives each buffer and offset its own byte, so a tick that plays the wrong byte or the wrong
// buffer shows in the level. Bytes next to each other differ by 3, and buffers differ by 50:
// pattern(0, 1) is 3 and pattern(1, 1) is 53.
std::uint8_t pattern(int buffer, std::uint32_t offset) {
    return static_cast<std::uint8_t>((offset * 3 + static_cast<std::uint32_t>(buffer) * 50 + (offset >> 8)) % 256);
}

class SamplePlayerTest : public testing_support::ProgramTest {
protected:
    Time first_tick = 0;

    // Every buffer gets its pattern before any test starts the sampler.
    void SetUp() override {
        init_sample_channel();
        for (int b = 0; b < kSampleBuffers; ++b) {
            for (std::uint32_t i = 0; i < kSampleBufferSize; ++i) {
                sample_buffer[static_cast<std::size_t>(b)][i] = pattern(b, i);
            }
        }
    }
    // The first tick falls one period after start, which is kSampleDivisor PIT clocks in machine
    // time units. Resetting ticks_run makes play count from that tick.
    void start() {
        start_sampler();
        first_tick = machine.now() + kSampleDivisor * kUnitsPerPitClock;
        ticks_run = 0;
    }
    // The levels of the next n ticks.
    std::vector<std::uint8_t> play(std::size_t n) {
        std::vector<std::uint8_t> levels;
        for (std::size_t i = 0; i < n; ++i) {
            // Steps to the time of tick ticks_run and reads the level that tick left on the
            // converter.
            machine.advance_to(first_tick + ticks_run++ * kSampleDivisor * kUnitsPerPitClock);
            levels.push_back(machine.dac().level());
        }
        return levels;
    }
    std::vector<std::uint8_t> bytes(int buffer, std::uint32_t from, std::size_t n) {
        std::vector<std::uint8_t> expected;
        for (std::size_t i = 0; i < n; ++i) {
            // Offsets wrap at kSampleBufferSize, as the playing position does.
            expected.push_back(pattern(buffer, static_cast<std::uint32_t>((from + i) % kSampleBufferSize)));
        }
        return expected;
    }
    std::uint16_t segment(int buffer) const { return sample_buffer_segment(buffer); }
    std::uint64_t ticks_run = 0;
};

// Checks the channel record as init leaves it: the segment of each buffer, position 0xFFFF, end 0,
// buffer 0 current, and the output port 0x378.
TEST_F(SamplePlayerTest, InitRecordsTheFiveBuffersAndTheRecordStartsAsTheProgram) {
    for (int b = 0; b < kSampleBuffers; ++b) EXPECT_EQ(SampleChannel.buffer[static_cast<std::size_t>(b)], segment(b));
    EXPECT_EQ(SampleChannel.position, 0xFFFF);
    EXPECT_EQ(SampleChannel.end, 0);
    EXPECT_EQ(SampleChannel.current_buffer, 0);
    EXPECT_EQ(SampleChannel.port, 0x378);
}

// End is exclusive. With next_end 51'383, ticks 1 to 51'383 play bytes 0 to 51'382. The armed
// sample stays armed, so tick 51'384 plays byte 0 again.
TEST_F(SamplePlayerTest, FirstTickStartsTheArmedSampleWhichThenRepeats) {
    write_cue([&](SampleChannelRecord& c) {
        c.next_buffer = segment(0);
        c.next_end = 51'383;
    });
    start();
    EXPECT_EQ(play(3), bytes(0, 0, 3));
    play(51'383 - 4);
    EXPECT_EQ(play(3), (std::vector<std::uint8_t>{pattern(0, 51'382), pattern(0, 0), pattern(0, 1)}));
}

// Position is the byte played last. From 500 with end 600, the 99 ticks play 501 to 599. The armed
// 7..9 then loops on bytes 7 and 8.
TEST_F(SamplePlayerTest, StartingNowAtPositionPPlaysBytePPlusOneFirst) {
    start();
    write_cue([&](SampleChannelRecord& c) {
        c.current_buffer = segment(3);
        c.position = 500;
        c.end = 600;
        c.next_buffer = segment(1);
        c.next_start = 7;
        c.next_end = 9;
    });
    EXPECT_EQ(play(99), bytes(3, 501, 99));
    EXPECT_EQ(play(5), (std::vector<std::uint8_t>{pattern(1, 7), pattern(1, 8), pattern(1, 7), pattern(1, 8), pattern(1, 7)}));
}

// From 0 to end 0xFFFF the ticks play 1 to 65'534, which is 65'534 ticks. The next tick starts
// buffer 2 at its next_start.
TEST_F(SamplePlayerTest, EndFFFFFromZeroPlaysBytesOneToFFFEThenSwitches) {
    start();
    write_cue([&](SampleChannelRecord& c) {
        c.current_buffer = segment(1);
        c.position = 0;
        c.end = 0xFFFF;
        c.next_buffer = segment(2);
        c.next_start = 0;
        c.next_end = 100;
    });
    const auto first = play(65'534);
    EXPECT_EQ(first.front(), pattern(1, 1));
    EXPECT_EQ(first.back(), pattern(1, 65'534));
    EXPECT_EQ(play(1).front(), pattern(2, 0));
}

// Position wraps at 16 bits. From 65'530 the ticks play 65'531 to 65'535 and then 0 to 2, 8 ticks
// in all, before end 3 switches to buffer 4.
TEST_F(SamplePlayerTest, EndBelowThePositionRunsThroughTheWrap) {
    start();
    write_cue([&](SampleChannelRecord& c) {
        c.current_buffer = segment(0);
        c.position = 65'530;
        c.end = 3;
        c.next_buffer = segment(4);
        c.next_start = 10;
        c.next_end = 20;
    });
    EXPECT_EQ(play(8), (std::vector<std::uint8_t>{pattern(0, 65'531), pattern(0, 65'532), pattern(0, 65'533),
                                                  pattern(0, 65'534), pattern(0, 65'535), pattern(0, 0),
                                                  pattern(0, 1), pattern(0, 2)}));
    EXPECT_EQ(play(1).front(), pattern(4, 10));
}

// Start equal to end runs the whole 65'536 bytes. Index 65'435 is byte 65'535, index 65'436 is
// byte 0, and the last index is byte 99. Byte 100 comes next.
TEST_F(SamplePlayerTest, ArmedSampleWithEqualStartAndEndPlaysTheWholeBuffer) {
    write_cue([&](SampleChannelRecord& c) {
        c.next_buffer = segment(2);
        c.next_start = 100;
        c.next_end = 100;
    });
    start();
    const auto pass = play(65'536);
    EXPECT_EQ(pass.front(), pattern(2, 100));
    EXPECT_EQ(pass[65'435], pattern(2, 65'535));
    EXPECT_EQ(pass[65'436], pattern(2, 0));
    EXPECT_EQ(pass.back(), pattern(2, 99));
    EXPECT_EQ(play(1).front(), pattern(2, 100));
}

// Buffer 4 is written, and then three tick periods pass before position and end are written. The
// level reads byte 10 and the position reads 10, one step past the written 9. The tick after the
// cue therefore used all three fields together.
TEST_F(SamplePlayerTest, CueWrittenWhileATickFallsDueIsSeenWhole) {
    write_cue([&](SampleChannelRecord& c) {
        c.next_buffer = segment(0);
        c.next_end = 1'000;
    });
    start();
    play(10);
    // A start-now cue whose writing takes longer than a tick period: the tick that
    // falls due meanwhile waits, and then sees all three fields.
    write_cue([&](SampleChannelRecord& c) {
        c.current_buffer = segment(4);
        machine.advance_to(machine.now() + 3 * kSampleDivisor * kUnitsPerPitClock);
        c.position = 9;
        c.end = 2'000;
    });
    EXPECT_EQ(machine.dac().level(), pattern(4, 10));
    EXPECT_EQ(SampleChannel.position, 10);
}

// Start sets divisor 105 and replaces vector 8. Stop puts back divisor 0xFFFF and the saved
// vector. Over the next second the level keeps the last byte played and the BIOS count rises by
// 18.
TEST_F(SamplePlayerTest, StopRestoresTheSystemTimerAndKeepsTheLastLevel) {
    const Far system = machine.vectors().get(8);
    write_cue([&](SampleChannelRecord& c) {
        c.next_buffer = segment(0);
        c.next_end = 1'000;
    });
    start();
    EXPECT_EQ(machine.timer().divisor(), 105);
    EXPECT_NE(machine.vectors().get(8), system);
    const auto last = play(50).back();
    stop_sampler();
    EXPECT_EQ(machine.timer().divisor(), 0xFFFF);
    EXPECT_EQ(machine.vectors().get(8), system);
    EXPECT_FALSE(sampler_running());
    const auto ticks = machine.bios_tick_count();
    machine.advance_to(machine.now() + kUnitsPerSecond);
    EXPECT_EQ(machine.dac().level(), last);
    EXPECT_EQ(machine.bios_tick_count() - ticks, 18u);
}

// Buffer 1 becomes current on the first tick, so the wait ends there. Position 30'000 comes 30'000
// periods later.
TEST_F(SamplePlayerTest, WaitsEndWhenTheTickReachesTheirPoint) {
    write_cue([&](SampleChannelRecord& c) {
        c.next_buffer = segment(1);
        c.next_end = 40'000;
    });
    start();
    wait_for_buffer(segment(1));
    EXPECT_EQ(machine.now(), first_tick);
    wait_for_position(30'000);
    EXPECT_EQ(SampleChannel.position, 30'000);
    EXPECT_EQ(machine.now(), first_tick + 30'000 * kSampleDivisor * kUnitsPerPitClock);
}

}  // namespace
