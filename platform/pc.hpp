// The PC as the show's code sees it: the interrupt services, ports and memory of the
// machine it runs on, under the names of the services they stand for. Everything the
// show does to the hardware goes through here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/machine.hpp"

namespace platform {

// The machine the program runs on. There is one at a time; MachineScope installs it.
Machine& pc();

class MachineScope {
public:
    explicit MachineScope(Machine& machine);
    ~MachineScope();
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;

private:
    Machine* previous_;
};

// Processor: flags, the interrupt flag, and the idle step of a spin loop.
namespace cpu {
inline std::uint16_t read_flags() { return pc().read_flags(); }          // PUSHF
inline void write_flags(std::uint16_t flags) { pc().write_flags(flags); }  // POPF
inline std::uint32_t read_eflags() { return pc().read_eflags(); }        // PUSHFD
inline void write_eflags(std::uint32_t eflags) { pc().write_eflags(eflags); }  // POPFD
inline void cli() { pc().disable_interrupts(); }
inline void sti() { pc().enable_interrupts(); }
// One pass of a loop that waits for something an interrupt will change.
inline void idle() { pc().idle(); }
}  // namespace cpu

namespace io {
inline void out(std::uint16_t port, std::uint8_t value) { pc().out8(port, value); }
inline std::uint8_t in(std::uint16_t port) { return pc().in8(port); }
}  // namespace io

// Memory at segment:offset. Multi-byte stores are little-endian and take the
// consecutive offsets of the same segment, wrapping at 65,536.
namespace memory {
inline std::uint8_t peek8(std::uint16_t segment, std::uint16_t offset) {
    return pc().peek8(Far{segment, offset});
}
inline void poke8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    pc().poke8(Far{segment, offset}, value);
}
inline std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) {
    return static_cast<std::uint16_t>(
        peek8(segment, offset) | peek8(segment, static_cast<std::uint16_t>(offset + 1)) << 8);
}
inline void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    poke8(segment, offset, static_cast<std::uint8_t>(value & 0xFF));
    poke8(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}
inline void poke32(std::uint16_t segment, std::uint16_t offset, std::uint32_t value) {
    for (unsigned i = 0; i < 4; ++i) {
        poke8(segment, static_cast<std::uint16_t>(offset + i),
              static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
    }
}
}  // namespace memory

// The interrupt vector table at 0000:0000, read and written directly.
namespace vectors {
inline Far get(std::uint8_t number) { return pc().vector(number); }
inline void set(std::uint8_t number, Far handler) { pc().set_vector(number, handler); }
}  // namespace vectors

// The address of one of the program's routines, as `offset routine` in its code
// segment, for installing it in the vector table.
namespace code {
inline Far address_of(void (*routine)(), std::string_view name) {
    return pc().code_address(routine, name);
}
}  // namespace code

// Interrupt 10h.
namespace video_bios {
inline void set_mode(std::uint8_t mode) { pc().bios_set_video_mode(mode); }  // AH=00h
inline VideoModeInfo get_mode() { return pc().bios_get_video_mode(); }        // AH=0Fh
inline void set_palette_register(std::uint8_t reg, std::uint8_t value) {    // AX=1000h
    pc().bios_set_palette_register(reg, value);
}
inline void set_dac_block(std::uint8_t first, std::uint16_t count, Far table) {  // AX=1012h
    pc().bios_set_dac_block(first, count, table);
}
inline void set_dac_block(std::uint8_t first, std::uint16_t count,
                          std::span<const std::uint8_t> table) {
    pc().bios_set_dac_block(first, count, table);
}
}  // namespace video_bios

// Interrupt 16h.
namespace keyboard_bios {
inline bool key_waiting() { return pc().bios_key_waiting(); }  // AH=01h
inline Keystroke read_key() { return pc().bios_read_key(); }   // AH=00h
}  // namespace keyboard_bios

// Interrupt 33h.
namespace mouse_driver {
inline std::uint16_t reset() { return pc().mouse_reset(); }             // AX=0
inline std::uint16_t button_status() { return pc().mouse_buttons(); }  // AX=3, BX
}  // namespace mouse_driver

// Interrupt 67h.
namespace ems_driver {
inline Ems::Result get_page_frame() { return pc().ems().get_page_frame(); }    // AH=41h
inline Ems::Result get_page_counts() { return pc().ems().get_page_counts(); }  // AH=42h
inline Ems::Result allocate(std::uint16_t pages) { return pc().ems().allocate(pages); }  // 43h
inline std::uint8_t map(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle) {
    return pc().ems().map(physical, logical, handle);  // AH=44h
}
inline std::uint8_t deallocate(std::uint16_t handle) { return pc().ems().deallocate(handle); }
}  // namespace ems_driver

// Interrupt 21h.
namespace dos {
inline void print_string(std::string_view text) { pc().dos_print_string(text); }  // AH=09h
inline DosVersion get_version() { return pc().dos_get_version(); }                // AH=30h
inline Far get_vector(std::uint8_t number) { return pc().vector(number); }         // AH=35h
inline DosResult open_file(std::string_view asciiz_name) {                        // AH=3Dh
    return pc().dos_open_file(asciiz_name);
}
inline DosResult read_file(std::uint16_t handle, std::uint16_t count, Far destination) {
    return pc().dos_read_file(handle, count, destination);  // AH=3Fh
}
inline DosResult close_file(std::uint16_t handle) { return pc().dos_close_file(handle); }  // 3Eh
[[noreturn]] inline void terminate(std::uint8_t status) { pc().dos_terminate(status); }   // 4Ch
}  // namespace dos

// Markers for the host's event trace; they do nothing to the machine.
namespace trace {
inline void setup_key(char character) { pc().trace(TraceEvent::Kind::key, character); }
inline void scene_start(char scene) { pc().trace(TraceEvent::Kind::scene_start, 0, scene); }
// `passes`: how many passes the scene's loop ran, for a scene whose length is counted
// in passes rather than frames (0: not counted).
inline void scene_end(char scene, int passes = 0) { pc().trace(TraceEvent::Kind::scene_end, passes, scene); }
inline void cue(int number) { pc().trace(TraceEvent::Kind::cue, number); }
inline void abort(int code) { pc().trace(TraceEvent::Kind::abort, code); }
}  // namespace trace

}  // namespace platform
