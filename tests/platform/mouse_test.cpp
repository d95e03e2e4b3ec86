// The mouse driver: present or not, and the buttons as the host reports them.
#include <gtest/gtest.h>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/test_host.hpp"

namespace {

using namespace platform;
using testing_support::TestHost;

// Checks the mouse driver on a machine wired to a test host: reset reports 0xFFFF with a mouse and
// 0 without one, and button status follows the host.
class MouseTest : public ::testing::Test {
protected:
    TestHost host;
    Machine machine{Profile{}, &host};
    MachineScope scope{machine};
};

TEST_F(MouseTest, MouseButtonsAsTheHostSetsThem) {
    EXPECT_EQ(mouse_driver::reset(), 0xFFFF);
    // The host's value for frame 2 shows only once the machine reaches that frame's start; until
    // then the status reads 0.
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

}  // namespace
