// The machine's bus, clock and scheduler: what answers where, and how waiting moves
// the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/fixture_data.hpp"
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

// Addresses past 1 MB wrap to the start (the address line A20 is off), whether the
// byte they reach is in a page of plain memory (the program's block at 4000h) or not
// (the pages of the vector table and of the EMS driver's header).
struct WrapCase {
    const char* what;
    std::uint16_t segment;
    std::uint16_t offset;
    std::uint32_t wrapped;  // the linear address reached
};

class AddressWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(AddressWrapTest, AccessesPastOneMegabyteReachTheFirstSixtyFourKilobytes) {
    const WrapCase& c = GetParam();
    Machine machine;
    MachineScope scope{machine};
    std::vector<std::uint8_t> block(0xC000);  // 4000h to FFFFh: pages 4 to 15 whole
    program::place_data(0x0400, block);
    memory::poke8(c.segment, c.offset, 0xA7);
    EXPECT_EQ(machine.read_memory(c.wrapped), 0xA7) << c.what;
    if (c.wrapped >= 0x4000) {
        EXPECT_EQ(block[c.wrapped - 0x4000], 0xA7) << c.what;
    }
    EXPECT_EQ(memory::peek8(c.segment, c.offset), 0xA7) << c.what;
    memory::poke8(0, static_cast<std::uint16_t>(c.wrapped), 0x3C);  // the same byte below 1 MB
    EXPECT_EQ(memory::peek8(c.segment, c.offset), 0x3C) << c.what;
    EXPECT_EQ(machine.peek8(Far{c.segment, c.offset}), 0x3C) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressWrapTest,
    ::testing::Values(WrapCase{"the first byte past 1 MB: the vector table", 0xFF00, 0x1000, 0x0000},
                      WrapCase{"the EMS driver's header", 0xFFFF, 0x3012, 0x3002},
                      WrapCase{"the program's block's first byte", 0xFFFF, 0x4010, 0x4000},
                      WrapCase{"inside the block, from another segment", 0xFF00, 0x5234, 0x4234},
                      WrapCase{"the highest address a segment reaches", 0xFFFF, 0xFFFF, 0xFFEF}));

// A read of text memory that reaches a timer tick or a frame start: the program's
// inline read and the machine's own take the tick or the frame at its moment, as the
// clock passes it, and move the clock by the read's cost, exactly. Each case places the
// read's end against the event: one unit before it, on it, one unit after it.
enum class ReadWay { inline_access, machine };
enum class Event { timer_tick, frame_start, reprogrammed_tick };

struct ClockCase {
    const char* what;
    Event event;
    std::int64_t end_from_event;  // the read ends this many units after the event
};

class TextReadClockTest : public ::testing::TestWithParam<std::tuple<ClockCase, ReadWay>> {};

TEST_P(TextReadClockTest, ReadTakesWhatFallsDueUpToItsEndAndNothingAfter) {
    const auto& [c, way] = GetParam();
    TestHost host;
    int frames_started = 0;
    host.on_frame_start = [&](std::uint64_t, Machine&) { ++frames_started; };
    Machine machine{Profile{}, &host};
    MachineScope scope{machine};
    const Time cost = nanoseconds(machine.profile().read_cost_ns);

    // The timer ticks every `divisor` clocks from `programmed` on.
    const auto program_timer = [](std::uint16_t divisor) {
        io::out(IntervalTimer::kControlPort, 0x36);
        io::out(IntervalTimer::kCounter0Port, static_cast<std::uint8_t>(divisor & 0xFF));
        io::out(IntervalTimer::kCounter0Port, static_cast<std::uint8_t>(divisor >> 8));
    };
    machine.advance_to(frame_start(1) + kUnitsPerFrame / 3);
    Time programmed = machine.now();
    Time period = 1'000 * kUnitsPerPitClock;
    program_timer(1'000);
    Time event = 0;
    switch (c.event) {
    case Event::timer_tick: event = programmed + 3 * period; break;
    case Event::frame_start: event = frame_start(3); break;
    case Event::reprogrammed_tick: event = programmed + period / 2; break;
    }
    const Time end = static_cast<Time>(static_cast<std::int64_t>(event) + c.end_from_event);
    if (c.event == Event::reprogrammed_tick) {
        // Set shortly before the read to tick sooner than the old count would have:
        // the read must find the new tick.
        const auto divisor = static_cast<std::uint16_t>(cost / kUnitsPerPitClock + 2);
        period = divisor * kUnitsPerPitClock;
        programmed = event - period;
        machine.advance_to(programmed);
        program_timer(divisor);
    }
    machine.advance_to(end - cost);
    ASSERT_EQ(machine.now(), end - cost);
    const std::uint32_t ticks_before = machine.bios_tick_count();
    const int frames_before = frames_started;
    memory::poke8(kTextSegment, 7, 0x5A);
    const std::uint8_t value =
        way == ReadWay::inline_access ? memory::peek8(kTextSegment, 7) : machine.peek8(Far{kTextSegment, 7});

    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(machine.now(), end) << c.what;
    // The ticks and frame starts in (end - cost, end], each counted once.
    const auto ticks_up_to = [&](Time t) { return t < programmed + period ? 0 : (t - programmed) / period; };
    EXPECT_EQ(machine.bios_tick_count() - ticks_before, ticks_up_to(end) - ticks_up_to(end - cost)) << c.what;
    EXPECT_EQ(frames_started - frames_before,
              static_cast<int>(frame_at(end) - frame_at(end - cost))) << c.what;
    const bool reaches_event = c.end_from_event >= 0;
    if (c.event == Event::frame_start) {
        EXPECT_EQ(frames_started - frames_before, reaches_event ? 1 : 0) << c.what;
    } else {
        EXPECT_EQ(machine.bios_tick_count() - ticks_before, reaches_event ? 1u : 0u) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, TextReadClockTest,
    ::testing::Combine(::testing::Values(ClockCase{"ends before a timer tick", Event::timer_tick, -1},
                                         ClockCase{"ends on a timer tick", Event::timer_tick, 0},
                                         ClockCase{"ends after a timer tick", Event::timer_tick, 1},
                                         ClockCase{"ends before a frame start", Event::frame_start, -1},
                                         ClockCase{"ends on a frame start", Event::frame_start, 0},
                                         ClockCase{"ends after a frame start", Event::frame_start, 1},
                                         ClockCase{"ends before a tick reprogrammed sooner", Event::reprogrammed_tick, -1},
                                         ClockCase{"ends on a tick reprogrammed sooner", Event::reprogrammed_tick, 0},
                                         ClockCase{"ends after a tick reprogrammed sooner", Event::reprogrammed_tick, 1}),
                       ::testing::Values(ReadWay::inline_access, ReadWay::machine)));

// Inside the timer's handler time stands still: a read there costs nothing, and once
// the handler is done the reads pay again.
TEST_F(MachineTest, TextReadsInTheTimerHandlerCostNothingAndPayAgainAfterIt) {
    std::vector<Time> during;
    Far previous{};
    const Far handler = program::code_address([&] {
        const Time before = machine.now();
        memory::peek8(kTextSegment, 0);
        machine.peek8(Far{kTextSegment, 1});
        during.push_back(machine.now() - before);
        io::out(InterruptController::kCommandPort, InterruptController::kEndOfInterrupt);
    }, "reading handler");
    previous = vectors::get(0x08);
    vectors::set(0x08, handler);
    cpu::sti();
    machine.advance_to(machine.timer().next_tick());
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0], 0u);
    const Time start = machine.now();
    memory::peek8(kTextSegment, 0);
    EXPECT_EQ(machine.now(), start + nanoseconds(machine.profile().read_cost_ns));
    vectors::set(0x08, previous);
}

}  // namespace

namespace {

using namespace platform;
using testing_support::TestHost;

// How the program's window writes reach the planes: through the map mask with chain-4
// off, through the address's two low bits with it on. Each case sets the VGA up as
// the program does (ports, a BIOS mode set) and writes one byte through the window.
struct WindowWriteCase {
    const char* what;
    std::uint8_t mode;         // set first through the BIOS
    bool unchained;            // then chain-4 turned off through the sequencer
    std::uint8_t map_mask;     // then this map mask, after one of plane 2 alone
    bool mode_again;           // then the mode set again
    std::uint16_t offset;      // the window's offset written
    std::array<int, 4> plane;  // where each plane holds the byte, -1 for nowhere
};

class WindowWriteTest : public ::testing::TestWithParam<WindowWriteCase> {};

TEST_P(WindowWriteTest, ByteLandsInThePlanesTheSequencerChooses) {
    const WindowWriteCase& c = GetParam();
    TestHost host;
    Machine machine{Profile{}, &host};
    MachineScope scope{machine};
    video_bios::set_mode(c.mode);
    if (c.unchained) {
        io::out(vga_port::sequencer_index, vga_reg::seq_memory_mode);
        io::out(vga_port::sequencer_data, 0x06);
    }
    io::out(vga_port::sequencer_index, vga_reg::seq_map_mask);
    io::out(vga_port::sequencer_data, 0x04);
    memory::poke8(kVideoSegment, static_cast<std::uint16_t>(c.offset ^ 0x8000), 0x77);
    io::out(vga_port::sequencer_data, c.map_mask);
    if (c.mode_again) video_bios::set_mode(c.mode);
    const Vga& vga = machine.vga();
    std::vector<std::vector<std::uint8_t>> before;
    for (int p = 0; p < 4; ++p) before.emplace_back(vga.plane(p).begin(), vga.plane(p).end());

    memory::poke8(kVideoSegment, c.offset, 0x5A);

    for (int p = 0; p < 4; ++p) {
        const auto plane = vga.plane(p);
        const auto& old = before[static_cast<std::size_t>(p)];
        for (std::size_t at = 0; at < Vga::kPlaneSize; ++at) {
            const bool here = c.plane[static_cast<std::size_t>(p)] == static_cast<int>(at);
            ASSERT_EQ(plane[at], here ? 0x5A : old[at]) << c.what << ": plane " << p << " at " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Machine, WindowWriteTest,
    ::testing::Values(
        WindowWriteCase{"the same plane", 0x13, true, 0x04, false, 0x1235, {-1, -1, 0x1235, -1}},
        WindowWriteCase{"another plane", 0x13, true, 0x01, false, 0xFFFF, {0xFFFF, -1, -1, -1}},
        WindowWriteCase{"two planes", 0x13, true, 0x0A, false, 0x0010, {-1, 0x0010, -1, 0x0010}},
        WindowWriteCase{"all four", 0x13, true, 0x0F, false, 0x2000, {0x2000, 0x2000, 0x2000, 0x2000}},
        WindowWriteCase{"no plane", 0x13, true, 0x00, false, 0x2000, {-1, -1, -1, -1}},
        WindowWriteCase{"chain-4, its plane enabled", 0x13, false, 0x02, false, 0x0105, {-1, 0x0104, -1, -1}},
        WindowWriteCase{"chain-4, its plane disabled", 0x13, false, 0x01, false, 0x0105, {-1, -1, -1, -1}},
        WindowWriteCase{"chain-4 again by a mode set", 0x13, true, 0x01, true, 0x0106, {-1, -1, 0x0104, -1}},
        WindowWriteCase{"16 colours, one plane", 0x12, false, 0x08, false, 0x0050, {-1, -1, -1, 0x0050}}));

TEST_F(MachineTest, WindowAndTextWritesMarkThePictureChanged) {
    // The show's unchained screen: byte addressing, 16,000 bytes of each plane shown.
    video_bios::set_mode(0x13);
    io::out(vga_port::sequencer_index, vga_reg::seq_memory_mode);
    io::out(vga_port::sequencer_data, 0x06);
    io::out(vga_port::crtc_index, vga_reg::crtc_underline_location);
    io::out(vga_port::crtc_data, 0x00);
    io::out(vga_port::crtc_index, vga_reg::crtc_mode_control);
    io::out(vga_port::crtc_data, 0xE3);
    io::out(vga_port::sequencer_index, vga_reg::seq_map_mask);
    io::out(vga_port::sequencer_data, 0x02);
    FrameImage image;
    machine.vga().compose(image, 0, 0);
    ASSERT_FALSE(machine.vga().picture_changed(0));
    memory::poke8(kVideoSegment, 0x0100, 0x33);  // on display
    EXPECT_TRUE(machine.vga().picture_changed(0));
    machine.vga().compose(image, 0, 1);
    memory::poke8(kVideoSegment, 0xF000, 0x33);  // far past the page on display
    EXPECT_FALSE(machine.vga().picture_changed(0));

    video_bios::set_mode(0x03);
    machine.vga().compose(image, 0, 2);
    ASSERT_FALSE(machine.vga().picture_changed(0));
    memory::poke8(kTextSegment, 0x0002, 'Z');
    EXPECT_EQ(machine.vga().text(0x0002), 'Z');
    EXPECT_TRUE(machine.vga().picture_changed(0));
    EXPECT_EQ(memory::peek8(0xB000, 0x8002), 'Z');  // the same byte by another segment
}

TEST(MachineScopeTest, AccessesGoToTheInstalledMachineAndFailWithNone) {
    EXPECT_THROW(memory::peek8(0x1000, 0), MachineFault);
    EXPECT_THROW(memory::poke8(0x1000, 0, 1), MachineFault);
    EXPECT_THROW(memory::poke8(kVideoSegment, 0, 1), MachineFault);
    EXPECT_THROW(memory::poke8(kTextSegment, 0, 1), MachineFault);
    Machine outer;
    Machine inner;
    std::array<std::uint8_t, 16> outer_data{};
    std::array<std::uint8_t, 16> inner_data{};
    {
        MachineScope outer_scope{outer};
        program::place_data(0x1000, outer_data);
        {
            MachineScope inner_scope{inner};
            program::place_data(0x1000, inner_data);
            memory::poke8(0x1000, 3, 0x44);
            memory::poke8(kTextSegment, 0, 'I');
        }
        memory::poke8(0x1000, 3, 0x55);
        EXPECT_EQ(memory::peek8(0x1000, 3), 0x55);
        EXPECT_EQ(memory::peek8(kTextSegment, 0), outer.vga().text(0));
    }
    EXPECT_EQ(inner_data[3], 0x44);
    EXPECT_EQ(outer_data[3], 0x55);
    EXPECT_EQ(inner.vga().text(0), 'I');
    EXPECT_NE(outer.vga().text(0), 'I');
    EXPECT_THROW(memory::peek8(0x1000, 3), MachineFault);
}

// What the inline accesses reach moves with the installed machine: each machine's
// clock, the plane its window writes to and its text memory, kept while another is
// installed inside its scope and again after.
TEST(MachineScopeTest, InlineAccessesFollowTheInstalledMachinesClockAndPlanes) {
    Machine outer;
    Machine inner;
    const Time cost = nanoseconds(outer.profile().read_cost_ns);
    MachineScope outer_scope{outer};
    video_bios::set_mode(0x13);
    io::out(0x3C4, 0x04);
    io::out(0x3C5, 0x06);  // chain-4 off
    io::out(0x3C4, 0x02);
    io::out(0x3C5, 0x04);  // plane 2 alone
    memory::peek8(kTextSegment, 0);
    const Time outer_time = outer.now();
    {
        MachineScope inner_scope{inner};
        EXPECT_EQ(inner.now(), 0u);
        inner.advance_to(kUnitsPerFrame / 2);
        memory::peek8(kTextSegment, 0);
        memory::peek8(kTextSegment, 0);
        EXPECT_EQ(inner.now(), kUnitsPerFrame / 2 + 2 * cost);
        EXPECT_EQ(outer.now(), outer_time);
        memory::poke8(kTextSegment, 4, 'i');
        {
            MachineScope outer_again{outer};  // the same machine installed twice over
            memory::poke8(kTextSegment, 4, 'o');
            memory::peek8(kTextSegment, 4);
            EXPECT_EQ(outer.now(), outer_time + cost);
        }
        EXPECT_EQ(memory::peek8(kTextSegment, 4), 'i');
        EXPECT_EQ(inner.now(), kUnitsPerFrame / 2 + 3 * cost);
    }
    EXPECT_EQ(outer.now(), outer_time + cost);
    EXPECT_EQ(outer.vga().text(4), 'o');
    memory::poke8(kVideoSegment, 9, 0x77);
    EXPECT_EQ(outer.vga().plane(2)[9], 0x77);
    EXPECT_EQ(outer.vga().plane(0)[9], 0x00);
    EXPECT_EQ(inner.vga().plane(2)[9], 0x00);
}

// REP STOSD over program memory: runs across the blocks' 4 KB pages, over a block that
// does not fill its last page, and past the end of the segment, where the offsets wrap.
TEST_F(MachineTest, FillOfProgramMemoryStoresWhatEachDoublewordWouldAndNoMore) {
    struct Case {
        const char* what;
        std::uint16_t offset;
        std::uint16_t count;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"across pages", 0x0FF6, 0x0804, 0x12345678},
        {"one byte four times", 0x0FF6, 0x0804, 0xABABABAB},
        {"to the block's end", 0xFFFC - 4 * 0x0300, 0x0300, 0x01020304},
        {"wrapping in the segment", 0xFFF8, 4, 0xCAFEF00D},
        {"none", 0x0100, 0, 0xFFFFFFFF},
    };
    // A whole segment of program memory at 1000h, followed by a short block that does
    // not fill its page.
    std::vector<std::uint8_t> segment(0x10000);
    std::vector<std::uint8_t> after(0x0800);
    program::place_data(0x1000, segment);
    program::place_data(0x2000, after);
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < segment.size(); ++i) segment[i] = static_cast<std::uint8_t>(i * 7);
        std::fill(after.begin(), after.end(), 0xEE);
        std::vector<std::uint8_t> expected = segment;
        for (std::uint32_t k = 0; k < c.count; ++k) {
            for (std::uint32_t i = 0; i < 4; ++i) {
                expected[static_cast<std::uint16_t>(c.offset + 4 * k + i)] = static_cast<std::uint8_t>(c.value >> (8 * i));
            }
        }
        memory::fill32(0x1000, c.offset, c.value, c.count);
        EXPECT_EQ(segment, expected) << c.what;
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](std::uint8_t b) { return b == 0xEE; })) << c.what;
    }
    // A run into the short block's page, which program memory fills only in part.
    memory::fill32(0x2000, 0x07F8, 0x11223344, 4);
    EXPECT_EQ(after[0x07F8], 0x44);
    EXPECT_EQ(after[0x07FF], 0x11);
    EXPECT_EQ(memory::peek8(0x2000, 0x0800), 0xFF);  // nothing answers past the block
}

// ---------------------------------------------------------------------------
// Snapshots

// The timer handler of the snapshot tests: it sends the converter a level kept in the
// EMS page frame and steps that level on, so that what is heard follows the machine's
// state.
void stepping_level_handler() {
    const std::uint8_t level = memory::peek8(Machine::kEmsFrameSegment, 0);
    io::out(PrinterPortDac::kDataPort, level);
    memory::poke8(Machine::kEmsFrameSegment, 0, static_cast<std::uint8_t>(level + 3));
    io::out(InterruptController::kCommandPort, InterruptController::kEndOfInterrupt);
}

void select_planes(std::uint8_t mask) {
    io::out(vga_port::sequencer_index, vga_reg::seq_map_mask);
    io::out(vga_port::sequencer_data, mask);
}

// Mode 13h unchained, the timer at four times its rate through the handler above, and
// EMS pages mapped in the frame: a machine whose every device has state of its own.
// `variant` makes another machine's state differ from the first's everywhere.
void prepare(Machine& machine, int variant) {
    machine.advance_to(frame_start(10 + 3 * static_cast<std::uint64_t>(variant)));  // the BIOS's handler ticks
    video_bios::set_mode(0x13);
    io::out(vga_port::sequencer_index, vga_reg::seq_memory_mode);
    io::out(vga_port::sequencer_data, 0x06);
    io::out(vga_port::crtc_index, vga_reg::crtc_underline_location);
    io::out(vga_port::crtc_data, 0x00);
    io::out(vga_port::crtc_index, vga_reg::crtc_mode_control);
    io::out(vga_port::crtc_data, 0xE3);
    const std::array<std::uint8_t, 6> dac{63, 0, 0, 0, static_cast<std::uint8_t>(40 + variant), 0};
    video_bios::set_dac_block(1, 2, dac);
    select_planes(variant == 0 ? 0x04 : 0x01);
    for (std::uint16_t x = 0; x < 80; ++x) memory::poke8(kVideoSegment, static_cast<std::uint16_t>(x * 7), 1);
    const EmsResult handle = ems_driver::allocate(static_cast<std::uint16_t>(2 + variant));
    ASSERT_EQ(ems_driver::map(0, 1, handle.value), Ems::kOk);
    memory::poke8(Machine::kEmsFrameSegment, 0, static_cast<std::uint8_t>(10 + variant));
    vectors::set(8, program::code_address(stepping_level_handler, "stepping level"));
    io::out(0x43, 0x36);
    io::out(0x40, 0x00);
    io::out(0x40, static_cast<std::uint8_t>(0x40 + variant));
    machine.keyboard().press(Keystroke{static_cast<std::uint8_t>(0x1E + variant), static_cast<std::uint8_t>('a' + variant)});
    machine.mouse().set_buttons(static_cast<std::uint16_t>(1 + variant));
    dos::print_string(variant == 0 ? "AB$" : "xyz$");
    machine.wait_for_next_frame();
}

// What a machine does and shows from some moment on.
struct Outcome {
    std::map<std::uint64_t, std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> audio;
    std::vector<std::string> lines;
    // Reads of text memory made before the timer's next tick steps the level on.
    int reads_to_tick = 0;
    Keystroke key;
    std::uint16_t buttons = 0;
    std::uint8_t mode = 0;
    std::uint64_t dac_block_calls = 0;
    std::uint32_t bios_tick_count = 0;
    std::uint64_t frames_composed = 0;
    Far timer_vector;
    std::vector<std::uint8_t> planes;
    std::uint8_t ems_level = 0;
    Time now = 0;
};

// Text memory read up to the next timer tick, frames of pixels written through the
// window, text printed, a key read and the mouse asked, on the machine installed: what
// follows a snapshot in the tests.
Outcome go_on(Machine& machine, TestHost& host) {
    host.frames.clear();
    host.lines.clear();
    const std::size_t heard = host.audio_samples.size();
    Outcome outcome;
    const std::uint8_t level = memory::peek8(Machine::kEmsFrameSegment, 0);
    while (memory::peek8(Machine::kEmsFrameSegment, 0) == level && outcome.reads_to_tick < 100'000) {
        memory::peek8(kTextSegment, 0);
        ++outcome.reads_to_tick;
    }
    outcome.key = keyboard_bios::read_key();
    outcome.buttons = mouse_driver::button_status();
    for (std::uint16_t f = 0; f < 6; ++f) {
        for (std::uint16_t x = 0; x < 40; ++x) {
            memory::poke8(kVideoSegment, static_cast<std::uint16_t>(f * 80 + 320 * x), 2);
            memory::peek8(kTextSegment, x);  // a read that costs time
        }
        if (f == 2) select_planes(0x03);
        if (f == 3) dos::print_string("C\n$");
        machine.wait_for_next_frame();
    }
    machine.finish();
    for (const auto& [frame, image] : host.frames) outcome.frames[frame] = image.rgb;
    outcome.audio.assign(host.audio_samples.begin() + static_cast<std::ptrdiff_t>(heard), host.audio_samples.end());
    outcome.lines = host.lines;
    outcome.mode = video_bios::get_mode().mode;
    outcome.dac_block_calls = machine.video_bios().dac_block_calls();
    outcome.bios_tick_count = machine.bios_tick_count();
    outcome.frames_composed = machine.frames_composed();
    outcome.timer_vector = vectors::get(8);
    for (int p = 0; p < 4; ++p) {
        const auto plane = machine.vga().plane(p);
        outcome.planes.insert(outcome.planes.end(), plane.begin(), plane.end());
    }
    outcome.ems_level = memory::peek8(Machine::kEmsFrameSegment, 0);
    outcome.now = machine.now();
    return outcome;
}

void expect_same(const Outcome& got, const Outcome& expected, const std::string& what) {
    EXPECT_TRUE(got.frames == expected.frames) << what;
    EXPECT_TRUE(got.audio == expected.audio) << what;
    EXPECT_EQ(got.lines, expected.lines) << what;
    EXPECT_EQ(got.reads_to_tick, expected.reads_to_tick) << what;
    EXPECT_EQ(got.key, expected.key) << what;
    EXPECT_EQ(got.buttons, expected.buttons) << what;
    EXPECT_EQ(got.mode, expected.mode) << what;
    EXPECT_EQ(got.dac_block_calls, expected.dac_block_calls) << what;
    EXPECT_EQ(got.bios_tick_count, expected.bios_tick_count) << what;
    EXPECT_EQ(got.frames_composed, expected.frames_composed) << what;
    EXPECT_EQ(got.timer_vector, expected.timer_vector) << what;
    EXPECT_TRUE(got.planes == expected.planes) << what;
    EXPECT_EQ(got.ems_level, expected.ems_level) << what;
    EXPECT_EQ(got.now, expected.now) << what;
}

// A machine that restores a snapshot goes on as the one snapshotted did, whether it is
// that machine, later, or another of the same profile with a host of its own, and as
// often as it restores the snapshot: what it shows and plays, its devices and the
// inline accesses' clock, planes and pages.
TEST(MachineSnapshotTest, ARestoredMachineGoesOnAsTheSnapshottedOneDid) {
    TestHost first_host;
    first_host.keep_all_frames = true;
    Machine first{Profile{}, &first_host};
    std::optional<Machine::Snapshot> snapshot;
    Outcome expected;
    {
        MachineScope scope{first};
        prepare(first, 0);
        snapshot.emplace(first.snapshot());
        expected = go_on(first, first_host);
    }
    ASSERT_EQ(expected.lines, std::vector<std::string>{"ABC"});
    ASSERT_FALSE(expected.audio.empty());

    TestHost second_host;
    second_host.keep_all_frames = true;
    Machine second{Profile{}, &second_host};
    {
        MachineScope scope{second};
        prepare(second, 1);
    }
    const std::size_t first_lines = first_host.lines.size();
    struct Case {
        const char* what;
        Machine& machine;
        TestHost& host;
    };
    for (const Case& c : {Case{"the same machine", first, first_host}, Case{"another machine", second, second_host}}) {
        for (int round = 1; round <= 2; ++round) {
            const std::string what = std::string(c.what) + ", round " + std::to_string(round);
            MachineScope scope{c.machine};
            c.machine.restore(*snapshot);
            // The picture that the machine composed last is not the snapshot's.
            EXPECT_TRUE(c.machine.vga().picture_changed(c.machine.vga().start_address())) << what;
            expect_same(go_on(c.machine, c.host), expected, what);
        }
    }
    EXPECT_EQ(first_host.lines.size(), first_lines);  // the other machine's console is not the first's
}

// A snapshot is restored only on a machine on which the same routines were placed:
// another refuses it and stays as it is.
TEST(MachineSnapshotTest, AMachineWithOtherRoutinesRefusesTheSnapshot) {
    Machine first;
    std::optional<Machine::Snapshot> snapshot;
    {
        MachineScope scope{first};
        program::code_address(stepping_level_handler, "stepping level");
        first.advance_to(frame_start(5));
        snapshot.emplace(first.snapshot());
    }
    const std::vector<std::vector<std::string>> cases = {
        {},                                  // none of the program's
        {"another"},                         // another in its place
        {"stepping level", "another"},       // one more
    };
    for (const auto& routines : cases) {
        Machine other;
        MachineScope scope{other};
        for (const std::string& name : routines) program::code_address([] {}, name);
        other.advance_to(frame_start(1));
        const Far timer = vectors::get(8);
        EXPECT_THROW(other.restore(*snapshot), MachineFault) << routines.size();
        EXPECT_EQ(other.now(), frame_start(1));
        EXPECT_EQ(vectors::get(8), timer);
    }
}

// No snapshot is taken or restored while a file is open or a handler runs.
TEST(MachineSnapshotTest, NoneIsTakenOrRestoredWhileAFileIsOpenOrAHandlerRuns) {
    testing_support::TemporaryDirectory directory{"machine_snapshot_test"};
    std::ofstream(directory.path() / "DATA.BIN") << "data";
    Machine machine{Profile{}, nullptr, directory.path()};
    MachineScope scope{machine};
    const Machine::Snapshot snapshot = machine.snapshot();

    const DosResult file = dos::open_file(std::string_view("DATA.BIN\0", 9));
    ASSERT_FALSE(file.carry);
    EXPECT_FALSE(machine.can_snapshot());
    EXPECT_THROW(machine.snapshot(), MachineFault);
    EXPECT_THROW(machine.restore(snapshot), MachineFault);
    dos::close_file(file.ax);
    EXPECT_TRUE(machine.can_snapshot());

    int refused = 0;
    vectors::set(8, program::code_address([&snapshot, &refused] {
        Machine& running = current_machine();
        EXPECT_FALSE(running.can_snapshot());
        EXPECT_THROW(running.snapshot(), MachineFault);
        try {
            running.restore(snapshot);
        } catch (const MachineFault&) {
            ++refused;
        }
        io::out(InterruptController::kCommandPort, InterruptController::kEndOfInterrupt);
    }, "snapshot in a handler"));
    machine.advance_to(frame_start(20));
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(machine.can_snapshot());
}

}  // namespace
