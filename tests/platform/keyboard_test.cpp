// The BIOS keyboard buffer: keys in the order they came, a full buffer, and how the
// machine tells a program that waits for a key.
#include <gtest/gtest.h>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/test_host.hpp"

namespace {

using namespace platform;
using testing_support::TestHost;

TEST(Keyboard, FifteenKeysFitAndTheSixteenthIsLost) {
    Keyboard keyboard;
    for (std::uint8_t i = 0; i < Keyboard::kBufferSize; ++i) EXPECT_TRUE(keyboard.press({0x1E, static_cast<std::uint8_t>('a' + i)}));
    EXPECT_FALSE(keyboard.press({0x30, 'z'}));
    for (std::uint8_t i = 0; i < Keyboard::kBufferSize; ++i) EXPECT_EQ(keyboard.take()->character, 'a' + i);
    EXPECT_FALSE(keyboard.take().has_value());
}

TEST(Keyboard, WaitBeginsAtAnIdleStepAfterAnEmptyPollAndEndsWithAKey) {
    Keyboard keyboard;
    EXPECT_FALSE(keyboard.key_waiting(10));
    keyboard.note_idle(11);  // something happened in between: no wait
    EXPECT_EQ(keyboard.wait(50), 0u);
    EXPECT_FALSE(keyboard.key_waiting(20));
    keyboard.note_idle(20);
    EXPECT_FALSE(keyboard.key_waiting(30));
    keyboard.note_idle(30);
    EXPECT_EQ(keyboard.wait(50), 30u);  // since the first idle step of the spin
    keyboard.press({0x2E, 'c'});
    EXPECT_TRUE(keyboard.key_waiting(60));
    EXPECT_EQ(keyboard.wait(70), 0u);
    keyboard.note_blocked(80);  // waiting inside the BIOS
    EXPECT_EQ(keyboard.wait(90), 10u);
    EXPECT_TRUE(keyboard.take().has_value());
    EXPECT_EQ(keyboard.wait(100), 0u);
}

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

}  // namespace
