// The loader and the load sequence: names, placements, short and long files, and a
// missing file.
#include <fstream>

#include "frame/program.hpp"
#include "scenes/dot_trail.hpp"
#include "scenes/picture_zoom.hpp"
#include "scenes/starfield.hpp"
#include "sound/sample_player.hpp"
#include "store/data_files.hpp"
#include "store/ems_store.hpp"
#include "tests/support/fixture_data.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/show_run.hpp"
#include "video/palette.hpp"

namespace {

using namespace platform;
using testing_support::fixture_byte;
using testing_support::TemporaryDirectory;

// All tests in the suite share one directory of fixture files, written once. Each test then
// reserves EMS and runs the full load sequence before it checks anything.
class LoadSequenceTest : public testing_support::ProgramTest {
protected:
    static inline TemporaryDirectory data{"load_sequence"};
    LoadSequenceTest() : ProgramTest("default", data.path()) {}
    static void SetUpTestSuite() { testing_support::write_fixture_data(data.path()); }

    void SetUp() override {
        reserve_ems();
        store::run_load_sequence();
    }
    // Byte `offset` of the page frame with these logical pages mapped.
    std::uint8_t frame_byte(std::initializer_list<std::uint16_t> pages, std::uint16_t offset) {
        std::uint8_t physical = 0;
        for (const auto page : pages) store::map_ems_page(page, physical++);
        return memory::peek8(store::ems_store.page_frame_segment, offset);
    }
};

// For each file this lists its logical pages, its first offset in the frame, and its length. The
// check reads every 997th byte and the last byte, so a short or shifted load shows. Files 13 and
// 14 share pages 27 and 28.
TEST_F(LoadSequenceTest, EmsFilesLandInTheirLogicalPages) {
    struct Case {
        std::initializer_list<std::uint16_t> pages;
        const char* code;
        std::uint16_t first_offset, length;
    };
    for (const Case& c : {Case{{0, 1, 2, 3}, "01", 0, 65'340}, Case{{4, 5, 6, 7}, "03", 0, 64'000},
                          Case{{8, 9}, "04", 0, 31'680}, Case{{10}, "07", 0, 1'260},
                          Case{{11, 12, 13, 14}, "09", 0, 64'000}, Case{{15, 16, 17, 18}, "10", 0, 11'280},
                          Case{{19, 20, 21, 22}, "11", 0, 11'024}, Case{{23, 24, 25, 26}, "12", 0, 64'000},
                          Case{{27, 28}, "13", 0, 5'632}, Case{{27, 28}, "14", 6'000, 25'856}}) {
        for (std::uint32_t i = 0; i < c.length; i += 997) {
            ASSERT_EQ(frame_byte(c.pages, static_cast<std::uint16_t>(c.first_offset + i)), fixture_byte(c.code, i))
                << c.code << " byte " << i;
        }
        const std::uint32_t last = c.length - 1u;
        EXPECT_EQ(frame_byte(c.pages, static_cast<std::uint16_t>(c.first_offset + last)), fixture_byte(c.code, last))
            << c.code;
    }
}

// File 13 ends at offset 5'631, so offsets 5'632 to 5'999 stay zero. File 14 runs from 6'000 to
// 6'000 + 25'855 = 31'855. Offset 31'856 is zero even with pages 29 and 30 mapped.
TEST_F(LoadSequenceTest, BallOffsetsStartAtSixThousandLeavingTheGapUnwritten) {
    EXPECT_EQ(frame_byte({27, 28}, 5'631), fixture_byte("13", 5'631));
    for (std::uint16_t offset = 5'632; offset < 6'000; ++offset) ASSERT_EQ(frame_byte({27, 28}, offset), 0);
    EXPECT_EQ(frame_byte({27, 28}, 6'000), fixture_byte("14", 0));
    EXPECT_EQ(frame_byte({27, 28}, 31'855), fixture_byte("14", 25'855));
    EXPECT_EQ(frame_byte({27, 28, 29, 30}, 31'856), 0);
}

// The frame still shows file 14 at offset 6'000, so the sequence leaves pages 27 onward mapped.
// The EMS counts map calls, and the sequence must make exactly 31.
TEST_F(LoadSequenceTest, MappingAfterTheSequenceIsPagesTwentySevenToThirty) {
    EXPECT_EQ(memory::peek8(store::ems_store.page_frame_segment, 6'000), fixture_byte("14", 0));
    EXPECT_EQ(machine.ems().map_calls(), 31u);
}

// S2 fills bytes 0 to 36'069 of buffer 2 and S4 starts at 40'000, with zeros in between. The other
// checks pin each file's last byte and the zero after it: S0 has 51'383 bytes, S1 has 65'535, S3
// reaches byte 42'039, and S5 in buffer 4 has 31'044.
TEST_F(LoadSequenceTest, SampleBufferTwoHoldsTwoFilesWithZerosBetween) {
    const auto& buffer2 = sound::sample_buffer[2];
    EXPECT_EQ(buffer2[0], fixture_byte("S2", 0));
    EXPECT_EQ(buffer2[36'069], fixture_byte("S2", 36'069));
    for (std::size_t i = 36'070; i < 40'000; ++i) ASSERT_EQ(buffer2[i], 0) << i;
    EXPECT_EQ(buffer2[40'000], fixture_byte("S4", 0));
    EXPECT_EQ(buffer2[58'462], fixture_byte("S4", 18'462));
    EXPECT_EQ(buffer2[58'463], 0);
    EXPECT_EQ(sound::sample_buffer[0][51'382], fixture_byte("S0", 51'382));
    EXPECT_EQ(sound::sample_buffer[0][51'383], 0);
    EXPECT_EQ(sound::sample_buffer[1][65'534], fixture_byte("S1", 65'534));
    EXPECT_EQ(sound::sample_buffer[1][65'535], 0);
    EXPECT_EQ(sound::sample_buffer[3][42'039], fixture_byte("S3", 42'039));
    EXPECT_EQ(sound::sample_buffer[4][31'043], fixture_byte("S5", 31'043));
    EXPECT_EQ(sound::sample_buffer[4][31'044], 0);
}

TEST_F(LoadSequenceTest, DataAreaTablesTakeTheirFiles) {
    // Reads word i of a file, low byte first.
    const auto word = [](const char* code, std::size_t i) {
        return static_cast<std::int16_t>(fixture_byte(code, 2 * i) | fixture_byte(code, 2 * i + 1) << 8);
    };
    EXPECT_EQ(scenes::starfield.star_x[0], word("00", 0));
    EXPECT_EQ(scenes::starfield.star_y[0], word("00", 200));
    EXPECT_EQ(scenes::starfield.star_z[199], word("00", 599));
    EXPECT_EQ(scenes::starfield.star_count, 0);  // beyond the table, untouched
    EXPECT_EQ(video::palettes.working_palette[767], fixture_byte("02", 767));
    EXPECT_EQ(video::palettes.target_palette[0], fixture_byte("08", 0));
    EXPECT_EQ(scenes::picture_zoom.cell_picture[3'999], fixture_byte("05", 3'999));
    EXPECT_EQ(scenes::dot_trail.trail_shape_y[124], word("06", 249));
    // After the sequence the name buffer holds the name of the S5 file.
    EXPECT_EQ(std::string(store::loader.data_file_name.data(), 12), "VELTORS5.ZEK");
}

// The two-character code sets the file name. Only load_length bytes reach
// load_segment:load_offset, so palette byte 4 stays zero.
TEST(DataFileName, TwoCharacterCodeGoesIntoTheName) {
    TemporaryDirectory data("file_code");
    testing_support::write_fixture_data(data.path());
    testing_support::TestHost host;
    Machine machine(Profile{}, &host, data.path());
    MachineScope scope(machine);
    frame::load_program_image();
    for (const char* code : {"10", "S4", "02"}) {
        store::loader.load_segment = 0x1100;  // the working palette
        store::loader.load_offset = 0;
        store::loader.load_length = 4;
        store::load_data_file(code);
        EXPECT_EQ(std::string(store::loader.data_file_name.data()), std::string("VELTOR") + code + ".ZEK");
        EXPECT_EQ(video::palettes.working_palette[0], fixture_byte(code, 0));
        EXPECT_EQ(video::palettes.working_palette[4], 0);
    }
}

// Every fixture file is 100 bytes too long, except 02, which is 10 bytes of 5. The short file
// fills only its own 10 bytes. Long files are cut at their load length, so buffers 4 and 2 stay
// zero past S5 and S2.
TEST(DataFileLengths, ShortFileFillsItsLengthAndLongFileIsCutAtTheLoad) {
    TemporaryDirectory data("file_lengths");
    testing_support::write_fixture_data(data.path(), "", 100);  // every file 100 bytes too long
    std::ofstream(data.path() / "VELTOR02.ZEK", std::ios::binary) << std::string(10, '\x05');
    testing_support::TestHost host;
    Machine machine(Profile{}, &host, data.path());
    MachineScope scope(machine);
    frame::load_program_image();
    store::ems_init();
    store::run_load_sequence();
    EXPECT_EQ(video::palettes.working_palette[9], 5);
    EXPECT_EQ(video::palettes.working_palette[10], 0);
    EXPECT_EQ(video::palettes.target_palette[767], fixture_byte("08", 767));
    EXPECT_EQ(scenes::picture_zoom.cell_picture[3'999], fixture_byte("05", 3'999));
    EXPECT_EQ(sound::sample_buffer[4][31'044], 0);  // S5's extra bytes are not read
    EXPECT_EQ(sound::sample_buffer[2][36'070], 0);
}

class MissingDataFile : public ::testing::TestWithParam<const char*> {};

// When one file is missing the run returns 1. Its message is the last line and stands alone on the
// text screen, the last mode set is 3, and no EMS handle stays in use.
TEST_P(MissingDataFile, StopsWithAMessageNamingTheFile) {
    TemporaryDirectory data(std::string("missing_") + GetParam());
    testing_support::write_fixture_data(data.path(), GetParam());
    testing_support::ShowRun run;
    testing_support::ShowRunOptions options;
    options.data_directory = data.path();
    options.keys.insert({1, Keystroke{0x2E, 'c'}});
    run_show(run, options);
    EXPECT_EQ(run.status, 1);
    const std::string message = std::string("Hmm, VELTOR") + GetParam() + ".ZEK is missing, put it beside the demo...";
    ASSERT_FALSE(run.host.lines.empty());
    EXPECT_EQ(run.host.lines.back(), message);
    EXPECT_EQ(testing_support::trimmed(run.screen)[0], message);  // alone on the text screen
    const auto modes = run.host.events_of(TraceEvent::Kind::mode);
    EXPECT_EQ(modes.back().value, 3);
    EXPECT_EQ(run.ems_handles_in_use, 0u);  // the pages were given back
}

INSTANTIATE_TEST_SUITE_P(Files, MissingDataFile, ::testing::Values("00", "07", "14", "S3", "S5"));

// When the release also fails, its message follows the missing-file message, in the lines and on
// the screen alike.
TEST(MissingDataFileAndFailingRelease, BothAreToldInTheOrderTheyHappened) {
    TemporaryDirectory data("missing_and_release");
    testing_support::write_fixture_data(data.path(), "S3");
    testing_support::ShowRun run;
    testing_support::ShowRunOptions options;
    options.profile = "default,ems-fail=free";
    options.data_directory = data.path();
    options.keys.insert({1, Keystroke{0x2E, 'c'}});
    run_show(run, options);
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> told = {"Hmm, VELTORS3.ZEK is missing, put it beside the demo...",
                                           "Dratt, can't free the allocated EMS, better reset..."};
    ASSERT_GE(run.host.lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(run.host.lines.end() - 2, run.host.lines.end()), told);
    const auto screen = testing_support::trimmed(run.screen);
    EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 2), told);  // both on the screen
    EXPECT_EQ(run.host.events_of(TraceEvent::Kind::mode).back().value, 3);
}

}  // namespace
