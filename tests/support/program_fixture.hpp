// A machine with the program image loaded on it, for testing the show's routines one
// by one, as the show calls them.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/pc.hpp"
#include "tests/support/test_host.hpp"

namespace testing_support {

class ProgramTest : public ::testing::Test {
protected:
    explicit ProgramTest(const std::string& profile = "default", const std::filesystem::path& data = ".");

    TestHost host;
    platform::Machine machine;
    platform::MachineScope scope;

    // As setup leaves it: EMS reserved (40 pages), the page frame known.
    void reserve_ems();
    // The unchained planar screen, as the script switches it on.
    void planar_screen();
    std::uint64_t frames_elapsed(platform::Time since) const {
        return (machine.now() - since) / platform::kUnitsPerFrame;
    }
};

}  // namespace testing_support
