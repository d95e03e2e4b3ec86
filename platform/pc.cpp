// The interrupt services and the processor's view of the PC, each handed to the
// device of the installed machine that provides it.
#include "platform/pc.hpp"

#include <vector>

#include "platform/machine.hpp"

namespace platform {

namespace {

// Every service looks up the installed machine on each call, so no service holds on to a machine
// of its own.
Machine& pc() { return current_machine(); }

}  // namespace

// ---------------------------------------------------------------------------
// Processor

namespace cpu {
std::uint16_t read_flags() { return pc().cpu().read_flags(); }
void write_flags(std::uint16_t flags) {
    // Pending interrupts are delivered only when the processor's write_flags returns true.
    if (pc().cpu().write_flags(flags)) pc().deliver_interrupts();
}
std::uint32_t read_eflags() { return pc().cpu().read_eflags(); }
void write_eflags(std::uint32_t eflags) {
    if (pc().cpu().write_eflags(eflags)) pc().deliver_interrupts();
}
void cli() { pc().cpu().clear_interrupt_flag(); }
void sti() {
    pc().cpu().set_interrupt_flag();
    // The flag is set before delivery is tried, so interrupts held back during a CLI section can
    // run as soon as STI executes.
    pc().deliver_interrupts();
}
void idle() { pc().idle(); }
}  // namespace cpu

namespace io {
void out(std::uint16_t port, std::uint8_t value) { pc().out8(port, value); }
std::uint8_t in(std::uint16_t port) { return pc().in8(port); }
}  // namespace io

namespace detail {
std::uint8_t peek8_through_machine(std::uint16_t segment, std::uint16_t offset) {
    // Reached for the byte reads that the inline peek8 cannot serve from a direct page or quiet
    // text memory.
    return pc().peek8(Far{segment, offset});
}
void poke8_through_machine(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    pc().poke8(Far{segment, offset}, value);
}
}  // namespace detail

namespace memory {
void poke32(std::uint16_t segment, std::uint16_t offset, std::uint32_t value) {
    pc().poke32(Far{segment, offset}, value);
}
void fill32(std::uint16_t segment, std::uint16_t offset, std::uint32_t value, std::uint16_t count) {
    pc().fill32(Far{segment, offset}, value, count);
}
}  // namespace memory

namespace vectors {
Far get(std::uint8_t number) { return pc().vectors().get(number); }
void set(std::uint8_t number, Far handler) { pc().vectors().set(number, handler); }
}  // namespace vectors

namespace program {
Far code_address(std::function<void()> routine, std::string_view name) {
    return pc().routines().code_address(std::move(routine), name);
}
void place_data(std::uint16_t segment, std::span<std::uint8_t> data) { pc().attach_memory(segment, data); }
}  // namespace program

// ---------------------------------------------------------------------------
// Interrupt 10h

namespace video_bios {
void set_mode(std::uint8_t mode) {
    // A mode event is traced only when the BIOS's set_mode returns true.
    if (pc().video_bios().set_mode(mode)) pc().trace(TraceEvent::Kind::mode, mode);
}
VideoModeInfo get_mode() { return pc().video_bios().mode_info(); }
void set_palette_register(std::uint8_t reg, std::uint8_t value) { pc().video_bios().set_palette_register(reg, value); }
void set_dac_block(std::uint8_t first, std::uint16_t count, Far table) {
    // The BIOS reads its table with the processor, so video memory reads are those
    // of the current memory mode.
    std::vector<std::uint8_t> levels(3u * count);
    // The table is read three bytes per entry, one byte at a time. The offset wraps within the
    // segment, and the linear address is masked to 20 bits: for FFFF:0020, FFFF0 + 20 = 100010,
    // which becomes 00010.
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const auto offset = static_cast<std::uint16_t>(table.offset + i);
        levels[i] = pc().read_memory(((static_cast<std::uint32_t>(table.segment) << 4) + offset) & 0xFFFFF);
    }
    pc().video_bios().set_dac_block(first, count, levels);
}
// This overload hands the table straight to the BIOS, without reading anything through memory.
void set_dac_block(std::uint8_t first, std::uint16_t count, std::span<const std::uint8_t> table) {
    pc().video_bios().set_dac_block(first, count, table);
}
}  // namespace video_bios

// ---------------------------------------------------------------------------
// Interrupt 16h

namespace keyboard_bios {
bool key_waiting() { return pc().keyboard().key_waiting(pc().now()); }
Keystroke read_key() {
    Machine& machine = pc();
    while (true) {
        // The loop ends only when take() yields a key.
        if (const auto key = machine.keyboard().take()) return *key;
        // The BIOS waits for the keyboard interrupt; keys come at frame starts.
        machine.keyboard().note_blocked(machine.now());
        // Keys arrive only at frame starts, so waiting a whole frame loses nothing. Recording the
        // block first lets the keyboard know when the program began waiting.
        machine.wait_for_next_frame();
    }
}
}  // namespace keyboard_bios

// ---------------------------------------------------------------------------
// Interrupt 33h

namespace mouse_driver {
std::uint16_t reset() { return pc().mouse().reset(); }
std::uint16_t button_status() { return pc().mouse().button_status(); }
}  // namespace mouse_driver

// ---------------------------------------------------------------------------
// Interrupt 67h

namespace ems_driver {
EmsResult get_page_frame() { return pc().get_ems_page_frame(); }
EmsResult get_page_counts() { return pc().get_ems_page_counts(); }
EmsResult allocate(std::uint16_t pages) { return pc().allocate_ems(pages); }
std::uint8_t map(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle) {
    return pc().map_ems_page(physical, logical, handle);
}
std::uint8_t deallocate(std::uint16_t handle) { return pc().deallocate_ems(handle); }
}  // namespace ems_driver

// ---------------------------------------------------------------------------
// Interrupt 21h

namespace dos {
void print_string(std::string_view text) {
    Machine& machine = pc();
    for (const char character : text) {
        // Printing stops at the first '$', which is itself not shown; text without a '$' is
        // printed in full.
        if (character == '$') return;
        // Each character goes both to the BIOS teletype, which updates the screen, and to the host
        // console.
        machine.video_bios().teletype(character);
        machine.console().put(character);
    }
}
DosVersion get_version() { return pc().dos().version(); }
Far get_vector(std::uint8_t number) { return pc().vectors().get(number); }
DosResult open_file(std::string_view asciiz_name) { return pc().dos().open_file(asciiz_name); }
DosResult read_file(std::uint16_t handle, std::uint16_t count, Far destination) {
    Machine& machine = pc();
    std::vector<std::uint8_t> bytes(count);
    const DosResult result = machine.dos().read_file(handle, bytes);
    // On failure, nothing is written to the destination.
    if (result.carry) return result;
    // Only the AX bytes DOS reports as read are stored. The offset wraps within the destination
    // segment, and each byte goes through the machine's poke8.
    for (std::uint16_t i = 0; i < result.ax; ++i) {
        machine.poke8(Far{destination.segment, static_cast<std::uint16_t>(destination.offset + i)}, bytes[i]);
    }
    return result;
}
DosResult close_file(std::uint16_t handle) { return pc().dos().close_file(handle); }
void terminate(std::uint8_t status) {
    // Files are closed and the exit is traced before ProgramEnded unwinds the program with its
    // status.
    pc().dos().close_all_files();
    pc().trace(TraceEvent::Kind::exit, status);
    throw ProgramEnded{status};
}
}  // namespace dos

// ---------------------------------------------------------------------------
// Trace markers

namespace trace {
void setup_key(char character) { pc().trace(TraceEvent::Kind::key, character); }
void scene_start(char scene) { pc().trace(TraceEvent::Kind::scene_start, 0, scene); }
// Unlike the other markers, this one returns an answer the program acts on.
bool plays_scene(char scene) { return pc().plays_scene(scene); }
// The scene letter goes in the event's third field, and the pass count in its value.
void scene_end(char scene, int passes) { pc().trace(TraceEvent::Kind::scene_end, passes, scene); }
void cue(int number) { pc().trace(TraceEvent::Kind::cue, number); }
void abort(int code) { pc().trace(TraceEvent::Kind::abort, code); }
}  // namespace trace

}  // namespace platform
