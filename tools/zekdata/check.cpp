/*
 * Checks the show's data files for values the scenes cannot use and for clicks at the samples'
 * joins, then prints a report. check_directory reads each file named in the store's table, cuts or
 * zero-pads it to its expected length, and passes present files to check_contents, which picks a
 * check by the file's code. It then runs check_sample_joins over the last six images and appends
 * those findings to the sample files that are present. Findings gathers faults and notes kind by
 * kind, lists the first four of each kind, and folds the rest into one counting entry;
 * FileCheck::faults and notes add these counts, and print_check writes one line per file, its
 * findings and a closing verdict.
 */
#include "tools/zekdata/check.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <ostream>

#include "scenes/ball_scroller.hpp"
#include "scenes/dot_trail.hpp"
#include "scenes/end_scroller.hpp"
#include "scenes/intro_panels.hpp"
#include "scenes/starfield.hpp"
#include "scenes/text_scroller.hpp"
#include "store/data_files.hpp"

namespace zekdata {

namespace {

using Image = std::span<const std::uint8_t>;

// Findings of one kind past this many are counted, not listed.
constexpr std::size_t kListedPerKind = 4;

// Gathers findings kind by kind: the first few of each kind, then one line that
// counts the rest.
class Findings {
public:
    // Kinds are matched by name with a linear search and kept in the order they first appear; a
    // kind's severity is fixed by its first finding. Example: seven findings of kind "x" give four
    // listed ones, more = 3, and first_more = the fifth one's offset.
    void add(std::string_view kind, Severity severity, std::size_t offset, std::string message) {
        auto it = std::find_if(kinds_.begin(), kinds_.end(), [&](const Kind& k) { return k.name == kind; });
        if (it == kinds_.end()) {
            kinds_.push_back({std::string(kind), severity, {}, 0, 0});
            it = kinds_.end() - 1;
        }
        if (it->listed.size() < kListedPerKind) {
            it->listed.push_back({severity, offset, std::move(message)});
        } else if (it->more++ == 0) {
            it->first_more = offset;
        }
    }
    void fault(std::string_view kind, std::size_t offset, std::string message) {
        add(kind, Severity::fault, offset, std::move(message));
    }
    void note(std::string_view kind, std::size_t offset, std::string message) {
        add(kind, Severity::note, offset, std::move(message));
    }
    // Flattens the kinds in order, each kind's listed findings followed by its summary. The
    // summary carries k.more as its count, so values_of adds every folded finding; e.g. more = 3
    // gives "and 3 more like them from here on". Clearing kinds_ makes a second take return
    // nothing.
    std::vector<Finding> take() {
        std::vector<Finding> out;
        for (Kind& k : kinds_) {
            for (Finding& f : k.listed) out.push_back(std::move(f));
            if (k.more > 0) {
                out.push_back({k.severity, k.first_more,
                               "and " + std::to_string(k.more) + " more like " + (k.more == 1 ? "it" : "them") +
                                   " from here on",
                               k.more});
            }
        }
        kinds_.clear();
        return out;
    }

private:
    struct Kind {
        std::string name;
        Severity severity;
        std::vector<Finding> listed;
        std::size_t more;
        std::size_t first_more;
    };
    std::vector<Kind> kinds_;
};

// Little-endian word at a word index, sign-extended through int16_t: bytes 0xFF 0xFF give -1, so a
// range check that tests v >= 0 catches words above 32767.
int word(Image b, std::size_t index) {
    return static_cast<std::int16_t>(b[2 * index] | (b[2 * index + 1] << 8));
}

std::string quoted(char c) { return std::string("'") + c + "'"; }

std::string glyph_name(int code, char base) {
    return "glyph " + std::to_string(code) + " (" + quoted(static_cast<char>(base + code)) + ")";
}

std::string pixel(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// A font sheet of 16 or 32 pixel glyphs side by side, one byte per pixel.
struct Sheet {
    Image bytes;
    int width;      // bytes per row
    int size;       // glyph width and height
    int glyphs;     // glyphs that the scene reads
    char base;      // the character of glyph 0
    int blank;      // the glyph that must be empty
    // Glyphs lie side by side in one band of rows, so pixel (x, y) of glyph g is at y * width + g
    // * size + x; e.g. with 32-pixel glyphs, glyph 2, x 5, y 1 is at width + 69.
    std::size_t offset(int glyph, int x, int y) const {
        return static_cast<std::size_t>(y * width + glyph * size + x);
    }
    // Visits only glyphs 0..glyphs-1, row by row; anything in the sheet beyond them is never
    // looked at.
    template <typename Visit>
    void each_pixel(Visit visit) const {
        for (int g = 0; g < glyphs; ++g) {
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) visit(g, x, y, bytes[offset(g, x, y)]);
            }
        }
    }
};

void check_blank(const Sheet& sheet, Findings& out) {
    sheet.each_pixel([&](int g, int x, int y, std::uint8_t v) {
        if (g != sheet.blank || v == 0) return;
        out.fault("blank", sheet.offset(g, x, y),
                  glyph_name(g, sheet.base) + ", the blank, has " + std::to_string(v) + " at pixel " + pixel(x, y) +
                      ": the blank must be all 0");
    });
}

// The image holds three tables of kStars words, x, then y, then z; each word outside 0..high is a
// fault reported at its byte offset, 2 * index.
void check_stars(Image b, Findings& out) {
    struct Limit {
        const char* axis;
        int table;
        int high;
    };
    for (const Limit& l : {Limit{"x", 0, 319}, Limit{"y", 1, 199}, Limit{"z", 2, 64}}) {
        for (int i = 0; i < scenes::kStars; ++i) {
            const auto index = static_cast<std::size_t>(l.table * scenes::kStars + i);
            const int v = word(b, index);
            if (v >= 0 && v <= l.high) continue;
            out.fault(l.axis, 2 * index,
                      "star " + std::to_string(i) + " " + l.axis + " = " + std::to_string(v) + ", outside 0.." +
                          std::to_string(l.high) + ": the star leaves the screen or its colours");
        }
    }
}

// Bytes are levels of red, green and blue in turn, so byte i belongs to entry i / 3, component i %
// 3; e.g. 100 at byte 5 is entry 1's blue, kept by the DAC as 100 & 63 = 36.
void check_palette(Image b, Findings& out) {
    static constexpr std::array<const char*, 3> component = {"red", "green", "blue"};
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (b[i] <= 63) continue;
        out.fault("level", i,
                  "entry " + std::to_string(i / 3) + " " + component[i % 3] + " = " + std::to_string(b[i]) +
                      ", above 63: the DAC keeps its low six bits, " + std::to_string(b[i] & 63));
    }
}

void check_big_font(Image b, Findings& out) {
    // Glyph 0 is '>', so the blank, '[', is glyph 29, the last of the 30 glyphs read.
    const Sheet sheet{b, scenes::kBigFontWidth, 32, 30, '>', '[' - '>'};
    // The if/else gives a pixel at most one finding: a fault above 15 or a note for 8..15.
    sheet.each_pixel([&](int g, int x, int y, std::uint8_t v) {
        if (v > 15) {
            out.fault("colour", sheet.offset(g, x, y),
                      glyph_name(g, '>') + " pixel " + pixel(x, y) + " = " + std::to_string(v) +
                          ", not a text colour 0..15: it spoils the neighbouring half cell");
        } else if (v >= 8) {
            out.note("blink", sheet.offset(g, x, y),
                     glyph_name(g, '>') + " pixel " + pixel(x, y) + " = " + std::to_string(v) +
                         ": colours 8..15 in an upper half cell show as colour - 8 and make the lower half blink");
        }
    });
    check_blank(sheet, out);
}

void check_panel_font(Image b, Findings& out) {
    // Glyph 0 is '0' and the blank '@' is glyph 16 of the 44 read.
    const Sheet sheet{b, scenes::kPanelFontWidth, 16, 44, '0', '@' - '0'};
    check_blank(sheet, out);
    sheet.each_pixel([&](int g, int x, int y, std::uint8_t v) {
        // Only values 1..11 are noted; e.g. 5 is reported as wrapping to (5 - 12) & 0xFF = 249.
        if (v == 0 || v >= 12) return;
        out.note("wrap", sheet.offset(g, x, y),
                 glyph_name(g, '0') + " pixel " + pixel(x, y) + " = " + std::to_string(v) +
                     ": below 12, it wraps round to colour " + std::to_string((v - 12) & 0xFF) +
                     " while the panel fades (the value less 1..12 is drawn)");
    });
}

void check_end_font(Image b, Findings& out) {
    const Sheet sheet{b, scenes::kEndFontWidth, 16, 43, '0', '@' - '0'};
    check_blank(sheet, out);
    sheet.each_pixel([&](int g, int x, int y, std::uint8_t v) {
        // A value is lit when it lies in 3..15 and its end_palette entry, counted from entry 3
        // (three bytes each), has any non-zero level.
        const bool lit = v >= 3 && v <= 15 &&
                         (scenes::end_palette[static_cast<std::size_t>(3 * (v - 3))] |
                          scenes::end_palette[static_cast<std::size_t>(3 * (v - 3) + 1)] |
                          scenes::end_palette[static_cast<std::size_t>(3 * (v - 3) + 2)]) != 0;
        if (v == 0 || lit) return;
        out.note("dark", sheet.offset(g, x, y),
                 glyph_name(g, '0') + " pixel " + pixel(x, y) + " = " + std::to_string(v) +
                     ": shows black, the scene lights entries 3, 8..13 and 15 only");
    });
}

// An x table of kShapeDots words followed by a y table of the same length; each coordinate off the
// 320x200 screen is a fault at its word's byte offset.
void check_trail_shape(Image b, Findings& out) {
    for (int j = 0; j < scenes::kShapeDots; ++j) {
        const int x = word(b, static_cast<std::size_t>(j));
        const int y = word(b, static_cast<std::size_t>(scenes::kShapeDots + j));
        if (x < 0 || x > 319) {
            out.fault("x", static_cast<std::size_t>(2 * j),
                      "dot " + std::to_string(j) + " x = " + std::to_string(x) + ", off the screen (0..319)");
        }
        if (y < 0 || y > 199) {
            out.fault("y", static_cast<std::size_t>(2 * (scenes::kShapeDots + j)),
                      "dot " + std::to_string(j) + " y = " + std::to_string(y) + ", off the screen (0..199)");
        }
    }
}

// One byte per point: kPathPoints x bytes, then kPathPoints y bytes. x is doubled on the screen,
// so its byte may reach only 159 (pixel 318).
void check_trail_path(Image b, Findings& out) {
    for (std::size_t k = 0; k < scenes::kPathPoints; ++k) {
        const int x = b[k];
        const int y = b[scenes::kPathPoints + k];
        if (x > 159) {
            out.fault("x", k,
                      "point " + std::to_string(k) + " x byte = " + std::to_string(x) + " (x " + std::to_string(2 * x) +
                          "), off the screen: x bytes are 0..159");
        }
        if (y > 199) {
            out.fault("y", scenes::kPathPoints + k,
                      "point " + std::to_string(k) + " y = " + std::to_string(y) + ", off the screen (0..199)");
        }
    }
}

void check_ball_font(Image b, Findings& out) {
    // The blank glyph starts kBallBlank * kBallGlyphBytes bytes in; the check reads the second
    // byte of each of its 64 two-byte cells.
    const std::size_t blank = std::size_t{scenes::kBallBlank} * scenes::kBallGlyphBytes;
    for (std::size_t k = 0; k < 64; ++k) {
        const std::size_t at = blank + 2 * k + 1;
        if (b[at] == 0) continue;
        out.fault("blank", at,
                  "glyph 43 ('['), the blank, has cell " + std::to_string(k) + " set (" + std::to_string(b[at]) +
                      "): the blank must have no ball");
    }
}

// Checks blocks 1..200 only. Each offset is read unsigned, split into a row and a column of the
// buffer, and shifted by the x of the glyph column the block serves; e.g. block 41 gives p = 82
// and column_x = 80 * (80 / 80) = 80.
void check_ball_offsets(Image b, Findings& out) {
    constexpr int width = scenes::kBallBufferWidth;
    constexpr int last_row = scenes::kBallBufferRows - 6;  // a ball is six rows high
    constexpr int last_column = width - 8;                 // and eight bytes wide
    for (int block = 1; block <= 200; ++block) {
        const int p = 2 * block;
        const int column_x = 80 * ((p - 2) / 80);  // the only glyph column that uses this block
        for (int k = 0; k < 64; ++k) {
            const auto index = static_cast<std::size_t>(64 * block + k);
            const int offset = static_cast<std::uint16_t>(word(b, index));
            const int row = offset / width;
            const int column = column_x + offset % width;
            if (row <= last_row && column <= last_column) continue;
            out.fault("ball", 2 * index,
                      "block " + std::to_string(block) + " cell " + std::to_string(k) + " = " + std::to_string(offset) +
                          ": with its glyph column at x " + std::to_string(column_x) + " the ball's top-left corner is at row " +
                          std::to_string(row) + ", column " + std::to_string(column) +
                          ", outside the buffer (rows 0.." + std::to_string(last_row) + ", columns 0.." +
                          std::to_string(last_column) + ")");
        }
    }
}

}  // namespace

std::vector<Finding> check_contents(std::string_view code, std::span<const std::uint8_t> image) {
    Findings out;
    // An image whose length differs from the store's length for its code gets no findings; codes
    // not listed below get none either. The codes 02 and 08 share the palette check.
    if (image.size() != store::data_file_length(code)) return {};
    if (code == "00") check_stars(image, out);
    if (code == "02" || code == "08") check_palette(image, out);
    if (code == "04") check_big_font(image, out);
    if (code == "06") check_trail_shape(image, out);
    if (code == "07") check_trail_path(image, out);
    if (code == "10") check_panel_font(image, out);
    if (code == "11") check_end_font(image, out);
    if (code == "13") check_ball_font(image, out);
    if (code == "14") check_ball_offsets(image, out);
    return out.take();
}

namespace {

// A stretch of one sample that the player runs through without a jump.
struct Stretch {
    std::size_t file;   // 0..5 for S0..S5
    std::size_t first;  // first byte played
    std::size_t end;    // one past the last
};

// What the cues play: the intro loop, the bridge from its byte 1, the picture loop, the
// show loop and its lead-out, the tunnel loop from byte 128, the closing phrase from
// byte 1 (its byte at the file's length is the zero after it, played as the player
// stops).
constexpr std::array<Stretch, 7> kStretches = {{
    {0, 0, 51'383},
    {1, 1, 65'535},
    {2, 0, 36'070},
    {3, 0, 21'020},
    {3, 21'020, 42'040},
    {4, 128, 18'463},
    {5, 1, 31'044},
}};

// A join: the last byte of one stretch followed by the first of another.
struct Join {
    std::size_t from;  // index in kStretches
    std::size_t to;
    const char* what;
};

// from and to index kStretches, not files; e.g. {4, 5} runs from the show loop's lead-out (stretch
// 4, file 3) into the tunnel loop (stretch 5, file 4).
constexpr std::array<Join, 7> kJoins = {{
    {0, 0, "the intro loop's join (byte 51382 to byte 0)"},
    {1, 2, "the join from the bridge's byte 65534 to the picture loop's byte 0"},
    {2, 2, "the picture loop's join (byte 36069 to byte 0)"},
    {2, 3, "the join from the picture loop's byte 36069 to the show loop's byte 0"},
    {3, 3, "the show loop's join (byte 21019 to byte 0)"},
    {4, 5, "the join from the show loop's byte 42039 to the tunnel loop's byte 128"},
    {5, 5, "the tunnel loop's join (byte 18462 to byte 128)"},
}};

// The largest absolute difference between neighbouring bytes of the stretch; a stretch of fewer
// than two bytes gives 0.
int largest_step(Image b, const Stretch& s) {
    int largest = 0;
    for (std::size_t i = s.first; i + 1 < s.end; ++i) largest = std::max(largest, std::abs(b[i + 1] - b[i]));
    return largest;
}

}  // namespace

// A join counts as a click only when its step exceeds the larger of the two stretches' largest
// inner steps. Example: inner steps 12 and 9, join step 15 gives a note; a step of 12 passes. Each
// note goes to the list of the file the join lands in, at its first byte's offset.
std::vector<std::vector<Finding>> check_sample_joins(const SampleImages& samples) {
    const std::array<Image, 6> file = {samples.s0, samples.s1, samples.s2, samples.s3, samples.s4, samples.s5};
    std::vector<Findings> out(6);
    std::array<int, kStretches.size()> inner{};
    for (std::size_t i = 0; i < kStretches.size(); ++i) inner[i] = largest_step(file[kStretches[i].file], kStretches[i]);
    const auto click = [&](std::size_t to_file, std::size_t offset, int step, int music, const std::string& what) {
        if (step <= music) return;
        out[to_file].note("join", offset,
                          what + " steps by " + std::to_string(step) + ", more than any step inside the music (" +
                              std::to_string(music) + "): a click");
    };
    for (const Join& j : kJoins) {
        const Stretch& a = kStretches[j.from];
        const Stretch& b = kStretches[j.to];
        // A stretch's last played byte is at end - 1, because end is one past it.
        const int step = std::abs(file[b.file][b.first] - file[a.file][a.end - 1]);
        click(b.file, b.first, step, std::max(inner[j.from], inner[j.to]), j.what);
    }
    // The player starts from the converter's middle level, and stops on the zero that
    // follows the closing phrase in its buffer.
    const Stretch& first = kStretches.front();
    click(first.file, first.first, std::abs(file[first.file][first.first] - 128), inner.front(),
          "the step from the converter's resting level 128 to the intro loop's byte 0");
    const Stretch& last = kStretches.back();
    // The player stops on a 0, so the step there is the last byte's own value.
    click(last.file, last.end - 1, file[last.file][last.end - 1], inner.back(),
          "the step from the closing phrase's last byte to the 0 after it, where the player stops,");
    for (const Stretch& s : kStretches) {
        for (std::size_t i = s.first; i + 1 < s.end; ++i) {
            const std::uint8_t v = file[s.file][i];
            // A note marks only the start of a run: the byte is 0 or 255, the next equals it, and
            // the one before, inside the stretch, differs. A lone clipped byte is not reported;
            // e.g. 5, 255, 255, 255, 7 gives one note, at the first 255.
            if ((v != 0 && v != 255) || file[s.file][i + 1] != v || (i > s.first && file[s.file][i - 1] == v)) continue;
            out[s.file].note("clip", i, "a run of clipped samples (" + std::to_string(v) + ") begins at byte " +
                                            std::to_string(i));
        }
    }
    std::vector<std::vector<Finding>> lists;
    for (Findings& f : out) lists.push_back(f.take());
    return lists;
}

namespace {

// Adds the counts of one severity's findings, so a folded summary adds every finding it stands
// for.
std::size_t values_of(const std::vector<Finding>& findings, Severity severity) {
    std::size_t values = 0;
    for (const Finding& f : findings) {
        if (f.severity == severity) values += f.count;
    }
    return values;
}

}  // namespace

std::size_t FileCheck::faults() const { return values_of(findings, Severity::fault); }

std::size_t FileCheck::notes() const { return values_of(findings, Severity::note); }

// Notes never spoil a file; it needs only to be present, of its exact length and without faults.
bool FileCheck::whole() const { return present && actual == expected && faults() == 0; }

namespace {

// Indexed by position in store::data_files, so its 21 entries must follow that table's order.
constexpr std::array<std::string_view, 21> kHolds = {
    "the starfield",          "the zooming animation",  "the first palette",       "the first picture",
    "the big font",           "the cell picture",       "the dot trail's shape",   "the dot trail's path",
    "the second palette",     "the second picture",     "the intro panels' font",  "the end scroller's font",
    "the third picture",      "the ball font",          "the ball offsets",        "the intro loop",
    "the bridge",             "the picture loop",       "the show loop",           "the tunnel loop",
    "the closing phrase",
};

}  // namespace

std::vector<FileCheck> check_directory(const std::filesystem::path& dir) {
    std::vector<FileCheck> files;
    std::vector<std::vector<std::uint8_t>> images;
    for (std::size_t i = 0; i < store::data_files.size(); ++i) {
        const store::DataFile& d = store::data_files[i];
        FileCheck f;
        f.code = d.code;
        f.name = store::data_file_name(d.code);
        f.holds = kHolds[i];
        f.expected = d.length;
        std::vector<std::uint8_t> bytes;
        std::error_code ec;
        const std::filesystem::path path = dir / f.name;
        // The error_code overload keeps a failing file-system query from throwing; such a file, or
        // one that cannot be opened, stays not present.
        if (std::filesystem::is_regular_file(path, ec)) {
            std::ifstream in(path, std::ios::binary);
            if (in) {
                bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                f.present = true;
                f.actual = bytes.size();
            }
        }
        // What the show holds: the first `expected` bytes, and zeros where the file
        // stops short.
        bytes.resize(f.expected, 0);
        if (f.present) f.findings = check_contents(f.code, bytes);
        images.push_back(std::move(bytes));
        files.push_back(std::move(f));
    }
    // Takes the six samples to be the last six entries, in S0..S5 order. The joins are checked
    // even over missing samples' zero images, but their findings are kept only for files that are
    // present.
    const std::size_t s0 = files.size() - 6;
    auto joins = check_sample_joins({images[s0], images[s0 + 1], images[s0 + 2], images[s0 + 3], images[s0 + 4],
                                     images[s0 + 5]});
    for (std::size_t i = 0; i < joins.size(); ++i) {
        FileCheck& f = files[s0 + i];
        if (!f.present) continue;
        f.findings.insert(f.findings.end(), joins[i].begin(), joins[i].end());
    }
    return files;
}

void print_check(std::span<const FileCheck> files, std::ostream& out) {
    // Short and long exclude each other, but a file that is too short or too long and also has
    // faults is counted in both tallies.
    std::size_t missing = 0, short_files = 0, long_files = 0, faulty = 0;
    for (const FileCheck& f : files) {
        out << f.name << "  " << f.holds << ": ";
        if (!f.present) {
            ++missing;
            out << "missing; the show stops at start-up with a message that names it\n";
            continue;
        }
        if (f.actual < f.expected) {
            ++short_files;
            out << "too short, " << f.actual << " of " << f.expected << " bytes; the show reads the " << f.actual
                << " and the rest of its place stays zero";
        } else if (f.actual > f.expected) {
            ++long_files;
            out << "too long, " << f.actual << " bytes; the show reads the first " << f.expected
                << " and nothing after them";
        } else {
            out << f.expected << " bytes";
        }
        const std::size_t faults = f.faults();
        const std::size_t notes = f.notes();
        if (faults > 0) ++faulty;
        if (f.findings.empty()) {
            // With no findings, "ok" is written only for the exact length; a wrong length was
            // already described above.
            out << (f.actual == f.expected ? ", ok\n" : "; its values are usable\n");
            continue;
        }
        if (faults > 0) out << ", " << faults << (faults == 1 ? " fault" : " faults");
        if (notes > 0) out << ", " << notes << (notes == 1 ? " note" : " notes");
        out << '\n';
        for (const Finding& finding : f.findings) {
            out << "  offset " << finding.offset << (finding.severity == Severity::fault ? ": " : ", note: ")
                << finding.message << '\n';
        }
    }
    // The verdict ignores notes: only missing, short, long or faulty files make the set not whole.
    if (missing + short_files + long_files + faulty == 0) {
        out << "The set is whole: every file is there, of its length, with values the show can use.\n";
        return;
    }
    out << "The set is not whole: " << missing << " missing, " << short_files << " too short, " << long_files
        << " too long, " << faulty << " with faults.\n";
}

}  // namespace zekdata
