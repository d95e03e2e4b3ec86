// The inspector's views of known states of the machine: the palette after a fade
// step, the planes after writes through the map mask, the display's window outlined
// after a change of the start address and across the 16-bit wrap, the text view of
// a known screen, and the state lines. Looking changes nothing in the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "host/core/picture/machine_viewer.hpp"
#include "platform/machine_look.hpp"
#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "platform/vga_font.hpp"
#include "tests/support/test_host.hpp"
#include "tests/support/vga_registers.hpp"

namespace {

using namespace platform;
using host::Inspector;
using namespace testing_support;
using Rgb = std::array<std::uint8_t, 3>;

class InspectorTest : public ::testing::Test {
protected:
    TestHost test_host;
    Machine machine{Profile{}, &test_host};
    MachineScope scope{machine};
    Inspector inspector;

    // The start address, latched at the next frame's start.
    void start_address(std::uint16_t start) {
        write_start_address(start);
        next_frame();
    }
    void next_frame() { machine.advance_to(frame_start(machine.frame() + 1)); }
    void set_dac(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        io::out(vga_port::dac_write_index, index);
        io::out(vga_port::dac_data, r);
        io::out(vga_port::dac_data, g);
        io::out(vga_port::dac_data, b);
    }
    void look() { inspector.look(machine, machine.frame(), 0); }

    static Rgb pixel(const FrameImage& image, int x, int y) {
        const std::uint8_t* p = image.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    Rgb dac_rgb(std::uint8_t index) const {
        const auto levels = machine.vga().dac(index);
        return {Vga::expand_level(levels[0]), Vga::expand_level(levels[1]), Vga::expand_level(levels[2])};
    }
    // The memory view's pixel `dot` across of cell `cell`, on the cell's line `line`.
    Rgb cell_pixel(std::uint32_t cell, int dot, int line = 0) const {
        return pixel(inspector.memory(), static_cast<int>(cell % Inspector::kCellsPerLine) * inspector.cell_width() + dot,
                     static_cast<int>(cell / Inspector::kCellsPerLine) * inspector.cell_height() + line);
    }
    bool state_has(const std::string& text) const {
        const auto& lines = inspector.state();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

// --- the palette -------------------------------------------------------------------

TEST_F(InspectorTest, PaletteShowsEachEntryAndMarksTheOnesAFadeStepChanged) {
    video_bios::set_mode(0x13);
    for (int i = 0; i < 256; ++i) set_dac(static_cast<std::uint8_t>(i), 40, static_cast<std::uint8_t>(i % 64), 20);
    look();
    for (int i = 0; i < 256; ++i) ASSERT_FALSE(inspector.changed(i)) << i;
    // A fade step: entries 16 to 31 one level darker; entry 40 written with what it holds.
    for (int i = 16; i < 32; ++i) set_dac(static_cast<std::uint8_t>(i), 39, static_cast<std::uint8_t>(i % 64), 19);
    set_dac(40, 40, 40, 20);
    look();
    const FrameImage& palette = inspector.palette();
    ASSERT_EQ(palette.width, 16 * Inspector::kSwatch);
    ASSERT_EQ(palette.height, 16 * Inspector::kSwatch);
    for (int i = 0; i < 256; ++i) {
        const bool faded = i >= 16 && i < 32;
        EXPECT_EQ(inspector.changed(i), faded) << i;
        const int x = (i % 16) * Inspector::kSwatch;
        const int y = (i / 16) * Inspector::kSwatch;
        // The swatch's middle is the entry's colour; its corner marked only if it changed.
        EXPECT_EQ(pixel(palette, x + Inspector::kSwatch / 2, y + Inspector::kSwatch / 2), dac_rgb(static_cast<std::uint8_t>(i))) << i;
        EXPECT_EQ(pixel(palette, x + 1, y + 1) != dac_rgb(static_cast<std::uint8_t>(i)), faded) << i;
    }
    EXPECT_EQ(pixel(palette, 16 % 16 * Inspector::kSwatch + 8, 16 / 16 * Inspector::kSwatch + 8), (Rgb{0x9E, 0x41, 0x4D}));
    EXPECT_TRUE(state_has("16 entries changed"));
    // The next look, with nothing written, marks none.
    look();
    for (int i = 0; i < 256; ++i) EXPECT_FALSE(inspector.changed(i)) << i;
}

TEST_F(InspectorTest, SelectedEntryIsFramedAndToldInWords) {
    video_bios::set_mode(0x13);
    set_dac(37, 63, 20, 0);
    look();
    inspector.select(37);
    const int x = (37 % 16) * Inspector::kSwatch;
    const int y = (37 / 16) * Inspector::kSwatch;
    EXPECT_EQ(pixel(inspector.palette(), x, y + 5), Inspector::kSelectedFrame);
    EXPECT_EQ(pixel(inspector.palette(), x + Inspector::kSwatch - 1, y + 5), Inspector::kSelectedFrame);
    EXPECT_NE(pixel(inspector.palette(), 0, 5), Inspector::kSelectedFrame);
    look();
    EXPECT_TRUE(state_has("entry 37: red 63 green 20 blue 0")) << inspector.state().back();
    // The sheet tells where each swatch is.
    inspector.update_sheet();
    int found = -1;
    for (int sy = 0; sy < inspector.sheet().height && found < 0; ++sy) {
        for (int sx = 0; sx < inspector.sheet().width; ++sx) {
            if (inspector.palette_entry_at(sx, sy) == 37) {
                found = 37;
                EXPECT_EQ(pixel(inspector.sheet(), sx + 8, sy + 8), (Rgb{0xFF, 0x51, 0x00}));
                break;
            }
        }
    }
    EXPECT_EQ(found, 37);
}

TEST_F(InspectorTest, TheSelectedEntrysWordsFollowThePointerWithoutAnotherLook) {
    video_bios::set_mode(0x13);
    set_dac(200, 63, 63, 63);
    set_dac(201, 1, 2, 3);
    look();
    for (const int entry : {200, 201, 200}) {
        inspector.select(entry);  // no look between: the show is paused
        const auto levels = machine.vga().dac(static_cast<std::uint8_t>(entry));
        EXPECT_TRUE(state_has("entry " + std::to_string(entry) + ": red " + std::to_string(levels[0]) + " green " +
                              std::to_string(levels[1]) + " blue " + std::to_string(levels[2])))
            << inspector.state().back();
    }
}

TEST_F(InspectorTest, EveryLineOfTheStateFitsItsColumn) {
    video_bios::set_mode(0x13);
    next_frame();
    for (int i = 0; i < 256; ++i) set_dac(static_cast<std::uint8_t>(i), 63, 63, 63);
    look();
    inspector.select(255);
    for (int i = 0; i < 256; ++i) set_dac(static_cast<std::uint8_t>(i), 0, 0, 0);
    for (int n = 0; n < 20000; ++n) next_frame();
    inspector.look(machine, 99999, 'I');
    ASSERT_FALSE(inspector.state().empty());
    EXPECT_TRUE(state_has("256 entries changed"));
    for (const std::string& line : inspector.state()) {
        EXPECT_LE(line.size(), static_cast<std::size_t>(Inspector::kStateColumns)) << line;
    }
}

// --- the planes ----------------------------------------------------------------------

TEST_F(InspectorTest, PlanesShowWhatTheMapMaskLetThrough) {
    unchained_320x200();
    for (int i = 1; i < 16; ++i) set_dac(static_cast<std::uint8_t>(0x10 + i), static_cast<std::uint8_t>(4 * i), 63, 0);
    set_dac(0, 0, 0, 0);
    // Offsets away from the display's window's edges (rows 10 to 15, column 40).
    struct Case {
        std::uint8_t mask;
        std::uint16_t offset;
    };
    const Case cases[] = {{0x1, 840}, {0x2, 920}, {0x4, 1000}, {0x8, 1080}, {0x5, 1160}, {0xA, 1240}, {0xF, 1320}};
    for (const Case& c : cases) {
        map_mask(c.mask);
        memory::poke8(0xA000, c.offset, static_cast<std::uint8_t>(0x10 + c.mask));
    }
    look();
    ASSERT_EQ(inspector.memory().width, 320);
    ASSERT_EQ(inspector.memory().height, 820);  // 65,536 addresses, 80 a line
    for (const Case& c : cases) {
        for (int plane = 0; plane < 4; ++plane) {
            const bool written = (c.mask >> plane) & 1;
            EXPECT_EQ(cell_pixel(c.offset, plane), dac_rgb(written ? static_cast<std::uint8_t>(0x10 + c.mask) : 0))
                << "mask " << int(c.mask) << " plane " << plane;
        }
    }
}

TEST_F(InspectorTest, ChainedModeShowsTheAddressesTheDisplayReads) {
    video_bios::set_mode(0x13);
    set_dac(0x55, 10, 20, 30);
    // Chain-4: address 4n + p is plane p's byte 4n, shown as cell n's pixel p.
    memory::poke8(0xA000, 4 * 1000 + 2, 0x55);
    look();
    EXPECT_EQ(inspector.memory().height, 205);  // 16 K counter values, 80 a line
    EXPECT_EQ(cell_pixel(1000, 2), dac_rgb(0x55));
    EXPECT_EQ(cell_pixel(1000, 1), dac_rgb(0));
}

// --- the display's window ---------------------------------------------------------------

TEST_F(InspectorTest, OutlineFollowsAStartAddressChangeAndKeepsThePageBefore) {
    unchained_320x200();
    next_frame();
    look();
    ASSERT_FALSE(inspector.has_other_page());
    EXPECT_EQ(cell_pixel(0, 0), Inspector::kShownOutline);
    EXPECT_EQ(cell_pixel(199 * 80 + 40, 0), Inspector::kShownOutline);  // the last line's bottom edge
    EXPECT_EQ(cell_pixel(200 * 80 + 40, 0), dac_rgb(0));                // below the window
    start_address(16000);  // the second page
    look();
    ASSERT_TRUE(inspector.has_other_page());
    EXPECT_EQ(inspector.other_start(), 0);
    EXPECT_EQ(cell_pixel(200 * 80 + 40, 0), Inspector::kShownOutline);  // the new window's top
    EXPECT_EQ(cell_pixel(399 * 80 + 40, 0), Inspector::kShownOutline);
    EXPECT_EQ(cell_pixel(0 * 80 + 40, 0), Inspector::kOtherOutline);    // the page before
    EXPECT_EQ(cell_pixel(100 * 80 + 40, 0), dac_rgb(0));                // inside it, memory
    EXPECT_EQ(cell_pixel(400 * 80 + 40, 0), dac_rgb(0));
    EXPECT_TRUE(state_has("start 3E80")) << inspector.state()[2];
    EXPECT_TRUE(state_has("page before 0000"));
    for (std::uint32_t c = 0; c < 65536; c += 97) {
        EXPECT_EQ(inspector.cells()[c], (c < 16000 ? 2 : 0) | (c >= 16000 && c < 32000 ? 1 : 0)) << c;
    }
}

TEST_F(InspectorTest, OutlineWrapsAtSixtyFourK) {
    unchained_320x200();
    set_dac(0, 0, 0, 0);
    constexpr std::uint16_t kStart = 57520;  // line 719: rows 0 to 99 to the end, the rest from address 0
    start_address(kStart);
    look();
    const auto& cells = inspector.cells();
    ASSERT_EQ(cells.size(), 65536u);
    constexpr std::uint32_t kWrapped = 16000 - (65536 - kStart);  // cells read after the wrap
    for (std::uint32_t c = 0; c < 65536; ++c) {
        const bool shown = c >= kStart || c < kWrapped;
        ASSERT_EQ((cells[c] & 1) != 0, shown) << c;
    }
    EXPECT_EQ(cell_pixel(kStart + 40, 0), Inspector::kShownOutline);        // top edge, line 719
    EXPECT_EQ(cell_pixel(kStart + 31 * 80 + 40, 0), dac_rgb(0));            // inside
    EXPECT_EQ(cell_pixel(kWrapped - 1, 0), Inspector::kShownOutline);       // the last cell read
    EXPECT_EQ(cell_pixel(kWrapped + 80 * 5, 0), dac_rgb(0));                // past it, memory
    EXPECT_EQ(cell_pixel(40, 0), Inspector::kShownOutline);                 // the view's top edge
    EXPECT_EQ(cell_pixel(65535, 0), Inspector::kShownOutline);              // the last address, at the bottom
}

TEST_F(InspectorTest, AnOutlineMovedAwayLeavesTheMemoryBehind) {
    unchained_320x200();
    set_dac(0x21, 63, 0, 0);
    map_mask(0x0F);
    for (std::uint16_t c = 0; c < 80; ++c) memory::poke8(0xA000, c, 0x21);  // the first line, red
    next_frame();
    look();
    EXPECT_EQ(cell_pixel(40, 0), Inspector::kShownOutline);
    // The window moves away twice: the page before moves on too.
    start_address(32000);
    look();
    start_address(40000);
    look();
    EXPECT_EQ(cell_pixel(40, 0), dac_rgb(0x21));
    EXPECT_EQ(cell_pixel(40, 3), dac_rgb(0x21));
}

// --- text --------------------------------------------------------------------------------

TEST_F(InspectorTest, TextViewShowsCharactersInTheirColoursAndOutlinesTheScreen) {
    video_bios::set_mode(0x03);
    next_frame();
    const std::uint16_t cell = 2 * 80 + 3;
    memory::poke8(0xB800, 2 * cell, 'A');
    memory::poke8(0xB800, 2 * cell + 1, 0x1E);  // yellow on blue
    look();
    ASSERT_EQ(inspector.memory().width, 640);
    ASSERT_EQ(inspector.memory().height, 205 * 8);  // 16 K cells, 80 a line
    const Rgb yellow = dac_rgb(machine.vga().attribute(14) & 0x3F);
    const Rgb blue = dac_rgb(machine.vga().attribute(1) & 0x3F);
    const VgaGlyph& glyph = vga_rom_font['A'];
    int lit = 0;
    for (int line = 0; line < 8; ++line) {
        const unsigned bits = glyph[static_cast<std::size_t>(2 * line)] | glyph[static_cast<std::size_t>(2 * line + 1)];
        for (int dot = 0; dot < 8; ++dot) {
            const bool on = (bits >> (7 - dot)) & 1u;
            lit += on;
            ASSERT_EQ(cell_pixel(cell, dot, line), on ? yellow : blue) << line << "," << dot;
        }
    }
    EXPECT_GT(lit, 10);
    // The 80 x 25 cells on screen outlined, the rest of text memory not.
    EXPECT_EQ(cell_pixel(24 * 80 + 40, 3, 7), Inspector::kShownOutline);
    EXPECT_EQ(cell_pixel(25 * 80 + 40, 3, 0), dac_rgb(machine.vga().attribute(0) & 0x3F));
    for (std::uint32_t c = 0; c < 16384; c += 37) EXPECT_EQ(inspector.cells()[c], c < 2000 ? 1 : 0) << c;
    EXPECT_TRUE(state_has("mode 03h  text  25 rows"));
}

// --- the state -----------------------------------------------------------------------------

TEST_F(InspectorTest, StateTellsTheEmsMappingAndTheKeysWaiting) {
    video_bios::set_mode(0x13);
    const EmsResult allocated = machine.allocate_ems(8);
    ASSERT_EQ(allocated.status, 0);
    ASSERT_EQ(machine.map_ems_page(0, 3, allocated.value), 0);
    ASSERT_EQ(machine.map_ems_page(2, 7, allocated.value), 0);
    machine.keyboard().press(Keystroke{0x2E, 'c'});
    machine.keyboard().press(Keystroke{0x01, 0x1B});
    look();
    const std::string handle = std::to_string(allocated.value);
    EXPECT_TRUE(state_has("EMS  0:h" + handle + "/3  1:-  2:h" + handle + "/7  3:-")) << inspector.state()[5];
    EXPECT_TRUE(state_has("keys 2E:c 01:1B")) << inspector.state()[6];
    EXPECT_TRUE(state_has("mode 13h  256 colours chained  200 lines"));
}

TEST_F(InspectorTest, LookingChangesNothingInTheMachine) {
    unchained_320x200();
    map_mask(0x0F);
    memory::poke8(0xA000, 100, 7);
    machine.keyboard().press(Keystroke{0x2E, 'c'});
    test_host.frames_wanted.insert(machine.frame() + 1);
    next_frame();  // composed: nothing changed since
    const Time now = machine.now();
    ASSERT_FALSE(machine.vga().picture_changed(machine.vga().start_address()));
    look();
    inspector.update_sheet();
    EXPECT_FALSE(machine.vga().picture_changed(machine.vga().start_address()));
    EXPECT_EQ(machine.now(), now);
    EXPECT_FALSE(machine.keyboard().empty());
    EXPECT_EQ(machine.keyboard().take()->character, 'c');
}

// Drawn a frame at a time, only where something changed, the views and the sheet are
// what an inspector that looks at the last two frames alone draws whole: through
// writes to memory, page flips (one across the 64 K wrap), a fade step and a change
// from 256 colours to text and back.
TEST_F(InspectorTest, DrawnByChangesTheViewsEqualViewsDrawnWhole) {
    unchained_320x200();
    map_mask(0x0F);
    std::uint32_t seed = 12345;
    const auto random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const std::uint16_t starts[] = {0, 16000, 57520};
    for (int step = 0; step < 24; ++step) {
        Inspector whole;
        whole.look(machine, machine.frame(), 0);
        if (step == 12) {
            video_bios::set_mode(0x03);
            for (std::uint16_t cell = 0; cell < 300; ++cell) {
                memory::poke8(0xB800, static_cast<std::uint16_t>(2 * cell), static_cast<std::uint8_t>(random()));
                memory::poke8(0xB800, static_cast<std::uint16_t>(2 * cell + 1), static_cast<std::uint8_t>(random()));
            }
        } else if (step == 14) {
            unchained_320x200();
            map_mask(0x0F);
        }
        if (step < 12 || step >= 14) {
            for (int n = 0; n < 400; ++n) {
                map_mask(static_cast<std::uint8_t>(1 + random() % 15));
                memory::poke8(0xA000, static_cast<std::uint16_t>(random()), static_cast<std::uint8_t>(random()));
            }
            if (step % 5 == 3) {
                for (int i = 0; i < 256; i += 3) set_dac(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(random() % 64), 10, 20);
            }
        } else {
            memory::poke8(0xB800, static_cast<std::uint16_t>(2 * (random() % 2000)), static_cast<std::uint8_t>(random()));
        }
        start_address(starts[step % 3]);
        look();
        whole.look(machine, machine.frame(), 0);
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(inspector.memory().width, whole.memory().width);
        ASSERT_EQ(inspector.memory().height, whole.memory().height);
        EXPECT_TRUE(inspector.memory().rgb == whole.memory().rgb);
        EXPECT_TRUE(inspector.palette().rgb == whole.palette().rgb);
        EXPECT_EQ(inspector.state(), whole.state());
        EXPECT_TRUE(inspector.update_sheet().rgb == whole.update_sheet().rgb);
    }
}

TEST(InspectorOverlay, SheetGoesAgainstTheRightEdgeNeverEnlarged) {
    EXPECT_EQ(host::overlay_rect(1000, 800, 2000, 1600), (host::Rect{1000, 0, 1000, 800}));
    // Held to the window's height, and to three fifths of its width.
    EXPECT_EQ(host::overlay_rect(1000, 800, 2000, 400), (host::Rect{1500, 0, 500, 400}));
    EXPECT_EQ(host::overlay_rect(1000, 800, 1000, 1600), (host::Rect{400, 0, 600, 480}));
    EXPECT_EQ(host::overlay_rect(0, 800, 1000, 1600), host::Rect{});
}

}  // namespace

namespace {

// The inspector's sheet over a window: never shrunk, whole views across.
TEST(SheetPlace, AWholeScaleAndWholeViewsAcross) {
    struct Case {
        int sheet_w, sheet_h, out_w, out_h;
    };
    for (const Case& c : {Case{760, 836, 960, 720}, Case{1080, 1656, 960, 720}, Case{760, 836, 1920, 1440},
                          Case{1080, 1656, 2880, 2160}, Case{300, 200, 960, 720}, Case{1080, 720, 1080, 720},
                          Case{760, 836, 300, 200}}) {
        const host::SheetPlace place = host::sheet_place(c.sheet_w, c.sheet_h, c.out_w, c.out_h);
        SCOPED_TRACE(std::to_string(c.sheet_w) + "x" + std::to_string(c.sheet_h) + " in " + std::to_string(c.out_w) +
                     "x" + std::to_string(c.out_h));
        EXPECT_GE(place.scale, 1);
        EXPECT_EQ(place.where.w, place.shown.w * place.scale);
        EXPECT_EQ(place.where.h, place.shown.h * place.scale);
        EXPECT_EQ(place.shown.x, 0);
        EXPECT_EQ(place.shown.y, 0);
        EXPECT_LE(place.shown.w, c.sheet_w);
        EXPECT_LE(place.shown.h, c.sheet_h);
        EXPECT_EQ(place.where.x + place.where.w, c.out_w);  // against the right edge
        EXPECT_EQ(place.where.y, 0);
        EXPECT_LE(place.where.h, c.out_h);
        // Across, the whole sheet or its left column whole, where the window is wide enough.
        if (c.out_w >= host::Inspector::kLeftColumnWidth) {
            EXPECT_TRUE(place.shown.w == c.sheet_w || place.shown.w == host::Inspector::kLeftColumnWidth)
                << place.shown.w;
        }
        // A sheet that fits is shown whole, as large as it fits.
        if (c.sheet_w <= c.out_w && c.sheet_h <= c.out_h) {
            EXPECT_EQ(place.shown.w, c.sheet_w);
            EXPECT_EQ(place.shown.h, c.sheet_h);
            EXPECT_GT((place.scale + 1) * c.sheet_w > c.out_w || (place.scale + 1) * c.sheet_h > c.out_h, 0);
        }
    }
}

}  // namespace
