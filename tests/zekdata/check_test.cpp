// zekdata --check: the free set passes, and every kind of fault in a set of broken
// files is found, with its file, offset and value.
#include <algorithm>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/zekdata/support.hpp"
#include "tools/zekdata/check.hpp"

namespace zekdata_test {
namespace {

// Finds the free-set file whose name is "VELTOR" + code + ".ZEK" (code "07" gives "VELTOR07.ZEK")
// and builds its bytes fresh on each call. An unknown code throws std::invalid_argument, so a
// mistyped case fails loudly rather than checking an empty file.
Bytes generated(std::string_view code) {
    for (const ExpectedFile& f : expected_files) {
        if (f.name == "VELTOR" + std::string(code) + ".ZEK") return f.make();
    }
    throw std::invalid_argument("no such file");
}

// Stores value as a little-endian 16-bit word at word index `word`, meaning bytes 2*word and
// 2*word+1. Negative values keep their low 16 bits, so -1 becomes 0xFF 0xFF. at() throws if the
// word lies past the end.
void put16(Bytes& b, std::size_t word, int value) {
    b.at(2 * word) = static_cast<std::uint8_t>(value & 0xFF);
    b.at(2 * word + 1) = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Writes one "offset: message" line per finding, so an empty string means no findings. Comparing
// against "" prints the whole list when a check fails.
std::string describe(const std::vector<zekdata::Finding>& findings) {
    std::string text;
    for (const auto& f : findings) text += std::to_string(f.offset) + ": " + f.message + "\n";
    return text;
}

// One broken-value case. `what` labels the trace, `code` picks the file, and `spoil` overwrites a
// single value in place. The expected severity defaults to fault; the cases that set note are
// tolerated oddities.
struct Fault {
    std::string_view what;
    std::string_view code;
    std::function<void(Bytes&)> spoil;
    std::size_t offset;           // where the finding must point
    std::string_view says;        // a part of its message: the value and the limit
    zekdata::Severity severity = zekdata::Severity::fault;
};

// One spoilt value per case, in a file that is otherwise the free set's.
const std::vector<Fault>& faults() {
    using zekdata::Severity;
    // Built once on first call and returned by reference, so both tests that walk the cases see
    // the same list. Offsets are byte offsets, twice the word index for 16-bit data. For example,
    // star y's word 200 + 3 = 203 lands at byte 406, and ball block 200 cell 7 is word 12807,
    // which is byte 25614 = 128 * 200 + 14.
    static const std::vector<Fault> cases = {
        {"star x past the right edge", "00", [](Bytes& b) { put16(b, 7, 320); }, 14, "star 7 x = 320, outside 0..319"},
        {"star y below the screen", "00", [](Bytes& b) { put16(b, 200 + 3, 200); }, 406, "star 3 y = 200, outside 0..199"},
        {"negative star depth", "00", [](Bytes& b) { put16(b, 400 + 9, -1); }, 818, "star 9 z = -1, outside 0..64"},
        {"star depth past 64", "00", [](Bytes& b) { put16(b, 400 + 1, 65); }, 802, "star 1 z = 65"},
        {"palette level above 63", "02", [](Bytes& b) { b.at(31) = 64; }, 31, "entry 10 green = 64, above 63"},
        {"second palette too", "08", [](Bytes& b) { b.at(767) = 255; }, 767, "entry 255 blue = 255"},
        {"big font colour above 15", "04", [](Bytes& b) { b.at(960 * 5 + 32 * 3 + 4) = 16; }, 960 * 5 + 32 * 3 + 4,
         "glyph 3 ('A') pixel (4, 5) = 16, not a text colour 0..15"},
        {"big font blank not blank", "04", [](Bytes& b) { b.at(960 * 31 + 32 * 29 + 31) = 1; }, 960 * 31 + 32 * 29 + 31,
         "glyph 29 ('['), the blank, has 1 at pixel (31, 31)"},
        {"big font blinking colour", "04", [](Bytes& b) { b.at(32 * 4) = 9; }, 32 * 4, "glyph 4 ('B') pixel (0, 0) = 9",
         Severity::note},
        {"dot of the shape off the screen", "06", [](Bytes& b) { put16(b, 4, 320); }, 8, "dot 4 x = 320"},
        {"dot of the shape above the screen", "06", [](Bytes& b) { put16(b, 125 + 6, -3); }, 262, "dot 6 y = -3"},
        {"path x off the screen", "07", [](Bytes& b) { b.at(17) = 160; }, 17, "point 17 x byte = 160 (x 320)"},
        {"path y off the screen", "07", [](Bytes& b) { b.at(630 + 629) = 200; }, 1259, "point 629 y = 200"},
        {"panel blank not blank", "10", [](Bytes& b) { b.at(705 * 2 + 16 * 16 + 3) = 41; }, 705 * 2 + 16 * 16 + 3,
         "glyph 16 ('@'), the blank, has 41 at pixel (3, 2)"},
        {"panel colour that wraps as it fades", "10", [](Bytes& b) { b.at(705 * 8 + 16 * 17 + 8) = 11; },
         705 * 8 + 16 * 17 + 8, "glyph 17 ('A') pixel (8, 8) = 11: below 12", Severity::note},
        {"end font blank not blank", "11", [](Bytes& b) { b.at(689 * 15 + 16 * 16 + 15) = 8; }, 689 * 15 + 16 * 16 + 15,
         "glyph 16 ('@'), the blank, has 8 at pixel (15, 15)"},
        {"end font colour the scene leaves black", "11", [](Bytes& b) { b.at(16 * 17) = 14; }, 16 * 17,
         "glyph 17 ('A') pixel (0, 0) = 14: shows black", Severity::note},
        {"ball blank with a ball", "13", [](Bytes& b) { b.at(128 * 43 + 2 * 63 + 1) = 1; }, 128 * 43 + 2 * 63 + 1,
         "glyph 43 ('['), the blank, has cell 63 set"},
        {"ball below the buffer", "14", [](Bytes& b) { put16(b, 64 * 1 + 0, 400 * 43); }, 128,
         "block 1 cell 0 = 17200: with its glyph column at x 0 the ball's top-left corner is at row 43, column 0"},
        {"ball past the buffer's right edge", "14", [](Bytes& b) { put16(b, 64 * 200 + 7, 73); }, 128 * 200 + 14,
         "block 200 cell 7 = 73: with its glyph column at x 320 the ball's top-left corner is at row 0, column 393"},
    };
    return cases;
}

// substr(6, 2) takes the two characters after "VELTOR", so "VELTOR07.ZEK" gives "07" and
// "VELTORS1.ZEK" gives "S1". That is the code check_contents expects.
TEST(Check, TheFreeSetHasNoFindingInAnyFile) {
    for (const ExpectedFile& f : expected_files) {
        const std::string code = f.name.substr(6, 2);
        EXPECT_EQ(describe(zekdata::check_contents(code, f.make())), "") << f.name;
    }
}

// Each case spoils exactly one value in an otherwise free file, so exactly one finding is
// expected. ASSERT_EQ returns from the test, so the first case with a wrong count stops the
// remaining cases.
TEST(Check, FindsEachKindOfFaultWithItsOffsetAndValue) {
    for (const Fault& c : faults()) {
        SCOPED_TRACE(std::string(c.what));
        Bytes bytes = generated(c.code);
        c.spoil(bytes);
        const auto findings = zekdata::check_contents(c.code, bytes);
        ASSERT_EQ(findings.size(), 1u) << describe(findings);
        EXPECT_EQ(findings[0].severity, c.severity);
        EXPECT_EQ(findings[0].offset, c.offset);
        EXPECT_NE(findings[0].message.find(c.says), std::string::npos) << findings[0].message;
    }
}

TEST(Check, ListsTheFirstFewFaultsOfAKindAndCountsTheRest) {
    // In the path file the first bytes are point x bytes, and x is twice the byte (160 gives 320).
    // Writing 200 therefore puts points 0..9 at x 400, off the screen.
    Bytes path = generated("07");
    std::fill(path.begin(), path.begin() + 10, std::uint8_t{200});  // ten points off the screen
    const auto findings = zekdata::check_contents("07", path);
    // Four findings are listed one by one at offsets 0..3. The fifth, at offset 4, stands for the
    // remaining points, 10 - 4 = 6 of them, hence "and 6 more".
    ASSERT_EQ(findings.size(), 5u) << describe(findings);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(findings[i].offset, i);
    EXPECT_EQ(findings[4].offset, 4u);
    EXPECT_NE(findings[4].message.find("and 6 more"), std::string::npos) << findings[4].message;
}

// The samples as the show holds them, with one of them changed.
std::vector<std::vector<zekdata::Finding>> joins_with(std::string_view code, const std::function<void(Bytes&)>& change) {
    // Builds all six samples S0..S5 and applies `change` only to the one named by code. An empty
    // code matches none, which gives the unchanged set. The result holds one finding list per
    // sample, in the same order.
    std::array<Bytes, 6> s;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string c = "S" + std::to_string(i);
        s[i] = generated(c);
        if (c == code) change(s[i]);
    }
    return zekdata::check_sample_joins({s[0], s[1], s[2], s[3], s[4], s[5]});
}

TEST(Check, TheFreeSetsSamplesJoinWithoutAClick) {
    for (const auto& list : joins_with("", [](Bytes&) {})) EXPECT_EQ(describe(list), "");
}

// The sample's last 200 bytes led smoothly to `level`, so that nothing inside the
// music steps by more than it did.
void end_on(Bytes& b, int level) {
    // Overwrites the last 200 bytes with a straight ramp from the value at their start to `level`.
    // At the last byte, i - from + 1 = 200, so it equals level exactly. With start 100 and level
    // 250, each step is at most 1, so the only large step is at the join. The sample must hold at
    // least 200 bytes.
    const std::size_t from = b.size() - 200;
    const int start = b[from];
    for (std::size_t i = from; i < b.size(); ++i) {
        b[i] = static_cast<std::uint8_t>(start + (level - start) * static_cast<int>(i - from + 1) / 200);
    }
}

TEST(Check, NotesClicksAtTheJoinsAndClippedRuns) {
    struct Case {
        std::string_view what;
        std::string_view code;
        std::function<void(Bytes&)> change;
        std::size_t noted_in;  // S0..S5
        std::size_t offset;
        std::string_view says;
    };
    // The expected steps follow from the levels each change leaves. S0 ending on 250 against its
    // first byte of 128 steps by 122. S3 ending on 10 against the tunnel loop's byte 128 steps by
    // 118. Filling S4's first 129 bytes with 255 puts 255 at byte 128. S5 ending on 128 steps by
    // 128 to the trailing 0. Three zeros at bytes 1000..1002 form a clipped run.
    const std::vector<Case> cases = {
        {"intro loop ends away from its start", "S0", [](Bytes& b) { end_on(b, 250); }, 0, 0,
         "the intro loop's join (byte 51382 to byte 0) steps by 122"},
        {"show loop's lead-out far from the tunnel loop", "S3", [](Bytes& b) { end_on(b, 10); }, 4, 128,
         "the join from the show loop's byte 42039 to the tunnel loop's byte 128 steps by 118"},
        {"tunnel loop played from byte 0 by mistake", "S4",
         [](Bytes& b) { std::fill(b.begin(), b.begin() + 129, std::uint8_t{255}); }, 4, 128, "steps by 127"},
        {"closing phrase ends on the middle level", "S5", [](Bytes& b) { end_on(b, 128); }, 5, 31043,
         "to the 0 after it, where the player stops, steps by 128"},
        {"clipped run", "S1", [](Bytes& b) { b[1000] = b[1001] = b[1002] = 0; }, 1, 1000,
         "a run of clipped samples (0) begins at byte 1000"},
    };
    // any_of is used because a sample's list may hold other findings. The case passes if one note
    // in the named sample has the expected offset and text; the other samples' lists are not
    // examined.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what));
        const auto lists = joins_with(c.code, c.change);
        const auto& noted = lists.at(c.noted_in);
        const bool found = std::any_of(noted.begin(), noted.end(), [&](const zekdata::Finding& f) {
            return f.offset == c.offset && f.severity == zekdata::Severity::note &&
                   f.message.find(c.says) != std::string::npos;
        });
        EXPECT_TRUE(found) << describe(noted);
    }
}

// zekdata --check on a directory: the report and the exit status.
int check(const std::filesystem::path& dir, std::string& out) {
    // The path is held in d so the string_view in args refers to a live string for the whole call.
    // stdout and stderr are joined, so searches match text written to either.
    std::ostringstream o, e;
    const std::string d = dir.string();
    const std::array<std::string_view, 3> args = {"zekdata", "--check", d};
    const int status = zekdata::run_cli(args, o, e);
    out = o.str() + e.str();
    return status;
}

// Binary mode keeps bytes untranslated, and trunc replaces any file already there with exactly
// these bytes.
void write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The report's paragraph for one file: its line and the findings under it.
std::string paragraph(const std::string& report, std::string_view name) {
    // A file's paragraph begins at its name followed by two spaces and ends before the next file
    // line or the closing "The set" line. min works because a miss is npos, the largest value, so
    // whichever marker exists wins. With neither marker present the rest of the report is taken.
    // An absent name gives an empty string, so the expectation fails and shows the report.
    const std::size_t at = report.find(std::string(name) + "  ");
    if (at == std::string::npos) return {};
    const std::size_t end = std::min(report.find("\nVELTOR", at), report.find("\nThe set", at));
    return report.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(CheckCli, TheFreeSetIsWhole) {
    TempDir dir("check_free");
    ASSERT_EQ(zekdata::write_data_files(dir.path()), "");
    std::string out;
    EXPECT_EQ(check(dir.path(), out), 0) << out;
    // Every file's paragraph must be exactly its one heading line: what it holds, its expected
    // length, and "ok", with nothing listed under it.
    for (const zekdata::FileCheck& f : zekdata::check_directory(dir.path())) {
        EXPECT_EQ(paragraph(out, f.name), f.name + "  " + std::string(f.holds) + ": " + std::to_string(f.expected) +
                                              " bytes, ok");
    }
    EXPECT_NE(out.find("The set is whole"), std::string::npos) << out;
}

TEST(CheckCli, ABrokenSetIsReportedFileByFileWithStatusOne) {
    TempDir dir("check_broken");
    ASSERT_EQ(zekdata::write_data_files(dir.path()), "");
    // A missing file, a short one, a long one, and one spoilt value in each file that
    // has values to spoil.
    std::filesystem::remove(dir.path() / "VELTOR13.ZEK");
    // Truncated to 3000 of its 4000 bytes, so the report must call it too short.
    Bytes cells = generated("05");
    cells.resize(3000);
    write(dir.path() / "VELTOR05.ZEK", cells);
    Bytes bridge = generated("S1");
    // The second argument pads the new bytes with 128, taking the sample past the 65535 bytes the
    // show reads.
    bridge.resize(70'000, 128);
    write(dir.path() / "VELTORS1.ZEK", bridge);
    std::vector<std::string_view> spoilt;
    for (const Fault& c : faults()) {
        // Only fault cases are used, since notes do not make a set broken. File 13 is skipped
        // because writing it would restore the removed file. Only the first case for each code is
        // applied, so each file gets exactly one spoilt value. That leaves 00, 02, 08, 04, 06, 07,
        // 10, 11 and 14: nine files.
        if (c.severity != zekdata::Severity::fault || c.code == "13" ||
            std::find(spoilt.begin(), spoilt.end(), c.code) != spoilt.end()) {
            continue;
        }
        Bytes bytes = generated(c.code);
        c.spoil(bytes);
        write(dir.path() / ("VELTOR" + std::string(c.code) + ".ZEK"), bytes);
        spoilt.push_back(c.code);
    }
    std::string out;
    EXPECT_EQ(check(dir.path(), out), 1) << out;
    EXPECT_NE(paragraph(out, "VELTOR13.ZEK").find("missing"), std::string::npos) << out;
    EXPECT_NE(paragraph(out, "VELTOR05.ZEK").find("too short, 3000 of 4000 bytes"), std::string::npos) << out;
    EXPECT_NE(paragraph(out, "VELTORS1.ZEK").find("too long, 70000 bytes; the show reads the first 65535"),
              std::string::npos)
        << out;
    // Each file received only its first case's change. A case whose text is absent from the
    // paragraph was not the one applied, and is skipped.
    for (const Fault& c : faults()) {
        if (std::find(spoilt.begin(), spoilt.end(), c.code) == spoilt.end()) continue;
        const std::string name = "VELTOR" + std::string(c.code) + ".ZEK";
        const std::string text = paragraph(out, name);
        if (text.find(c.says) == std::string::npos) continue;  // another case spoilt this file
        EXPECT_NE(text.find("offset " + std::to_string(c.offset) + ": "), std::string::npos) << text;
    }
    EXPECT_EQ(spoilt.size(), 9u);
    for (const std::string_view code : spoilt) {
        const std::string text = paragraph(out, "VELTOR" + std::string(code) + ".ZEK");
        // Each spoilt file's heading counts exactly one fault.
        EXPECT_NE(text.find(" 1 fault"), std::string::npos) << text;
    }
    EXPECT_NE(out.find("The set is not whole: 1 missing, 1 too short, 1 too long, 9 with faults."), std::string::npos)
        << out;
    // Files untouched are still reported whole.
    EXPECT_NE(paragraph(out, "VELTOR03.ZEK").find("64000 bytes, ok"), std::string::npos) << out;
}

TEST(CheckCli, AFilesHeadingCountsEveryFaultNotOnlyThoseListed) {
    TempDir dir("check_counted");
    ASSERT_EQ(zekdata::write_data_files(dir.path()), "");
    // The file is rewritten on each pass while all the others stay whole. With 3, 10 and 40 points
    // off the screen, the heading must count all of them, even though the listing stops after the
    // first few.
    for (const std::size_t spoilt : {std::size_t{3}, std::size_t{10}, std::size_t{40}}) {
        Bytes path = generated("07");
        std::fill(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(spoilt), std::uint8_t{200});
        write(dir.path() / "VELTOR07.ZEK", path);
        std::string out;
        EXPECT_EQ(check(dir.path(), out), 1) << out;
        const std::string text = paragraph(out, "VELTOR07.ZEK");
        EXPECT_NE(text.find(", " + std::to_string(spoilt) + " faults\n"), std::string::npos) << text;
    }
}

TEST(CheckCli, AShortFileIsCheckedAsTheShowHoldsIt) {
    // The show reads what there is and the rest of the place keeps its zeros: a short
    // offset table puts the missing balls at offset 0, inside the buffer.
    TempDir dir("check_short");
    ASSERT_EQ(zekdata::write_data_files(dir.path()), "");
    // 100 bytes is far short of the full table. The expected paragraph says the zero-filled rest
    // of the table still points inside the buffer, so no value faults are listed. The status is
    // still 1 because the file is short.
    Bytes offsets = generated("14");
    offsets.resize(100);
    write(dir.path() / "VELTOR14.ZEK", offsets);
    std::string out;
    EXPECT_EQ(check(dir.path(), out), 1);
    EXPECT_EQ(paragraph(out, "VELTOR14.ZEK"),
              "VELTOR14.ZEK  the ball offsets: too short, 100 of 25856 bytes; the show reads the 100 and the rest "
              "of its place stays zero; its values are usable");
}

TEST(CheckCli, NeedsADirectory) {
    std::string out;
    // A path that is not a directory gives status 2, distinct from the 1 used for a broken set.
    EXPECT_EQ(check("/nonexistent/zekdata/dir", out), 2);
    EXPECT_NE(out.find("is not a directory"), std::string::npos) << out;
}

TEST(DataFilesDoc, ListsEveryFileWithTheLengthTheShowReads) {
    const Bytes doc = read_file(std::filesystem::path(ZEK_DOCS_DIR) / "data-files.md");
    const std::string text(doc.begin(), doc.end());
    ASSERT_FALSE(text.empty());
    for (const ExpectedFile& f : expected_files) {
        std::string length = std::to_string(f.length);
        // Inserts a thousands comma before the last three digits, so 64000 becomes "64,000" and
        // 25856 becomes "25,856". The row must match the document's table cell for cell.
        if (length.size() > 3) length.insert(length.size() - 3, ",");
        const std::string row = "| `" + f.name + "` | " + length + " |";
        EXPECT_NE(text.find(row), std::string::npos) << row;
    }
}

}  // namespace
}  // namespace zekdata_test
