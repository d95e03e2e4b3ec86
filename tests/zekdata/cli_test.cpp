// The zekdata program: its command line, the files it writes and their stability.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/zekdata/support.hpp"

namespace zekdata_test {
namespace {

// Runs the command line in-process, capturing what it prints to standard output and standard error
// in string streams; callers pass null for a stream they do not check, and the return value is the
// exit status.
int run(std::vector<std::string_view> args, std::string* out = nullptr, std::string* err = nullptr) {
    std::ostringstream o, e;
    const int status = zekdata::run_cli(args, o, e);
    if (out) *out = o.str();
    if (err) *err = e.str();
    return status;
}

// Runs the built program through the shell and returns its exit status.
int run_program(const std::string& arguments) {
    // Both streams go to /dev/null to keep the test log quiet; the arguments reach the shell as
    // given, so callers wrap paths in single quotes.
    const std::string command = std::string(ZEKDATA_EXE) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status rather than the exit code; a program killed by a signal
    // gives -1, which matches no expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ZekdataCli, WritesEveryFileWithItsExactLengthAndContents) {
    TempDir dir("cli_all");
    // Two missing directory levels below the temporary directory, so the run must create the
    // parents itself.
    const std::filesystem::path target = dir.path() / "new" / "data";  // created on the way
    ASSERT_EQ(run({"zekdata", target.string()}), 0);
    for (const ExpectedFile& f : expected_files) {
        SCOPED_TRACE(std::string(f.name));
        const Bytes bytes = read_file(target / std::string(f.name));
        EXPECT_EQ(bytes.size(), f.length);
        EXPECT_TRUE(bytes == f.make()) << "file contents differ from its generator";
    }
    std::size_t count = 0;
    // Counting every entry in the target makes any extra file, even an empty one, fail the test.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(target)) ++count;
    EXPECT_EQ(count, expected_files.size()) << "nothing but the data files is written";
}

TEST(ZekdataCli, ListsTheNamesOfTheFilesItWrites) {
    std::string out;
    ASSERT_EQ(run({"zekdata", "--list"}, &out), 0);
    std::string expected;
    // The listing must give the names in the same order as expected_files, one per line, each
    // ending with a newline.
    for (const ExpectedFile& f : expected_files) expected += f.name + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(out.starts_with("VELTOR00.ZEK\nVELTOR01.ZEK\n"));
    EXPECT_TRUE(out.ends_with("VELTORS4.ZEK\nVELTORS5.ZEK\n"));
    // 21 newlines means 21 names.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 21);
}

TEST(ZekdataCli, ReplacesOlderFilesOfTheSameName) {
    TempDir dir("cli_replace");
    {
        // A 5000-byte stale file: the 768-byte result proves the file is truncated and rewritten,
        // not just overwritten at its start.
        std::ofstream stale(dir.path() / "VELTOR02.ZEK", std::ios::binary);
        stale << std::string(5000, 'x');
    }
    ASSERT_EQ(run({"zekdata", dir.path().string()}), 0);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "VELTOR02.ZEK"), 768u);
}

TEST(ZekdataCli, ArgumentErrors) {
    struct Case {
        std::vector<std::string_view> args;
        int status;
        bool usage_on_stdout;
    };
    // Each case gives the arguments, the expected status, and whether the usage text goes to
    // stdout. Only --help exits 0 with usage on stdout; every error exits 2 with usage on stderr.
    const std::vector<Case> cases = {
        {{"zekdata"}, 2, false},
        {{"zekdata", "a", "b"}, 2, false},
        {{"zekdata", "--bogus"}, 2, false},
        {{"zekdata", ""}, 2, false},
        {{"zekdata", "--help"}, 0, true},
        {{"zekdata", "--version", "x"}, 2, false},
    };
    for (const Case& c : cases) {
        // The first case has only the program name, so args[1] is read only when it exists.
        SCOPED_TRACE(c.args.size() > 1 ? std::string(c.args[1]) : std::string("(no argument)"));
        std::string out, err;
        EXPECT_EQ(run(c.args, &out, &err), c.status);
        const std::string& usage = c.usage_on_stdout ? out : err;
        EXPECT_NE(usage.find("usage: zekdata DIR"), std::string::npos);
        // Whichever stream does not carry the usage text must stay empty.
        EXPECT_TRUE((c.usage_on_stdout ? err : out).empty());
    }
}

TEST(ZekdataCli, AnUnknownOptionIsNamed) {
    // --lists differs from --list by one letter and must still be rejected, so options must match
    // exactly.
    for (const std::string_view option : {"--bogus", "-x", "--lists"}) {
        std::string out, err;
        EXPECT_EQ(run({"zekdata", option}, &out, &err), 2);
        EXPECT_NE(err.find("zekdata: unknown option '" + std::string(option) + "'"), std::string::npos) << err;
        EXPECT_NE(err.find("usage: zekdata DIR"), std::string::npos) << err;
    }
}

TEST(ZekdataCli, HelpNamesTheFormatsWhereTheyAreInstalled) {
    std::string out, err;
    ASSERT_EQ(run({"zekdata", "--help"}, &out, &err), 0);
    EXPECT_NE(out.find(ZEK_INSTALLED_DOC_DIR "/data-files.md"), std::string::npos) << out;
}

TEST(ZekdataCli, VersionIsTheProjectsWithItsLicence) {
    std::string out, err;
    ASSERT_EQ(run({"zekdata", "--version"}, &out, &err), 0);
    // rfind at position 0 returns 0 only when the output starts with this version line.
    EXPECT_EQ(out.rfind("zekdata " ZEK_PROJECT_VERSION "\n", 0), 0u) << out;
    EXPECT_NE(out.find("GPL-2.0-or-later"), std::string::npos) << out;
    EXPECT_TRUE(err.empty());
}

TEST(ZekdataCli, UnwritableTargetGivesOneLineMessageAndStatusOne) {
    TempDir dir("cli_blocked");
    const std::filesystem::path blocker = dir.path() / "plain_file";
    { std::ofstream(blocker) << "not a directory"; }
    // Both a regular file used as the target and a path beneath one must fail.
    for (const std::filesystem::path& target : {blocker, blocker / "below"}) {
        SCOPED_TRACE(target.string());
        std::string out, err;
        EXPECT_EQ(run({"zekdata", target.string()}, &out, &err), 1);
        ASSERT_FALSE(err.empty());
        // The first newline being the last character means the message is exactly one line and
        // ends with a newline.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "exactly one line: " << err;
        EXPECT_EQ(err.rfind("zekdata: ", 0), 0u);
    }
}

// Runs the built executable, so the statuses must come through main and the shell unchanged: an
// empty argument list gives 2, and a path below a written file gives 1.
TEST(ZekdataProgram, ExitStatusesOfTheBuiltProgram) {
    TempDir dir("program");
    EXPECT_EQ(run_program("--help"), 0);
    EXPECT_EQ(run_program(""), 2);
    EXPECT_EQ(run_program("'" + dir.path().string() + "'"), 0);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "VELTORS5.ZEK"), 31044u);
    EXPECT_EQ(run_program("'" + (dir.path() / "VELTORS5.ZEK" / "x").string() + "'"), 1);
}

// Two separate processes write into separate directories, so any difference between their outputs
// shows up as differing bytes.
TEST(ZekdataProgram, TwoRunsWriteIdenticalBytes) {
    TempDir first("run1");
    TempDir second("run2");
    ASSERT_EQ(run_program("'" + first.path().string() + "'"), 0);
    ASSERT_EQ(run_program("'" + second.path().string() + "'"), 0);
    for (const ExpectedFile& f : expected_files) {
        SCOPED_TRACE(std::string(f.name));
        const Bytes a = read_file(first.path() / std::string(f.name));
        EXPECT_EQ(a.size(), f.length);
        EXPECT_TRUE(a == read_file(second.path() / std::string(f.name)));
    }
}

}  // namespace
}  // namespace zekdata_test
