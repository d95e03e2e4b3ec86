// The interval timer's counter 0: its divisor, written low byte first through the
// control word's access mode, and the rate of interrupt requests it gives the machine.
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/timer_fixture.hpp"

namespace {

using namespace platform;
using testing_support::TestHost;

// Tests counter 0 of the interval timer alone and in a running machine: a divisor of 0 counts
// 65,536 clocks, the control word's access mode picks which bytes the counter takes, and the
// divisor sets how many timer interrupts arrive each second.
TEST(IntervalTimer, PowerOnCountIsSixtyFiveThousandFiveHundredAndThirtySixClocks) {
    IntervalTimer timer;
    EXPECT_EQ(timer.divisor(), 0);
    EXPECT_EQ(timer.next_tick(), 65'536 * kUnitsPerPitClock);
    // Each tick pushes the deadline on by one full period, so the next one falls at twice 65,536
    // clocks.
    timer.tick(timer.next_tick());
    EXPECT_EQ(timer.next_tick(), 2 * 65'536 * kUnitsPerPitClock);
}

struct AccessCase {
    const char* name;
    std::uint8_t control;
    std::vector<std::uint8_t> bytes;
    std::uint16_t divisor;
};

class IntervalTimerAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(IntervalTimerAccess, ControlWordChoosesWhichBytesTheCounterTakes) {
    const AccessCase& c = GetParam();
    IntervalTimer timer;
    const Time now = 1'000 * kUnitsPerPitClock;
    timer.write(IntervalTimer::kControlPort, c.control, 0);
    for (const std::uint8_t byte : c.bytes) timer.write(IntervalTimer::kCounter0Port, byte, now);
    EXPECT_EQ(timer.divisor(), c.divisor) << c.name;
    // The new count starts when its last byte is written.
    const Time period = (c.divisor == 0 ? 65'536u : c.divisor) * kUnitsPerPitClock;
    EXPECT_EQ(timer.next_tick(), now + period) << c.name;
}

// 0x36 and 0x34 take the low byte then the high; 0x16 takes only the low and 0x26 only the high,
// so its single 0x01 gives 0x100, or 256.
INSTANTIATE_TEST_SUITE_P(
    Modes, IntervalTimerAccess,
    ::testing::Values(AccessCase{"low then high", 0x36, {0x69, 0x00}, 105},
                      AccessCase{"low then high, both bytes", 0x34, {0xFF, 0xFF}, 0xFFFF},
                      AccessCase{"low byte only", 0x16, {0x20}, 0x20},
                      AccessCase{"high byte only", 0x26, {0x01}, 0x100},
                      AccessCase{"zero counts 65,536", 0x36, {0x00, 0x00}, 0}));

TEST(IntervalTimer, LowByteAloneChangesNothingUntilTheHighByteComes) {
    IntervalTimer timer;
    timer.write(IntervalTimer::kControlPort, 0x36, 0);
    timer.write(IntervalTimer::kCounter0Port, 0x69, 5);
    // With only the low byte written, the divisor and the deadline keep their power-on values.
    EXPECT_EQ(timer.divisor(), 0);
    EXPECT_EQ(timer.next_tick(), 65'536 * kUnitsPerPitClock);
    // A control word for another counter leaves counter 0's byte order alone.
    timer.write(IntervalTimer::kControlPort, 0xB6, 5);
    timer.write(IntervalTimer::kCounter0Port, 0x00, 7);
    // This 0x00 completes the pair, so 0x69 and 0x00 give 105.
    EXPECT_EQ(timer.divisor(), 105);
}

using TimerTest = testing_support::TimerInterruptTest;
using testing_support::handler_acknowledges;
using testing_support::handler_calls;

TEST_F(TimerTest, PowerOnRateDrivesTheSystemTickCounter) {
    run_for(kUnitsPerSecond);
    EXPECT_EQ(machine.bios_tick_count(), 1'193'182u / 65'536u);  // 18 whole ticks
}

TEST_F(TimerTest, DivisorSetsTheTickRate) {
    struct Case {
        std::uint16_t divisor;
        int ticks_in_a_second;
    };
    // 1,193,182 clocks a second over 105 gives 11,363 whole ticks; 0xFFFF and 0, which counts
    // 65,536, both give 18.
    for (const Case c : {Case{105, 1'193'182 / 105}, Case{0xFFFF, 1'193'182 / 65'535},
                         Case{0, 1'193'182 / 65'536}}) {
        install_counter();
        program_divisor(c.divisor);
        // Cleared on each pass so a case counts only its own second.
        handler_calls = 0;
        run_for(kUnitsPerSecond);
        EXPECT_EQ(handler_calls, c.ticks_in_a_second) << "divisor " << c.divisor;
        EXPECT_EQ(machine.timer().divisor(), c.divisor);
    }
}

}  // namespace
