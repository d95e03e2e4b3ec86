// The input poll's dispatch: which keystrokes and buttons ask to leave the show.
#include "frame/input_poll.hpp"
#include "frame/setup.hpp"
#include "tests/support/program_fixture.hpp"

namespace {

using namespace platform;

// Each keystroke is a scan code, then a character code; End keeps scan 0x4F whether the character
// is 0 or the keypad's '1' with Num Lock on, and both ask for abort code 2.
constexpr Keystroke kEnd{0x4F, 0x00};
constexpr Keystroke kKeypadEnd{0x4F, '1'};
constexpr Keystroke kSpace{0x39, 0x20};
constexpr Keystroke kEscape{0x01, 0x1B};
constexpr Keystroke kEnter{0x1C, 0x0D};
constexpr Keystroke kLetter{0x1E, 'a'};
constexpr Keystroke kUp{0x48, 0x00};
constexpr Keystroke kDown{0x50, 0x00};
constexpr Keystroke kLeft{0x4B, 0x00};
constexpr Keystroke kRight{0x4D, 0x00};
// An arrow with a character code: the scan code decides, so it is discarded.
constexpr Keystroke kUpWithSpaceCharacter{0x48, 0x20};

// The keys are pressed in this order before a single poll; mouse is the button bit mask the driver
// reports; abort_code is what the poll must return.
struct PollCase {
    const char* name;
    std::vector<Keystroke> keys;
    std::uint16_t mouse;
    std::uint16_t abort_code;
};

class PollInput : public testing_support::ProgramTest, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollInput, AbortCodeAndAnEmptyBuffer) {
    const PollCase& c = GetParam();
    for (const auto key : c.keys) machine.keyboard().press(key);
    machine.mouse().set_buttons(c.mouse);
    EXPECT_EQ(frame::poll_input(), c.abort_code) << c.name;
    // After any poll the keyboard buffer is empty, including keys that came after the one that
    // decided the code.
    EXPECT_FALSE(machine.keyboard().key_waiting(machine.now())) << c.name;
}

// From these cases: space gives 1 and End 2, and of the two the later one wins; other keys never
// change the code; with no such key the button mask itself is returned (1, 2, 4, 3, 5); a space
// overrides buttons (6 with space gives 1), a letter does not.
INSTANTIATE_TEST_SUITE_P(
    Keys, PollInput,
    ::testing::Values(PollCase{"nothing", {}, 0, 0}, PollCase{"space", {kSpace}, 0, 1},
                      PollCase{"end", {kEnd}, 0, 2}, PollCase{"keypad end, num lock on", {kKeypadEnd}, 0, 2},
                      PollCase{"swallowed keys", {kEscape, kEnter, kLetter, kUp, kDown, kLeft, kRight}, 0, 0},
                      PollCase{"arrow with space character", {kUpWithSpaceCharacter}, 0, 0},
                      PollCase{"end then space", {kEnd, kSpace}, 0, 1},
                      PollCase{"space then end", {kSpace, kEnd}, 0, 2},
                      PollCase{"space then other keys", {kSpace, kEscape, kLetter}, 0, 1},
                      PollCase{"left button", {}, 1, 1}, PollCase{"right button", {}, 2, 2},
                      PollCase{"middle button", {}, 4, 4}, PollCase{"two buttons", {}, 3, 3},
                      PollCase{"buttons then space", {kSpace}, 6, 1},
                      PollCase{"buttons with other keys", {kLetter}, 5, 5}));

class PollInputTest : public testing_support::ProgramTest {};

class PollWithoutMouse : public testing_support::ProgramTest {
protected:
    // The machine profile has no mouse at all.
    PollWithoutMouse() : ProgramTest("default,mouse=no") {}
};

// With mouse_absent set a held button yields 0, while keys are still read.
TEST_F(PollWithoutMouse, MouseIsNotAskedWhenAbsent) {
    frame::setup.mouse_absent = 1;
    machine.mouse().set_buttons(1);
    EXPECT_EQ(frame::poll_input(), 0);
    machine.keyboard().press(kSpace);
    EXPECT_EQ(frame::poll_input(), 1);
}

// Here a mouse exists, so the flag alone decides: the same held button yields 0 with the flag set
// and 1 once it is cleared.
TEST_F(PollInputTest, ButtonsOfAMouseThatSetupFoundAbsentAreNeverRead) {
    // The driver would report the held button; the poll must not ask it.
    frame::setup.mouse_absent = 1;
    machine.mouse().set_buttons(1);
    EXPECT_EQ(frame::poll_input(), 0);
    frame::setup.mouse_absent = 0;
    EXPECT_EQ(frame::poll_input(), 1);
}

// Three polls with a key waiting leave the machine clock where it was, one thousand units into
// frame 3: the poll waits for nothing.
TEST_F(PollWithoutMouse, PollTakesNoTime) {
    machine.advance_to(frame_start(3) + 1000);
    for (int i = 0; i < 3; ++i) {
        machine.keyboard().press(kLetter);
        frame::poll_input();
    }
    EXPECT_EQ(machine.now(), frame_start(3) + 1000);
}

}  // namespace
