// The window as a person at a desktop uses it, run under a private X server (Xvfb),
// with xdotool's keys: the host's keys, closing the window, pause, --from and F12.
// Without Xvfb or xdotool these tests are skipped, saying why. And where there is no
// display at all, zekdemo says so at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "host/window/display.hpp"
#include "tests/support/fixture_data.hpp"
#include "tests/support/show_data.hpp"
#include "tests/support/x_session.hpp"

namespace {

using namespace std::chrono_literals;
using testing_support::eventually;
using testing_support::file_bytes;
using testing_support::lines_of;
using testing_support::XSession;

constexpr const char* kTitle = "mEga-LAmE ZeK deMo";

// ---------------------------------------------------------------------------
// Which of SDL's video drivers are tried

struct DriverCase {
    const char* what;
    std::map<std::string, std::string> env;
    bool wayland_socket;
    std::vector<std::string> expected;
};

TEST(Display, OnlyDriversThatShowSomethingAndCanBeThere) {
    const std::vector<std::string> compiled = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};
    for (const DriverCase& c : {
             DriverCase{"nothing set", {}, false, {"KMSDRM"}},
             DriverCase{"DISPLAY", {{"DISPLAY", ":0"}}, false, {"x11", "KMSDRM"}},
             DriverCase{"WAYLAND_DISPLAY", {{"WAYLAND_DISPLAY", "wayland-1"}}, false, {"wayland", "KMSDRM"}},
             DriverCase{"a Wayland socket", {{"XDG_RUNTIME_DIR", "/run/user/1"}}, true, {"wayland", "KMSDRM"}},
             DriverCase{"the user's own", {{"SDL_VIDEODRIVER", "offscreen"}, {"DISPLAY", ":0"}}, false,
                        {"offscreen"}},
         }) {
        const auto env = [&](const char* name) {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::string() : it->second;
        };
        const auto exists = [&](const std::string& path) { return c.wayland_socket && path == "/run/user/1/wayland-0"; };
        EXPECT_EQ(host::video_drivers_to_try(compiled, env, exists), c.expected) << c.what;
    }
}

// ---------------------------------------------------------------------------
// zekdemo run in an environment of the test's choosing

using testing_support::Ran;

// Runs zekdemo with these variables set (an empty value unsets one) to its end.
Ran run_with(const std::map<std::string, std::string>& env, const std::string& arguments) {
    std::string command = "env";
    for (const auto& [name, value] : env) {
        if (value.empty()) command += " -u " + name;
    }
    for (const auto& [name, value] : env) {
        if (!value.empty()) command += " " + name + "=" + value;
    }
    command += " " + std::string(ZEKDEMO_PATH) + " " + arguments + " 2>&1";
    return testing_support::run_command(command);
}

// A display number that no X server answers.
std::string vacant_display() {
    for (int n = 900;; ++n) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) return ":" + std::to_string(n);
    }
}

std::map<std::string, std::string> no_display(const std::string& display) {
    return {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", "/nonexistent"},
            {"SDL_VIDEODRIVER", ""}};
}

TEST(LiveWindow, WithoutADisplayItSaysSoAtOnce) {
    for (const std::string& display : {std::string(), vacant_display()}) {
        const Ran ran = run_with(no_display(display), "--data " + testing_support::generated_data().string());
        EXPECT_EQ(ran.status, 1) << display;
        EXPECT_NE(ran.output.find("zekdemo: no display; use --headless or --video FILE"), std::string::npos)
            << display << ": " << ran.output;
        EXPECT_EQ(ran.output.find("Press spacebar"), std::string::npos) << "the show began without a display";
        const Ran check = run_with(no_display(display), "--check-display");
        EXPECT_EQ(check.status, 1) << display;
        EXPECT_NE(check.output.find("no display"), std::string::npos) << check.output;
    }
}

TEST(LiveWindow, WithoutADisplayAVideoIsRenderedHeadless) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const testing_support::TemporaryDirectory directory("no_display_video");
    const auto video = directory.path() / "show.mp4";
    // No data files: the show ends at its loads, after the setup key.
    const Ran ran = run_with(no_display(""), "--data /nonexistent --video " + video.string());
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.output.find("no display; rendering the show headless into " + video.string()), std::string::npos)
        << ran.output;
    EXPECT_NE(ran.output.find("VELTOR00.ZEK is missing"), std::string::npos) << ran.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(video));
}

// ---------------------------------------------------------------------------
// The window under Xvfb

// The first trace line that holds `text`, or empty.
std::string line_with(const std::filesystem::path& trace, const std::string& text) {
    for (const std::string& line : lines_of(trace)) {
        if (line.find(text) != std::string::npos) return line;
    }
    return "";
}

std::uint64_t frame_of(const std::string& line) {
    return std::stoull(line.substr(line.find(':') + 1));
}

// Width and height of a PNG file.
std::pair<int, int> png_size(const std::filesystem::path& path) {
    const std::string png = file_bytes(path);
    if (png.size() < 24) return {0, 0};
    const auto be32 = [&](std::size_t at) {
        return static_cast<int>(static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
                                static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
    };
    return {be32(16), be32(20)};
}

// The screenshots in a directory.
std::vector<std::filesystem::path> screenshots(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("zekdemo_", 0) == 0 && name.ends_with(".png")) found.push_back(entry.path());
    }
    return found;
}

class LiveWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = XSession::missing(); !why.empty()) GTEST_SKIP() << why;
        x_ = std::make_unique<XSession>(1280, 960);
    }

    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Starts zekdemo in a window on the test's X server; the sound goes to SDL's
    // dummy device unless `sound` names other variables.
    void start(const std::string& arguments, const std::string& sound = "SDL_AUDIODRIVER=dummy") {
        // In a sanitizer build, what the libraries under the window keep is theirs.
        // From the test's directory: screenshots without an output file go there.
        const std::string command = "cd " + dir_.path().string() + " && exec env DISPLAY=" + x_->display() + " " + sound +
                                    " LSAN_OPTIONS=suppressions=" ZEK_LEAK_SUPPRESSIONS
                                    " ASAN_OPTIONS=fast_unwind_on_malloc=0 " +
                                    std::string(ZEKDEMO_PATH) + " --data " +
                                    testing_support::generated_data().string() + " " + arguments + " >" +
                                    (dir_.path() / "output.txt").string() + " 2>&1";
        pid_ = fork();
        if (pid_ == 0) {
            testing_support::end_with_parent();
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(eventually([&] { return x_->find_window(kTitle).has_value(); })) << output();
        window_ = *x_->find_window(kTitle);
    }

    // The exit status of zekdemo once it ends.
    int finish() {
        int status = 0;
        const bool ended = eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!ended) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string output() const { return file_bytes(dir_.path() / "output.txt"); }
    std::filesystem::path trace() const { return dir_.path() / "trace.jsonl"; }
    bool traced(const std::string& text) const { return !line_with(trace(), text).empty(); }

    std::unique_ptr<XSession> x_;
    testing_support::TemporaryDirectory dir_{"live_window"};
    pid_t pid_ = -1;
    unsigned long window_ = 0;
};

// A headless run of the live run's recorded input (--record-input), with `arguments`
// besides; its trace's lines.
std::vector<std::string> headless_trace(const std::filesystem::path& input, const std::filesystem::path& directory,
                                        const std::string& arguments = "") {
    std::string script = file_bytes(input);
    while (!script.empty() && script.back() == '\n') script.pop_back();
    const std::string command = std::string(ZEKDEMO_PATH) + " --headless --data " +
                                testing_support::generated_data().string() + " --input " + script + " --trace " +
                                (directory / "trace.jsonl").string() + " " + arguments + " >/dev/null 2>&1";
    std::filesystem::create_directories(directory);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return lines_of(directory / "trace.jsonl");
}

// The lines of a live trace before its stop event, and whether they begin the lines
// of a headless run.
bool same_until_stop(const std::vector<std::string>& live, const std::vector<std::string>& headless) {
    const auto stop = std::find_if(live.begin(), live.end(),
                                   [](const std::string& l) { return l.find(R"("event":"stop")") != std::string::npos; });
    const auto before_stop = static_cast<std::size_t>(stop - live.begin());
    return stop != live.end() && headless.size() >= before_stop && std::equal(live.begin(), stop, headless.begin());
}

// At the setup screen, which takes any key: Alt+Enter and F11 switch fullscreen, F12
// writes the picture as a PNG at the text screen's own size, Pause pauses, and the
// player's keys (a step, slower and faster) act; none of them is the key the setup
// screen takes, which is the c pressed after them. Then the window is closed during
// the first scene, and the show leaves through its exit path. The input recorded
// meanwhile makes a headless run with the same events.
TEST_F(LiveWindowTest, HostKeysNeverReachTheShowAndClosingEndsItWhole) {
    const auto input = dir_.path() / "input.txt";
    start("--trace " + trace().string() + " --wav " + (dir_.path() / "show.wav").string() + " --record-input " +
          input.string());
    using Size = std::pair<int, int>;
    EXPECT_EQ(x_->size(window_), (Size{960, 720}));

    ASSERT_TRUE(x_->press(window_, "alt+Return"));
    EXPECT_TRUE(eventually([&] { return x_->size(window_) == Size{1280, 960}; })) << "not fullscreen";
    ASSERT_TRUE(x_->press(window_, "F12"));
    ASSERT_TRUE(eventually([&] { return screenshots(dir_.path()).size() == 1; }));
    const auto shot = screenshots(dir_.path()).front();
    EXPECT_TRUE(eventually([&] { return png_size(shot) == Size{720, 400}; })) << shot;
    EXPECT_NE(output().find("zekdemo: screenshot of frame"), std::string::npos) << output();
    EXPECT_NE(output().find(shot.string()), std::string::npos) << output();
    ASSERT_TRUE(x_->press(window_, "F11"));
    EXPECT_TRUE(eventually([&] { return x_->size(window_) == Size{960, 720}; })) << "still fullscreen";
    ASSERT_TRUE(x_->press(window_, "Pause"));
    EXPECT_TRUE(eventually([&] { return x_->title(window_).find("paused") != std::string::npos; }))
        << x_->title(window_);
    ASSERT_TRUE(x_->press(window_, "Pause"));
    EXPECT_TRUE(eventually([&] { return x_->title(window_).find("paused") == std::string::npos; }))
        << x_->title(window_);
    ASSERT_TRUE(x_->press(window_, "bracketleft"));
    EXPECT_TRUE(eventually([&] { return x_->title(window_).find("1/2 speed") != std::string::npos; }))
        << x_->title(window_);
    ASSERT_TRUE(x_->press(window_, "bracketright"));
    EXPECT_TRUE(eventually([&] { return x_->title(window_).find("speed") == std::string::npos; }))
        << x_->title(window_);
    ASSERT_TRUE(x_->press(window_, "period"));  // a step pauses
    EXPECT_TRUE(eventually([&] { return x_->title(window_).find("paused") != std::string::npos; }))
        << x_->title(window_);
    ASSERT_TRUE(x_->press(window_, "Pause"));

    ASSERT_TRUE(x_->press(window_, "c"));
    ASSERT_TRUE(eventually([&] { return traced(R"("event":"key")"); }));
    EXPECT_TRUE(traced(R"("event":"key","char":"c")")) << line_with(trace(), R"("event":"key")");
    ASSERT_TRUE(eventually([&] { return traced(R"("event":"scene_start","scene":"A")"); }));
    x_->close(window_);
    EXPECT_EQ(finish(), 0) << output();
    const auto lines = lines_of(trace());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(line_with(trace(), R"("event":"stop","why":"the window was closed")"), "");
    EXPECT_NE(lines[lines.size() - 3].find(R"("event":"mode","mode":3)"), std::string::npos);
    EXPECT_NE(lines[lines.size() - 2].find(R"("event":"cue","n":5)"), std::string::npos);
    EXPECT_NE(lines.back().find(R"("event":"exit","status":0)"), std::string::npos) << lines.back();
    EXPECT_NE(file_bytes(input).find(":c"), std::string::npos) << file_bytes(input);
    EXPECT_TRUE(same_until_stop(lines, headless_trace(input, dir_.path() / "headless")));
}

// The inspector in a window of its own: --inspector window opens it at start, F9 in
// the show's window shuts and opens it, closing it shuts it and the show goes on. F9
// reaches no key of the show: the c pressed after is its only key. Closing the show's
// window, with the inspector's open, ends the show through its exit path.
TEST_F(LiveWindowTest, F9OpensAndShutsTheInspectorsWindow) {
    start("--inspector window --trace " + trace().string());
    const auto inspector_shown = [&] { return x_->find_window("zekdemo inspector").has_value(); };
    ASSERT_TRUE(eventually(inspector_shown)) << output();
    using Size = std::pair<int, int>;
    EXPECT_EQ(x_->size(window_), (Size{960, 720}));  // the show's window keeps its size
    ASSERT_TRUE(x_->press(window_, "F9"));
    EXPECT_TRUE(eventually([&] { return !inspector_shown(); }));
    ASSERT_TRUE(x_->press(window_, "F9"));
    ASSERT_TRUE(eventually(inspector_shown));
    x_->close(*x_->find_window("zekdemo inspector"));
    EXPECT_TRUE(eventually([&] { return !inspector_shown(); }));
    ASSERT_TRUE(x_->press(window_, "F9"));
    ASSERT_TRUE(eventually(inspector_shown));
    ASSERT_TRUE(x_->press(window_, "c"));
    ASSERT_TRUE(eventually([&] { return traced(R"("event":"scene_start","scene":"A")"); }));
    x_->close(window_);
    EXPECT_EQ(finish(), 0) << output();
    const auto lines = lines_of(trace());
    const auto keys = std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.find(R"("event":"key")") != std::string::npos; });
    EXPECT_EQ(keys, 1);
    EXPECT_TRUE(traced(R"("event":"key","char":"c")")) << line_with(trace(), R"("event":"key")");
    EXPECT_NE(lines.back().find(R"("event":"exit","status":0)"), std::string::npos) << lines.back();
}

// The machine's mouse is the pointer over the show's window: a click held on the
// inspector's window (on this small screen it lies over the show's) leaves the show
// running; a button held on the show's window ends it at its next poll, through its
// exit path, with the left button's abort code.
TEST_F(LiveWindowTest, OnlyAButtonHeldOverTheShowsWindowEndsTheShow) {
    start("--inspector window --trace " + trace().string());
    ASSERT_TRUE(eventually([&] { return x_->find_window("zekdemo inspector").has_value(); })) << output();
    const unsigned long inspector = *x_->find_window("zekdemo inspector");
    ASSERT_TRUE(x_->press(window_, "c"));
    ASSERT_TRUE(eventually([&] { return traced(R"("event":"scene_start","scene":"A")"); })) << output();
    ASSERT_TRUE(x_->hold_button(inspector, 40, 40, 0.5));
    ASSERT_TRUE(eventually([&] { return traced(R"("event":"scene_start","scene":"B")") || traced(R"("event":"abort")"); }));
    EXPECT_FALSE(traced(R"("event":"abort")")) << "the click on the inspector ended the show: "
                                               << line_with(trace(), R"("event":"abort")");
    // With the inspector shut, the show's window is the pointer's wherever it lies.
    ASSERT_TRUE(x_->press(window_, "F9"));
    ASSERT_TRUE(eventually([&] { return !x_->find_window("zekdemo inspector").has_value(); }));
    ASSERT_TRUE(x_->hold_button(window_, 480, 360, 0.5));
    EXPECT_EQ(finish(), 0) << output();
    EXPECT_TRUE(traced(R"("event":"abort","code":1)")) << line_with(trace(), R"("event":"abort")");
    EXPECT_NE(lines_of(trace()).back().find(R"("event":"exit","status":0)"), std::string::npos);
}

// A sound device that cannot be opened: the show runs silent, and one line of the
// program's own says why, without the sound library's own reports before it.
TEST_F(LiveWindowTest, WithoutASoundDeviceOneLineSaysWhy) {
    start("", "SDL_AUDIODRIVER=alsa AUDIODEV=zek_no_such_device");
    x_->close(window_);
    EXPECT_EQ(finish(), 0) << output();
    const std::string said = output();
    EXPECT_NE(said.find("zekdemo: no audio device ("), std::string::npos) << said;
    EXPECT_NE(said.find("the show runs silent"), std::string::npos) << said;
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
}

// --from F: the show runs unseen to scene F (showing the setup screen until its key),
// then plays and records from F's first picture. Paused there and taken on again, and
// a screenshot taken, the picture, the sound and the events are what a headless run
// of the recorded input with --from F makes, byte for byte.
TEST_F(LiveWindowTest, FromASceneThePictureAndSoundAreWhatTheyWouldBe) {
    const auto live_wav = dir_.path() / "live.wav";
    const auto input = dir_.path() / "input.txt";
    start("--from F --trace " + trace().string() + " --wav " + live_wav.string() + " --record-input " +
          input.string());
    ASSERT_TRUE(x_->press(window_, "c"));
    ASSERT_TRUE(eventually([&] { return traced(R"("event":"scene_start","scene":"G")"); })) << output();
    ASSERT_TRUE(x_->press(window_, "Pause"));
    EXPECT_TRUE(eventually([&] { return x_->title(window_).find("paused") != std::string::npos; }));
    const std::size_t lines_paused = lines_of(trace()).size();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(lines_of(trace()).size(), lines_paused) << "the show went on while paused";
    ASSERT_TRUE(x_->press(window_, "Pause"));
    ASSERT_TRUE(eventually([&] { return traced(R"("event":"scene_start","scene":"H")"); }));
    ASSERT_TRUE(x_->press(window_, "F12"));
    ASSERT_TRUE(eventually([&] { return screenshots(dir_.path()).size() == 1; }));
    const auto shot = screenshots(dir_.path()).front();
    ASSERT_TRUE(eventually([&] { return png_size(shot) == std::pair{320, 200}; })) << shot;
    x_->close(window_);
    ASSERT_EQ(finish(), 0) << output();
    const auto live_lines = lines_of(trace());
    EXPECT_EQ(line_with(trace(), R"("event":"scene_start","scene":"F")"), "") << "recorded before its first picture";

    // The same span, headless, from the input the live run recorded.
    const std::string name = shot.filename().string();
    const std::string shot_frame = name.substr(8, 6);
    const auto headless = dir_.path() / "headless";
    const auto headless_lines =
        headless_trace(input, headless,
                       "--from F --frames " + headless.string() + " --frame-list " +
                           std::to_string(std::stoull(shot_frame)) + " --wav " + (headless / "show.wav").string());
    EXPECT_EQ(file_bytes(shot), file_bytes(headless / ("frame_" + shot_frame + ".png")));
    EXPECT_TRUE(same_until_stop(live_lines, headless_lines));

    // Every byte of sound from F's first picture up to the frame of the stop. Where F
    // begins, a headless run of the whole show tells.
    const auto whole = headless_trace(input, dir_.path() / "whole");
    const auto f = std::find_if(whole.begin(), whole.end(), [](const std::string& l) {
        return l.find(R"("event":"scene_start","scene":"F")") != std::string::npos;
    });
    ASSERT_NE(f, whole.end());
    const std::string stop = line_with(trace(), R"("event":"stop")");
    ASSERT_NE(stop, "");
    const std::string live_sound = file_bytes(live_wav).substr(44);
    const std::string headless_sound = file_bytes(headless / "show.wav").substr(44);
    // A frame is 359,200 dots of 25.175 MHz; a sample is 1/11,364 s.
    const auto samples_before = [](std::uint64_t frame) {
        return static_cast<std::size_t>(frame * 11'364 * 359'200 / 25'175'000);
    };
    const std::size_t compared = samples_before(frame_of(stop)) - samples_before(frame_of(*f) + 1) - 1;
    ASSERT_GT(live_sound.size(), compared);
    ASSERT_GT(headless_sound.size(), compared);
    const auto differ = std::mismatch(live_sound.begin(), live_sound.begin() + static_cast<std::ptrdiff_t>(compared),
                                      headless_sound.begin());
    EXPECT_EQ(differ.first - live_sound.begin(), static_cast<std::ptrdiff_t>(compared))
        << "the sound differs from sample " << differ.first - live_sound.begin() << " on";
}

// The player's keys while the show plays: a seek back to program start shows the
// setup screen again, waiting for its key. (No file is written: a run that records
// files does not seek.)
TEST_F(LiveWindowTest, HomeSeeksBackToTheSetupScreen) {
    start("");
    ASSERT_TRUE(x_->press(window_, "c"));
    // F12 until the picture is scene A's, 320x200.
    const auto newest_shot = [&] {
        auto shots = screenshots(dir_.path());
        std::sort(shots.begin(), shots.end());
        return shots.empty() ? std::filesystem::path() : shots.back();
    };
    ASSERT_TRUE(eventually([&] {
        x_->press(window_, "F12");
        std::this_thread::sleep_for(200ms);
        return !newest_shot().empty() && png_size(newest_shot()) == std::pair{320, 200};
    })) << output();
    const std::string in_scene_a = newest_shot().filename().string();
    ASSERT_TRUE(x_->press(window_, "Home"));
    // Then until a picture of an earlier frame comes: the setup screen, 720x400.
    std::filesystem::path back;
    ASSERT_TRUE(eventually([&] {
        x_->press(window_, "F12");
        std::this_thread::sleep_for(200ms);
        for (const auto& shot : screenshots(dir_.path())) {
            if (shot.filename().string() < in_scene_a) back = shot;
        }
        return !back.empty();
    })) << output();
    EXPECT_TRUE(eventually([&] { return png_size(back) == std::pair{720, 400}; })) << back;
    x_->close(window_);
    EXPECT_EQ(finish(), 0) << output();
}

// Paused at the setup screen and stepped a frame at a time, each screenshot is named
// for the frame on screen: within one phase of the cursor's blink, frames whose
// picture is the one before them all the same.
TEST_F(LiveWindowTest, StepsThroughAStillPictureAreScreenshotsOfTheirOwnFrames) {
    start("");
    ASSERT_TRUE(x_->press(window_, "Pause"));
    ASSERT_TRUE(eventually([&] { return x_->title(window_).find("paused") != std::string::npos; })) << output();
    for (std::size_t shots = 1; shots <= 3; ++shots) {
        ASSERT_TRUE(x_->press(window_, "period"));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(x_->press(window_, "F12"));
        ASSERT_TRUE(eventually([&] { return screenshots(dir_.path()).size() == shots; })) << output();
    }
    std::vector<std::string> names;
    for (const auto& shot : screenshots(dir_.path())) names.push_back(shot.filename().string());
    std::sort(names.begin(), names.end());
    // zekdemo_NNNNNN.png: three frames one after another, none shot twice ("-2").
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& name : names) EXPECT_EQ(name.size(), std::string("zekdemo_000000.png").size()) << name;
    const auto frame_of_name = [](const std::string& name) { return std::stoull(name.substr(8, 6)); };
    EXPECT_EQ(frame_of_name(names[1]), frame_of_name(names[0]) + 1);
    EXPECT_EQ(frame_of_name(names[2]), frame_of_name(names[1]) + 1);
    x_->close(window_);
    EXPECT_EQ(finish(), 0) << output();
}

// The CRT look in a window of 1440x1080: each of a 320x200 scene's lines two lit lines
// with dimmer gaps between, 400 line pairs.
TEST_F(LiveWindowTest, TheCrtLookShowsFourHundredLinePairs) {
    x_ = std::make_unique<XSession>(1440, 1080);
    start("--look crt --from frame:3000");
    ASSERT_TRUE(x_->press(window_, "F11"));  // fullscreen: the whole screen's 1440x1080
    ASSERT_TRUE(x_->press(window_, "c"));    // the setup screen's key, on the way
    int peaks = 0;
    const bool seen = eventually([&] {
        const std::vector<int> light = x_->row_light(window_);
        if (light.size() != 1080) return false;
        peaks = 0;
        for (std::size_t y = 1; y + 1 < light.size(); ++y) {
            if (light[y] > 0 && light[y] > light[y - 1] && light[y] >= light[y + 1]) ++peaks;
        }
        // A picture over the whole screen: a peak on each of its 400 lines.
        return peaks >= 396;
    });
    EXPECT_TRUE(seen) << peaks << " line pairs in a window of " << x_->size(window_).first << "x"
                      << x_->size(window_).second << "; " << output();
    EXPECT_LE(peaks, 400);
    x_->close(window_);
    EXPECT_EQ(finish(), 0) << output();
}

}  // namespace

// Started without a terminal (from a desktop's menu) and without data: the show says
// its own words in the window and ends, and then a box says what standard error says,
// which directory was read and how to get the data.
TEST_F(LiveWindowTest, WithoutDataAndWithoutATerminalABoxSaysWhereAndHow) {
    const testing_support::TemporaryDirectory empty("live_window_no_data");
    start("--data " + empty.path().string() + " --trace " + trace().string() + " </dev/null");
    ASSERT_TRUE(x_->press(window_, "c"));
    const std::string box_title = "zekdemo: the show's data files are missing";
    ASSERT_TRUE(eventually([&] { return x_->find_window(box_title).has_value(); })) << output();
    // The show's window has gone by then, its own text said.
    EXPECT_FALSE(x_->find_window(kTitle).has_value());
    EXPECT_NE(output().find("Hmm, VELTOR00.ZEK is missing, put it beside the demo..."), std::string::npos) << output();
    EXPECT_NE(output().find("zekdemo: no data files in " + empty.path().string() + "; "), std::string::npos) << output();
    const unsigned long box = *x_->find_window(box_title);
    ASSERT_TRUE(x_->press(box, "Return"));
    EXPECT_EQ(finish(), 1) << output();
}

// F12 says where the screenshot went on the status line, over the bottom of the
// picture, where the setup screen has nothing.
TEST_F(LiveWindowTest, F12SaysWhereTheScreenshotWentOnTheStatusLine) {
    start("");
    const auto bottom_light = [&] {
        const std::vector<int> rows = x_->row_light(window_);
        int light = 0;
        for (std::size_t y = rows.size() > 30 ? rows.size() - 30 : 0; y < rows.size(); ++y) light += rows[y];
        return light;
    };
    ASSERT_TRUE(eventually([&] { return x_->row_light(window_).size() == 720; }));
    const int before = bottom_light();
    ASSERT_TRUE(x_->press(window_, "F12"));
    ASSERT_TRUE(eventually([&] { return screenshots(dir_.path()).size() == 1; })) << output();
    EXPECT_TRUE(eventually([&] { return bottom_light() > before; })) << "nothing on the status line";
    x_->close(window_);
    EXPECT_EQ(finish(), 0) << output();
}

// The pointer over the window hides once it has been still a while, and shows again
// when it moves, as in a video player.
TEST_F(LiveWindowTest, ThePointerHidesWhenStillAndShowsWhenMoved) {
    start("");
    ASSERT_TRUE(x_->move_pointer(window_, 480, 360));
    ASSERT_TRUE(eventually([&] { return x_->pointer_invisible(); })) << "the pointer never hid";
    ASSERT_TRUE(x_->move_pointer(window_, 500, 380));
    EXPECT_TRUE(eventually([&] { return !x_->pointer_invisible(); })) << "the pointer stayed hidden";
    x_->close(window_);
    EXPECT_EQ(finish(), 0) << output();
}

// The window bears the project's icon, and its class is the name of the desktop entry
// that starts it, so that a dock shows the two as one.
TEST_F(LiveWindowTest, TheWindowHasTheIconAndTheClassOfItsDesktopEntry) {
    if (std::system("command -v xprop >/dev/null 2>&1") != 0) GTEST_SKIP() << "xprop is not installed (x11-utils)";
    start("");
    std::string wm_class;
    for (const std::string& line : lines_of(ZEK_DESKTOP_ENTRY)) {
        if (line.rfind("StartupWMClass=", 0) == 0) wm_class = line.substr(std::string("StartupWMClass=").size());
    }
    ASSERT_FALSE(wm_class.empty()) << "the desktop entry names no StartupWMClass";
    EXPECT_NE(x_->xprop(window_, "WM_CLASS").find("= \"" + wm_class + "\", \"" + wm_class + "\""), std::string::npos)
        << x_->xprop(window_, "WM_CLASS");
    const std::string icon = x_->xprop(window_, "_NET_WM_ICON");
    EXPECT_NE(icon.find("Icon ("), std::string::npos) << icon.substr(0, 200);
    x_->close(window_);
    EXPECT_EQ(finish(), 0) << output();
}

// --inspector window on a desktop with room for both: the inspector opens beside the
// show, not over it, and no larger than a 1366x768 screen takes.
TEST(InspectorWindow, OpensBesideTheShowAndFitsASmallScreen) {
    if (const std::string why = XSession::missing(); !why.empty()) GTEST_SKIP() << why;
    const XSession x(2200, 800);
    const testing_support::TemporaryDirectory dir("inspector_beside");
    const std::string command = "cd " + dir.path().string() + " && exec env DISPLAY=" + x.display() +
                                " SDL_AUDIODRIVER=dummy LSAN_OPTIONS=suppressions=" ZEK_LEAK_SUPPRESSIONS " " +
                                std::string(ZEKDEMO_PATH) + " --data " + testing_support::generated_data().string() +
                                " --inspector window >output.txt 2>&1";
    const pid_t pid = fork();
    if (pid == 0) {
        testing_support::end_with_parent();
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    const auto ended = [&] {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    };
    const bool both = eventually([&] { return x.find_window(kTitle) && x.find_window("zekdemo inspector"); });
    if (!both) ended();
    ASSERT_TRUE(both) << file_bytes(dir.path() / "output.txt");
    const unsigned long show = *x.find_window(kTitle);
    const unsigned long inspector = *x.find_window("zekdemo inspector");
    // Settled where it was put.
    std::this_thread::sleep_for(500ms);
    const auto [show_x, show_y] = x.position(show);
    const auto [show_w, show_h] = x.size(show);
    const auto [inspector_x, inspector_y] = x.position(inspector);
    const auto [inspector_w, inspector_h] = x.size(inspector);
    const bool apart = inspector_x >= show_x + show_w || inspector_x + inspector_w <= show_x ||
                       inspector_y >= show_y + show_h || inspector_y + inspector_h <= show_y;
    EXPECT_TRUE(apart) << "show " << show_x << "," << show_y << " " << show_w << "x" << show_h << "; inspector "
                       << inspector_x << "," << inspector_y << " " << inspector_w << "x" << inspector_h;
    EXPECT_LE(inspector_w, 1366);
    EXPECT_LE(inspector_h, 768 - 40) << "taller than a 768-line screen with a panel";
    EXPECT_GE(inspector_x, 0);
    EXPECT_LE(inspector_x + inspector_w, 2200);
    ended();
}
