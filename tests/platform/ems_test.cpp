// The EMS driver: pages behind the frame, handles, counts, and chosen failures.
#include <gtest/gtest.h>

#include "host/core/cli/machine_profile.hpp"
#include "platform/machine.hpp"
#include "platform/pc.hpp"

namespace {

using namespace platform;

// Fixture for the EMS tests: `scope` installs `machine` so that the free `ems_driver` and `memory`
// calls reach it, and `frame` is the segment where mapped pages appear.
class EmsTest : public ::testing::Test {
protected:
    Machine machine;
    // Members are built in declaration order, so `machine` exists before `scope` installs it.
    MachineScope scope{machine};
    std::uint16_t frame = Machine::kEmsFrameSegment;
};

TEST_F(EmsTest, DeviceNameSitsAtOffsetTenOfTheInterruptSegment) {
    const Far vector = dos::get_vector(0x67);
    std::string name;
    for (std::uint16_t i = 10; i < 18; ++i) name.push_back(static_cast<char>(memory::peek8(vector.segment, i)));
    EXPECT_EQ(name, "EMMXXXX0");
}

// Each window is 16,384 bytes, so window 1 starts at frame offset 16,384 and window 3 at 49,152.
// Logical page 3 sits in windows 0 and 1, so a write at frame:100 shows at 16,484. Page 4 reads 0
// until written. Mapping page 3 back shows the 0xAB it kept.
TEST_F(EmsTest, WritesThroughTheFrameLandInTheMappedLogicalPage) {
    const auto handle = ems_driver::allocate(40).value;
    ASSERT_EQ(ems_driver::map(0, 3, handle), Ems::kOk);
    ASSERT_EQ(ems_driver::map(1, 3, handle), Ems::kOk);  // one page in two windows
    memory::poke8(frame, 100, 0xAB);
    EXPECT_EQ(memory::peek8(frame, 16'384 + 100), 0xAB);
    ASSERT_EQ(ems_driver::map(0, 4, handle), Ems::kOk);
    EXPECT_EQ(memory::peek8(frame, 100), 0x00);
    memory::poke8(frame, 100, 0xCD);
    ASSERT_EQ(ems_driver::map(0, 3, handle), Ems::kOk);
    EXPECT_EQ(memory::peek8(frame, 100), 0xAB);
    ASSERT_EQ(ems_driver::map(3, 4, handle), Ems::kOk);
    EXPECT_EQ(memory::peek8(frame, 49'152 + 100), 0xCD);
}

// The default profile has 128 pages, so allocating 40 leaves 88. Logical pages run 0 to 39, so 40
// is out of range; window 4 is rejected. Handle 77 was never given out, and 89 exceeds the 88
// free. A freed handle is invalid for a second free.
TEST_F(EmsTest, CountsAllocationAndRelease) {
    EXPECT_EQ(ems_driver::get_page_frame().value, Machine::kEmsFrameSegment);
    EXPECT_EQ(ems_driver::get_page_counts().value, 128);
    const auto allocation = ems_driver::allocate(40);
    ASSERT_EQ(allocation.status, Ems::kOk);
    EXPECT_EQ(ems_driver::get_page_counts().value, 88);
    EXPECT_EQ(ems_driver::get_page_counts().total, 128);
    EXPECT_EQ(ems_driver::map(0, 40, allocation.value), Ems::kLogicalPageOutOfRange);
    EXPECT_EQ(ems_driver::map(4, 0, allocation.value), Ems::kPhysicalPageOutOfRange);
    EXPECT_EQ(ems_driver::map(0, 0, 77), Ems::kInvalidHandle);
    EXPECT_EQ(ems_driver::allocate(89).status, Ems::kNotEnoughPages);
    EXPECT_EQ(ems_driver::deallocate(allocation.value), Ems::kOk);
    EXPECT_EQ(ems_driver::get_page_counts().value, 128);
    EXPECT_EQ(ems_driver::deallocate(allocation.value), Ems::kInvalidHandle);
}

// With no page mapped, reads give 0xFF and writes are dropped.
TEST_F(EmsTest, UnmappedFrameReadsAsFloatingBus) {
    EXPECT_EQ(memory::peek8(frame, 0), 0xFF);
    memory::poke8(frame, 0, 1);  // goes nowhere
    EXPECT_EQ(memory::peek8(frame, 0), 0xFF);
}

// A profile string and, for each of the five service calls, whether it should return a non-zero
// status.
struct FailureCase {
    const char* profile;
    bool frame_fails, count_fails, alloc_fails, second_map_fails, free_fails;
};

class EmsFailureTest : public ::testing::TestWithParam<FailureCase> {};

// After a failed allocation the handle is meaningless, so mapping and freeing are skipped. With
// "map:2", only the second map call should fail; the first and third still succeed.
TEST_P(EmsFailureTest, OnlyTheChosenServiceFails) {
    const FailureCase c = GetParam();
    Machine machine(::host::parse_profile(c.profile));
    MachineScope scope(machine);
    EXPECT_EQ(ems_driver::get_page_frame().status != 0, c.frame_fails);
    EXPECT_EQ(ems_driver::get_page_counts().status != 0, c.count_fails);
    const auto allocation = ems_driver::allocate(40);
    EXPECT_EQ(allocation.status != 0, c.alloc_fails);
    if (c.alloc_fails) return;
    EXPECT_EQ(ems_driver::map(0, 0, allocation.value), Ems::kOk);
    EXPECT_EQ(ems_driver::map(1, 1, allocation.value) != 0, c.second_map_fails);
    EXPECT_EQ(ems_driver::map(2, 2, allocation.value), Ems::kOk);
    EXPECT_EQ(ems_driver::deallocate(allocation.value) != 0, c.free_fails);
}

// Each "ems-fail=" option names one failing service; "default" alone expects none to fail.
INSTANTIATE_TEST_SUITE_P(
    Profiles, EmsFailureTest,
    ::testing::Values(FailureCase{"default", false, false, false, false, false},
                      FailureCase{"default,ems-fail=frame", true, false, false, false, false},
                      FailureCase{"default,ems-fail=count", false, true, false, false, false},
                      FailureCase{"default,ems-fail=alloc", false, false, true, false, false},
                      FailureCase{"default,ems-fail=map:2", false, false, false, true, false},
                      FailureCase{"default,ems-fail=free", false, false, false, false, true}));

// With "ems=none" no driver is installed, so vector 0x67 stays at 0:0.
TEST(EmsAbsent, NoDriverLeavesTheVectorWithoutADeviceName) {
    Machine machine(::host::parse_profile("default,ems=none"));
    MachineScope scope(machine);
    EXPECT_EQ(dos::get_vector(0x67), (Far{0, 0}));
}

}  // namespace
