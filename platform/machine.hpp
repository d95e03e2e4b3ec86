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

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "platform/cpu_flags.hpp"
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
    Time now() const { return now_; }
    std::uint64_t frame() const { return frame_at(now_); }
    // Runs everything due up to `target` (frame starts, timer ticks) and sets the
    // clock there.
    void advance_to(Time target);
    // The program spends this long on slow work.
    void pay(Time cost);
    // One pass of a spin loop: time moves on to the next thing that can happen.
    void idle();
    // Time moves on to the next frame start, when the host next delivers input.
    void wait_for_next_frame() { advance_to(next_frame_time_); }
    bool in_retrace() const { return now_ % kUnitsPerFrame < kUnitsPerRetrace; }
    // Takes a pending interrupt request if the processor lets it in.
    void deliver_interrupts();

    // ---- bus ----------------------------------------------------------------------------
    void out8(std::uint16_t port, std::uint8_t value);
    std::uint8_t in8(std::uint16_t port);
    // The processor's memory accesses; a read of video or text memory costs time.
    std::uint8_t peek8(Far address);
    void poke8(Far address, std::uint8_t value);
    // What a read at a linear address returns, without the modelled cost (the BIOS's
    // own reads of its tables).
    std::uint8_t read_memory(std::uint32_t linear);
    // The program's own memory (data area, buffers) at a fixed segment, as the DOS
    // loader places it.
    void attach_memory(std::uint16_t segment, std::span<std::uint8_t> memory);

    // ---- devices -------------------------------------------------------------------------
    CpuFlags& cpu() { return cpu_; }
    IntervalTimer& timer() { return timer_; }
    const IntervalTimer& timer() const { return timer_; }
    InterruptController& interrupts() { return pic_; }
    VectorTable& vectors() { return vectors_; }
    const VectorTable& vectors() const { return vectors_; }
    Keyboard& keyboard() { return keyboard_; }
    Mouse& mouse() { return mouse_; }
    PrinterPortDac& dac() { return dac_; }
    const PrinterPortDac& dac() const { return dac_; }
    Dos& dos() { return dos_; }
    VideoBios& video_bios() { return video_bios_; }
    const VideoBios& video_bios() const { return video_bios_; }
    Vga& vga() { return vga_; }
    const Vga& vga() const { return vga_; }
    Ems& ems() { return ems_; }
    const Ems& ems() const { return ems_; }

    std::uint32_t bios_tick_count() const { return bios_tick_count_; }
    std::uint64_t frames_composed() const { return frames_composed_; }
    // How long the program has been doing nothing but wait for a key.
    Time keyboard_wait() const { return keyboard_.wait(now_); }

    // ---- trace and end ------------------------------------------------------------------
    void trace(TraceEvent::Kind kind, int value = 0, char scene = 0);
    // An event of the host's own, told in words.
    void trace_note(TraceEvent::Kind kind, std::string_view detail);
    // The program has ended: the host gets what it has not yet received (sound up to
    // now, a console line without its line feed).
    void finish();

private:
    struct Region {
        std::uint32_t base;
        std::span<std::uint8_t> memory;
    };

    void start_frame();
    void timer_tick();
    void run_handler(Far handler);
    std::uint8_t* memory_byte(std::uint32_t linear);

    Profile profile_;
    Host* host_;

    Time now_ = 0;
    Time next_frame_time_ = 0;
    std::uint64_t next_frame_ = 0;
    std::uint16_t latched_start_address_ = 0;
    FrameImage image_;
    std::uint64_t frames_composed_ = 0;
    bool in_interrupt_ = false;
    std::uint32_t bios_tick_count_ = 0;
    // The last read of input status 1, to tell a spin on the retrace bit.
    Time last_status_read_time_ = kNever;
    bool last_status_retrace_ = false;

    CpuFlags cpu_;
    IntervalTimer timer_;
    InterruptController pic_;
    VectorTable vectors_;
    Keyboard keyboard_;
    Mouse mouse_;
    PrinterPortDac dac_;
    Vga vga_;
    VideoBios video_bios_;
    Dos dos_;
    Ems ems_;
    std::vector<Region> regions_;
};

// The machine the program runs on: there is one at a time, installed by MachineScope.
Machine& current_machine();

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
