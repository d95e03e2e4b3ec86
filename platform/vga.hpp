// The emulated VGA: four planes of video memory, the colour text memory, the register
// files (sequencer, graphics controller, CRT controller, attribute controller), the DAC,
// and the composition of a displayed frame from all of these as they stand.
//
// The display is worked out from the registers, never from a mode number: whether the
// screen is text or graphics, 16 or 256 colours, how many scan lines make a row, how
// the address counter maps to memory and where the display starts.
//
// The VGA also keeps track of what has changed since it last composed a frame, so
// that a host can tell a still picture without looking at memory: every write marks
// what it touched, video and text memory by block of 4 KB, and the registers that
// composition reads and the DAC as a whole. Composing a frame clears the marks.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/direct_access.hpp"
#include "platform/frame_image.hpp"
#include "platform/link.hpp"

namespace platform {

// I/O ports of the VGA that the machine routes here.
namespace vga_port {
inline constexpr std::uint16_t attribute = 0x3C0;
inline constexpr std::uint16_t attribute_read = 0x3C1;
inline constexpr std::uint16_t misc_output_write = 0x3C2;
inline constexpr std::uint16_t sequencer_index = 0x3C4;
inline constexpr std::uint16_t sequencer_data = 0x3C5;
inline constexpr std::uint16_t dac_mask = 0x3C6;
inline constexpr std::uint16_t dac_read_index = 0x3C7;
inline constexpr std::uint16_t dac_write_index = 0x3C8;
inline constexpr std::uint16_t dac_data = 0x3C9;
inline constexpr std::uint16_t misc_output_read = 0x3CC;
inline constexpr std::uint16_t graphics_index = 0x3CE;
inline constexpr std::uint16_t graphics_data = 0x3CF;
inline constexpr std::uint16_t crtc_index = 0x3D4;
inline constexpr std::uint16_t crtc_data = 0x3D5;
inline constexpr std::uint16_t input_status_1 = 0x3DA;
}  // namespace vga_port

// Register numbers used by the machine's BIOS and by the tests.
namespace vga_reg {
inline constexpr std::uint8_t seq_clocking_mode = 0x01;
inline constexpr std::uint8_t seq_map_mask = 0x02;
inline constexpr std::uint8_t seq_memory_mode = 0x04;
inline constexpr std::uint8_t gc_read_map_select = 0x04;
inline constexpr std::uint8_t gc_graphics_mode = 0x05;
inline constexpr std::uint8_t gc_miscellaneous = 0x06;
inline constexpr std::uint8_t crtc_horizontal_display_end = 0x01;
inline constexpr std::uint8_t crtc_overflow = 0x07;
inline constexpr std::uint8_t crtc_maximum_scan_line = 0x09;
inline constexpr std::uint8_t crtc_cursor_start = 0x0A;
inline constexpr std::uint8_t crtc_cursor_end = 0x0B;
inline constexpr std::uint8_t crtc_start_address_high = 0x0C;
inline constexpr std::uint8_t crtc_start_address_low = 0x0D;
inline constexpr std::uint8_t crtc_cursor_location_high = 0x0E;
inline constexpr std::uint8_t crtc_cursor_location_low = 0x0F;
inline constexpr std::uint8_t crtc_vertical_display_end = 0x12;
inline constexpr std::uint8_t crtc_offset = 0x13;
inline constexpr std::uint8_t crtc_underline_location = 0x14;
inline constexpr std::uint8_t crtc_mode_control = 0x17;
inline constexpr std::uint8_t crtc_line_compare = 0x18;
inline constexpr std::uint8_t atc_mode_control = 0x10;
inline constexpr std::uint8_t atc_color_select = 0x14;
}  // namespace vga_reg

// Register contents of one standard BIOS video mode.
struct VgaModeRegisters {
    std::uint8_t misc_output;
    std::array<std::uint8_t, 5> sequencer;
    std::array<std::uint8_t, 25> crtc;
    std::array<std::uint8_t, 9> graphics;
    std::array<std::uint8_t, 21> attribute;
};

using DacTable = std::array<std::array<std::uint8_t, 3>, 256>;

// The planes that a value of the map mask enables, in order: where the processor's
// writes go with chain-4 off.
struct MapMaskPlanes {
    unsigned count = 0;
    std::array<std::uint8_t, 4> plane{};
};
inline constexpr std::array<MapMaskPlanes, 16> kMapMaskPlanes = [] {
    std::array<MapMaskPlanes, 16> table{};
    for (unsigned mask = 0; mask < 16; ++mask) {
        for (std::uint8_t p = 0; p < 4; ++p) {
            if (mask & (1u << p)) table[mask].plane[table[mask].count++] = p;
        }
    }
    return table;
}();

class Vga {
public:
    static constexpr std::size_t kPlaneSize = 65'536;
    static constexpr std::size_t kTextSize = 32'768;
    using Plane = std::array<std::uint8_t, kPlaneSize>;

    Vga();
    // A copy starts unconnected. An assignment of another VGA's state (a snapshot's)
    // keeps the connection it had; connect() again then tells the connected
    // DirectAccess of the plane that the window writes to.
    Vga(const Vga&) = default;
    Vga& operator=(const Vga&) = default;

    // Ports 0x3C0 to 0x3CF and 0x3D4/0x3D5. Input status 1 (0x3DA) depends on the
    // clock and is answered by the machine, which calls input_status_read() for its
    // side effect on the attribute controller.
    void write_port(std::uint16_t port, std::uint8_t value);
    std::uint8_t read_port(std::uint16_t port);
    void input_status_read() { attribute_flip_flop_is_data_ = false; }
    // The sequencer's ports, which a program writes most often (the map mask before
    // each plane's or each pixel's writes), kept small enough to be inlined.
    void write_sequencer_index(std::uint8_t value) { sequencer_index_ = value; }
    void write_sequencer_data(std::uint8_t value) {
        // The map mask only steers the processor's writes; the rest of the sequencer
        // shapes the display.
        if ((sequencer_index_ & 7) == vga_reg::seq_map_mask) {
            sequencer_[vga_reg::seq_map_mask] = value;
        } else {
            set_display_register(sequencer_[sequencer_index_ & 7], value);
        }
        update_window_plane();
    }

    // The processor's window at segment 0xA000: offsets 0 to 65,535, addressed through
    // the map mask and the read map, or chain-4 when the sequencer has it on.
    void write_window(std::uint16_t offset, std::uint8_t value) {
        if (chain_4()) {
            write_chained(offset, value);
            return;
        }
        mark_plane_block(offset);
        const MapMaskPlanes& targets = kMapMaskPlanes[sequencer_[vga_reg::seq_map_mask] & 0x0F];
        for (unsigned i = 0; i < targets.count; ++i) planes_[targets.plane[i]][offset] = value;
    }
    // Four bytes at offsets `offset` to `offset` + 3 (which must not pass 65,535), as
    // four writes of the window would store them.
    void write_window32(std::uint16_t offset, std::uint32_t value) {
        if (chain_4()) {
            for (unsigned i = 0; i < 4; ++i) {
                write_chained(static_cast<std::uint16_t>(offset + i), static_cast<std::uint8_t>(value >> (8 * i)));
            }
            return;
        }
        mark_plane_block(offset);
        mark_plane_block(static_cast<std::uint16_t>(offset + 3));
        const MapMaskPlanes& targets = kMapMaskPlanes[sequencer_[vga_reg::seq_map_mask] & 0x0F];
        for (unsigned t = 0; t < targets.count; ++t) {
            Plane& plane = planes_[targets.plane[t]];
            for (unsigned i = 0; i < 4; ++i) plane[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    // `count` doublewords from `offset` on (which must not pass 65,535), as as many
    // calls of write_window32 would store them.
    void fill_window32(std::uint16_t offset, std::uint32_t value, std::uint16_t count);
    std::uint8_t read_window(std::uint16_t offset) const {
        if (chain_4()) return planes_[offset & 3][offset & 0xFFFC];
        return planes_[graphics_[4] & 3][offset];
    }

    // All it shows counts as changed, as after its state was restored from a
    // snapshot: the picture last composed is not the snapshot's.
    void mark_all_changed() {
        mark_all_blocks();
        display_changed_ = true;
    }

    // Lets `direct` reach the plane that the window writes to, text memory and their
    // marks, and keeps its plane up to date from now on: such writes are those of
    // write_window and write_text. A copy of the VGA is not connected.
    void connect(detail::DirectAccess& direct) {
        direct_.connect(&direct);
        direct.plane_marks = plane_block_written_.data();
        direct.text = text_.data();
        direct.text_marks = text_block_written_.data();
        update_window_plane();
    }

    // Colour text memory at segment 0xB800: 32 KB, character and attribute bytes.
    void write_text(std::uint16_t offset, std::uint8_t value) {
        const std::size_t at = offset % kTextSize;
        text_block_written_[at / kBlockSize] = true;
        text_[at] = value;
    }
    std::uint8_t text(std::uint16_t offset) const { return text_[offset % kTextSize]; }
    std::span<const std::uint8_t, kTextSize> text_memory() const { return text_; }

    // What the BIOS does when it sets a mode: load the register files, and the DAC.
    void load_registers(const VgaModeRegisters& registers);
    void load_dac(const DacTable& table);
    void clear_planes(std::uint8_t plane_mask, std::size_t step);
    void fill_text(std::uint8_t character, std::uint8_t attribute);

    void set_dac(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    std::array<std::uint8_t, 3> dac(std::uint8_t index) const { return dac_[index]; }
    void set_attribute_register(std::uint8_t index, std::uint8_t value);

    std::uint8_t sequencer(std::uint8_t index) const { return sequencer_[index % 8]; }
    std::uint8_t graphics(std::uint8_t index) const { return graphics_[index % 16]; }
    std::uint8_t crtc(std::uint8_t index) const { return crtc_[index % 32]; }
    std::uint8_t attribute(std::uint8_t index) const { return attribute_[index % 32]; }

    std::uint16_t start_address() const;
    std::uint16_t cursor_location() const;
    void set_cursor_location(std::uint16_t cell);

    // A plane to write as it is, past the window (for tests): the whole plane counts
    // as changed.
    std::span<std::uint8_t, kPlaneSize> plane(int p) {
        plane_block_written_.fill(true);
        return planes_[static_cast<std::size_t>(p & 3)];
    }
    std::span<const std::uint8_t, kPlaneSize> plane(int p) const {
        return planes_[static_cast<std::size_t>(p & 3)];
    }

    // Composes the picture that the display shows for one frame, and clears the marks
    // of what changed. `start_address` is the start address latched at the retrace
    // that began the frame; `frame` counts frames for the blink of the cursor and of
    // blinking characters.
    void compose(FrameImage& out, std::uint16_t start_address, std::uint64_t frame);

    // Whether the picture of a frame latched at `start_address` can differ from the
    // last one composed in anything but its blinks: the display's registers or the
    // DAC were written, the start address moved, or memory that the display shows
    // was written. Always so before the first composition.
    bool picture_changed(std::uint16_t start_address) const;

    // The blinks of a text screen: the cursor is on for kCursorBlinkFrames frames and
    // off for as many, blinking characters shown for kCharacterBlinkFrames and hidden
    // for as many, so the picture goes through kBlinkStates states.
    static constexpr std::uint64_t kCursorBlinkFrames = 8;
    static constexpr std::uint64_t kCharacterBlinkFrames = 16;
    static constexpr std::size_t kBlinkStates = 2 * kCharacterBlinkFrames / kCursorBlinkFrames;
    // Whether the screen shows text (the attribute controller's graphics bit clear):
    // only text blinks.
    bool shows_text() const { return (attribute_[vga_reg::atc_mode_control] & 0x01) == 0; }
    // The blinks' phase at frame `frame`, counting from 0: one more with each change
    // of their state; always 0 in a graphics mode.
    std::uint64_t blink_phase(std::uint64_t frame) const { return shows_text() ? frame / kCursorBlinkFrames : 0; }

    // 8-bit colour of a 6-bit DAC level.
    static constexpr std::uint8_t expand_level(std::uint8_t level) {
        const auto v = static_cast<std::uint8_t>(level & 0x3F);
        return static_cast<std::uint8_t>((v << 2) | (v >> 4));
    }

private:
    friend class Inspect;  // the read-only face of platform/machine_look.hpp

    // Video and text memory are marked by blocks of 4 KB: 16 of a plane's offsets, 8
    // of text memory.
    static constexpr std::size_t kBlockSize = 4'096;

    bool chain_4() const { return (sequencer_[vga_reg::seq_memory_mode] & 0x08) != 0; }
    // Chain-4: the two low address bits choose the plane, and the map mask must
    // enable it; each plane holds every fourth byte.
    void write_chained(std::uint16_t offset, std::uint8_t value) {
        const unsigned p = offset & 3u;
        const auto plane_offset = static_cast<std::uint16_t>(offset & 0xFFFC);
        mark_plane_block(plane_offset);
        if (sequencer_[vga_reg::seq_map_mask] & (1u << p)) planes_[p][plane_offset] = value;
    }

    // Tells the connected DirectAccess the plane that the window writes to, after a
    // change of the map mask or of chain-4.
    void update_window_plane() {
        if (direct_.get() == nullptr) return;
        const MapMaskPlanes& targets = kMapMaskPlanes[sequencer_[vga_reg::seq_map_mask] & 0x0F];
        direct_->window_plane = !chain_4() && targets.count == 1 ? planes_[targets.plane[0]].data() : nullptr;
    }

    void mark_plane_block(std::uint16_t plane_offset) { plane_block_written_[plane_offset / kBlockSize] = true; }
    // The marks as masks, block b in bit b.
    std::uint16_t changed_plane_blocks() const;
    std::uint8_t changed_text_blocks() const;
    // Marks every block: memory changed past the window.
    void mark_all_blocks() {
        plane_block_written_.fill(true);
        text_block_written_.fill(true);
    }
    // Sets a register of the display or a DAC level, marking the display changed when
    // the value is new.
    void set_display_register(std::uint8_t& reg, std::uint8_t value) {
        if (reg != value) display_changed_ = true;
        reg = value;
    }

    // How the display scans memory, worked out from the registers.
    struct ScanGeometry {
        bool text;
        bool colour_256;
        unsigned character_clocks;  // per displayed line
        unsigned dots_per_character;
        unsigned scan_lines;        // displayed
        unsigned lines_per_row;     // maximum scan line + 1, doubled by double scanning
        unsigned line_compare;      // the scan line after which the address restarts at 0
        std::uint16_t start;
        std::uint16_t row_stride;   // address counter steps from one row to the next
        unsigned address_shift;     // 0 byte, 1 word, 2 double-word addressing
    };
    ScanGeometry scan_geometry(std::uint16_t start_address) const;
    std::uint16_t row_address(const ScanGeometry& g, unsigned scan_line) const;
    std::uint8_t dac_index_for_attribute(std::uint8_t colour) const;
    // The 256 DAC entries as 8-bit red, green, blue and a spare byte.
    std::array<std::array<std::uint8_t, 4>, 256> dac_colours() const;
    void compose_text(FrameImage& out, const ScanGeometry& g, std::uint64_t frame) const;
    template <unsigned Dots, typename DacIndices>
    void compose_graphics(FrameImage& out, const ScanGeometry& g, const std::array<std::array<std::uint8_t, 4>, 256>& colours,
                          DacIndices dac_indices) const;
    void compose_graphics_256(FrameImage& out, const ScanGeometry& g) const;
    void compose_graphics_16(FrameImage& out, const ScanGeometry& g) const;
    // The blocks of memory that the display reads for one frame.
    std::uint16_t shown_plane_blocks(const ScanGeometry& g) const;
    std::uint8_t shown_text_blocks(const ScanGeometry& g) const;

    std::array<Plane, 4> planes_{};
    std::array<std::uint8_t, kTextSize> text_{};

    std::uint8_t misc_output_ = 0x67;
    std::uint8_t sequencer_index_ = 0;
    std::array<std::uint8_t, 8> sequencer_{};
    std::uint8_t graphics_index_ = 0;
    std::array<std::uint8_t, 16> graphics_{};
    std::uint8_t crtc_index_ = 0;
    std::array<std::uint8_t, 32> crtc_{};
    std::uint8_t attribute_index_ = 0;
    bool attribute_flip_flop_is_data_ = false;
    std::array<std::uint8_t, 32> attribute_{};

    DacTable dac_{};
    std::uint8_t dac_write_index_ = 0;
    std::uint8_t dac_read_index_ = 0;
    int dac_write_component_ = 0;
    int dac_read_component_ = 0;

    // What changed since the last composition: a flag for each block, which a write
    // sets without reading.
    std::array<bool, kPlaneSize / kBlockSize> plane_block_written_{};
    std::array<bool, kTextSize / kBlockSize> text_block_written_{};
    bool display_changed_ = true;
    bool composed_ = false;
    // The DirectAccess that this VGA keeps up to date.
    Link<detail::DirectAccess> direct_;
    std::uint16_t composed_start_address_ = 0;
};

// Register files and DAC contents that the video BIOS loads for its modes.
const VgaModeRegisters& vga_mode_03_registers();
const VgaModeRegisters& vga_mode_12_registers();
const VgaModeRegisters& vga_mode_13_registers();
// The 64 EGA colours in entries 0 to 63 (the rest black): DAC after modes 03h and 12h.
const DacTable& vga_ega_dac();
// The standard default 256-colour table: DAC after mode 13h.
const DacTable& vga_default_256_dac();

}  // namespace platform
