// DOS: the teletype print and its copy on the host's console, the version, and files
// of the data directory read into the program's memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <fstream>

#include "host/core/cli/machine_profile.hpp"
#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/fixture_data.hpp"
#include "tests/support/test_host.hpp"

namespace {

using namespace platform;
using testing_support::screen_rows;
using testing_support::TestHost;

// Each test gets its own temporary data directory, a machine whose DOS opens files there, and 64
// bytes of program memory at segment 1000h.
class DosTest : public ::testing::Test {
protected:
    testing_support::TemporaryDirectory temporary{"dos_test"};
    // Declared after the temporary directory so it binds to an object already made; members are
    // built in declaration order.
    const std::filesystem::path& directory = temporary.path();
    TestHost host;
    std::unique_ptr<Machine> machine;
    std::unique_ptr<MachineScope> scope;
    std::array<std::uint8_t, 64> program_memory{};

    void SetUp() override {
        std::filesystem::create_directories(directory / "sub");
        machine = std::make_unique<Machine>(Profile{}, &host, directory);
        scope = std::make_unique<MachineScope>(*machine);
        // Far{0x1000, n} then addresses program_memory[n].
        machine->attach_memory(0x1000, program_memory);
    }
    void TearDown() override {
        // The scope is dropped before the machine it was made from.
        scope.reset();
        machine.reset();
    }
    void write_file(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(directory / path, std::ios::binary) << bytes;
    }
};

TEST_F(DosTest, PrintStopsAtDollarAndLineFeedKeepsTheColumn) {
    // The bare line feed moves down without a return, so C lands at column 2 of row 1; the $ stops
    // the print, so "never" is not shown and the cursor ends at row 2, column 1 (2 * 80 + 1 =
    // 161).
    dos::print_string("AB\nC\r\nD$never");
    const auto rows = screen_rows(*machine);
    EXPECT_EQ(rows[0].substr(0, 3), "AB ");
    EXPECT_EQ(rows[1].substr(0, 3), "  C");
    EXPECT_EQ(rows[2].substr(0, 2), "D ");
    // The host's lines are checked only after finish, and the last entry, D, had no line end of
    // its own.
    machine->finish();
    EXPECT_EQ(host.lines, (std::vector<std::string>{"AB", "C", "D"}));
    EXPECT_EQ(machine->vga().cursor_location(), 2 * 80 + 1);
}

TEST_F(DosTest, PrintScrollsAtTheBottomOfTheScreen) {
    // Twenty-six lettered lines, each ending in a new line, need 27 rows of a 25-row screen, so
    // two rows scroll off: c on top, z on row 23, row 24 empty.
    for (int i = 0; i < 26; ++i) dos::print_string(std::string(1, static_cast<char>('a' + i)) + "\n\r$");
    const auto rows = screen_rows(*machine);
    EXPECT_EQ(rows[0][0], 'c');   // a and b scrolled off
    EXPECT_EQ(rows[23][0], 'z');
    EXPECT_EQ(rows[24][0], ' ');  // the cursor's fresh line
    EXPECT_EQ(host.lines.size(), 26u);
}

TEST_F(DosTest, VersionIsReportedAndDosOneAnswersZero) {
    EXPECT_EQ(dos::get_version().major, 6);
    EXPECT_EQ(dos::get_version().minor, 22);
    // With the profile at DOS 1.25 the version call answers a major of 0.
    Machine old(::host::parse_profile("default,dos=1.25"));
    EXPECT_EQ(old.dos().version().major, 0);
}

TEST_F(DosTest, ReadsAFileOfTheDataDirectoryIntoProgramMemory) {
    write_file("VELTOR00.ZEK", "hello");
    // The name is passed with its terminating NUL, 12 characters plus one, as a DOS program would
    // hand it over.
    const DosResult opened = dos::open_file(std::string_view("VELTOR00.ZEK\0", 13));
    ASSERT_FALSE(opened.carry);
    const DosResult read = dos::read_file(opened.ax, 16, Far{0x1000, 4});
    ASSERT_FALSE(read.carry);
    EXPECT_EQ(read.ax, 5);  // a shorter file fills only its own length
    EXPECT_EQ(std::string(program_memory.begin() + 4, program_memory.begin() + 9), "hello");
    EXPECT_EQ(program_memory[9], 0);
    EXPECT_FALSE(dos::close_file(opened.ax).carry);
    // A second close of the same handle fails with carry.
    EXPECT_TRUE(dos::close_file(opened.ax).carry);
}

TEST_F(DosTest, NamesMatchWithoutRegardToCase) {
    write_file("veltor01.zek", "x");
    EXPECT_FALSE(dos::open_file("VELTOR01.ZEK").carry);
}

TEST_F(DosTest, OnlyPlainNamesInTheDataDirectoryOpen) {
    write_file("sub/INNER.ZEK", "x");
    const testing_support::TemporaryDirectory outside("dos_outside");
    std::ofstream(outside.path() / "OUTSIDE.ZEK") << "x";
    const std::string up = "../" + outside.path().filename().string() + "/OUTSIDE.ZEK";
    struct Case {
        std::string name;
        std::uint16_t error;
    };
    // Error 2 is file not found, 3 is path not found: any separator, drive letter or climb out of
    // the directory gives 3, while "..", the empty name and a base over eight characters give 2.
    for (const Case& c : {Case{"MISSING.ZEK", 2}, Case{"sub/INNER.ZEK", 3}, Case{"sub\\INNER.ZEK", 3}, Case{up, 3},
                          Case{"C:INNER.ZEK", 3}, Case{"..", 2}, Case{"", 2}, Case{"TOOLONGNAME.ZEK", 2}}) {
        const DosResult result = dos::open_file(c.name);
        EXPECT_TRUE(result.carry) << c.name;
        EXPECT_EQ(result.ax, c.error) << c.name;
    }
    // Refusing these names adds no notice for the person running the program.
    EXPECT_TRUE(host.notices.empty());  // nothing there to explain
}

// A file of the name that is there but cannot be read: the program gets DOS's error,
// the person running it a line that says what is wrong.
TEST_F(DosTest, UnusableFileOfTheNameIsRefusedAndExplained) {
    std::filesystem::create_directory(directory / "VELTOR03.ZEK");
    std::filesystem::create_symlink(directory / "NOWHERE", directory / "VELTOR04.ZEK");
    std::filesystem::create_symlink("/dev/zero", directory / "VELTOR05.ZEK");
    struct Case {
        const char* name;
        std::uint16_t error;
        const char* why;
    };
    for (const Case c : {Case{"VELTOR03.ZEK", 5, "VELTOR03.ZEK is a directory"},
                         Case{"veltor04.zek", 2, "VELTOR04.ZEK is a link that leads nowhere"},
                         Case{"VELTOR05.ZEK", 5, "VELTOR05.ZEK is not a regular file"}}) {
        // Notices are cleared per case so each case must add exactly one.
        host.notices.clear();
        const DosResult result = dos::open_file(c.name);
        EXPECT_TRUE(result.carry) << c.name;
        EXPECT_EQ(result.ax, c.error) << c.name;
        ASSERT_EQ(host.notices.size(), 1u) << c.name;
        EXPECT_TRUE(host.notices[0].ends_with(c.why)) << host.notices[0];
    }
}

TEST_F(DosTest, FileThatCannotBeReadSaysWhy) {
    // With permissions none an ordinary user's open fails with 5 and the system's reason.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    write_file("VELTOR06.ZEK", "x");
    std::filesystem::permissions(directory / "VELTOR06.ZEK", std::filesystem::perms::none);
    const DosResult result = dos::open_file("VELTOR06.ZEK");
    EXPECT_TRUE(result.carry);
    EXPECT_EQ(result.ax, 5);
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_TRUE(host.notices[0].ends_with("VELTOR06.ZEK cannot be read: Permission denied")) << host.notices[0];
}

// Unlike a name that climbs out with "../", a link placed in the directory opens even though its
// target lies outside.
TEST_F(DosTest, LinkInTheDataDirectoryIsFollowedWhereverItLeads) {
    const testing_support::TemporaryDirectory elsewhere("dos_elsewhere");
    std::ofstream(elsewhere.path() / "shared.zek") << "abc";
    std::filesystem::create_symlink(elsewhere.path() / "shared.zek", directory / "VELTOR07.ZEK");
    const DosResult opened = dos::open_file("VELTOR07.ZEK");
    ASSERT_FALSE(opened.carry);
    // Ten bytes are asked for and three come back, so 'c' lands at offset 2.
    const DosResult read = dos::read_file(opened.ax, 10, Far{0x1000, 0});
    EXPECT_EQ(read.ax, 3);
    EXPECT_EQ(program_memory[2], 'c');
}

TEST_F(DosTest, TerminateEndsTheProgramWithItsStatus) {
    try {
        // terminate does not return; it throws ProgramEnded carrying the status, and the host
        // records exactly one exit event with the same value.
        dos::terminate(7);
        FAIL() << "terminate returned";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 7);
    }
    ASSERT_EQ(host.events_of(TraceEvent::Kind::exit).size(), 1u);
    EXPECT_EQ(host.events_of(TraceEvent::Kind::exit)[0].value, 7);
}

}  // namespace
