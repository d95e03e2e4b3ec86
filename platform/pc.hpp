// The PC as the program sees it: the processor's flags and its idle step, the I/O
// ports, memory, the interrupt vector table, and the interrupt services of the BIOS,
// the mouse driver, the EMS driver and DOS, under the names of the services they stand
// for. This is all a program can reach; how the machine provides it is not its
// business.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/direct_access.hpp"
#include "platform/types.hpp"

namespace platform {

// Processor: flags, the interrupt flag, and the idle step of a spin loop.
namespace cpu {
std::uint16_t read_flags();                   // PUSHF
void write_flags(std::uint16_t flags);        // POPF
std::uint32_t read_eflags();                  // PUSHFD
void write_eflags(std::uint32_t eflags);      // POPFD
void cli();
void sti();
// One pass of a loop that waits for something an interrupt or a device will change.
void idle();
}  // namespace cpu

namespace io {
void out(std::uint16_t port, std::uint8_t value);
std::uint8_t in(std::uint16_t port);
}  // namespace io

// Memory at segment:offset. Multi-byte accesses are little-endian and take the
// consecutive offsets of the same segment, wrapping at 65,536.
// The byte accesses are inline: those to plain memory, writes to a single plane of the
// VGA's window, writes to text memory and reads of it that reach no frame start or
// timer tick go straight to the memory they reach; the rest go through the machine.
namespace detail {
std::uint8_t peek8_through_machine(std::uint16_t segment, std::uint16_t offset);
void poke8_through_machine(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
}  // namespace detail

namespace memory {
inline std::uint8_t peek8(std::uint16_t segment, std::uint16_t offset) {
    using detail::DirectAccess;
    // Unwrapped: past 1 MB, the pages repeat the first ones, and neither video nor
    // text memory is there.
    const std::uint32_t linear = (static_cast<std::uint32_t>(segment) << 4) + offset;
    DirectAccess& direct = detail::direct_access;
    if (const std::uint8_t* page = direct.pages[linear / DirectAccess::kPageSize]) {
        return page[linear % DirectAccess::kPageSize];
    }
    // A read of text memory costs time: at once when nothing falls due before it ends.
    // (With no machine installed, nothing is quiet: quiet_until is 0.)
    if (const std::uint32_t text_at = linear - DirectAccess::kTextBase; text_at < DirectAccess::kTextSize) {
        if (const Time end = direct.now + direct.read_cost; end < direct.quiet_until) {
            direct.now = end;
            return direct.text[text_at];
        }
    }
    return detail::peek8_through_machine(segment, offset);
}
inline void poke8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    using detail::DirectAccess;
    const DirectAccess& direct = detail::direct_access;
    const std::uint32_t linear = (static_cast<std::uint32_t>(segment) << 4) + offset;  // unwrapped, as above
    if (const std::uint32_t at = linear - DirectAccess::kVideoBase; at < DirectAccess::kVideoSize) {
        if (std::uint8_t* plane = direct.window_plane) {
            direct.plane_marks[at / DirectAccess::kBlockSize] = true;
            plane[at] = value;
            return;
        }
    } else if (std::uint8_t* page = direct.pages[linear / DirectAccess::kPageSize]) {
        page[linear % DirectAccess::kPageSize] = value;
        return;
    } else if (const std::uint32_t text_at = linear - DirectAccess::kTextBase;
               text_at < DirectAccess::kTextSize && direct.text != nullptr) {
        direct.text_marks[text_at / DirectAccess::kBlockSize] = true;
        direct.text[text_at] = value;
        return;
    }
    detail::poke8_through_machine(segment, offset, value);
}
inline std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) {
    return static_cast<std::uint16_t>(peek8(segment, offset) | peek8(segment, static_cast<std::uint16_t>(offset + 1)) << 8);
}
inline void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    poke8(segment, offset, static_cast<std::uint8_t>(value & 0xFF));
    poke8(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}
void poke32(std::uint16_t segment, std::uint16_t offset, std::uint32_t value);
// REP STOSD: `count` doublewords of `value`, from segment:offset on, as that many
// poke32 four bytes apart would store them.
void fill32(std::uint16_t segment, std::uint16_t offset, std::uint32_t value, std::uint16_t count);
}  // namespace memory

// The interrupt vector table at 0000:0000, read and written directly.
namespace vectors {
Far get(std::uint8_t number);
void set(std::uint8_t number, Far handler);
}  // namespace vectors

// The program as DOS loaded it: the address of one of its routines (`offset routine`
// in its code segment, for installing it in the vector table), and the blocks of its
// data at the segments where the loader put them.
namespace program {
Far code_address(std::function<void()> routine, std::string_view name);
void place_data(std::uint16_t segment, std::span<std::uint8_t> data);
}  // namespace program

// Interrupt 10h.
namespace video_bios {
void set_mode(std::uint8_t mode);                                                     // AH=00h
VideoModeInfo get_mode();                                                             // AH=0Fh
void set_palette_register(std::uint8_t reg, std::uint8_t value);                      // AX=1000h
void set_dac_block(std::uint8_t first, std::uint16_t count, Far table);               // AX=1012h
void set_dac_block(std::uint8_t first, std::uint16_t count, std::span<const std::uint8_t> table);
}  // namespace video_bios

// Interrupt 16h.
namespace keyboard_bios {
bool key_waiting();    // AH=01h
Keystroke read_key();  // AH=00h: waits for a key when none is there
}  // namespace keyboard_bios

// Interrupt 33h.
namespace mouse_driver {
std::uint16_t reset();          // AX=0
std::uint16_t button_status();  // AX=3, BX
}  // namespace mouse_driver

// Interrupt 67h.
namespace ems_driver {
EmsResult get_page_frame();                                                        // AH=41h
EmsResult get_page_counts();                                                       // AH=42h
EmsResult allocate(std::uint16_t pages);                                           // AH=43h
std::uint8_t map(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle);  // AH=44h
std::uint8_t deallocate(std::uint16_t handle);                                     // AH=45h
}  // namespace ems_driver

// Interrupt 21h.
namespace dos {
void print_string(std::string_view text);                                        // AH=09h
DosVersion get_version();                                                        // AH=30h
Far get_vector(std::uint8_t number);                                             // AH=35h
DosResult open_file(std::string_view asciiz_name);                               // AH=3Dh
DosResult read_file(std::uint16_t handle, std::uint16_t count, Far destination);  // AH=3Fh
DosResult close_file(std::uint16_t handle);                                      // AH=3Eh
[[noreturn]] void terminate(std::uint8_t status);                                // AH=4Ch
}  // namespace dos

// Markers for the host's event trace; they do nothing to the machine.
namespace trace {
void setup_key(char character);
void scene_start(char scene);
// Whether the program plays the scene that has just begun: a host on its way to a
// later moment may pass over it, and put in place at a later scene's start the state
// that an earlier run had there. Always so when nothing is passed over.
bool plays_scene(char scene);
// `passes`: how many passes the scene's loop ran, for a scene whose length is counted
// in passes rather than frames (0: not counted).
void scene_end(char scene, int passes = 0);
void cue(int number);
void abort(int code);
}  // namespace trace

}  // namespace platform
