#include "frame/setup.hpp"

#include <string_view>

#include "platform/pc.hpp"
#include "sound/sample_player.hpp"
#include "store/ems_store.hpp"

namespace frame {

using namespace platform;

SetupState setup;

namespace {

constexpr std::string_view kNoVgaMessage = "Sorry, a VGA adapter is needed...\n\r$";
constexpr std::string_view kTitle =
    "mEga-LAmE ZeK deMo AutOMaTic SeTUp\n\n\rVGA adapter detected...\n\r$";
constexpr std::string_view k8086Message = "HEY FLINTSTONE, the XT days are over...\n\r$";
constexpr std::string_view k80286Message = "Sorry, but we use 32bit 386 power...\n\r$";
constexpr std::string_view k486Message = "486 POWER detected...\n\r$";
constexpr std::string_view k386Message = "386 processor detected...\n\r$";
constexpr std::string_view kOldDosMessage = "Sorry, DOS 3 or better is needed...\n\r$";
constexpr std::string_view kNoMouseMessage =
    "What ?!?, NO mouse ??.., well, use the keyboard...\n\r$";
constexpr std::string_view kMouseMessage = "Microsoft compatible mouse detected...\n\r$";
constexpr std::string_view kSoundOptionText =
    "\n\rWell, ehh.. we don't actually have a good sound routine,\n\r"
    "we ARE working on that problem... \n\r"
    "you can have some samples, playing over a D-A converter,\n\r"
    "if you connect one to LPT1 (&h378)...\n\r"
    "Press C for that option, or for silence,\n\r$";
constexpr std::string_view kPrompt = "\nPress spacebar to proceed...\n\r$";

constexpr std::uint8_t kProcessorRefusalStatus = 0;
constexpr std::uint8_t kRefusalStatus = 1;

constexpr std::uint16_t kFlags8086Bits = 0xF000;      // read as 1 on an 8086 or 8088
constexpr std::uint16_t kFlags286Bits = 0x7000;       // read as 0 on an 80286
constexpr std::uint32_t kAlignmentCheck = 0x40000;    // EFLAGS bit 18, 486 and later

// Character positions of the three X in the version line.
constexpr std::size_t kMajorDigit = 12;
constexpr std::size_t kMinorTens = 14;
constexpr std::size_t kMinorUnits = 15;

[[noreturn]] void refuse(std::string_view message, std::uint8_t status) {
    dos::print_string(message);
    dos::terminate(status);
}

std::string_view as_text(const std::array<char, 31>& line) {
    return {line.data(), line.size()};
}

}  // namespace

void run_setup() {
    sound::init_sample_channel();
    check_vga();
    check_processor();
    check_dos_version();
    check_mouse();
    store::ems_init();
    dos::print_string(kSoundOptionText);
    dos::print_string(kPrompt);
    // From here on the scene routines reach mapped EMS data through
    // store::ems_store.page_frame_segment.
}

void check_vga() {
    video_bios::set_mode(0x13);
    if (video_bios::get_mode().mode != 0x13) refuse(kNoVgaMessage, kRefusalStatus);
    video_bios::set_mode(0x03);
    dos::print_string(kTitle);
}

// Up to its last step this test runs on an 8086 and an 80286 too, so that those reach
// their refusal: only after them does it touch the 32-bit flags register.
void check_processor() {
    const std::uint16_t saved_flags = cpu::read_flags();

    cpu::write_flags(0x0000);
    if ((cpu::read_flags() & kFlags8086Bits) == kFlags8086Bits) {
        cpu::write_flags(saved_flags);
        refuse(k8086Message, kProcessorRefusalStatus);
    }

    cpu::write_flags(kFlags286Bits);
    if ((cpu::read_flags() & kFlags286Bits) == 0) {
        cpu::write_flags(saved_flags);
        refuse(k80286Message, kProcessorRefusalStatus);
    }

    // A 386 or later: try to flip the alignment-check bit. (The original rounds the
    // stack pointer down to a multiple of 4 around this, so that the pushes could never
    // trip an alignment check; this machine has no stack to align.)
    cpu::cli();
    const std::uint32_t eflags = cpu::read_eflags();
    cpu::write_eflags(eflags ^ kAlignmentCheck);
    const std::uint32_t flipped = cpu::read_eflags();
    cpu::write_eflags(eflags);
    cpu::sti();

    cpu::write_flags(saved_flags);
    dos::print_string(((flipped ^ eflags) & kAlignmentCheck) ? k486Message : k386Message);
}

void check_dos_version() {
    const DosVersion version = dos::get_version();
    if (version.major < 3) refuse(kOldDosMessage, kRefusalStatus);

    auto& line = setup.dos_version_line;
    line[kMajorDigit] = static_cast<char>('0' + version.major);  // 10 and up: ':' and on
    std::uint8_t units = version.minor;
    std::uint8_t tens = 0;
    while (units >= 10) {
        units = static_cast<std::uint8_t>(units - 10);
        ++tens;
    }
    line[kMinorTens] = static_cast<char>('0' + tens);
    line[kMinorUnits] = static_cast<char>('0' + units);
    dos::print_string(as_text(line));
}

void check_mouse() {
    if (mouse_driver::reset() == 0) {
        setup.mouse_absent = 1;
        dos::print_string(kNoMouseMessage);
    } else {
        dos::print_string(kMouseMessage);
    }
}

void key_wait() {
    while (!keyboard_bios::key_waiting()) cpu::idle();
    const Keystroke key = keyboard_bios::read_key();
    trace::setup_key(static_cast<char>(key.character));
    if (key.character == 'c' || key.character == 'C') setup.silent = 0;
}

}  // namespace frame
