// Where zekdemo takes its data from without --data: the current directory when it
// holds any data file, else the set installed beside the program, wherever the
// installation was moved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/core/cli/data_location.hpp"
#include "tests/support/fixture_data.hpp"
#include "tests/support/show_data.hpp"

namespace {

namespace fs = std::filesystem;
using host::choose_data_directory;
using testing_support::TemporaryDirectory;

// Creates any missing parent directories first, so a case can name a file in a directory that does
// not exist yet, then writes the single byte "x" so that a regular file exists at that path.
void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// The installed set is looked up from the parent of the program's directory, under
// share/zekdemo/data; a moved prefix such as /opt/moved/zek/bin still maps to its own share
// directory.
TEST(DataLocation, TheInstalledSetIsBesideTheProgramsDirectory) {
    EXPECT_EQ(host::installed_data_directory("/usr/bin"), fs::path("/usr/share/zekdemo/data"));
    EXPECT_EQ(host::installed_data_directory("/opt/moved/zek/bin"), fs::path("/opt/moved/zek/share/zekdemo/data"));
}

// Each case lays out a current directory and an installed directory, then checks which one
// choose_data_directory picks and what notice it gives.
TEST(DataLocation, ChoosesTheCurrentDirectoryOnlyWhenItHoldsADataFile) {
    struct Case {
        const char* what;
        std::vector<std::string> current;    // names in the current directory
        std::vector<std::string> installed;  // names in PREFIX/share/zekdemo/data
        // When false, no program directory is passed at all (std::nullopt), so no installed set
        // can be looked for.
        bool program_known;
        // True when the installed directory should be chosen with its notice; false when the
        // current directory should be kept with an empty notice.
        bool expect_installed;
    };
    // Only a name the show reads counts: "VELTOR99.ZEK", "VELTOR00.ZEKX" and "readme" leave the
    // current directory counted as empty. The current directory is still kept when the installed
    // folder is absent, holds no data file, or cannot be found.
    const std::vector<Case> cases = {
        {"one file of the set here", {"VELTOR07.ZEK"}, {"VELTOR00.ZEK"}, true, false},
        {"a name in lower case, as DOS finds it", {"veltors5.zek"}, {"VELTOR00.ZEK"}, true, false},
        {"a data file that is a directory still marks the set", {"VELTOR03.ZEK/"}, {"VELTOR00.ZEK"}, true, false},
        {"an empty directory", {}, {"VELTOR00.ZEK"}, true, true},
        {"only names the show does not read", {"VELTOR99.ZEK", "VELTOR00.ZEKX", "readme"}, {"VELTORS0.ZEK"}, true,
         true},
        {"nothing installed either", {}, {}, true, false},
        {"an installed folder without a data file", {}, {"notes.txt"}, true, false},
        {"the program's place unknown", {}, {"VELTOR00.ZEK"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh root, so files from one case cannot change what the next case
        // finds.
        const TemporaryDirectory root("data_location");
        const fs::path current = root.path() / "here";
        // The program sits in prefix/bin, so its installed set is the prefix/share/zekdemo/data
        // built below.
        const fs::path program = root.path() / "prefix" / "bin";
        fs::create_directories(current);
        fs::create_directories(program);
        for (const std::string& name : c.current) {
            // A trailing slash marks a name to create as a directory instead of a file; the slash
            // is dropped before creating it.
            if (name.ends_with('/')) {
                fs::create_directories(current / name.substr(0, name.size() - 1));
            } else {
                touch(current / name);
            }
        }
        const fs::path installed = root.path() / "prefix" / "share" / "zekdemo" / "data";
        // The installed directory is created only when the case lists names, so "nothing installed
        // either" has no such directory at all.
        if (!c.installed.empty()) fs::create_directories(installed);
        for (const std::string& name : c.installed) touch(installed / name);

        const host::DataChoice choice =
            choose_data_directory(current, c.program_known ? std::optional<fs::path>(program) : std::nullopt);
        if (c.expect_installed) {
            EXPECT_EQ(choice.directory, installed);
            EXPECT_EQ(choice.notice, "zekdemo: no data files in the current directory; using the installed set in " +
                                         installed.string());
        } else {
            // Falling back to the current directory gives no notice; a run from there reports its
            // own missing files instead.
            EXPECT_EQ(choice.directory, current);
            EXPECT_EQ(choice.notice, "");
        }
    }
}

// Whatever the argument says, program_directory must give the absolute directory that holds
// zek_tests, this test program's own file.
TEST(DataLocation, TheProgramsDirectoryIsWhereItsFileIs) {
    // This test program's own file: the directory it lives in holds it.
    const std::optional<fs::path> self = host::program_directory("unused");
    ASSERT_TRUE(self.has_value());
    EXPECT_TRUE(self->is_absolute());
    EXPECT_TRUE(fs::exists(*self / "zek_tests")) << self->string();
}

// The built program copied into a prefix of its own, with the free set installed
// beside it, run headless from an empty directory and from one with a data file of
// its own; then the prefix moved elsewhere.
TEST(DataLocation, AnInstalledProgramFindsItsSetWhereverThePrefixIsMoved) {
    const TemporaryDirectory root("data_location_program");
    const fs::path prefix = root.path() / "prefix";
    fs::create_directories(prefix / "bin");
    // ZEKDEMO_PATH is the built program, so this checks the real executable locating its data, not
    // a test double.
    fs::copy_file(ZEKDEMO_PATH, prefix / "bin" / "zekdemo");
    fs::create_directories(prefix / "share" / "zekdemo");
    // The whole generated set is copied recursively, so a run from an empty directory has every
    // file it needs.
    fs::copy(testing_support::generated_data(), prefix / "share" / "zekdemo" / "data", fs::copy_options::recursive);
    const fs::path empty = root.path() / "empty";
    fs::create_directories(empty);

    // Each run changes into `directory` first, so the trace file and the current directory that is
    // searched for data are both that directory; stderr is merged so the notice can be found in
    // the output.
    const auto run_from = [&](const fs::path& directory, const fs::path& program) {
        return testing_support::run_command("cd '" + directory.string() + "' && '" + program.string() +
                                            "' --headless --until B --trace trace.jsonl 2>&1");
    };
    // A scene_start for scene A in the trace shows that the data was found and the show got past
    // loading.
    const auto reached_scene_a = [](const fs::path& trace) {
        const std::string text = testing_support::file_bytes(trace);
        return text.find(R"("event":"scene_start","scene":"A")") != std::string::npos;
    };

    testing_support::Ran ran = run_from(empty, prefix / "bin" / "zekdemo");
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(ran.output.find("using the installed set in " + (prefix / "share/zekdemo/data").string()),
              std::string::npos)
        << ran.output;
    EXPECT_TRUE(reached_scene_a(empty / "trace.jsonl"));

    const fs::path moved = root.path() / "elsewhere" / "deeper";
    fs::create_directories(moved.parent_path());
    fs::rename(prefix, moved);
    // The first run's trace is removed so that the second check cannot pass on a file left behind
    // by the first run.
    fs::remove(empty / "trace.jsonl");
    ran = run_from(empty, moved / "bin" / "zekdemo");
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(ran.output.find("using the installed set in " + (moved / "share/zekdemo/data").string()),
              std::string::npos)
        << ran.output;
    EXPECT_TRUE(reached_scene_a(empty / "trace.jsonl"));

    // A directory with a file of the set is the user's: the installed set is not
    // mixed in, and the show says what is missing.
    const fs::path own = root.path() / "own";
    fs::create_directories(own);
    // One file of the set is enough for the directory to be chosen, even though the other files
    // are missing from it.
    fs::copy_file(testing_support::generated_data() / "VELTOR00.ZEK", own / "VELTOR00.ZEK");
    ran = run_from(own, moved / "bin" / "zekdemo");
    EXPECT_EQ(ran.output.find("installed set"), std::string::npos) << ran.output;
    // The run fails because the rest of the set is missing; the installed set is never used to
    // fill the gap.
    EXPECT_NE(ran.status, 0) << ran.output;
    EXPECT_FALSE(reached_scene_a(own / "trace.jsonl"));
}

}  // namespace
