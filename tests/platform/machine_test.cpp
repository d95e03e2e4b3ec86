// The machine's bus, clock and scheduler: what answers where, and how waiting moves
// the clock.
#include <gtest/gtest.h>

#include <array>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/test_host.hpp"

namespace {

using namespace platform;
using testing_support::TestHost;

class MachineTest : public ::testing::Test {
protected:
    TestHost host;
    Machine machine{Profile{}, &host};
    MachineScope scope{machine};
};

// The retrace wait the show uses: bit 3 of input status 1 to 0, then to 1.
void wait_retrace() {
    while (io::in(0x3DA) & 0x08) {
    }
    while (!(io::in(0x3DA) & 0x08)) {
    }
}

TEST_F(MachineTest, RetraceWaitReturnsAtTheStartOfTheNextRetrace) {
    machine.advance_to(frame_start(3) + kUnitsPerFrame / 2);  // mid-display
    wait_retrace();
    EXPECT_EQ(machine.now(), frame_start(4));
    wait_retrace();  // called during a retrace: one frame later
    EXPECT_EQ(machine.now(), frame_start(5));
    for (int i = 0; i < 100; ++i) wait_retrace();
    EXPECT_EQ(machine.now(), frame_start(105));
}

TEST_F(MachineTest, IdleStepMovesToTheNextTimerTickOrFrame) {
    machine.advance_to(0);
    cpu::idle();
    EXPECT_EQ(machine.now(), frame_start(1));  // before the first tick, at 65,536 timer clocks
    machine.advance_to(frame_start(3));
    cpu::idle();
    EXPECT_EQ(machine.now(), 65'536 * kUnitsPerPitClock * 1);  // the tick comes before frame 4
}

TEST_F(MachineTest, UnansweredPortsAndMemoryReadAllOnes) {
    EXPECT_EQ(io::in(0x2F8), 0xFF);
    EXPECT_EQ(memory::peek8(0x7000, 0x0010), 0xFF);  // no memory there
    memory::poke8(0x7000, 0x0010, 0x12);              // a write there goes nowhere
    EXPECT_EQ(memory::peek8(0x7000, 0x0010), 0xFF);
}

TEST_F(MachineTest, ProgramMemoryIsReachedAtItsSegmentAndMayNotCoverTheMachinesOwn) {
    std::array<std::uint8_t, 32> data{};
    program::place_data(0x1000, data);
    memory::poke16(0x1000, 4, 0xBEEF);
    EXPECT_EQ(data[4], 0xEF);
    EXPECT_EQ(data[5], 0xBE);
    EXPECT_EQ(memory::peek8(0x1001, 0x0000), 0x00);  // segment:offset forms overlap
    std::array<std::uint8_t, 16> other{};
    EXPECT_THROW(program::place_data(0x1001, other), MachineFault);  // over the first block
    EXPECT_THROW(program::place_data(0x0000, other), MachineFault);  // the vector table
    EXPECT_THROW(program::place_data(0x0300, other), MachineFault);  // the EMS driver's header
    std::array<std::uint8_t, 32> near_video{};
    EXPECT_THROW(program::place_data(0x9FFF, near_video), MachineFault);
}

TEST_F(MachineTest, ReadsOfVideoAndTextMemoryCostTheirTimeAndOtherReadsNone) {
    std::array<std::uint8_t, 4> data{};
    program::place_data(0x1000, data);
    const Time start = machine.now();
    memory::peek8(0x1000, 0);
    EXPECT_EQ(machine.now(), start);
    memory::peek8(kTextSegment, 0);
    EXPECT_EQ(machine.now(), start + nanoseconds(machine.profile().read_cost_ns));
    memory::peek8(kVideoSegment, 0);
    EXPECT_EQ(machine.now(), start + 2 * nanoseconds(machine.profile().read_cost_ns));
    memory::poke8(kTextSegment, 0, 1);  // writes are free
    EXPECT_EQ(machine.now(), start + 2 * nanoseconds(machine.profile().read_cost_ns));
}

}  // namespace
