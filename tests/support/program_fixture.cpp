/*
 * Parses the profile string into a machine built with the test host and data directory, starts it
 * at time zero, and loads the program image.
 */
#include "host/core/cli/machine_profile.hpp"
#include "tests/support/program_fixture.hpp"

#include "frame/program.hpp"
#include "store/ems_store.hpp"
#include "video/planar_screen.hpp"

namespace testing_support {

ProgramTest::ProgramTest(const std::string& profile, const std::filesystem::path& data)
    : machine(::host::parse_profile(profile), &host, data), scope(machine) {
    machine.advance_to(0);
    frame::load_program_image();
}

void ProgramTest::reserve_ems() {
    store::ems_init();
}

void ProgramTest::planar_screen() {
    platform::video_bios::set_mode(0x12);
    video::set_unchained_mode();
}

}  // namespace testing_support
