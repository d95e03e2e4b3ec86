// Keyboard BIOS, mouse driver, and how waiting on them and on the retrace moves time.
#include <gtest/gtest.h>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/test_host.hpp"

namespace {

using namespace platform;
using testing_support::TestHost;

class InputTest : public ::testing::Test {
protected:
    TestHost host;
    Machine machine{Profile{}, &host};
    MachineScope scope{machine};
};

TEST_F(InputTest, KeyboardBufferReturnsScanAndCharacterCodesInOrder) {
    machine.keyboard().press({0x4F, 0x00});
    machine.keyboard().press({0x39, 0x20});
    ASSERT_TRUE(keyboard_bios::key_waiting());
    EXPECT_EQ(keyboard_bios::read_key(), (Keystroke{0x4F, 0x00}));
    EXPECT_EQ(keyboard_bios::read_key(), (Keystroke{0x39, 0x20}));
    EXPECT_FALSE(keyboard_bios::key_waiting());
}

TEST_F(InputTest, FullBufferDropsFurtherKeys) {
    for (std::size_t i = 0; i < Keyboard::kBufferSize; ++i) {
        EXPECT_TRUE(machine.keyboard().press({0x1E, 'a'}));
    }
    EXPECT_FALSE(machine.keyboard().press({0x30, 'b'}));
    for (std::size_t i = 0; i < Keyboard::kBufferSize; ++i) {
        EXPECT_EQ(keyboard_bios::read_key().character, 'a');
    }
    EXPECT_FALSE(keyboard_bios::key_waiting());
}

TEST_F(InputTest, PollingAnEmptyKeyboardTakesNoTimeOnlyTheIdleStepMovesTheClock) {
    machine.advance_to(kUnitsPerFrame / 3);
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(keyboard_bios::key_waiting());
    EXPECT_EQ(machine.now(), kUnitsPerFrame / 3);
    EXPECT_EQ(machine.keyboard_wait(), 0u);  // polls alone are no wait
}

TEST_F(InputTest, KeyWaitWithItsIdleStepSeesTheKeyAtTheFrameItArrives) {
    host.keys.insert({5, Keystroke{0x2E, 'c'}});
    int passes = 0;
    while (!keyboard_bios::key_waiting()) {
        cpu::idle();
        ++passes;
    }
    EXPECT_EQ(machine.now(), frame_start(5));
    EXPECT_LE(passes, 5 + 2);  // frames and the odd timer tick in between
    EXPECT_EQ(keyboard_bios::read_key().character, 'c');
    EXPECT_EQ(machine.keyboard_wait(), 0u);
}

TEST_F(InputTest, AnIdleStepRightAfterAnEmptyPollIsAWaitForAKey) {
    EXPECT_FALSE(keyboard_bios::key_waiting());
    cpu::idle();  // the wait starts here, at time 0
    for (int i = 0; i < 70; ++i) {
        EXPECT_FALSE(keyboard_bios::key_waiting());
        cpu::idle();
    }
    EXPECT_EQ(machine.keyboard_wait(), machine.now());
    // Work between a poll and an idle step is no key wait: a spin on a sample's
    // position, say, that also polls the keyboard now and then.
    Machine other{Profile{}, &host};
    MachineScope other_scope{other};
    EXPECT_FALSE(keyboard_bios::key_waiting());
    other.advance_to(1);
    cpu::idle();
    EXPECT_EQ(other.keyboard_wait(), 0u);
}

TEST_F(InputTest, ReadKeyWaitsForAKey) {
    host.keys.insert({3, Keystroke{0x01, 0x1B}});
    EXPECT_EQ(keyboard_bios::read_key(), (Keystroke{0x01, 0x1B}));
    EXPECT_EQ(machine.frame(), 3u);
}

TEST_F(InputTest, MouseButtonsAsTheHostSetsThem) {
    EXPECT_EQ(mouse_driver::reset(), 0xFFFF);
    host.mouse[2] = 5;
    EXPECT_EQ(mouse_driver::button_status(), 0);
    machine.advance_to(frame_start(2));
    EXPECT_EQ(mouse_driver::button_status(), 5);
}

TEST(InputWithoutMouse, MissingDriverReportsNoMouseAndNoButtons) {
    Profile profile;
    profile.mouse = false;
    Machine machine(profile);
    MachineScope scope(machine);
    machine.mouse().set_buttons(1);
    EXPECT_EQ(mouse_driver::reset(), 0);
    EXPECT_EQ(mouse_driver::button_status(), 0);
}

// The retrace wait the show uses: bit 3 of input status 1 to 0, then to 1.
void wait_retrace() {
    while (io::in(0x3DA) & 0x08) {
    }
    while (!(io::in(0x3DA) & 0x08)) {
    }
}

TEST_F(InputTest, RetraceWaitReturnsAtTheStartOfTheNextRetrace) {
    machine.advance_to(frame_start(3) + kUnitsPerFrame / 2);  // mid-display
    wait_retrace();
    EXPECT_EQ(machine.now(), frame_start(4));
    wait_retrace();  // called during a retrace: one frame later
    EXPECT_EQ(machine.now(), frame_start(5));
    for (int i = 0; i < 100; ++i) wait_retrace();
    EXPECT_EQ(machine.now(), frame_start(105));
}

TEST_F(InputTest, IdleStepMovesToTheNextTimerTickOrFrame) {
    machine.advance_to(0);
    cpu::idle();
    EXPECT_EQ(machine.now(), frame_start(1));  // before the first tick, at 65,536 timer clocks
    machine.advance_to(frame_start(3));
    cpu::idle();
    EXPECT_EQ(machine.now(), 65'536 * kUnitsPerPitClock * 1);  // the tick comes before frame 4
}

}  // namespace
