// The inspector: a read-only look at the machine that the show draws on, beside the
// show. Three views, drawn as RGB images by the shared core for every host:
//
//   palette  the 256 DAC entries as swatches, 16 a row; the entries that changed since
//            the last look marked in a corner, the selected one framed;
//   memory   the whole of video memory as the display's mode reads it, 80 character
//            clocks a line: 320 pixels a line in the 256-colour modes (819 lines and a
//            part for the 64 K addresses of the unchained modes), 640 in the 16-colour
//            modes, and in text mode the 16 K cells of text memory as characters with
//            their attributes, 8 by 8 dots each. What the display shows is outlined,
//            and so is the page shown before the last change of the start address;
//   state    lines of text: frame, times, scene, mode, display window, the sample
//            channel, the EMS page frame, the keyboard buffer, the selected entry.
//
// The inspector reads the machine through platform::Inspect and the sample channel's
// record through atomic loads: looking changes nothing in the run. Closed, it is never
// called.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/picture/scaling.hpp"
#include "platform/frame_image.hpp"
#include "platform/machine_look.hpp"
#include "platform/vga.hpp"

namespace platform {
class Machine;
}

namespace host {

// The sample channel's record, as the inspector reads it: buffers by number (-1: a
// segment that is none of the five).
struct SampleChannelState {
    bool running = false;
    int buffer = -1;
    std::uint16_t position = 0;
    std::uint16_t end = 0;
    int next_buffer = -1;
    std::uint16_t next_start = 0;
    std::uint16_t next_end = 0;
};

// What the show's sound player holds now.
SampleChannelState read_sample_channel();

// Where the sheet goes in a window of `out_w` x `out_h` pixels: against its right
// edge, from the top, its own shape, as large as fits in the window's height and
// `width_share` of its width, never enlarged. Over the picture's window, the share is
// kOverlayShare and the picture fits in what is left.
inline constexpr double kOverlayShare = 0.6;
Rect overlay_rect(int sheet_w, int sheet_h, int out_w, int out_h, double width_share = kOverlayShare);

// Where the sheet goes in a window of `out_w` x `out_h` pixels, so that its letters
// stay readable: at a whole number of window pixels to each of its own (never fewer
// than one), against the window's right edge from the top. Where the whole sheet does
// not fit across, the views that do are shown whole: the left column (palette and
// state) alone when the memory view beside it does not fit; and as many of its rows
// from the top as fit down. The picture takes what is left beside it.
struct SheetPlace {
    Rect where;  // in the window
    Rect shown;  // the part of the sheet shown there
    int scale = 1;
};
SheetPlace sheet_place(int sheet_w, int sheet_h, int out_w, int out_h);

// The largest the inspector's own window need be, for a screen of 1366x768 with a
// desktop's panel.
inline constexpr int kInspectorWindowMaxWidth = 1366;
inline constexpr int kInspectorWindowMaxHeight = 720;

class Inspector {
public:
    static constexpr int kSwatch = 16;                 // a palette swatch's side, in pixels
    static constexpr int kCellsPerLine = 80;           // character clocks a line of the memory view
    static constexpr int kTextCellWidth = 8;
    static constexpr int kTextCellHeight = 8;
    // The state's lines, and the characters each holds at most (the left column's
    // width in the VGA's font).
    static constexpr int kStateLines = 9;
    static constexpr int kStateColumns = 52;
    // The sheet's left column, palette and state, across: the memory view begins there.
    static constexpr int kLeftColumnWidth = 8 + kStateColumns * 8 + 8;
    // The outlines' colours: the window on display, and the page shown before it.
    static constexpr std::array<std::uint8_t, 3> kShownOutline{0x30, 0xFF, 0x30};
    static constexpr std::array<std::uint8_t, 3> kOtherOutline{0xFF, 0x40, 0xFF};
    // The mark of an entry that changed, and the frame of the selected one.
    static constexpr std::array<std::uint8_t, 3> kSelectedFrame{0xFF, 0xFF, 0x00};

    // Looks at the machine as it stands, at frame `frame` with scene `scene` (0:
    // none yet), and draws the views.
    void look(const platform::Machine& machine, std::uint64_t frame, char scene);
    void look(const platform::Inspect& machine, const SampleChannelState& sound, std::uint64_t frame, char scene);
    // Forgets what it saw before: the next look marks no entry changed and no page shown
    // before (after a seek, the machine is a new one).
    void forget();

    // The entry shown in words (-1: none); the palette view frames it.
    void select(int entry);
    int selected() const { return selected_; }

    const platform::FrameImage& palette() const { return palette_; }
    const platform::FrameImage& memory() const { return memory_; }
    const std::vector<std::string>& state() const { return state_; }
    bool looked() const { return looked_; }

    // The DAC as last seen, and which entries changed at that look.
    const platform::DacTable& dac() const { return dac_; }
    bool changed(int entry) const { return changed_[static_cast<std::size_t>(entry & 0xFF)] != 0; }
    // For each address counter value of the memory view: bit 0, the display shows it;
    // bit 1, the page shown before shows it.
    const std::vector<std::uint8_t>& cells() const { return outlines_.cells; }
    // The memory view's pixels a cell, across and down.
    int cell_width() const { return cell_width_; }
    int cell_height() const { return cell_height_; }
    // The start address of the page shown before the current one, when one was.
    bool has_other_page() const { return has_other_; }
    std::uint16_t other_start() const { return other_start_; }

    // The three views on one sheet: the palette and the state under it on the left, the
    // memory to its right, the state drawn with the VGA's font. update_sheet() brings
    // the inspector's own sheet up to date with the last look, drawing only what
    // changed; sheet_rows() then marks (a byte a row) the rows it drew.
    const platform::FrameImage& update_sheet();
    const platform::FrameImage& sheet() const { return sheet_; }
    const std::vector<std::uint8_t>& sheet_rows() const { return sheet_rows_; }
    // The palette entry whose swatch is at (x, y) of the sheet; -1 where none is.
    int palette_entry_at(int x, int y) const;

private:
    void draw_palette();
    void draw_memory(const platform::Inspect& machine, const platform::DisplayLayout& layout);
    void draw_cell(std::uint32_t cell, std::uint32_t bytes);
    // Rows `first` to `last` - 1 of the memory view were drawn.
    void memory_dirty(int first, int last);
    // A cell's sides on an outline.
    struct Stroke {
        enum : std::uint8_t { left = 1, right = 2, up = 4, down = 8 };
        std::uint32_t cell;
        std::uint8_t edges;
        std::uint8_t outline;  // 1 the window on display, 2 the page before
    };
    void find_strokes(std::uint8_t bit, const platform::DisplayLayout& layout, std::uint16_t shift_by);
    void draw_stroke(const Stroke& stroke);
    // The state's last line: the selected entry in words.
    std::string selected_line() const;
    void write_state(const platform::Inspect& machine, const platform::DisplayLayout& layout,
                     const SampleChannelState& sound, std::uint64_t frame, char scene);

    bool looked_ = false;
    int selected_ = -1;
    platform::DacTable dac_{};
    std::array<std::uint8_t, 256> changed_{};
    platform::DisplayLayout::Kind kind_ = platform::DisplayLayout::Kind::text;
    unsigned shift_ = 0;
    std::uint16_t start_ = 0;
    bool has_other_ = false;
    std::uint16_t other_start_ = 0;
    int cell_width_ = 1;
    int cell_height_ = 1;
    // What the memory view was last drawn from: the mode, the colours, each cell's
    // bytes; and the cells an outline covers.
    struct Colours {
        std::array<std::array<std::uint8_t, 3>, 256> dac{};
        std::array<std::array<std::uint8_t, 3>, 16> attribute{};
        std::array<std::uint32_t, 256> packed{};  // dac's, red in the low byte
    };
    bool drawn_ = false;
    platform::DisplayLayout::Kind drawn_kind_ = platform::DisplayLayout::Kind::text;
    unsigned drawn_shift_ = 0;
    Colours drawn_colours_;
    std::vector<std::uint32_t> cell_bytes_;
    // The outlines (the cells marked, and the strokes), and what they were worked out
    // from; the ones drawn before them are kept for pages that flip.
    struct Outlines {
        std::uint32_t counters = 0;
        std::vector<std::uint16_t> rows;
        unsigned clocks = 0;
        bool other = false;
        std::uint16_t other_shift = 0;
        std::vector<std::uint8_t> cells;
        std::vector<Stroke> strokes;
    };
    Outlines outlines_;
    Outlines spare_outlines_;
    std::vector<std::uint8_t> lines_looked_;  // the memory view's lines whose memory changed
    std::vector<std::uint8_t> seen_;  // the planes (or text memory) as last looked at
    // What the palette view was drawn from.
    platform::DacTable drawn_palette_dac_{};
    std::array<std::uint8_t, 256> drawn_palette_changed_{};
    int drawn_palette_selected_ = -1;
    // What the sheet lacks: the palette, the memory view's rows from first to last - 1.
    bool palette_dirty_ = true;
    int memory_dirty_first_ = 0;
    int memory_dirty_last_ = 0;
    platform::FrameImage sheet_;
    std::vector<std::uint8_t> sheet_rows_;
    std::vector<std::string> sheet_state_;
    platform::FrameImage palette_;
    platform::FrameImage memory_;
    std::vector<std::string> state_;
};

}  // namespace host
