// The interrupt controller's request line for the timer, the vector table and the
// routines it points to, and how the machine takes an interrupt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/timer_fixture.hpp"

namespace {

using namespace platform;
using testing_support::TestHost;

TEST(InterruptController, RequestWaitsWhileOneIsInServiceUntilItsEnd) {
    InterruptController pic;
    EXPECT_FALSE(pic.irq0_ready());
    pic.raise_irq0();
    ASSERT_TRUE(pic.irq0_ready());
    pic.acknowledge_irq0();
    pic.raise_irq0();
    EXPECT_FALSE(pic.irq0_ready());  // in service
    EXPECT_FALSE(pic.write(0x60));   // not a non-specific end of interrupt
    EXPECT_FALSE(pic.irq0_ready());
    EXPECT_TRUE(pic.write(InterruptController::kEndOfInterrupt));
    EXPECT_TRUE(pic.irq0_ready());   // the second request, latched once
}

TEST(VectorTable, FarPointersAreStoredOffsetFirstLittleEndian) {
    VectorTable table;
    table.set(0x08, Far{0x1234, 0xABCD});
    EXPECT_EQ(table.byte(32), 0xCD);
    EXPECT_EQ(table.byte(33), 0xAB);
    EXPECT_EQ(table.byte(34), 0x34);
    EXPECT_EQ(table.byte(35), 0x12);
    table.byte(4 * 0x67) = 0x12;  // written as memory, read as a vector
    EXPECT_EQ(table.get(0x67), (Far{0x0000, 0x0012}));
}

TEST(Routines, EachRoutineHasOneAddressAndIsFoundThere) {
    Routines routines;
    int calls = 0;
    const Far first = routines.code_address([&] { ++calls; }, "first");
    const Far second = routines.code_address([] {}, "second");
    EXPECT_NE(first, second);
    EXPECT_EQ(routines.code_address([] {}, "first"), first);
    ASSERT_NE(routines.routine_at(first), nullptr);
    (*routines.routine_at(first))();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(routines.routine_at(Far{0x1234, 0x5678}), nullptr);
    EXPECT_EQ(routines.names(), (std::vector<std::string>{"first", "second"}));
}

// Lookups in turn, with routines added between them: each address finds its own
// routine, however many have been added since it was last found.
TEST(Routines, RoutinesAreFoundByAddressAsMoreAreAdded) {
    Routines routines;
    std::vector<int> calls(40);
    std::vector<Far> addresses;
    const auto add = [&](int i) {
        addresses.push_back(routines.code_address([&calls, i] { ++calls[static_cast<std::size_t>(i)]; }, "routine " + std::to_string(i)));
    };
    add(0);
    add(1);
    const auto call = [&](int i) {
        const auto* routine = routines.routine_at(addresses[static_cast<std::size_t>(i)]);
        ASSERT_NE(routine, nullptr) << i;
        (*routine)();
    };
    call(0);
    call(0);
    call(1);
    for (int i = 2; i < 40; ++i) add(i);  // the vector of routines grows and moves
    call(1);
    call(39);
    EXPECT_EQ(routines.routine_at(Far{0x1234, 0x5678}), nullptr);
    call(0);
    EXPECT_EQ(calls[0], 3);
    EXPECT_EQ(calls[1], 2);
    EXPECT_EQ(calls[39], 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), 0), 37);
}

using InterruptTest = testing_support::TimerInterruptTest;
using testing_support::handler_acknowledges;
using testing_support::handler_calls;

TEST_F(InterruptTest, ReplacedVectorTakesTheTicksAndTheSavedOneGetsThemBack) {
    const Far system_handler = vectors::get(8);
    EXPECT_EQ(system_handler, Machine::kBiosTimerHandler);
    install_counter();
    run_for(kUnitsPerSecond);
    EXPECT_EQ(machine.bios_tick_count(), 0u);
    EXPECT_EQ(handler_calls, 18);
    vectors::set(8, system_handler);
    run_for(kUnitsPerSecond);
    EXPECT_EQ(handler_calls, 18);
    EXPECT_GE(machine.bios_tick_count(), 18u);
}

TEST_F(InterruptTest, WithoutEndOfInterruptNoFurtherTickIsDelivered) {
    install_counter();
    handler_acknowledges = false;
    program_divisor(105);
    run_for(kUnitsPerSecond / 10);
    EXPECT_EQ(handler_calls, 1);
    io::out(0x20, 0x20);  // the pending request gets through once acknowledged
    EXPECT_EQ(handler_calls, 2);
}

TEST_F(InterruptTest, DisabledInterruptsHoldTicksAndDeliverOneOnEnable) {
    install_counter();
    program_divisor(105);
    cpu::cli();
    run_for(kUnitsPerSecond / 100);  // about 113 ticks' time
    EXPECT_EQ(handler_calls, 0);
    cpu::sti();
    EXPECT_EQ(handler_calls, 1);  // the controller latches one request
}

TEST_F(InterruptTest, HandlerRunsWithInterruptsDisabledAndReturnsThemEnabled) {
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

TEST_F(InterruptTest, VectorThatPointsNowhereIsAMachineFault) {
    vectors::set(8, Far{0x1234, 0x5678});
    EXPECT_THROW(run_for(kUnitsPerSecond), MachineFault);
}

}  // namespace
