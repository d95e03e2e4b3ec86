// The emulated PC: the devices, wired to one bus and one clock. The bus routes each
// I/O port to the device that answers it and each memory address to the memory that
// holds it; the scheduler runs what the hardware does at each frame start and timer
// tick on the way to any moment the program reaches.
//
// Time passes only when the program waits for something (a spin on a status port, an
// idle step in a spin loop, a BIOS call that blocks) or pays a modelled cost (reads of
// video memory). The program reaches the machine through platform/pc.hpp; hosts and
// tests hold the Machine itself.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "platform/cpu_flags.hpp"
#include "platform/direct_access.hpp"
#include "platform/dos.hpp"
#include "platform/ems.hpp"
#include "platform/frame_image.hpp"
#include "platform/host.hpp"
#include "platform/keyboard.hpp"
#include "platform/lpt_dac.hpp"
#include "platform/mouse.hpp"
#include "platform/pic.hpp"
#include "platform/pit.hpp"
#include "platform/profile.hpp"
#include "platform/types.hpp"
#include "platform/vectors.hpp"
#include "platform/vga.hpp"
#include "platform/video_bios.hpp"

namespace platform {

class Machine;

namespace detail {
// For a second run of the program beside the first, in slices, which puts each run's
// machine in place in turn, whatever MachineScopes each run has open meanwhile: the
// installed machine (or null) taken out, so that none is installed; and a machine (or
// none, when null) installed where none is.
Machine* uninstall_machine();
void install_machine(Machine* machine);
}  // namespace detail

class Machine {
public:
    static constexpr std::uint16_t kEmsFrameSegment = 0xE000;
    static constexpr Far kBiosTimerHandler{0xF000, 0xFEA5};

    explicit Machine(Profile profile = {}, Host* host = nullptr, std::filesystem::path data_directory = ".");
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const Profile& profile() const { return profile_; }
    Host* host() const { return host_; }

    // ---- clock and scheduler --------------------------------------------------------
    Time now() const { return direct_->now; }
    std::uint64_t frame() const { return frame_at(direct_->now); }
    // Runs everything due up to `target` (frame starts, timer ticks) and sets the
    // clock there.
    void advance_to(Time target);
    // The program spends this long on slow work.
    void pay(Time cost) {
        const Time target = direct_->now + cost;
        // Most costs end before anything is due: only the clock moves (as the
        // program's inline reads of text memory do, platform/pc.hpp).
        if (target < direct_->quiet_until) {
            direct_->now = target;
            return;
        }
        if (in_interrupt_) return;  // an interrupt handler's time is not modelled
        advance_to(target);
    }
    // One pass of a spin loop: time moves on to the next thing that can happen.
    void idle();
    // Time moves on to the next frame start, when the host next delivers input.
    void wait_for_next_frame() { advance_to(state_.next_frame_time); }
    bool in_retrace() const { return direct_->now % kUnitsPerFrame < kUnitsPerRetrace; }
    // Takes a pending interrupt request if the processor lets it in.
    void deliver_interrupts() {
        if (state_.pic.irq0_ready() && state_.cpu.interrupts_enabled() && !in_interrupt_) take_interrupt();
    }

    // ---- bus ----------------------------------------------------------------------------
    void out8(std::uint16_t port, std::uint8_t value) {
        // Inline, the ports written most: the sequencer's (the map mask changes before
        // each plane's or each pixel's writes), and the converter and the end of the
        // interrupt, which a sample player writes at every timer tick.
        if (port == vga_port::sequencer_index) {
            state_.vga.write_sequencer_index(value);
        } else if (port == vga_port::sequencer_data) {
            state_.vga.write_sequencer_data(value);
        } else if (port == PrinterPortDac::kDataPort) {
            state_.dac.write(value, direct_->now);
        } else if (port == InterruptController::kCommandPort) {
            if (state_.pic.write(value)) deliver_interrupts();
        } else {
            out8_elsewhere(port, value);
        }
    }
    std::uint8_t in8(std::uint16_t port);
    // The processor's memory accesses; a read of video or text memory costs time.
    // Multi-byte stores take consecutive offsets of the segment, wrapping at 65,536.
    std::uint8_t peek8(Far address) {
        const std::uint32_t linear = linear_address(address);
        if (const std::uint8_t* page = direct_->pages[linear / kPageSize]) return page[linear % kPageSize];
        if (in_text_memory(linear)) {
            pay(direct_->read_cost);
            return state_.vga.text(static_cast<std::uint16_t>(linear - kTextBase));
        }
        return peek8_elsewhere(linear);
    }
    void poke8(Far address, std::uint8_t value) {
        const std::uint32_t linear = linear_address(address);
        if (in_video_window(linear)) {
            state_.vga.write_window(static_cast<std::uint16_t>(linear - kVideoBase), value);
        } else if (std::uint8_t* page = direct_->pages[linear / kPageSize]) {
            page[linear % kPageSize] = value;
        } else if (in_text_memory(linear)) {
            state_.vga.write_text(static_cast<std::uint16_t>(linear - kTextBase), value);
        } else {
            poke8_elsewhere(linear, value);
        }
    }
    void poke32(Far address, std::uint32_t value) {
        const std::uint32_t linear = linear_address(address);
        // Within the segment, the four bytes are one store to the planes or to a page.
        if (address.offset <= 0xFFFC) {
            if (linear >= kVideoBase && linear + 3 < kVideoEnd) {
                state_.vga.write_window32(static_cast<std::uint16_t>(linear - kVideoBase), value);
                return;
            }
            std::uint8_t* page = direct_->pages[linear / kPageSize];
            if (page != nullptr && linear % kPageSize <= kPageSize - 4) {
                for (unsigned i = 0; i < 4; ++i) page[linear % kPageSize + i] = static_cast<std::uint8_t>(value >> (8 * i));
                return;
            }
        }
        for (unsigned i = 0; i < 4; ++i) {
            poke8(Far{address.segment, static_cast<std::uint16_t>(address.offset + i)}, static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    // `count` doublewords, as poke32 at offsets four apart would store them: a run
    // within the window goes to the planes at once.
    void fill32(Far address, std::uint32_t value, std::uint16_t count);
    // What a read at a linear address returns, without the modelled cost (the BIOS's
    // own reads of its tables).
    std::uint8_t read_memory(std::uint32_t linear);
    // The program's own memory (data area, buffers) at a fixed segment, as the DOS
    // loader places it.
    void attach_memory(std::uint16_t segment, std::span<std::uint8_t> memory);
    // What the program's inline accesses reach while this machine is installed.
    const detail::DirectAccess& direct_access() const { return *direct_; }

    // ---- devices -------------------------------------------------------------------------
    CpuFlags& cpu() { return state_.cpu; }
    const IntervalTimer& timer() const { return state_.timer; }
    VectorTable& vectors() { return state_.vectors; }
    const VectorTable& vectors() const { return state_.vectors; }
    Routines& routines() { return routines_; }
    Keyboard& keyboard() { return state_.keyboard; }
    Mouse& mouse() { return state_.mouse; }
    PrinterPortDac& dac() { return state_.dac; }
    const PrinterPortDac& dac() const { return state_.dac; }
    Dos& dos() { return dos_; }
    Console& console() { return state_.console; }
    VideoBios& video_bios() { return state_.video_bios; }
    const VideoBios& video_bios() const { return state_.video_bios; }
    Vga& vga() { return state_.vga; }
    const Vga& vga() const { return state_.vga; }
    const Ems& ems() const { return state_.ems; }
    // The EMS driver's services. Those that change what the page frame shows go
    // through the machine, which reaches the frame's pages directly.
    EmsResult get_ems_page_frame() const { return state_.ems.get_page_frame(); }
    EmsResult get_ems_page_counts() const { return state_.ems.get_page_counts(); }
    EmsResult allocate_ems(std::uint16_t pages) { return state_.ems.allocate(pages); }
    std::uint8_t map_ems_page(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle);
    std::uint8_t deallocate_ems(std::uint16_t handle);

    std::uint32_t bios_tick_count() const { return state_.bios_tick_count; }
    std::uint64_t frames_composed() const { return state_.frames_composed; }
    // How long the program has been doing nothing but wait for a key.
    Time keyboard_wait() const { return state_.keyboard.wait(direct_->now); }

    // ---- snapshots ----------------------------------------------------------------------
    // What a snapshot holds of the machine but the clock: the scheduler's state and
    // the devices'. The machine keeps it as it runs. Each device's link to the host,
    // to the VGA or to the direct access stays with the device (platform/link.hpp).
    struct State {
        State(const Profile& profile, Host* host);

        // The next frame start, and its frame's number.
        Time next_frame_time = 0;
        std::uint64_t next_frame = 0;
        // The start address that the CRTC took at the last frame start.
        std::uint16_t latched_start_address = 0;
        std::uint64_t frames_composed = 0;
        std::uint32_t bios_tick_count = 0;
        // The last read of input status 1, to tell a spin on the retrace bit.
        Time last_status_read_time = kNever;
        bool last_status_retrace = false;

        CpuFlags cpu;
        IntervalTimer timer;
        InterruptController pic;
        VectorTable vectors;
        Keyboard keyboard;
        Mouse mouse;
        PrinterPortDac dac;
        Vga vga;
        VideoBios video_bios;  // after the VGA, which it sets up in text mode
        Console console;
        Ems ems;
    };
    // The machine's whole state between two steps of the program: no handler running
    // and no file open. The program's own memory is not in it (the program keeps its
    // blocks itself), nor its routines' code, nor the last composed picture.
    struct Snapshot {
        Time now;
        // The names of the routines that the vector table may point to: a machine
        // that restores the snapshot must have the same.
        std::vector<std::string> routines;
        State state;
    };
    // Whether a snapshot can be taken now: between two steps of the program, with no
    // file open.
    bool can_snapshot() const { return !in_interrupt_ && !dos_.files_open(); }
    Snapshot snapshot() const;
    // Restores a snapshot of this machine or of another of the same profile, on which
    // the same program placed the same routines and blocks: from here on the machine
    // goes on as that one did. Its host stays this one's, and all it shows counts as
    // changed.
    void restore(const Snapshot& snapshot);

    // ---- trace and end ------------------------------------------------------------------
    void trace(TraceEvent::Kind kind, int value = 0, char scene = 0);
    // Whether the program plays the scene that has just begun (see Host).
    bool plays_scene(char scene) { return host_ == nullptr || host_->plays_scene(scene, *this); }
    // An event of the host's own, told in words.
    void trace_note(TraceEvent::Kind kind, std::string_view detail);
    // The program has ended: the host gets what it has not yet received (sound up to
    // now, a console line without its line feed).
    void finish();

private:
    friend class Inspect;  // the read-only face of platform/machine_look.hpp

    static constexpr std::uint32_t kVideoBase = 0xA0000;
    static constexpr std::uint32_t kVideoEnd = 0xB0000;
    static constexpr std::uint32_t kTextBase = 0xB8000;
    static constexpr std::uint32_t kTextEnd = 0xC0000;

    static constexpr std::uint32_t linear_address(Far address) {
        return ((static_cast<std::uint32_t>(address.segment) << 4) + address.offset) & 0xFFFFF;
    }

    struct Region {
        std::uint32_t base;
        std::span<std::uint8_t> memory;
    };

    void start_frame();
    void timer_tick();
    // Tells the inline accesses how far a cost may move the clock alone, after the
    // next frame start, the next timer tick or whether a handler runs has changed.
    void update_quiet_until() {
        direct_->quiet_until = in_interrupt_ ? 0 : std::min(state_.next_frame_time, state_.timer.next_tick());
    }
    // A port write to any port but those out8 handles itself; kept apart, so that
    // those stay small enough to be inlined.
    [[gnu::noinline]] void out8_elsewhere(std::uint16_t port, std::uint8_t value);
    // The processor takes the timer's request: the handler runs.
    void take_interrupt();
    void run_handler(Far handler);
    static constexpr bool in_video_window(std::uint32_t linear) { return linear - kVideoBase < kVideoEnd - kVideoBase; }
    static constexpr bool in_text_memory(std::uint32_t linear) { return linear - kTextBase < kTextEnd - kTextBase; }
    // Accesses to what is not a page of plain memory: video memory (for a read) and
    // the pages that plain memory fills only in part.
    // Kept apart from the common accesses, so that those stay small enough to be
    // inlined into the program's loops.
    [[gnu::noinline]] std::uint8_t peek8_elsewhere(std::uint32_t linear);
    [[gnu::noinline]] void poke8_elsewhere(std::uint32_t linear, std::uint8_t value);
    // The byte of plain memory (the EMS page frame, the vector table, the EMS driver's
    // header, the program's blocks) at a linear address, or null where none answers.
    std::uint8_t* plain_memory(std::uint32_t linear);
    // Finds again the pages wholly of plain memory after a change of the EMS mapping
    // or of the program's blocks.
    void map_plain_pages();
    // The machine keeps detail::direct_access up to date from now on, or its own
    // again (MachineScope, and detail::install_machine and uninstall_machine).
    void attach_direct_access();
    void detach_direct_access();
    friend class MachineScope;
    friend Machine* detail::uninstall_machine();
    friend void detail::install_machine(Machine* machine);

    Profile profile_;
    Host* host_;

    bool in_interrupt_ = false;
    // The clock is direct_->now; the rest of what a snapshot holds is here.
    State state_;
    FrameImage image_;
    Routines routines_;
    Dos dos_;
    std::vector<Region> regions_;
    std::size_t last_region_ = 0;
    // The address space by pages of 4 KB: the first byte of a page that is wholly plain
    // memory (an EMS page mapped in the frame, a stretch of one block of the program),
    // where the processor's accesses go at once; null for every other page.
    // It is reached by the program's inline accesses too, along with the VGA's planes
    // and text memory (platform/pc.hpp).
    static constexpr std::uint32_t kPageSize = detail::DirectAccess::kPageSize;
    // While the machine is installed, what it keeps up to date is the program's own
    // detail::direct_access, so that the inline accesses find it at a fixed place;
    // otherwise its own.
    detail::DirectAccess own_direct_;
    detail::DirectAccess* direct_ = &own_direct_;
    std::uint32_t ems_frame_base_;
};

// The machine the program runs on: there is one at a time, installed by MachineScope.
namespace detail {
extern Machine* installed_machine;
[[noreturn]] void no_machine();
}  // namespace detail

inline Machine& current_machine() {
    if (detail::installed_machine == nullptr) detail::no_machine();
    return *detail::installed_machine;
}

class MachineScope {
public:
    explicit MachineScope(Machine& machine);
    ~MachineScope();
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;

private:
    Machine* previous_;
};

}  // namespace platform
