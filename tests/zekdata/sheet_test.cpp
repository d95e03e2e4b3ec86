// zeksheet: the shots of a headless run and the sheet they make.
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/zekdata/support.hpp"
#include "tools/zeksheet/sheet.hpp"

namespace zekdata_test {
namespace {

// The colours that occur in an image.
std::size_t colours(const platform::FrameImage& image) {
    // Packs each pixel's three levels into one 24-bit key, so the set's size is the number of
    // distinct colours; e.g. (200, 10, 10) becomes 0xC80A0A. The i + 2 bound skips a trailing
    // partial pixel.
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        seen.insert(static_cast<std::uint32_t>(image.rgb[i] << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2]));
    }
    return seen.size();
}

// Generates the data set into a fresh directory and takes the shots of a run over it: twelve shots
// whose frame numbers strictly rise, so they come in the show's order and no two share a frame.
TEST(Sheet, TakesTheSetupScreenAndEveryScenePictureInTheOrderOfTheShow) {
    TempDir dir("sheet_shots");
    ASSERT_EQ(zekdata::write_data_files(dir.path()), "");
    const std::vector<zeksheet::Shot> shots = zeksheet::take_shots(dir.path());
    ASSERT_EQ(shots.size(), 12u);
    std::uint64_t previous = 0;
    for (const zeksheet::Shot& shot : shots) {
        SCOPED_TRACE(shot.label);
        EXPECT_GT(shot.frame, previous);
        previous = shot.frame;
        EXPECT_GE(colours(shot.image), 2u) << "a shot shows something, not one colour";
    }
    // The setup screen is text mode; the end scroller its 400-line screen.
    EXPECT_EQ(shots.front().image.width, 720);
    EXPECT_EQ(shots.back().image.height, 400);
}

TEST(Sheet, EachShotFillsItsTileAtTheScreensShapeWithItsLabelUnderIt) {
    // Two shots of different sizes, each of one colour: both fill their whole tiles.
    std::vector<zeksheet::Shot> shots(2);
    // Each shot is one flat colour, and the two sources differ in size, so finding a tile's
    // corners and centre in its shot's colour shows the image is scaled to fill the whole tile
    // whatever its size.
    const std::array<std::array<std::uint8_t, 3>, 2> colour = {{{200, 10, 10}, {10, 200, 10}}};
    shots[0].image.resize(320, 200);
    shots[1].image.resize(720, 400);
    for (std::size_t s = 0; s < 2; ++s) {
        shots[s].label = "X";
        shots[s].frame = s + 1;
        for (std::size_t i = 0; i < shots[s].image.rgb.size(); ++i) shots[s].image.rgb[i] = colour[s][i % 3];
    }
    const platform::FrameImage sheet = zeksheet::compose_sheet(shots);
    using namespace zeksheet;
    // With kColumns tiles in a row, margins sit before each tile and after the last; two shots fit
    // in one row, so the height is one tile and its label between two margins.
    EXPECT_EQ(sheet.width, kColumns * kTileWidth + (kColumns + 1) * kMargin);
    EXPECT_EQ(sheet.height, kTileHeight + kLabelHeight + 2 * kMargin);
    for (std::size_t s = 0; s < 2; ++s) {
        // Tile s starts after the left margin and s earlier tiles, each with the margin that
        // follows it.
        const int left = kMargin + static_cast<int>(s) * (kTileWidth + kMargin);
        for (const auto& [x, y] : {std::pair{0, 0}, {kTileWidth - 1, 0}, {0, kTileHeight - 1},
                                   {kTileWidth - 1, kTileHeight - 1}, {kTileWidth / 2, kTileHeight / 2}}) {
            const std::uint8_t* p = sheet.pixel(left + x, kMargin + y);
            EXPECT_EQ((std::array<std::uint8_t, 3>{p[0], p[1], p[2]}), colour[s]) << s << " at " << x << "," << y;
        }
        // Outside the tile, the background; under it, the label's ink.
        const std::uint8_t* beside = sheet.pixel(left + kTileWidth, kMargin);
        EXPECT_NE((std::array<std::uint8_t, 3>{beside[0], beside[1], beside[2]}), colour[s]);
        int ink = 0;
        // Counts pixels with a red level above 150 in the label band under the tile's first eight
        // columns; more than ten shows the letter "X" was drawn there.
        for (int y = kMargin + kTileHeight; y < kMargin + kTileHeight + kLabelHeight; ++y) {
            for (int x = left; x < left + 8; ++x) ink += sheet.pixel(x, y)[0] > 150 ? 1 : 0;
        }
        EXPECT_GT(ink, 10) << "the label's first letter";
    }
}

// Runs the command-line tool on in-memory streams, drops what went to standard output and hands
// back the error text with the exit status.
int sheet_cli(std::vector<std::string_view> args, std::string& err) {
    std::ostringstream o, e;
    const int status = zeksheet::run_cli(args, o, e);
    err = e.str();
    return status;
}

TEST(Sheet, WritesNoSheetWhenTheShowCannotPlayAndSaysWhy) {
    TempDir dir("sheet_missing");
    ASSERT_EQ(zekdata::write_data_files(dir.path()), "");
    // Removing one data file keeps the show from playing: the tool must end with 1, write no PNG
    // and name the file. Usage errors (no target, two targets, --data with no value) end with 2.
    std::filesystem::remove(dir.path() / "VELTOR07.ZEK");
    const std::string target = (dir.path() / "sheet.png").string();
    const std::string data = dir.path().string();
    std::string err;
    EXPECT_EQ(sheet_cli({"zeksheet", "--data", data, target}, err), 1);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_NE(err.find("VELTOR07.ZEK is missing"), std::string::npos) << err;
    EXPECT_EQ(sheet_cli({"zeksheet"}, err), 2);
    EXPECT_EQ(sheet_cli({"zeksheet", "a.png", "b.png"}, err), 2);
    EXPECT_EQ(sheet_cli({"zeksheet", "--data"}, err), 2);
}

TEST(Sheet, WritesAPngOfTheFreeSet) {
    TempDir dir("sheet_png");
    const std::string target = (dir.path() / "sheet.png").string();
    std::string err;
    // With no --data the tool makes its own data. A PNG starts with byte 0x89 and then the letters
    // "PNG", so bytes 1 to 3 are checked.
    ASSERT_EQ(sheet_cli({"zeksheet", target}, err), 0) << err;
    const Bytes png = read_file(target);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
    EXPECT_EQ(png[3], 'G');
}

}  // namespace
}  // namespace zekdata_test
