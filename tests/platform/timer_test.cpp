// The interval timer, the interrupt controller, the vector table and the converter on
// the printer port, all on the machine's one clock.
#include <gtest/gtest.h>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/test_host.hpp"

namespace {

using namespace platform;
using testing_support::TestHost;

// Runs a full machine on one clock: the interval timer raises requests, the controller holds one
// in service until an end of interrupt, and the CPU calls the routine that vector 8 names; the
// printer-port converter's level is sampled too.
int handler_calls = 0;
// When false the handler skips its end of interrupt, so the controller holds back every later
// timer request.
bool handler_acknowledges = true;

// Writing 0x20 to port 0x20 ends the interrupt, letting the controller deliver the next request.
void counting_handler() {
    ++handler_calls;
    if (handler_acknowledges) io::out(0x20, 0x20);
}

class TimerTest : public ::testing::Test {
protected:
    TestHost host;
    Machine machine{Profile{}, &host};
    MachineScope scope{machine};

    void SetUp() override {
        handler_calls = 0;
        handler_acknowledges = true;
    }
    // After control word 0x36, counter 0 takes the low byte then the high, and keeps its old rate
    // until the high byte arrives.
    void program_divisor(std::uint16_t divisor) {
        io::out(0x43, 0x36);
        io::out(0x40, static_cast<std::uint8_t>(divisor & 0xFF));
        io::out(0x40, static_cast<std::uint8_t>(divisor >> 8));
    }
    // Replaces vector 8, which holds the BIOS timer handler at power-on, so ticks reach
    // counting_handler instead.
    Far install_counter() {
        const Far handler = program::code_address(counting_handler, "counting_handler");
        vectors::set(8, handler);
        return handler;
    }
    void run_for(Time duration) { machine.advance_to(machine.now() + duration); }
};

TEST_F(TimerTest, PowerOnRateDrivesTheSystemTickCounter) {
    run_for(kUnitsPerSecond);
    EXPECT_EQ(machine.bios_tick_count(), 1'193'182u / 65'536u);  // 18 whole ticks
}

TEST_F(TimerTest, DivisorSetsTheTickRate) {
    struct Case {
        std::uint16_t divisor;
        int ticks_in_a_second;
    };
    for (const Case c : {Case{105, 1'193'182 / 105}, Case{0xFFFF, 1'193'182 / 65'535},
                         Case{0, 1'193'182 / 65'536}}) {
        install_counter();
        program_divisor(c.divisor);
        handler_calls = 0;
        run_for(kUnitsPerSecond);
        EXPECT_EQ(handler_calls, c.ticks_in_a_second) << "divisor " << c.divisor;
        EXPECT_EQ(machine.timer().divisor(), c.divisor);
    }
}

TEST_F(TimerTest, ReplacedVectorTakesTheTicksAndTheSavedOneGetsThemBack) {
    const Far system_handler = vectors::get(8);
    EXPECT_EQ(system_handler, Machine::kBiosTimerHandler);
    install_counter();
    run_for(kUnitsPerSecond);
    // While the counter owns vector 8 no BIOS ticks are counted; once the saved vector is back
    // they count again and handler_calls stays at 18.
    EXPECT_EQ(machine.bios_tick_count(), 0u);
    EXPECT_EQ(handler_calls, 18);
    vectors::set(8, system_handler);
    run_for(kUnitsPerSecond);
    EXPECT_EQ(handler_calls, 18);
    EXPECT_GE(machine.bios_tick_count(), 18u);
}

TEST_F(TimerTest, WithoutEndOfInterruptNoFurtherTickIsDelivered) {
    install_counter();
    handler_acknowledges = false;
    program_divisor(105);
    // At divisor 105 about 1,136 ticks fall in 0.1 s, but only the first reaches a handler that
    // never ends its interrupt.
    run_for(kUnitsPerSecond / 10);
    EXPECT_EQ(handler_calls, 1);
    io::out(0x20, 0x20);  // the pending request gets through once acknowledged
    EXPECT_EQ(handler_calls, 2);
}

TEST_F(TimerTest, DisabledInterruptsHoldTicksAndDeliverOneOnEnable) {
    install_counter();
    program_divisor(105);
    cpu::cli();
    run_for(kUnitsPerSecond / 100);  // about 113 ticks' time
    EXPECT_EQ(handler_calls, 0);
    cpu::sti();
    EXPECT_EQ(handler_calls, 1);  // the controller latches one request
}

TEST_F(TimerTest, HandlerRunsWithInterruptsDisabledAndReturnsThemEnabled) {
    // Static so the lambda reaches it without a capture; starting true makes the check fail if the
    // handler never ran.
    static bool enabled_inside = true;
    vectors::set(8, program::code_address(
                        [] {
                            enabled_inside = (cpu::read_flags() & 0x0200) != 0;
                            io::out(0x20, 0x20);
                        },
                        "flag_probe"));
    run_for(kUnitsPerSecond / 10);
    EXPECT_FALSE(enabled_inside);
    EXPECT_TRUE(machine.cpu().interrupts_enabled());
}

TEST_F(TimerTest, VectorThatPointsNowhereIsAMachineFault) {
    // No routine is registered at this address, so taking the interrupt throws.
    vectors::set(8, Far{0x1234, 0x5678});
    EXPECT_THROW(run_for(kUnitsPerSecond), MachineFault);
}

TEST_F(TimerTest, ConverterLevelIsRecordedAtElevenThousandSamplesASecond) {
    run_for(kUnitsPerSecond / 100);
    io::out(0x378, 200);
    run_for(kUnitsPerSecond / 100);
    machine.finish();
    ASSERT_EQ(host.audio_samples.size(), 228u);  // 0.02 s at 11,364 Hz, rounded up
    EXPECT_EQ(host.audio_samples.front(), 128);  // before the first write
    EXPECT_EQ(host.audio_samples[113], 128);
    // Sample 113 falls at about 0.00994 s, just before the write, and sample 114 at about 0.01003
    // s, just after it.
    EXPECT_EQ(host.audio_samples[114], 200);     // first sample at or after 0.01 s
    EXPECT_EQ(host.audio_samples.back(), 200);
}

}  // namespace
