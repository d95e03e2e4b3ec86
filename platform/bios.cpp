// The video BIOS (interrupt 10h), keyboard BIOS (interrupt 16h) and mouse driver
// (interrupt 33h) of the emulated PC.
#include "platform/machine.hpp"

namespace platform {

namespace {

constexpr std::uint16_t kTextColumns = 80;
constexpr std::uint16_t kTextRows = 25;
constexpr std::uint8_t kBlankAttribute = 0x07;

}  // namespace

// ---------------------------------------------------------------------------
// Video BIOS

void Machine::bios_set_video_mode(std::uint8_t mode) {
    switch (mode) {
    case 0x03:
        vga_.load_registers(vga_mode_03_registers());
        vga_.load_dac(vga_ega_dac());
        vga_.fill_text(' ', kBlankAttribute);
        break;
    case 0x12:
        if (!profile_.vga) return;  // a VGA mode: an older adapter ignores the call
        vga_.load_registers(vga_mode_12_registers());
        vga_.load_dac(vga_ega_dac());
        vga_.clear_planes(0x0F, 1);
        break;
    case 0x13:
        if (!profile_.vga) return;
        vga_.load_registers(vga_mode_13_registers());
        vga_.load_dac(vga_default_256_dac());
        // What mode 13h shows: its chained layout uses every fourth byte of each plane.
        vga_.clear_planes(0x0F, 4);
        break;
    default:
        return;  // not a mode this BIOS knows
    }
    video_mode_ = mode;
    trace(TraceEvent::Kind::mode, mode);
}

VideoModeInfo Machine::bios_get_video_mode() const {
    const std::uint8_t columns = video_mode_ == 0x13 ? 40 : 80;
    return VideoModeInfo{video_mode_, columns, 0};
}

void Machine::bios_set_palette_register(std::uint8_t reg, std::uint8_t value) {
    if (reg <= 0x0F || reg == 0x11) vga_.set_attribute_register(reg, value);
}

void Machine::bios_set_dac_block(std::uint8_t first, std::uint16_t count, Far table) {
    ++dac_block_calls_;
    for (std::uint16_t i = 0; i < count; ++i) {
        // The BIOS reads its table with the processor, so video memory reads are those
        // of the current memory mode.
        std::array<std::uint8_t, 3> levels{};
        for (std::uint16_t c = 0; c < 3; ++c) {
            const auto offset = static_cast<std::uint16_t>(table.offset + i * 3 + c);
            levels[c] = read_memory(((static_cast<std::uint32_t>(table.segment) << 4) + offset) & 0xFFFFF);
        }
        vga_.set_dac(static_cast<std::uint8_t>(first + i), levels[0], levels[1], levels[2]);
    }
}

void Machine::bios_set_dac_block(std::uint8_t first, std::uint16_t count,
                                 std::span<const std::uint8_t> table) {
    ++dac_block_calls_;
    for (std::uint16_t i = 0; i < count && i * 3u + 2 < table.size(); ++i) {
        vga_.set_dac(static_cast<std::uint8_t>(first + i), table[i * 3u], table[i * 3u + 1],
                     table[i * 3u + 2]);
    }
}

void Machine::scroll_text_up() {
    for (std::uint16_t offset = 0; offset < (kTextRows - 1) * kTextColumns * 2; ++offset) {
        vga_.text(offset) = vga_.text(static_cast<std::uint16_t>(offset + kTextColumns * 2));
    }
    for (std::uint16_t column = 0; column < kTextColumns; ++column) {
        const auto offset = static_cast<std::uint16_t>(((kTextRows - 1) * kTextColumns + column) * 2);
        vga_.text(offset) = ' ';
        vga_.text(static_cast<std::uint16_t>(offset + 1)) = kBlankAttribute;
    }
}

// Teletype output on page 0: line feed moves down in the same column, carriage return
// goes back to column 0, and the screen scrolls when the cursor passes the last row.
void Machine::bios_teletype(char character) {
    const std::uint16_t cell = vga_.cursor_location();
    std::uint16_t column = cell % kTextColumns;
    std::uint16_t row = static_cast<std::uint16_t>(std::min<std::uint16_t>(cell / kTextColumns, kTextRows - 1));
    switch (character) {
    case '\r': column = 0; break;
    case '\n': ++row; break;
    case '\b':
        if (column > 0) --column;
        break;
    case '\a': break;
    default:
        vga_.text(static_cast<std::uint16_t>((row * kTextColumns + column) * 2)) =
            static_cast<std::uint8_t>(character);
        if (++column == kTextColumns) {
            column = 0;
            ++row;
        }
        break;
    }
    if (row == kTextRows) {
        scroll_text_up();
        row = kTextRows - 1;
    }
    vga_.set_cursor_location(static_cast<std::uint16_t>(row * kTextColumns + column));
    console_put(character);
}

// The host's copy of what is printed: one line for each line feed.
void Machine::console_put(char character) {
    if (character == '\n') {
        if (host_ != nullptr) host_->console_line(console_line_);
        console_line_.clear();
    } else if (static_cast<unsigned char>(character) >= 0x20) {
        console_line_.push_back(character);
    }
}

// ---------------------------------------------------------------------------
// Keyboard BIOS

bool Machine::press_key(Keystroke key) {
    if (keyboard_buffer_.size() >= kKeyboardBufferSize) return false;  // the BIOS beeps
    keyboard_buffer_.push_back(key);
    return true;
}

bool Machine::bios_key_waiting() {
    if (keyboard_buffer_.empty()) {
        empty_polls_at_instant_ = last_keyboard_poll_ == now_ ? empty_polls_at_instant_ + 1 : 1;
        if (empty_polls_at_instant_ >= kSpinPolls) {
            // Asked again and again at the same moment, with nothing taken in between:
            // the program is spinning on the keyboard, and no key can come before the
            // host's next delivery, at the next frame.
            if (keyboard_wait_since_ == kNever) keyboard_wait_since_ = now_;
            advance_to(next_frame_time_);
        } else if (empty_polls_at_instant_ == 1) {
            keyboard_wait_since_ = kNever;
        }
    }
    last_keyboard_poll_ = now_;
    if (keyboard_buffer_.empty()) return false;
    keyboard_wait_since_ = kNever;
    return true;
}

Keystroke Machine::bios_read_key() {
    while (keyboard_buffer_.empty()) {
        if (keyboard_wait_since_ == kNever) keyboard_wait_since_ = now_;
        advance_to(next_frame_time_);
    }
    keyboard_wait_since_ = kNever;
    last_keyboard_poll_ = kNever;  // the next poll asks something new
    const Keystroke key = keyboard_buffer_.front();
    keyboard_buffer_.pop_front();
    return key;
}

Time Machine::keyboard_wait() const {
    return keyboard_wait_since_ == kNever ? 0 : now_ - keyboard_wait_since_;
}

// ---------------------------------------------------------------------------
// Mouse driver

std::uint16_t Machine::mouse_reset() {
    return profile_.mouse ? 0xFFFF : 0x0000;
}

std::uint16_t Machine::mouse_buttons() {
    return profile_.mouse ? static_cast<std::uint16_t>(mouse_buttons_ & 7) : 0;
}

}  // namespace platform
