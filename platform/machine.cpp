#include "platform/machine.hpp"

#include <algorithm>

namespace platform {

namespace {

constexpr std::uint32_t kVideoBase = 0xA0000;
constexpr std::uint32_t kVideoEnd = 0xB0000;
constexpr std::uint32_t kTextBase = 0xB8000;
constexpr std::uint32_t kTextEnd = 0xC0000;
constexpr std::uint32_t kVectorTableEnd = 0x400;
constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint8_t kEmsVector = 0x67;
constexpr std::uint8_t kDefaultTextAttribute = 0x07;

constexpr std::uint32_t linear_address(Far address) {
    return ((static_cast<std::uint32_t>(address.segment) << 4) + address.offset) & 0xFFFFF;
}

}  // namespace

Machine::Machine(Profile profile, Host* host, std::filesystem::path data_directory)
    : profile_(std::move(profile)),
      host_(host),
      data_directory_(std::move(data_directory)),
      ems_(profile_, kEmsFrameSegment) {
    // The system's own timer handler, counting ticks as the BIOS does.
    native_code_.push_back({kBiosTimerHandler, [this] { bios_timer_handler(); }, "bios timer"});
    set_vector(kTimerVector, kBiosTimerHandler);
    next_tick_time_ = 65'536 * kUnitsPerPitClock;

    // The EMS driver is a character device: its header's name field, bytes 10 to 17
    // of the segment that interrupt 67h points into, holds the device name.
    if (profile_.ems_present) {
        std::string name = profile_.ems_name;
        name.resize(8, ' ');
        std::copy(name.begin(), name.end(), ems_device_header_.begin() + 10);
        set_vector(kEmsVector, Far{kEmsDriverSegment, 0x0012});
    }

    // The machine comes up in text mode 3 with a blank screen.
    vga_.load_registers(vga_mode_03_registers());
    vga_.load_dac(vga_ega_dac());
    vga_.fill_text(' ', kDefaultTextAttribute);
}

Machine::~Machine() = default;

// ---------------------------------------------------------------------------
// Clock

void Machine::advance_to(Time target) {
    while (true) {
        const Time next = std::min(next_frame_time_, next_tick_time_);
        if (next > target) break;
        now_ = next;
        if (next_frame_time_ <= next_tick_time_) {
            start_frame();
        } else {
            timer_tick();
        }
    }
    now_ = std::max(now_, target);
}

void Machine::pay(Time cost) {
    if (in_interrupt_ || cost == 0) return;  // an interrupt handler's time is not modelled
    advance_to(now_ + cost);
}

void Machine::idle() {
    advance_to(std::min(next_frame_time_, next_tick_time_));
}

bool Machine::in_retrace() const {
    return now_ % kUnitsPerFrame < kUnitsPerRetrace;
}

void Machine::start_frame() {
    const std::uint64_t frame_number = next_frame_++;
    next_frame_time_ = frame_start(next_frame_);
    // The CRTC takes the start address for the whole frame at the start of retrace.
    latched_start_address_ = vga_.start_address();
    emit_audio_until(now_);
    if (host_ == nullptr) return;
    if (!audio_chunk_.empty()) {
        host_->audio(audio_chunk_);
        audio_chunk_.clear();
    }
    host_->frame_start(frame_number, *this);
    if (host_->wants_frame(frame_number)) {
        vga_.compose(image_, latched_start_address_, frame_number);
        ++frames_composed_;
        host_->frame(frame_number, image_);
    }
}

// ---------------------------------------------------------------------------
// Interval timer, interrupt controller, interrupt dispatch

void Machine::timer_tick() {
    const Time divisor = timer_divisor_ == 0 ? 65'536 : timer_divisor_;
    next_tick_time_ = now_ + divisor * kUnitsPerPitClock;
    irq0_pending_ = true;
    deliver_interrupts();
}

void Machine::deliver_interrupts() {
    if (!irq0_pending_ || irq0_in_service_ || !interrupts_enabled() || in_interrupt_) return;
    irq0_pending_ = false;
    irq0_in_service_ = true;
    run_handler(vector(kTimerVector));
}

void Machine::run_handler(Far handler) {
    const auto code = std::find_if(native_code_.begin(), native_code_.end(),
                                   [&](const NativeCode& c) { return c.address == handler; });
    if (code == native_code_.end()) {
        throw MachineFault("timer interrupt through a vector that points to no code");
    }
    const std::uint32_t saved_flags = flags_;
    flags_ &= ~kInterruptFlag;
    in_interrupt_ = true;
    code->routine();
    in_interrupt_ = false;
    flags_ = saved_flags;  // IRET
}

void Machine::bios_timer_handler() {
    ++bios_tick_count_;
    out8(0x20, 0x20);
}

Far Machine::code_address(std::function<void()> routine, std::string_view name) {
    for (const auto& code : native_code_) {
        if (code.name == name) return code.address;
    }
    const Far address{kProgramCodeSegment,
                      static_cast<std::uint16_t>(0x0100 + 0x10 * native_code_.size())};
    native_code_.push_back({address, std::move(routine), std::string(name)});
    return address;
}

Far Machine::vector(std::uint8_t number) const {
    const std::size_t at = number * 4u;
    return Far{static_cast<std::uint16_t>(vector_table_[at + 2] | vector_table_[at + 3] << 8),
               static_cast<std::uint16_t>(vector_table_[at] | vector_table_[at + 1] << 8)};
}

void Machine::set_vector(std::uint8_t number, Far handler) {
    const std::size_t at = number * 4u;
    vector_table_[at] = static_cast<std::uint8_t>(handler.offset & 0xFF);
    vector_table_[at + 1] = static_cast<std::uint8_t>(handler.offset >> 8);
    vector_table_[at + 2] = static_cast<std::uint8_t>(handler.segment & 0xFF);
    vector_table_[at + 3] = static_cast<std::uint8_t>(handler.segment >> 8);
}

// ---------------------------------------------------------------------------
// Processor flags

std::uint16_t Machine::read_flags() const {
    return static_cast<std::uint16_t>(flags_ & 0xFFFF);
}

void Machine::write_flags(std::uint16_t flags) {
    std::uint32_t value = (flags_ & 0xFFFF0000u) | flags;
    switch (profile_.cpu) {
    case CpuClass::i8086: value |= 0xF000; break;        // bits 12-15 always read 1
    case CpuClass::i80286: value &= ~0xF000u; break;     // in real mode always 0
    case CpuClass::i386:
    case CpuClass::i486: value &= ~0x8000u; break;       // IOPL and NT writable
    }
    value = (value | 0x0002) & ~0x0028u;  // bit 1 reads 1, bits 3 and 5 read 0
    const bool enabling = !interrupts_enabled() && (value & kInterruptFlag);
    flags_ = value;
    if (enabling) deliver_interrupts();
}

std::uint32_t Machine::read_eflags() const {
    if (profile_.cpu == CpuClass::i8086 || profile_.cpu == CpuClass::i80286) {
        throw MachineFault("32-bit flags register on a 16-bit processor");
    }
    return flags_;
}

void Machine::write_eflags(std::uint32_t eflags) {
    if (profile_.cpu == CpuClass::i8086 || profile_.cpu == CpuClass::i80286) {
        throw MachineFault("32-bit flags register on a 16-bit processor");
    }
    // Of the upper half only the alignment-check bit matters here, and only a 486
    // or later lets it be set.
    const std::uint32_t upper =
        profile_.cpu == CpuClass::i486 ? (eflags & kAlignmentCheckFlag) : 0u;
    flags_ = (flags_ & 0xFFFF) | upper;
    write_flags(static_cast<std::uint16_t>(eflags & 0xFFFF));
}

void Machine::disable_interrupts() {
    flags_ &= ~kInterruptFlag;
}

void Machine::enable_interrupts() {
    flags_ |= kInterruptFlag;
    deliver_interrupts();
}

// ---------------------------------------------------------------------------
// I/O ports

void Machine::out8(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case 0x20:  // interrupt controller: non-specific end of interrupt
        if (value == 0x20) {
            irq0_in_service_ = false;
            deliver_interrupts();
        }
        return;
    case 0x40: {  // counter 0 data
        const unsigned access = (timer_mode_byte_ >> 4) & 3u;
        std::uint16_t divisor = timer_divisor_;
        if (access == 1) {
            divisor = value;
        } else if (access == 2) {
            divisor = static_cast<std::uint16_t>(value << 8);
        } else if (!timer_expect_high_byte_) {
            timer_low_byte_ = value;
            timer_expect_high_byte_ = true;
            return;
        } else {
            divisor = static_cast<std::uint16_t>(timer_low_byte_ | value << 8);
            timer_expect_high_byte_ = false;
        }
        timer_divisor_ = divisor;
        const Time count = divisor == 0 ? 65'536 : divisor;
        next_tick_time_ = now_ + count * kUnitsPerPitClock;
        return;
    }
    case 0x43:  // timer control word
        if ((value >> 6) == 0 && ((value >> 4) & 3u) != 0) {
            timer_mode_byte_ = value;
            timer_expect_high_byte_ = false;
        }
        return;
    case 0x378:  // first printer port, data register
        write_converter(value);
        return;
    default:
        break;
    }
    if ((port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5) {
        vga_.write_port(port, value);
    }
}

std::uint8_t Machine::in8(std::uint16_t port) {
    switch (port) {
    case vga_port::input_status_1: {
        vga_.input_status_read();
        bool retrace = in_retrace();
        // A read that repeats the last one at the same moment learns nothing new:
        // the program is spinning, so time moves on to the next change of the bit.
        if (last_status_read_time_ == now_ && last_status_retrace_ == retrace) {
            const Time frame_begin = frame_start(frame_at(now_));
            advance_to(retrace ? frame_begin + kUnitsPerRetrace : frame_begin + kUnitsPerFrame);
            retrace = in_retrace();
        }
        last_status_read_time_ = now_;
        last_status_retrace_ = retrace;
        return retrace ? 0x09 : 0x00;
    }
    case 0x378: return converter_level_;
    default: break;
    }
    if ((port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5) {
        return vga_.read_port(port);
    }
    return 0xFF;
}

// ---------------------------------------------------------------------------
// Printer-port converter

void Machine::write_converter(std::uint8_t level) {
    emit_audio_until(now_);
    converter_level_ = level;
}

// Every output sample whose moment lies before `t` gets the level that stands now.
void Machine::emit_audio_until(Time t) {
    while (audio_sample_time(audio_samples_emitted_) < t) {
        if (host_ != nullptr) audio_chunk_.push_back(converter_level_);
        ++audio_samples_emitted_;
    }
    if (host_ != nullptr && audio_chunk_.size() >= 4096) {
        host_->audio(audio_chunk_);
        audio_chunk_.clear();
    }
}

// ---------------------------------------------------------------------------
// Memory

void Machine::attach_memory(std::uint16_t segment, std::span<std::uint8_t> memory) {
    const std::uint32_t base = static_cast<std::uint32_t>(segment) << 4;
    const std::uint32_t end = base + static_cast<std::uint32_t>(memory.size());
    const auto overlaps = [&](std::uint32_t b, std::uint32_t e) { return base < e && b < end; };
    if (end > kVideoBase || overlaps(0, kVectorTableEnd) ||
        overlaps(static_cast<std::uint32_t>(kEmsDriverSegment) << 4,
                 (static_cast<std::uint32_t>(kEmsDriverSegment) << 4) + 32)) {
        throw MachineFault("program memory placed over memory that the machine owns");
    }
    for (const auto& region : regions_) {
        if (overlaps(region.base, region.base + static_cast<std::uint32_t>(region.memory.size()))) {
            throw MachineFault("two blocks of program memory overlap");
        }
    }
    regions_.push_back({base, memory});
}

std::uint8_t* Machine::memory_byte(std::uint32_t linear) {
    const std::uint32_t frame_base = static_cast<std::uint32_t>(ems_.frame_segment()) << 4;
    if (linear >= frame_base && linear < frame_base + 0x10000) {
        return ems_.frame_byte(static_cast<std::uint16_t>(linear - frame_base));
    }
    if (linear < kVectorTableEnd) return &vector_table_[linear];
    const std::uint32_t header_base = static_cast<std::uint32_t>(kEmsDriverSegment) << 4;
    if (linear >= header_base && linear < header_base + ems_device_header_.size()) {
        return &ems_device_header_[linear - header_base];
    }
    for (auto& region : regions_) {
        if (linear >= region.base && linear - region.base < region.memory.size()) {
            return &region.memory[linear - region.base];
        }
    }
    return nullptr;
}

std::uint8_t Machine::read_memory(std::uint32_t linear) {
    if (linear >= kVideoBase && linear < kVideoEnd) {
        return vga_.read_window(static_cast<std::uint16_t>(linear - kVideoBase));
    }
    if (linear >= kTextBase && linear < kTextEnd) {
        return vga_.text(static_cast<std::uint16_t>(linear - kTextBase));
    }
    const std::uint8_t* byte = memory_byte(linear);
    return byte ? *byte : 0xFF;  // nothing answers: the bus floats high
}

std::uint8_t Machine::peek8(Far address) {
    const std::uint32_t linear = linear_address(address);
    if ((linear >= kVideoBase && linear < kVideoEnd) || (linear >= kTextBase && linear < kTextEnd)) {
        pay(nanoseconds(profile_.read_cost_ns));
    }
    return read_memory(linear);
}

void Machine::poke8(Far address, std::uint8_t value) {
    const std::uint32_t linear = linear_address(address);
    if (linear >= kVideoBase && linear < kVideoEnd) {
        vga_.write_window(static_cast<std::uint16_t>(linear - kVideoBase), value);
    } else if (linear >= kTextBase && linear < kTextEnd) {
        vga_.text(static_cast<std::uint16_t>(linear - kTextBase)) = value;
    } else if (std::uint8_t* byte = memory_byte(linear)) {
        *byte = value;
    }
}

// ---------------------------------------------------------------------------
// Trace and end

void Machine::trace(TraceEvent::Kind kind, int value, char scene) {
    if (host_ != nullptr) host_->trace(TraceEvent{kind, frame(), value, scene});
}

void Machine::finish() {
    emit_audio_until(now_);
    if (host_ == nullptr) return;
    if (!audio_chunk_.empty()) {
        host_->audio(audio_chunk_);
        audio_chunk_.clear();
    }
    if (!console_line_.empty()) {
        host_->console_line(console_line_);
        console_line_.clear();
    }
}

}  // namespace platform
