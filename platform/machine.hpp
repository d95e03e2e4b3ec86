// The emulated PC: processor flags and interrupt flag, the interval timer, the
// interrupt controller and vector table, the memory map, I/O ports, the VGA, the EMS
// driver, DOS, the video, keyboard and mouse BIOS, and the printer-port converter, all
// on one emulated clock.
//
// Time passes only when the program waits for something (a spin on a status port or
// on the keyboard, an explicit idle step) or pays a modelled cost. At each frame start
// and each timer tick on the way, the machine does what the hardware does then.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "platform/ems.hpp"
#include "platform/frame_image.hpp"
#include "platform/host.hpp"
#include "platform/profile.hpp"
#include "platform/vga.hpp"

namespace platform {

// A real-mode address.
struct Far {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    friend bool operator==(const Far&, const Far&) = default;
};

// DOS service 4Ch: the program has ended with this status.
struct ProgramEnded {
    std::uint8_t status;
};

// The program did something that has no defined outcome on the machine (a 32-bit
// instruction on a 16-bit processor, an interrupt through a vector that points
// nowhere). A fault in the program, never in its data.
class MachineFault : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A keystroke as the keyboard BIOS returns it.
struct Keystroke {
    std::uint8_t scan = 0;
    std::uint8_t character = 0;
    friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// Carry flag and AX after a DOS call.
struct DosResult {
    bool carry = false;
    std::uint16_t ax = 0;
};

struct DosVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
};

struct VideoModeInfo {
    std::uint8_t mode = 0;
    std::uint8_t columns = 0;
    std::uint8_t page = 0;
};

class Machine {
public:
    // Where the machine keeps what it owns in the first megabyte.
    static constexpr std::uint16_t kProgramCodeSegment = 0x0800;
    static constexpr std::uint16_t kEmsDriverSegment = 0x0300;
    static constexpr std::uint16_t kEmsFrameSegment = 0xE000;
    static constexpr std::uint16_t kVideoSegment = 0xA000;
    static constexpr std::uint16_t kTextSegment = 0xB800;
    static constexpr Far kBiosTimerHandler{0xF000, 0xFEA5};
    static constexpr std::size_t kKeyboardBufferSize = 15;
    // Empty keyboard polls at one instant that make a spin: a few polls in a row (one
    // scene's last and the next scene's first) are not yet a wait for a key.
    static constexpr unsigned kSpinPolls = 8;

    explicit Machine(Profile profile = {}, Host* host = nullptr,
                     std::filesystem::path data_directory = ".");
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const Profile& profile() const { return profile_; }
    Host* host() const { return host_; }

    // ---- clock -----------------------------------------------------------------
    Time now() const { return now_; }
    std::uint64_t frame() const { return frame_at(now_); }
    // Runs everything due up to `target` (frame starts, timer ticks) and sets the
    // clock there. Used by the machine's own waits and by tests.
    void advance_to(Time target);
    // The program spends this long on slow work.
    void pay(Time cost);
    // One pass of a spin loop: time moves on to the next thing that can happen.
    void idle();
    bool in_retrace() const;

    // ---- processor ---------------------------------------------------------------
    std::uint16_t read_flags() const;
    void write_flags(std::uint16_t flags);
    std::uint32_t read_eflags() const;
    void write_eflags(std::uint32_t eflags);
    void disable_interrupts();
    void enable_interrupts();
    bool interrupts_enabled() const { return (flags_ & kInterruptFlag) != 0; }

    // ---- I/O ports ------------------------------------------------------------------
    void out8(std::uint16_t port, std::uint8_t value);
    std::uint8_t in8(std::uint16_t port);

    // ---- memory ---------------------------------------------------------------------
    std::uint8_t peek8(Far address);
    void poke8(Far address, std::uint8_t value);
    // The program's own memory (data area, buffers) at a fixed segment, as the DOS
    // loader would have placed it; DOS reads and BIOS tables reach it through this.
    void attach_memory(std::uint16_t segment, std::span<std::uint8_t> memory);
    // A routine of the program at an address in its code segment, for the vector table.
    Far code_address(std::function<void()> routine, std::string_view name);

    // ---- interrupt vector table -------------------------------------------------------
    Far vector(std::uint8_t number) const;
    void set_vector(std::uint8_t number, Far handler);

    // ---- devices ---------------------------------------------------------------------
    Vga& vga() { return vga_; }
    const Vga& vga() const { return vga_; }
    Ems& ems() { return ems_; }
    std::uint16_t timer_divisor() const { return timer_divisor_; }
    std::uint32_t bios_tick_count() const { return bios_tick_count_; }
    std::uint8_t converter_level() const { return converter_level_; }
    std::uint64_t frames_composed() const { return frames_composed_; }
    std::uint64_t dac_block_calls() const { return dac_block_calls_; }

    // Input as the host delivers it.
    bool press_key(Keystroke key);  // false when the BIOS buffer is full
    void set_mouse_buttons(std::uint16_t buttons) { mouse_buttons_ = buttons; }
    // How long the program has been spinning on an empty keyboard.
    Time keyboard_wait() const;

    // ---- video BIOS (interrupt 10h) -------------------------------------------------------
    void bios_set_video_mode(std::uint8_t mode);
    VideoModeInfo bios_get_video_mode() const;
    void bios_set_palette_register(std::uint8_t reg, std::uint8_t value);
    void bios_set_dac_block(std::uint8_t first, std::uint16_t count, Far table);
    void bios_set_dac_block(std::uint8_t first, std::uint16_t count,
                            std::span<const std::uint8_t> table);
    void bios_teletype(char character);

    // ---- keyboard BIOS (interrupt 16h) -------------------------------------------------------
    bool bios_key_waiting();
    Keystroke bios_read_key();

    // ---- mouse driver (interrupt 33h) ---------------------------------------------------------
    std::uint16_t mouse_reset();  // 0xFFFF when a mouse is installed, else 0
    std::uint16_t mouse_buttons();

    // ---- DOS (interrupt 21h) -------------------------------------------------------------------
    void dos_print_string(std::string_view text);
    DosVersion dos_get_version() const;
    DosResult dos_open_file(std::string_view asciiz_name);
    DosResult dos_read_file(std::uint16_t handle, std::uint16_t count, Far destination);
    DosResult dos_close_file(std::uint16_t handle);
    [[noreturn]] void dos_terminate(std::uint8_t status);

    // ---- trace -----------------------------------------------------------------------------
    void trace(TraceEvent::Kind kind, int value = 0, char scene = 0);

    // Flushes what the host has not yet received (audio up to now, a partial console
    // line). Called when the program has ended.
    void finish();

private:
    static constexpr std::uint32_t kInterruptFlag = 1u << 9;
    static constexpr std::uint32_t kAlignmentCheckFlag = 1u << 18;

    struct Region {
        std::uint32_t base;
        std::span<std::uint8_t> memory;
    };
    struct NativeCode {
        Far address;
        std::function<void()> routine;
        std::string name;
    };

    void start_frame();
    void timer_tick();
    void deliver_interrupts();
    void run_handler(Far handler);
    void bios_timer_handler();
    void write_converter(std::uint8_t level);
    void emit_audio_until(Time t);
    std::uint8_t* memory_byte(std::uint32_t linear);
    // What the processor reads at a linear address, without the modelled cost.
    std::uint8_t read_memory(std::uint32_t linear);
    void console_put(char character);
    void scroll_text_up();

    Profile profile_;
    Host* host_;
    std::filesystem::path data_directory_;

    Time now_ = 0;
    Time next_frame_time_ = 0;
    std::uint64_t next_frame_ = 0;
    std::uint16_t latched_start_address_ = 0;
    FrameImage image_;
    std::uint64_t frames_composed_ = 0;
    std::uint64_t dac_block_calls_ = 0;

    std::uint32_t flags_ = 0x0002 | kInterruptFlag;
    bool in_interrupt_ = false;

    // interval timer, counter 0, and the interrupt controller's IRQ 0
    std::uint16_t timer_divisor_ = 0;  // 0 counts 65,536
    Time next_tick_time_ = 0;
    std::uint8_t timer_mode_byte_ = 0x36;
    bool timer_expect_high_byte_ = false;
    std::uint8_t timer_low_byte_ = 0;
    bool irq0_pending_ = false;
    bool irq0_in_service_ = false;
    std::uint32_t bios_tick_count_ = 0;

    // the first kilobyte: the interrupt vector table
    std::array<std::uint8_t, 1024> vector_table_{};
    std::array<std::uint8_t, 32> ems_device_header_{};
    std::vector<Region> regions_;
    std::vector<NativeCode> native_code_;

    Vga vga_;
    Ems ems_;

    // video BIOS data
    std::uint8_t video_mode_ = 0x03;
    std::string console_line_;

    // keyboard and mouse
    std::deque<Keystroke> keyboard_buffer_;
    Time last_keyboard_poll_ = kNever;
    unsigned empty_polls_at_instant_ = 0;
    Time keyboard_wait_since_ = kNever;
    std::uint16_t mouse_buttons_ = 0;

    // input status 1 spin detection
    Time last_status_read_time_ = kNever;
    bool last_status_retrace_ = false;

    // printer-port converter and the samples the host has received so far
    std::uint8_t converter_level_ = 128;
    std::uint64_t audio_samples_emitted_ = 0;
    std::vector<std::uint8_t> audio_chunk_;

    // DOS files
    std::vector<std::unique_ptr<std::ifstream>> open_files_;
};

}  // namespace platform
