// A machine whose timer interrupt a test can take over with a handler that counts its
// calls and, unless told not to, acknowledges each one at the interrupt controller.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/test_host.hpp"

namespace testing_support {

inline int handler_calls = 0;
inline bool handler_acknowledges = true;

inline void counting_handler() {
    ++handler_calls;
    if (handler_acknowledges) platform::io::out(0x20, 0x20);
}

class TimerInterruptTest : public ::testing::Test {
protected:
    TestHost host;
    platform::Machine machine{platform::Profile{}, &host};
    platform::MachineScope scope{machine};

    void SetUp() override {
        handler_calls = 0;
        handler_acknowledges = true;
    }
    // Counter 0 in rate mode, low byte then high byte.
    void program_divisor(std::uint16_t divisor) {
        platform::io::out(0x43, 0x36);
        platform::io::out(0x40, static_cast<std::uint8_t>(divisor & 0xFF));
        platform::io::out(0x40, static_cast<std::uint8_t>(divisor >> 8));
    }
    platform::Far install_counter() {
        const platform::Far handler = platform::program::code_address(counting_handler, "counting_handler");
        platform::vectors::set(8, handler);
        return handler;
    }
    void run_for(platform::Time duration) { machine.advance_to(machine.now() + duration); }
};

}  // namespace testing_support
