/*
 * Reserves the show's expanded memory through the EMS driver on interrupt 0x67, maps its pages
 * into the page frame on request, and gives it back. ems_init must come first: it checks for the
 * driver, records the page frame segment and allocates EMS_PAGES pages, keeping the handle in
 * ems_store. Mapping goes through the page fields of ems_store, which map_ems_page and
 * map_ems_pages fill before ems_map_page passes them to the driver. Every failure ends the program
 * with status 1, after an attempt to free any handle still held.
 */
#include "store/ems_store.hpp"

#include <string_view>

#include "platform/pc.hpp"
#include "sound/sample_player.hpp"

namespace store {

using namespace platform;

// page_frame_segment and ems_handle are set once by ems_init; the two page fields are rewritten
// before each mapping and keep the last one afterwards.
EmsStoreState ems_store;

namespace {

// Each message ends in '$', where the DOS print-string call stops.
constexpr std::string_view kNoDriverMessage = "Damn, No EMS driver found...\n\r$";
constexpr std::string_view kNotEnoughMessage =
    "Geez, there is not enough free EMS, 2.MEG needed...\n\r$";
constexpr std::string_view kDetectedMessage = "EMS driver detected...\n\r$";
constexpr std::string_view kDriverErrorMessage =
    "Ohh dear, an error has occured, with your EMS driver...\n\r$";
constexpr std::string_view kCannotFreeMessage =
    "Dratt, can't free the allocated EMS, better reset...\n\r$";

// A driver is recognised by these eight bytes at offset 10 of the segment the interrupt 0x67
// vector points into.
constexpr std::string_view kDeviceName = "EMMXXXX0";
constexpr std::uint8_t kEmsInterrupt = 0x67;
constexpr std::uint8_t kDeviceNameOffset = 10;
constexpr std::uint8_t kFailureStatus = 1;

// Driver error: back to text mode (from whatever mode the show is in), the message,
// and the common failure end.
[[noreturn]] void ems_driver_error() {
    video_bios::set_mode(0x03);
    dos::print_string(kDriverErrorMessage);
    ems_fail();
}

bool driver_name_present() {
    const Far vector = dos::get_vector(kEmsInterrupt);
    for (std::uint16_t i = 0; i < kDeviceName.size(); ++i) {
        const auto byte = memory::peek8(vector.segment, static_cast<std::uint16_t>(kDeviceNameOffset + i));
        if (byte != static_cast<std::uint8_t>(kDeviceName[i])) return false;
    }
    return true;
}

}  // namespace

void ems_init() {
    if (!driver_name_present()) {
        dos::print_string(kNoDriverMessage);
        ems_fail();
    }
    const auto frame = ems_driver::get_page_frame();
    if (frame.status != 0) ems_driver_error();
    ems_store.page_frame_segment = frame.value;

    const auto counts = ems_driver::get_page_counts();
    if (counts.status != 0) ems_driver_error();
    // The comparison is signed 16-bit: a count of 39 fails and 40 passes, but a count of 0x8000 or
    // more reads as negative and fails too.
    if (static_cast<std::int16_t>(counts.value) < static_cast<std::int16_t>(EMS_PAGES)) {
        dos::print_string(kNotEnoughMessage);
        ems_fail();
    }

    const auto allocation = ems_driver::allocate(EMS_PAGES);
    // The handle is stored only after a successful allocation, so a failure here leaves it 0 and
    // ems_fail frees nothing.
    if (allocation.status != 0) ems_driver_error();
    ems_store.ems_handle = allocation.value;
    dos::print_string(kDetectedMessage);
}

void ems_map_page() {
    if (ems_driver::map(ems_store.ems_physical_page, ems_store.ems_logical_page,
                        ems_store.ems_handle) != 0) {
        ems_driver_error();
    }
}

void map_ems_page(std::uint16_t logical, std::uint8_t physical) {
    ems_store.ems_logical_page = logical;
    ems_store.ems_physical_page = physical;
    ems_map_page();
}

void map_ems_pages(std::initializer_list<std::uint16_t> logical_pages) {
    std::uint8_t physical = 0;
    for (const std::uint16_t logical : logical_pages) map_ems_page(logical, physical++);
}

// On success the handle keeps its value; on failure the program ends here with status 1.
void ems_release() {
    if (ems_driver::deallocate(ems_store.ems_handle) == 0) return;
    video_bios::set_mode(0x03);
    ems_store.ems_handle = 0;
    dos::print_string(kCannotFreeMessage);
    dos::terminate(kFailureStatus);
}

void ems_release_after_message() {
    // A zero handle means nothing is held, so the driver is not called; unlike ems_release this
    // sets no mode and does not end the program.
    if (ems_store.ems_handle == 0 || ems_driver::deallocate(ems_store.ems_handle) == 0) return;
    ems_store.ems_handle = 0;
    dos::print_string(kCannotFreeMessage);
}

void ems_fail() {
    // The timer interrupt must never point into a program that has ended.
    if (sound::sampler_running()) sound::stop_sampler();
    // The mode is set only when this release fails; either way the program ends with status 1.
    if (ems_store.ems_handle != 0 && ems_driver::deallocate(ems_store.ems_handle) != 0) {
        video_bios::set_mode(0x03);
        ems_store.ems_handle = 0;
        dos::print_string(kCannotFreeMessage);
    }
    dos::terminate(kFailureStatus);
}

}  // namespace store
