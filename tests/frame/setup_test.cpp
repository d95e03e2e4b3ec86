// The setup screen and every refusal and failure of the start-up checks, reached
// through machine profiles.
#include <gtest/gtest.h>

#include "frame/setup.hpp"
#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/show_run.hpp"

namespace {

using namespace testing_support;
using platform::Keystroke;

// The fifteen rows a passing machine prints, in order. The row ending "problem... " keeps its
// trailing space, so it matches the printed lines at 62 exactly but must be trimmed before it is
// compared with screen rows.
const std::vector<std::string> kSetupScreen = {
    "mEga-LAmE ZeK deMo AutOMaTic SeTUp",
    "",
    "VGA adapter detected...",
    "486 POWER detected...",
    "DOS version 6.22 detected...",
    "Microsoft compatible mouse detected...",
    "EMS driver detected...",
    "",
    "Well, ehh.. we don't actually have a good sound routine,",
    "we ARE working on that problem... ",
    "you can have some samples, playing over a D-A converter,",
    "if you connect one to LPT1 (&h378)...",
    "Press C for that option, or for silence,",
    "",
    "Press spacebar to proceed...",
};

// The setup screen as it stands while the program waits for the key.
std::vector<std::string> screen_at_key_wait(const std::string& profile) {
    // The space arrives at frame 3 and the screen is copied at the start of frame 2, so the copy
    // shows the program still waiting for its key.
    ShowRun run;
    ShowRunOptions options;
    options.profile = profile;
    options.keys.insert({3, Keystroke{0x39, ' '}});
    std::vector<std::string> screen;
    // The copy is taken only when frame 2 starts, so if the run ends earlier the result is empty.
    options.on_frame_start = [&](std::uint64_t frame, platform::Machine& machine) {
        if (frame == 2) screen = trimmed(screen_rows(machine));
    };
    run_show(run, options);
    return screen;
}

TEST(Setup, PassingMachineShowsTheWholeSetupScreenAndWaitsForTheKey) {
    const auto screen = screen_at_key_wait("default");
    ASSERT_GE(screen.size(), kSetupScreen.size());
    for (std::size_t i = 0; i < kSetupScreen.size(); ++i) {
        // Drops trailing spaces so the row matches the trimmed screen rows, e.g. "we ARE working
        // on that problem... " loses its last space.
        const std::string expected = kSetupScreen[i].substr(0, kSetupScreen[i].find_last_not_of(' ') + 1);
        EXPECT_EQ(screen[i], expected) << "row " << i;
    }
    // Every row below the setup text must be blank.
    for (std::size_t i = kSetupScreen.size(); i < screen.size(); ++i) EXPECT_EQ(screen[i], "") << "row " << i;

    // A second run with no profile set checks the printed lines rather than the screen. Its first
    // 15 must equal kSetupScreen exactly, trailing space included.
    ShowRun run;
    ShowRunOptions options;
    options.keys.insert({3, Keystroke{0x39, ' '}});
    run_show(run, options);
    ASSERT_GE(run.host.lines.size(), kSetupScreen.size());
    EXPECT_EQ(std::vector<std::string>(run.host.lines.begin(), run.host.lines.begin() + 15), kSetupScreen);
}

// status is the run's exit status. The two processor refusals expect 0, unlike the others.
struct RefusalCase {
    const char* profile;
    std::vector<std::string> lines;  // everything printed
    int status;
};

class SetupRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SetupRefusal, PrintsItsMessageLastAndEndsWithItsStatus) {
    const RefusalCase& c = GetParam();
    ShowRun run;
    ShowRunOptions options;
    options.profile = c.profile;
    options.keys.insert({1, Keystroke{0x2E, 'c'}});
    run_show(run, options);
    EXPECT_EQ(run.host.lines, c.lines);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.host.events_of(platform::TraceEvent::Kind::key).empty());  // no key was taken
    // The screen shows what was printed, from the top.
    const auto screen = trimmed(run.screen);
    // Each printed line must also stand on the screen at its own row, starting from row 0.
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(screen[i], c.lines[i]) << "row " << i;
}

// The rows printed before the processor check. A missing VGA adapter stops the run before any of
// them appear.
const std::vector<std::string> kTitle = {"mEga-LAmE ZeK deMo AutOMaTic SeTUp", "", "VGA adapter detected..."};

std::vector<std::string> title_and(std::vector<std::string> more) {
    std::vector<std::string> lines = kTitle;
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

const std::vector<std::string> kPassedToEms = {"486 POWER detected...", "DOS version 6.22 detected...",
                                               "Microsoft compatible mouse detected..."};

// The three rows that pass before the EMS check, followed by the given EMS line. The result always
// has seven rows.
std::vector<std::string> up_to_ems(std::string last) {
    std::vector<std::string> lines = title_and(kPassedToEms);
    lines.push_back(std::move(last));
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, SetupRefusal,
    ::testing::Values(
        RefusalCase{"default,vga=no", {"Sorry, a VGA adapter is needed..."}, 1},
        RefusalCase{"default,cpu=8086", title_and({"HEY FLINTSTONE, the XT days are over..."}), 0},
        RefusalCase{"default,cpu=80286", title_and({"Sorry, but we use 32bit 386 power..."}), 0},
        RefusalCase{"default,dos=2.11",
                    title_and({"486 POWER detected...", "Sorry, DOS 3 or better is needed..."}), 1},
        RefusalCase{"default,dos=1.0",
                    title_and({"486 POWER detected...", "Sorry, DOS 3 or better is needed..."}), 1},
        RefusalCase{"default,ems=none", up_to_ems("Damn, No EMS driver found..."), 1},
        RefusalCase{"default,ems-name=EMMXXXX1", up_to_ems("Damn, No EMS driver found..."), 1},
        RefusalCase{"default,ems-name=XMMXXXX0", up_to_ems("Damn, No EMS driver found..."), 1},
        RefusalCase{"default,ems=39", up_to_ems("Geez, there is not enough free EMS, 2.MEG needed..."), 1},
        RefusalCase{"default,ems=0", up_to_ems("Geez, there is not enough free EMS, 2.MEG needed..."), 1},
        // The count is compared as a signed 16-bit number: 40,000 pages read as -25,536.
        RefusalCase{"default,ems=40000", up_to_ems("Geez, there is not enough free EMS, 2.MEG needed..."), 1}));

// A driver error resets the screen to text mode before its message: the message is
// then the only line on the screen.
class EmsDriverError : public ::testing::TestWithParam<const char*> {};

// The message must be the last printed line and also screen row 0, with row 1 blank. Nothing
// printed earlier stays visible. The last mode event carries 3, the text mode the message is
// printed in.
TEST_P(EmsDriverError, ClearsTheScreenAndPrintsTheDriverMessage) {
    ShowRun run;
    ShowRunOptions options;
    options.profile = GetParam();
    run_show(run, options);
    ASSERT_FALSE(run.host.lines.empty());
    EXPECT_EQ(run.host.lines.back(), "Ohh dear, an error has occured, with your EMS driver...");
    EXPECT_EQ(trimmed(run.screen)[0], "Ohh dear, an error has occured, with your EMS driver...");
    EXPECT_EQ(trimmed(run.screen)[1], "");
    EXPECT_EQ(run.status, 1);
    const auto modes = run.host.events_of(platform::TraceEvent::Kind::mode);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back().value, 3);
}

// A failure in any of the three driver services gives the same message and status.
INSTANTIATE_TEST_SUITE_P(Services, EmsDriverError,
                         ::testing::Values("default,ems-fail=frame", "default,ems-fail=count",
                                           "default,ems-fail=alloc"));

struct VersionCase {
    const char* profile;
    const char* line;
};

class DosVersionLine : public ::testing::TestWithParam<VersionCase> {};

// Row 4 is the DOS line. The run is stopped at the key wait by screen_at_key_wait.
TEST_P(DosVersionLine, ShowsMajorAndTwoDigitMinor) {
    const auto screen = screen_at_key_wait(GetParam().profile);
    ASSERT_GT(screen.size(), 4u);
    EXPECT_EQ(screen[4], GetParam().line);
}

// The minor number always takes two digits: 5.0 shows as "5.00". The major is one character
// counted up from '0', so major 10 shows as ':', the character after '9'.
INSTANTIATE_TEST_SUITE_P(Versions, DosVersionLine,
                         ::testing::Values(VersionCase{"default", "DOS version 6.22 detected..."},
                                           VersionCase{"default,dos=5.0", "DOS version 5.00 detected..."},
                                           VersionCase{"default,dos=3.30", "DOS version 3.30 detected..."},
                                           VersionCase{"default,dos=10.0", "DOS version :.00 detected..."},
                                           VersionCase{"default,dos=7.99", "DOS version 7.99 detected..."}));

// A 386 profile changes row 3 from "486 POWER detected..." to this wording.
TEST(Setup, ProcessorLineNamesThe386) {
    EXPECT_EQ(screen_at_key_wait("default,cpu=386")[3], "386 processor detected...");
}

// The boundary case: 40 free pages pass and the EMS line stands at row 6, while 39 pages fail.
TEST(Setup, ExactlyFortyFreePagesAreEnough) {
    EXPECT_EQ(screen_at_key_wait("default,ems=40")[6], "EMS driver detected...");
}

// The run still continues without a mouse. Row 5 carries the warning, and
// frame::setup.mouse_absent is left at 1 for later use.
TEST(Setup, MissingMouseIsReportedAndRemembered) {
    ShowRun run;
    ShowRunOptions options;
    options.profile = "default,mouse=no";
    options.keys.insert({1, Keystroke{0x39, ' '}});
    run_show(run, options);
    ASSERT_GT(run.host.lines.size(), 5u);
    EXPECT_EQ(run.host.lines[5], "What ?!?, NO mouse ??.., well, use the keyboard...");
    EXPECT_EQ(frame::setup.mouse_absent, 1);
}

// silent is the expected frame::setup.silent: 0 for samples, 1 for silence.
struct KeyCase {
    Keystroke key;
    int silent;
};

class SetupKey : public ::testing::TestWithParam<KeyCase> {};

// Two keys are queued at frame 1 and only the first is read. Either case of 'c' gives samples.
// Space, Enter, Esc, extended keys with character 0 and 's' all give silence.
TEST_P(SetupKey, OnlyCChoosesSamples) {
    ShowRun run;
    ShowRunOptions options;
    options.keys.insert({1, GetParam().key});
    options.keys.insert({1, Keystroke{0x2E, 'c'}});  // a second key is not read by the key wait
    run_show(run, options);
    EXPECT_EQ(frame::setup.silent, GetParam().silent);
    // Exactly one key event must be traced, and its value is the character of the first key.
    const auto keys = run.host.events_of(platform::TraceEvent::Kind::key);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].value, GetParam().key.character);
}

INSTANTIATE_TEST_SUITE_P(Keys, SetupKey,
                         ::testing::Values(KeyCase{{0x2E, 'c'}, 0}, KeyCase{{0x2E, 'C'}, 0},
                                           KeyCase{{0x39, ' '}, 1}, KeyCase{{0x1C, 0x0D}, 1},
                                           KeyCase{{0x01, 0x1B}, 1}, KeyCase{{0x48, 0x00}, 1},
                                           KeyCase{{0x3B, 0x00}, 1}, KeyCase{{0x1F, 's'}, 1}));

// A key queued at frame 0, while the checks are still printing, is taken in that same frame. The
// key wait does not hold out for a later keystroke.
TEST(Setup, KeyTypedDuringTheTestsIsTakenAtOnce) {
    ShowRun run;
    ShowRunOptions options;
    options.keys.insert({0, Keystroke{0x2E, 'c'}});
    run_show(run, options);
    const auto keys = run.host.events_of(platform::TraceEvent::Kind::key);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].frame, 0u);
}

}  // namespace
