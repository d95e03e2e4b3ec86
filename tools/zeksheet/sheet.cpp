/*
 * Runs the show headless and photographs it: a SheetHost presses the samples key at a fixed frame
 * and watches the trace. Each plan becomes due at a frame, either fixed in advance or set when its
 * event arrives, and the host copies that frame's image into the matching Shot. compose_sheet then
 * shrinks each shot onto a grid of tiles and writes its label beneath in the VGA ROM font. run_cli
 * parses the arguments and writes a data set to a temporary directory when --data is absent. It
 * refuses to write a sheet if any shot was missed.
 */
#include "tools/zeksheet/sheet.hpp"

#include <algorithm>
#include <array>
#include <iostream>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "host/core/record/png_file.hpp"
#include "host/core/play/run.hpp"
#include "platform/host.hpp"
#include "platform/machine.hpp"
#include "platform/vga_font.hpp"
#include "tools/zekdata/zekdata.hpp"
#include "zek_version.hpp"

namespace zeksheet {

namespace {

using Kind = platform::TraceEvent::Kind;

// The setup screen is shown until the key that chooses the samples, pressed here.
constexpr std::uint64_t kSetupShot = 35;
// kSetupShot (35) comes before this frame, so the setup shot still shows the setup screen.
constexpr std::uint64_t kKeyFrame = 70;
constexpr platform::Keystroke kSamplesKey{0x2E, 'c'};

// A shot: `after` frames after the event that starts it (a scene's start or end, or a
// sound cue), or at a fixed frame when `kind` is empty.
struct Plan {
    const char* label;
    // Empty kind: `after` is itself the frame of the shot.
    std::optional<Kind> kind;
    // Compared with event.scene for scene starts and ends, and with event.value for cues.
    int which;  // the scene's letter, or the cue's number
    std::uint64_t after;
};

// Index i here is also index i of the shots and of SheetHost::due_, and the order of the tiles on
// the sheet.
constexpr std::array<Plan, 12> kPlans = {{
    {"SETUP SCREEN", std::nullopt, 0, kSetupShot},
    {"A  STARFIELD", Kind::scene_start, 'A', 150},
    {"B  INTRO PANELS", Kind::scene_start, 'B', 150},
    {"C  ZOOMING ANIMATION", Kind::scene_start, 'C', 90},
    {"FIRST PICTURE", Kind::scene_end, 'C', 60},
    {"SECOND PICTURE", Kind::cue, 3, 5},
    {"E  WAVE SCROLLER", Kind::scene_start, 'E', 600},
    {"F  PICTURE ZOOM-IN", Kind::scene_start, 'F', 30},
    {"G  DOT TRAIL", Kind::scene_start, 'G', 250},
    {"THIRD PICTURE SLIDES IN", Kind::scene_end, 'G', 230},
    {"H  BALL SCROLLER", Kind::scene_start, 'H', 430},
    {"I  END SCROLLER", Kind::scene_start, 'I', 700},
}};

// Presses the key, and keeps the frames that the plans name as the trace reaches
// their events.
class SheetHost : public platform::Host {
public:
    // Fixed-frame plans are due at once; event plans stay empty until trace sees their event.
    explicit SheetHost(std::vector<Shot>& shots) : shots_(shots), due_(shots.size()) {
        for (std::size_t i = 0; i < kPlans.size(); ++i) {
            if (!kPlans[i].kind) due_[i] = kPlans[i].after;
        }
    }

    void frame_start(std::uint64_t frame, platform::Machine& machine) override {
        if (frame == kKeyFrame) machine.keyboard().press(kSamplesKey);
    }
    // Only frames some shot is due at are asked for, so images are copied just for those.
    bool wants_frame(std::uint64_t frame) override {
        return std::find(due_.begin(), due_.end(), frame) != due_.end();
    }
    void frame(std::uint64_t frame, const platform::FrameImage& image) override {
        for (std::size_t i = 0; i < due_.size(); ++i) {
            // A shot already filled is left alone, so only the first matching frame is kept. Two
            // plans due on the same frame both get that image.
            if (due_[i] != frame || shots_[i].frame != 0) continue;
            shots_[i].frame = frame;
            shots_[i].image = image;
        }
    }
    void audio(std::span<const std::uint8_t>) override {}
    void console_line(std::string_view line) override {
        // Empty lines are skipped, so last_line_ holds the last non-empty line.
        if (!line.empty()) last_line_ = line;
    }
    // What the machine noticed (a data file it could not open) goes with the show's
    // own message.
    void notice(std::string_view message) override { std::cerr << "zeksheet: " << message << '\n'; }
    // The last line the show printed on the text screen.
    const std::string& last_line() const { return last_line_; }
    // A plan's due frame is set once: later matching events are ignored. For example, a
    // scene_start of scene 'A' at frame 400 makes "A  STARFIELD" due at 400 + 150 = 550.
    void trace(const platform::TraceEvent& event) override {
        for (std::size_t i = 0; i < kPlans.size(); ++i) {
            const Plan& plan = kPlans[i];
            if (!plan.kind || *plan.kind != event.kind || due_[i]) continue;
            const bool scene = event.kind == Kind::scene_start || event.kind == Kind::scene_end;
            if (scene ? event.scene == plan.which : event.value == plan.which) due_[i] = event.frame + plan.after;
        }
    }

private:
    std::vector<Shot>& shots_;
    std::vector<std::optional<std::uint64_t>> due_;
    std::string last_line_;
};

// The average colour of the source pixels under destination pixel (x, y), sampled on
// a 4x4 grid, when `from` is stretched over a w x h tile.
std::array<std::uint8_t, 3> sample(const platform::FrameImage& from, int x, int y, int w, int h) {
    // Worked: a 320x200 frame on a 320x240 tile, y = 120, j = 0 gives sy = 480 * 200 / 960 = 100.
    // The min keeps the last samples on the source's last row and column.
    std::array<int, 3> sum{};
    constexpr int n = 4;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int sx = std::min(from.width - 1, (x * n + i) * from.width / (w * n));
            const int sy = std::min(from.height - 1, (y * n + j) * from.height / (h * n));
            const std::uint8_t* p = from.pixel(sx, sy);
            for (std::size_t c = 0; c < 3; ++c) sum[c] += p[c];
        }
    }
    std::array<std::uint8_t, 3> out{};
    // Integer division, so the average is rounded down.
    for (std::size_t c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(sum[c] / (n * n));
    return out;
}

void fill(platform::FrameImage& image, int x0, int y0, int w, int h, std::array<std::uint8_t, 3> colour) {
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) std::copy(colour.begin(), colour.end(), image.pixel(x, y));
    }
}

// Text in the VGA's 8x16 characters, its top-left corner at (x0, y0).
void print(platform::FrameImage& image, int x0, int y0, std::string_view text, std::array<std::uint8_t, 3> colour) {
    // Each character moves 8 pixels right. In each glyph row, bit 7 is the leftmost dot, and dots
    // past the right or bottom edge are dropped.
    for (std::size_t k = 0; k < text.size(); ++k) {
        const platform::VgaGlyph& glyph = platform::vga_rom_font[static_cast<unsigned char>(text[k])];
        for (int row = 0; row < 16; ++row) {
            for (int dot = 0; dot < 8; ++dot) {
                if (((glyph[static_cast<std::size_t>(row)] >> (7 - dot)) & 1u) == 0) continue;
                const int x = x0 + 8 * static_cast<int>(k) + dot;
                const int y = y0 + row;
                if (x < image.width && y < image.height) std::copy(colour.begin(), colour.end(), image.pixel(x, y));
            }
        }
    }
}

constexpr std::string_view kUsage =
    "usage: zeksheet [--data DIR] FILE.png\n"
    "       zeksheet --version\n"
    "Runs the show headless with samples on the data files in DIR (without --data, on\n"
    "the free set, written to a temporary directory) and writes a contact sheet of it:\n"
    "the setup screen and one labelled frame of every scene and picture.\n";

}  // namespace

std::vector<Shot> take_shots(const std::filesystem::path& data_directory, std::string* last_line) {
    std::vector<Shot> shots(kPlans.size());
    for (std::size_t i = 0; i < kPlans.size(); ++i) shots[i].label = kPlans[i].label;
    SheetHost host(shots);
    platform::Machine machine({}, &host, data_directory);
    host::run_program_on(machine);
    if (last_line) *last_line = host.last_line();
    return shots;
}

platform::FrameImage compose_sheet(std::span<const Shot> shots) {
    constexpr std::array<std::uint8_t, 3> background{24, 24, 32};
    constexpr std::array<std::uint8_t, 3> ink{220, 220, 230};
    // Rows round up: 12 shots in 3 columns make 4 rows, so the sheet is 3 * 320 + 4 * 8 = 992 wide
    // and 4 * (240 + 24) + 5 * 8 = 1096 high.
    const int rows = static_cast<int>((shots.size() + kColumns - 1) / kColumns);
    platform::FrameImage sheet;
    sheet.resize(kColumns * kTileWidth + (kColumns + 1) * kMargin,
                 rows * (kTileHeight + kLabelHeight) + (rows + 1) * kMargin);
    fill(sheet, 0, 0, sheet.width, sheet.height, background);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        // Shot i goes in column i % kColumns and row i / kColumns. For example, shot 4 has left 8
        // + 328 = 336 and top 8 + 272 = 280.
        const int left = kMargin + static_cast<int>(i % kColumns) * (kTileWidth + kMargin);
        const int top = kMargin + static_cast<int>(i / kColumns) * (kTileHeight + kLabelHeight + kMargin);
        const Shot& shot = shots[i];
        // A shot without an image leaves its tile in the background colour, but its label is still
        // printed.
        if (shot.image.width > 0 && shot.image.height > 0) {
            for (int y = 0; y < kTileHeight; ++y) {
                for (int x = 0; x < kTileWidth; ++x) {
                    const auto colour = sample(shot.image, x, y, kTileWidth, kTileHeight);
                    std::copy(colour.begin(), colour.end(), sheet.pixel(left + x, top + y));
                }
            }
        }
        // The frame number is added only once the shot was taken.
        const std::string label = shot.label + (shot.frame ? "  (frame " + std::to_string(shot.frame) + ")" : "");
        // The 16-line text sits centred in the 24-line label strip, (24 - 16) / 2 = 4 lines down.
        print(sheet, left, top + kTileHeight + (kLabelHeight - 16) / 2, label, ink);
    }
    return sheet;
}

int run_cli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    // --help, -h and --version count only as the sole argument.
    if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (args.size() == 2 && args[1] == "--version") {
        out << "zeksheet " ZEK_VERSION "\n" ZEK_LICENCE_LINE;
        return 0;
    }
    std::optional<std::filesystem::path> data;
    std::optional<std::filesystem::path> target;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // --data is taken once and needs a value after it. A second --data or target, an empty
        // argument or any other dash argument prints the usage and returns 2.
        if (args[i] == "--data" && i + 1 < args.size() && !data) {
            data = std::filesystem::path(args[++i]);
        } else if (!args[i].empty() && !args[i].starts_with('-') && !target) {
            target = std::filesystem::path(args[i]);
        } else {
            err << kUsage;
            return 2;
        }
    }
    if (!target) {
        err << kUsage;
        return 2;
    }
    try {
        // Declared inside the try, so the temporary set is removed on every way out of the block,
        // after the run has used it.
        std::optional<zekdata::TemporaryDirectory> free_set;
        if (!data) {
            free_set.emplace("zeksheet");
            const std::string problem = zekdata::write_data_files(free_set->path());
            if (!problem.empty()) throw std::runtime_error(problem);
            data = free_set->path();
        }
        std::string last_line;
        const std::vector<Shot> shots = take_shots(*data, &last_line);
        // A shot still at frame 0 means the run ended before reaching it. The first such shot in
        // plan order is named, and no file is written.
        const auto missed = std::find_if(shots.begin(), shots.end(), [](const Shot& s) { return s.frame == 0; });
        if (missed != shots.end()) {
            err << "zeksheet: the show ended before the shot " << missed->label << "; no sheet written";
            if (!last_line.empty()) err << "; the show's last words: " << last_line;
            err << "\n";
            return 1;
        }
        host::write_png(*target, compose_sheet(shots));
        out << "zeksheet: wrote " << target->string() << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "zeksheet: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace zeksheet
