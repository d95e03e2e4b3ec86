// The command line, the headless input script, the frame list and the trace format,
// and zekdemo itself run as a program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "host/core/record/frame_list.hpp"
#include "host/core/play/input_script.hpp"
#include "host/core/play/keys.hpp"
#include "host/core/play/link.hpp"
#include "host/core/play/player_action.hpp"
#include "host/core/cli/options.hpp"
#include "host/core/record/recorder.hpp"
#include "host/core/cli/signals.hpp"
#include "host/core/record/video_encoder.hpp"
#include "tests/support/fixture_data.hpp"
#include "tests/support/show_data.hpp"

namespace {

using namespace host;
using testing_support::file_bytes;
using testing_support::lines_of;

// parse_options expects argv[0] to be the program name, so it is put in front and each test lists
// only options.
Options parse(std::vector<const char*> args) {
    args.insert(args.begin(), "zekdemo");
    return parse_options(static_cast<int>(args.size()), args.data());
}

TEST(Options, ReadsTheHostOptions) {
    // "0,5-7" gives two ranges, a single frame and then 5 to 7 inclusive; "--input 3:c" gives a
    // script of one event, which needs --headless.
    const Options options = parse({"--headless", "--data", "d", "--frames", "f", "--frame-list", "0,5-7",
                                   "--wav", "w.wav", "--trace", "t.jsonl", "--input", "3:c",
                                   "--machine", "default,cpu=386,ems=64"});
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.data_directory, "d");
    EXPECT_EQ(options.outputs.frames_directory, std::filesystem::path("f"));
    ASSERT_EQ(options.outputs.frame_list.size(), 2u);
    EXPECT_EQ(options.outputs.frame_list[1].first, 5u);
    EXPECT_EQ(options.outputs.frame_list[1].last, 7u);
    ASSERT_TRUE(options.input);
    ASSERT_EQ(options.input->size(), 1u);
    // script_event writes an event back in the same frame:key form that it was read from.
    EXPECT_EQ(script_event(options.input->front()), "3:c");
    EXPECT_EQ(options.profile.cpu, platform::CpuClass::i386);
    EXPECT_EQ(options.profile.ems_free_pages, 64);
}

TEST(Options, ReadsTheWindowOptions) {
    const Options options = parse({"--scaling", "integer", "--fullscreen", "--from", "f", "--check-display"});
    EXPECT_EQ(options.scaling, Scaling::integer);
    EXPECT_TRUE(options.fullscreen);
    // A scene letter is accepted in lower case: "f" gives scene F.
    EXPECT_EQ(options.from, Moment::at_scene('F'));
    EXPECT_TRUE(options.check_display);
    // With no options: sharp scaling, windowed, and no --from or --until moment.
    const Options defaults = parse({});
    EXPECT_EQ(defaults.scaling, Scaling::sharp);
    EXPECT_FALSE(defaults.fullscreen);
    EXPECT_FALSE(defaults.from);
    EXPECT_FALSE(defaults.until);
    for (const char scene : kSceneLetters) {
        EXPECT_EQ(parse({"--from", std::string(1, scene).c_str()}).from, Moment::at_scene(scene));
    }
    // "1:23.4" is 83.4 seconds; 83.4 × 70.086 ≈ 5845.2, so the moment is frame 5845, the frame on
    // screen at that time.
    const Options span = parse({"--headless", "--from", "frame:5000", "--until", "1:23.4", "--record-input", "i"});
    EXPECT_EQ(span.from, Moment::at_frame(5000));
    EXPECT_EQ(span.until, Moment::at_frame(5845));
    EXPECT_EQ(span.outputs.input_file, std::filesystem::path("i"));
}

// A moment is a scene letter, "frame:N", or a time as seconds, m:ss or h:mm:ss with decimals.
// 0.0142 × 70.086 ≈ 0.995 gives frame 0, and 0.0143 gives 1.002, so frame 1. Refused: a letter
// outside the scenes, seconds of 60 or more, a trailing dot, seven decimal places, a sign, and
// four fields.
TEST(Moment, ScenesTimesAndFrames) {
    struct Case {
        const char* text;
        std::optional<Moment> moment;
    };
    const Case cases[] = {
        {"g", Moment::at_scene('G')},
        {"D", Moment::at_scene('D')},
        {"frame:0", Moment::at_frame(0)},
        {"frame:123456", Moment::at_frame(123'456)},
        // The frame on screen at that time: 70.086 frames a second.
        {"0", Moment::at_frame(0)},
        {"0.0142", Moment::at_frame(0)},   // frame 1 begins at 14.268 ms
        {"0.0143", Moment::at_frame(1)},
        {"83.4", Moment::at_frame(5845)},
        {"1:23.4", Moment::at_frame(5845)},
        {"1:00:00", Moment::at_frame(252'310)},
        {"J", std::nullopt},
        {"", std::nullopt},
        {"frame:", std::nullopt},
        {"frame:-1", std::nullopt},
        {"1:60", std::nullopt},
        {"1.", std::nullopt},
        {"1.1234567", std::nullopt},
        {"-3", std::nullopt},
        {"1:2:3:4", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_moment(c.text), c.moment) << c.text;
    // clock_text gives minutes, seconds and hundredths: 5845 frames give 1:23.40.
    EXPECT_EQ(clock_text(5845), "1:23.40");
    EXPECT_EQ(clock_text(0), "0:00.00");
}

// The time a link names a frame by is the shortest that reads back to that frame.
TEST(Moment, ATimeTextReadsBackToItsFrame) {
    // Every frame in the first 9000 must come back from its own time text as exactly the same
    // frame.
    for (std::uint64_t frame = 0; frame < 9'000; ++frame) {
        const std::string text = moment_time_text(frame);
        ASSERT_EQ(parse_moment(text), Moment::at_frame(frame)) << text;
    }
    EXPECT_EQ(moment_time_text(5845), "83.4");
    // 0.01 s × 70.086 ≈ 0.70 is still frame 0, so "0.02" (≈ 1.40) is the shortest text for frame
    // 1.
    EXPECT_EQ(moment_time_text(1), "0.02");  // frame 1 lasts from 14.268 to 28.536 ms
    EXPECT_EQ(moment_time_text(252'310), "3600");
}

// The latest moments each form names (a frame, hours) are written as times that read
// back to them, as a link to them is.
TEST(Moment, TheLatestMomentsTimeTextsReadBack) {
    // The largest frame and hour values each form takes must survive being written as a time, and
    // must also survive a link made with no input.
    for (const char* text : {"frame:100000000", "frame:91098981", "100000:59:59", "100000:59:59.999999", "2252:2:2", "1000000.5"}) {
        const std::optional<Moment> moment = parse_moment(text);
        ASSERT_TRUE(moment) << text;
        const std::string time = moment_time_text(moment->frame);
        EXPECT_EQ(parse_moment(time), moment) << text << " written as " << time;
        EXPECT_EQ(parse_link(link_fragment(moment->frame, {})).moment, moment) << text;
    }
}

// A fragment's parts are joined by '&' in any order. t= takes any --from moment, and scene= and
// frame= take one form each. input= replaces the default headless input, and a fragment with input
// but no moment is refused. "t=5" gives 5 × 70.086 ≈ 350.4, frame 350.
TEST(Link, MomentsAsTheCommandLineTakesThemAndTheInputToRunWith) {
    struct Case {
        const char* fragment;
        std::optional<Moment> moment;  // none: refused
        // Cases that give no input= expect the default headless input.
        const char* input = kDefaultHeadlessInput;
    };
    const Case cases[] = {
        {"t=83.4", Moment::at_frame(5845)},
        {"t=1:23.4", Moment::at_frame(5845)},
        {"t=1:02:03", Moment::at_frame(frame_at_microseconds(3'723'000'000))},
        {"t=g", Moment::at_scene('G')},
        {"t=frame:5000", Moment::at_frame(5000)},
        {"scene=d", Moment::at_scene('D')},
        {"frame=5000&input=10:space,300:mouse=1", Moment::at_frame(5000), "10:space,300:mouse=1"},
        {"input=10:c&t=5", Moment::at_frame(350), "10:c"},
        {"t=9x", std::nullopt},
        {"t=", std::nullopt},
        {"scene=5", std::nullopt},
        {"frame=x", std::nullopt},
        {"t=5&input=10:nokey", std::nullopt},
        {"input=10:c", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        if (!c.moment) {
            EXPECT_THROW(parse_link(c.fragment), UsageError);
            continue;
        }
        const Link link = parse_link(c.fragment);
        EXPECT_EQ(link.moment, *c.moment);
        EXPECT_EQ(input_script_text(link.input), c.input);
    }
    // Refused in the words --from uses.
    try {
        parse_link("t=9x");
        FAIL();
    } catch (const UsageError& error) {
        // The refusal lists every form t= takes and quotes the rejected value.
        EXPECT_STREQ(error.what(), "t= takes a scene from A to I, a time (83.4, 1:23.4) or a frame (frame:5000), not '9x'");
    }
}

TEST(Link, ALinkToAFrameReadsBackToThatFrameAndTheInputBeforeIt) {
    // Two keys and a mouse press and release; each frame tested below sits on, before or after one
    // of them.
    const std::vector<InputEvent> input = parse_input_script("50:x,140:c,3000:mouse=1,3001:mouse=0");
    for (const std::uint64_t frame : std::vector<std::uint64_t>{0, 1, 140, 141, 2999, 3001, 3002, 8422}) {
        SCOPED_TRACE(frame);
        const Link link = parse_link(link_fragment(frame, input));
        EXPECT_EQ(link.moment, Moment::at_frame(frame));
        std::vector<InputEvent> before;
        // Only events strictly before the frame belong in the link: for frame 140, only 50:x,
        // since the key at 140 itself is left out.
        for (const InputEvent& event : input) {
            if (event.frame < frame) before.push_back(event);
        }
        EXPECT_EQ(input_script_text(link.input), input_script_text(before));
    }
    // A headless run's input is not named.
    EXPECT_EQ(link_fragment(5845, parse_input_script(kDefaultHeadlessInput)), "t=83.4");
}

// Only a key ends the setup screen, and only from the frame after it: "140:c" is still at setup in
// frame 140 and past it in 141. Mouse events never end it.
TEST(Link, TheSetupScreenLastsUntilAKeyHasReachedTheMachine) {
    struct Case {
        const char* input;
        std::uint64_t frame;
        bool at_setup;
    };
    for (const Case& c : std::vector<Case>{
             {"", 0, true}, {"", 5000, true}, {"140:c", 140, true}, {"140:c", 141, false},
             {"30:mouse=1,31:mouse=0", 500, true}, {"30:mouse=1,31:mouse=0,90:x", 90, true},
             {"30:mouse=1,31:mouse=0,90:x", 91, false}, {"12:enter", 8000, false}}) {
        SCOPED_TRACE(std::string(c.input) + " at " + std::to_string(c.frame));
        EXPECT_EQ(at_setup_screen(c.frame, parse_input_script(c.input)), c.at_setup);
    }
}

// Names are case sensitive. to-frame needs a finite whole number that is not negative and not too
// large, and speed is refused at 3 and at 16.
TEST(PlayerAction, ByTheNamesThePageUses) {
    using Kind = PlayerAction::Kind;
    struct Case {
        const char* name;
        double value;
        std::optional<Kind> kind;
    };
    const Case cases[] = {
        {"pause", 0, Kind::pause},
        {"go-on", 0, Kind::go_on},
        {"step-back", 0, Kind::step_back},
        {"seconds-on", 0, Kind::seconds_on},
        {"scene-next", 0, Kind::scene_next},
        {"home", 0, Kind::home},
        {"end", 0, Kind::end},
        {"to-frame", 5000, Kind::to_frame},
        {"to-frame", -1, std::nullopt},
        {"to-frame", 1.5, std::nullopt},
        {"to-frame", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"to-frame", 1e300, std::nullopt},
        {"speed", 4, Kind::speed},
        {"speed", 3, std::nullopt},
        {"speed", 16, std::nullopt},
        {"Pause", 0, std::nullopt},
        {"", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<PlayerAction> action = player_action_named(c.name, c.value);
        EXPECT_EQ(action.has_value(), c.kind.has_value()) << c.name << " " << c.value;
        if (action && c.kind) {
            EXPECT_EQ(action->kind, *c.kind) << c.name;
        }
    }
    EXPECT_EQ(player_action_named("to-frame", 5000)->frame, 5000u);
    EXPECT_EQ(player_action_named("speed", 8)->factor, 8u);
    // The speeds one step apart, and no further than the first and the last.
    EXPECT_EQ(speed_step(1, 1), 2u);
    EXPECT_EQ(speed_step(8, 1), 8u);
    EXPECT_EQ(speed_step(2, -1), 1u);
    EXPECT_EQ(speed_step(1, -1), 1u);
    // A seek moves 350 frames, the same frame that t=5 reads as.
    EXPECT_EQ(seek_step_frames(), 350u);
}

TEST(Options, RejectsWhatItCannotUse) {
    // Refused cases include: an unknown option, --data with no value, input without --headless,
    // bad frames, keys or buttons, a frame list without --frames or running backwards, and unknown
    // machine settings. Also refused are frames no show reaches, two outputs on one path (even
    // through "d/.."), bad scaling, bad or empty moments, an --until that is not after --from, and
    // outputs with empty names.
    for (const std::vector<const char*>& args : std::vector<std::vector<const char*>>{
             {"--bogus"},
             {"--data"},
             {"--input", "3:c"},  // without --headless
             {"--headless", "--input", "x:c"},
             {"--headless", "--input", "3:nokey"},
             {"--headless", "--input", "3:mouse=8"},
             {"--frame-list", "1-2"},  // without --frames
             {"--frames", "f", "--frame-list", "5-2"},
             {"--machine", "pentium"},
             {"--machine", "default,cpu=68000"},
             {"--machine", "default,dos=six"},
             {"--machine", "default,ems-fail=map"},
             {"--machine", "default,color=yes"},
             // a frame no show reaches: a run would wait for it for ever
             {"--headless", "--input", "18446744073709551615:c"},
             {"--headless", "--input", "6048001:c"},
             // two outputs in one file
             {"--wav", "x.out", "--trace", "x.out"},
             {"--trace", "d/../x.mp4", "--video", "x.mp4"},
             {"--frames", "out", "--wav", "out"},
             {"--scaling", "bilinear"},
             {"--scaling"},
             {"--from", "J"},
             {"--from", "AB"},
             {"--from", ""},
             {"--from", "1:75"},
             {"--until", "frame:x"},
             {"--from", "frame:9", "--until", "frame:5"},
             {"--from", "D", "--until", "C"},
             {"--from", "D", "--until", "D"},
             {"--record-input", "x.out", "--trace", "x.out"},
             // an output without a name, alone or beside another
             {"--wav", ""},
             {"--wav", "", "--trace", "x.out"},
             {"--frames", "", "--video", ""}}) {
        // The first two arguments are printed so that a failing case can be told apart from the
        // others.
        EXPECT_THROW(parse(args), UsageError) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    }
}

TEST(InputScript, KeysAndMouseInFrameOrder) {
    // Events come back sorted by frame, and the two events in frame 2 keep the order in which they
    // were written.
    const auto events = parse_input_script("9:mouse=3,2:kp-end,2:C,0:space");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].frame, 0u);
    // A keystroke is a BIOS scan code plus a character; space is scan code 0x39 with character
    // 0x20.
    EXPECT_EQ(*events[0].key, (platform::Keystroke{0x39, 0x20}));
    EXPECT_EQ(*events[1].key, (platform::Keystroke{0x4F, '1'}));  // End scan code, digit character
    EXPECT_EQ(*events[2].key, (platform::Keystroke{0x2E, 'C'}));
    EXPECT_EQ(events[3].frame, 9u);
    EXPECT_EQ(*events[3].mouse_buttons, 3);
}

TEST(InputScript, NamedKeysHaveTheirBiosCodes) {
    struct Case {
        const char* name;
        platform::Keystroke key;
    };
    // Keys with no character, such as the arrows, f1 and end, carry 0 as their character; a letter
    // keeps its case as its character.
    for (const Case c : {Case{"end", {0x4F, 0}}, Case{"esc", {0x01, 0x1B}}, Case{"enter", {0x1C, 0x0D}},
                         Case{"up", {0x48, 0}}, Case{"down", {0x50, 0}}, Case{"left", {0x4B, 0}},
                         Case{"right", {0x4D, 0}}, Case{"f1", {0x3B, 0}}, Case{"q", {0x10, 'q'}},
                         Case{"Z", {0x2C, 'Z'}}, Case{"1", {0x02, '1'}}, Case{"0", {0x0B, '0'}}}) {
        EXPECT_EQ(keystroke_named(c.name), c.key) << c.name;
    }
}

TEST(FrameList, RangesAndSingleFrames) {
    // Both ends of a range are included: 100 and 200 are listed, 201 is not.
    const auto ranges = parse_frame_list("0,100-200,5000");
    EXPECT_TRUE(frame_listed(ranges, 0));
    EXPECT_FALSE(frame_listed(ranges, 1));
    EXPECT_TRUE(frame_listed(ranges, 100));
    EXPECT_TRUE(frame_listed(ranges, 200));
    EXPECT_FALSE(frame_listed(ranges, 201));
    EXPECT_TRUE(frame_listed(ranges, 5000));
    EXPECT_THROW(parse_frame_list("1,,2"), UsageError);
    EXPECT_THROW(parse_frame_list("a"), UsageError);
}

TEST(Trace, OneJsonObjectPerEvent) {
    using Kind = platform::TraceEvent::Kind;
    // Each event is one JSON line: first the frame, then the event name, then the fields that kind
    // of event has.
    EXPECT_EQ(trace_json({Kind::mode, 12, 19}), R"({"frame":12,"event":"mode","mode":19})");
    EXPECT_EQ(trace_json({Kind::key, 140, 'c'}), R"({"frame":140,"event":"key","char":"c"})");
    EXPECT_EQ(trace_json({Kind::key, 1, 0}), R"({"frame":1,"event":"key","char":"\u0000"})");
    EXPECT_EQ(trace_json({Kind::key, 1, '"'}), R"({"frame":1,"event":"key","char":"\""})");
    EXPECT_EQ(trace_json({Kind::scene_start, 7, 0, 'A'}), R"({"frame":7,"event":"scene_start","scene":"A"})");
    EXPECT_EQ(trace_json({Kind::scene_end, 7, 0, 'I'}), R"({"frame":7,"event":"scene_end","scene":"I"})");
    // "passes" appears only when it is nonzero: the scene_end above with 0 has no such field.
    EXPECT_EQ(trace_json({Kind::scene_end, 9, 3041, 'E'}),
              R"({"frame":9,"event":"scene_end","scene":"E","passes":3041})");
    EXPECT_EQ(trace_json({Kind::cue, 3, 5}), R"({"frame":3,"event":"cue","n":5})");
    EXPECT_EQ(trace_json({Kind::abort, 3, 2}), R"({"frame":3,"event":"abort","code":2})");
    EXPECT_EQ(trace_json({Kind::exit, 3, 0}), R"({"frame":3,"event":"exit","status":0})");
}

// zekdemo as a user runs it.
using testing_support::Ran;

// stderr is merged into the captured output, because messages and progress lines are written
// there.
Ran run_zekdemo(const std::string& arguments) {
    return testing_support::run_command(std::string(ZEKDEMO_PATH) + " " + arguments + " 2>&1");
}

// An unknown option gives status 2 and names the option; --help is not an error.
TEST(Zekdemo, BadOptionIsExplainedWithStatusTwo) {
    const Ran ran = run_zekdemo("--frobnicate");
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.output.find("unknown option '--frobnicate'"), std::string::npos);
    EXPECT_EQ(run_zekdemo("--help").status, 0);
}

// The frame in which a whole headless run of the generated data ends, from its trace.
std::uint64_t show_end_frame(const std::filesystem::path& directory) {
    const auto trace = directory / "whole.jsonl";
    const Ran whole = run_zekdemo("--headless --data " + testing_support::generated_data().string() + " --trace " +
                                  trace.string());
    EXPECT_EQ(whole.status, 0) << whole.output;
    const std::vector<std::string> lines = lines_of(trace);
    // An empty trace gives 0, so the caller's ASSERT_GT fails instead of reading past the end.
    if (lines.empty()) return 0;
    const std::string& last = lines.back();
    EXPECT_NE(last.find(R"("event":"exit")"), std::string::npos) << last;
    // The exit line begins {"frame":N, so the first colon comes just before N, and stoull stops at
    // the comma that follows it.
    return std::stoull(last.substr(last.find(':') + 1));
}

TEST(Zekdemo, AStartPastTheShowsEndIsRefusedBeforeAnyWork) {
    const testing_support::TemporaryDirectory temporary("host_test_past_end");
    const std::uint64_t end = show_end_frame(temporary.path());
    ASSERT_GT(end, 0u);
    // The refusal gives the end both as a frame and as a clock time, for example "the show ends in
    // frame N, 1:23.40".
    const std::string end_words = "the show ends in frame " + std::to_string(end) + ", " + clock_text(end);
    // Four starts: one frame past the end, written as a frame and as its time; 1:02:03, which this
    // test takes to be past the end; and far past it.
    for (const std::string& from : {"frame:" + std::to_string(end + 1), moment_time_text(end + 1), std::string("1:02:03"),
                                    "frame:" + std::to_string(end + 100000)}) {
        const auto frames = temporary.path() / "frames";
        const auto trace = temporary.path() / "past.jsonl";
        const auto wav = temporary.path() / "past.wav";
        const Ran ran = run_zekdemo("--headless --data " + testing_support::generated_data().string() + " --from " + from +
                                    " --frames " + frames.string() + " --trace " + trace.string() + " --wav " +
                                    wav.string());
        EXPECT_EQ(ran.status, 2) << from << ": " << ran.output;
        EXPECT_NE(ran.output.find("--from " + from + " is past the show's end"), std::string::npos) << ran.output;
        EXPECT_NE(ran.output.find(end_words), std::string::npos) << ran.output;
        // The refusal comes before any work starts, so no trace, WAV or frames directory may be
        // created.
        EXPECT_FALSE(std::filesystem::exists(trace)) << from;
        EXPECT_FALSE(std::filesystem::exists(wav)) << from;
        EXPECT_FALSE(std::filesystem::exists(frames)) << from;
    }
    // Its last frame itself is still a start: the show's exit is seen and traced.
    const auto trace = temporary.path() / "last.jsonl";
    // Starting at the end frame itself is allowed, and the show's exit is still traced.
    const Ran last = run_zekdemo("--headless --data " + testing_support::generated_data().string() + " --from frame:" +
                                 std::to_string(end) + " --trace " + trace.string());
    EXPECT_EQ(last.status, 0) << last.output;
    const std::vector<std::string> lines = lines_of(trace);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(R"("event":"exit")"), std::string::npos) << lines.back();
}

TEST(Zekdemo, TheProgressLineCountsTheFramesRecorded) {
    const testing_support::TemporaryDirectory temporary("host_test_progress_span");
    for (const std::string span : {"--from frame:3000 --until frame:3099", "--from G --until H"}) {
        // The two spans differ in length, so naming the directory by length gives each span its
        // own frames directory.
        const auto frames = temporary.path() / ("frames" + std::to_string(span.size()));
        const Ran ran = testing_support::run_command(std::string(ZEKDEMO_PATH) + " --headless --data " +
                                                     testing_support::generated_data().string() + " " + span +
                                                     " --frames " + frames.string() + " 2>&1 >/dev/null");
        ASSERT_EQ(ran.status, 0) << span << ": " << ran.output;
        const auto written = static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(frames), std::filesystem::directory_iterator{}));
        ASSERT_GT(written, 0u) << span;
        // Every progress line must give the total as the number of PNGs actually written, not as
        // the length of the whole show.
        const std::string whole = " of " + std::to_string(written) + " frames";
        std::istringstream lines(ran.output);
        std::size_t progress_lines = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("zekdemo: rendered ") != 0) continue;
            ++progress_lines;
            EXPECT_NE(line.find(whole), std::string::npos) << span << ": " << line;
        }
        EXPECT_GT(progress_lines, 0u) << ran.output;
        // The last progress line reports all frames at 100%, for example "rendered 100 of 100
        // frames (100%)".
        EXPECT_NE(ran.output.find("rendered " + std::to_string(written) + whole + " (100%)"), std::string::npos)
            << span << ": " << ran.output;
    }
}

TEST(Zekdemo, AVideoFileThatCannotBeWrittenIsRefusedBeforeTheFirstFrame) {
    const testing_support::TemporaryDirectory temporary("host_test_video_checks");
    const auto plain_file = temporary.path() / "plain";
    std::ofstream(plain_file) << "not a directory";
    const auto locked = temporary.path() / "locked";
    std::filesystem::create_directory(locked);
    // The owner can read and enter the directory but cannot write into it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    struct Case {
        std::string video;
        int status;
        std::string words;
    };
    // A wrong file type is a usage error with status 2; a directory that is missing or not
    // writable gives status 1.
    const std::string kinds = "--video takes a file ending in .mp4, .mkv, .webm or .gif, not '";
    std::vector<Case> cases = {
        {"myshow", 2, kinds + "myshow'"},
        {(temporary.path() / "clip.avi").string(), 2, kinds + (temporary.path() / "clip.avi").string() + "'"},
        {"/nonexistent/v.mp4", 1, "cannot write /nonexistent/v.mp4: there is no directory /nonexistent"},
        {(plain_file / "v.mkv").string(), 1, "cannot write " + (plain_file / "v.mkv").string() + ": there is no directory"},
    };
    // The superuser may write anywhere.
    if (geteuid() != 0) {
        cases.push_back({(locked / "v.webm").string(), 1,
                         "cannot write " + (locked / "v.webm").string() + ": the directory " + locked.string() +
                             " cannot be written"});
    }
    for (const Case& c : cases) {
        const auto frames = temporary.path() / "frames";
        const Ran ran = run_zekdemo("--headless --data " + testing_support::generated_data().string() + " --frames " +
                                    frames.string() + " --video " + c.video);
        EXPECT_EQ(ran.status, c.status) << c.video << ": " << ran.output;
        EXPECT_NE(ran.output.find("zekdemo: " + c.words), std::string::npos) << c.video << ": " << ran.output;
        // "rendered" never appears, no temporary name is mentioned, and no frames directory is
        // made: the check happens before the first frame.
        EXPECT_EQ(ran.output.find("rendered"), std::string::npos) << c.video << ": " << ran.output;
        EXPECT_EQ(ran.output.find(".part"), std::string::npos) << ran.output;
        EXPECT_EQ(ran.output.find(".picture."), std::string::npos) << ran.output;
        EXPECT_FALSE(std::filesystem::exists(frames)) << c.video;
    }
    // Gives the owner full permissions on the locked directory again once the cases have run.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST(Zekdemo, WithoutDataALineNamesTheDirectoryReadAndHowToGetTheData) {
    const testing_support::TemporaryDirectory temporary("host_test_no_data");
    const auto empty = temporary.path() / "empty";
    const auto partial = temporary.path() / "partial";
    std::filesystem::create_directories(empty);
    // The fixture written here leaves exactly one file of the set missing, as the expected message
    // states.
    testing_support::write_fixture_data(partial, "03");
    struct Case {
        std::string where;      // run from here
        std::string arguments;
        std::string directory;  // named in the line
        std::string what;
    };
    // --data is taken relative to where the program is run, yet the message names the resolved
    // directory: "--data empty" run from the temporary directory names the absolute path of empty.
    for (const Case& c : {Case{empty.string(), "--data /nonexistent", "/nonexistent", "no data files in /nonexistent"},
                          Case{empty.string(), "--data .", empty.string(), "no data files in " + empty.string()},
                          Case{temporary.path().string(), "--data empty", empty.string(),
                               "no data files in " + empty.string()},
                          Case{temporary.path().string(), "--data partial", partial.string(),
                               "1 of the 21 data files are missing from " + partial.string()}}) {
        const Ran ran = testing_support::run_command("cd " + c.where + " && " + ZEKDEMO_PATH + " --headless " +
                                                     c.arguments + " 2>&1");
        EXPECT_EQ(ran.status, 1) << c.arguments << ": " << ran.output;
        EXPECT_NE(ran.output.find("zekdemo: " + c.what + "; "), std::string::npos) << c.arguments << ": " << ran.output;
        // The message gives the zekdata command for the named directory and mentions --data DIR as
        // the other way to point at the data.
        EXPECT_NE(ran.output.find("'zekdata " + c.directory + "'"), std::string::npos) << ran.output;
        EXPECT_NE(ran.output.find("--data DIR"), std::string::npos) << ran.output;
        // The show's own words as the original says them.
        EXPECT_NE(ran.output.find(" is missing, put it beside the demo..."), std::string::npos) << ran.output;
    }
    // With all of them there, nothing is said.
    const Ran whole = run_zekdemo("--headless --data " + testing_support::generated_data().string());
    // With the whole generated set present, a run succeeds and says nothing about data files.
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.output.find("data files"), std::string::npos) << whole.output;
}

TEST(Zekdemo, VersionIsTheProjectsWithTheLicence) {
    const Ran ran = run_zekdemo("--version");
    EXPECT_EQ(ran.status, 0);
    // rfind with position 0 matches only at the start, so the output must begin with the version
    // line.
    EXPECT_EQ(ran.output.rfind("zekdemo " ZEK_PROJECT_VERSION "\n", 0), 0u) << ran.output;
    EXPECT_NE(ran.output.find("Licence GPL-2.0-or-later"), std::string::npos) << ran.output;
}

TEST(Zekdemo, HeadlessRunWithoutASetupKeyStopsInsteadOfWaitingForEver) {
    // A mouse event alone never ends the setup screen, so a headless run stops with status 1
    // instead of waiting for ever.
    const Ran ran = run_zekdemo("--headless --input 5:mouse=1");
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.output.find("the program waits for a key, and the input script has none left"), std::string::npos)
        << ran.output;
}

TEST(Zekdemo, SetupKeyAfterTenSecondsIsStillTakenTheFrameItComes) {
    // The key comes long after the wait began; the show takes it and goes on to the
    // loads, where the missing data stops it.
    const Ran ran = run_zekdemo("--headless --input 701:c --data /nonexistent");
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.output.find("Hmm, VELTOR00.ZEK is missing, put it beside the demo..."), std::string::npos)
        << ran.output;
    EXPECT_EQ(ran.output.find("waits for a key"), std::string::npos);
}

TEST(Zekdemo, HeadlessRunWritesTheSetupScreenAsA720By400Png) {
    const testing_support::TemporaryDirectory temporary("host_test_frames");
    const std::filesystem::path& directory = temporary.path();
    // Only frame 1 is listed, so only frame_000001.png is written; the key comes in frame 5.
    const Ran ran = run_zekdemo("--headless --input 5:space --frames " + directory.string() +
                                " --frame-list 1 --trace " + (directory / "t.jsonl").string());
    EXPECT_NE(ran.output.find("\nPress spacebar to proceed...\n"), std::string::npos);
    std::ifstream png(directory / "frame_000001.png", std::ios::binary);
    ASSERT_TRUE(png.good());
    std::array<unsigned char, 24> header{};
    png.read(reinterpret_cast<char*>(header.data()), header.size());
    // Byte 1 of the PNG signature is 'P'. The IHDR chunk holds the width at bytes 16–19 and the
    // height at bytes 20–23, both big-endian.
    EXPECT_EQ(header[1], 'P');
    const auto be32 = [&](std::size_t at) {
        return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
    };
    EXPECT_EQ(be32(16), 720);
    EXPECT_EQ(be32(20), 400);
    std::ifstream trace(directory / "t.jsonl");
    std::stringstream text;
    text << trace.rdbuf();
    EXPECT_NE(text.str().find(R"({"frame":5,"event":"key","char":" "})"), std::string::npos);
    EXPECT_NE(text.str().find(R"("event":"exit")"), std::string::npos);
}

// The little-endian 32-bit value at `at` of a file's bytes.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Byte i is shifted left by 8 × i bits, so bytes 03 00 00 00 read as 3.
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

TEST(Recorder, WavOfAnOddNumberOfSamplesIsPaddedToAWholeWord) {
    const testing_support::TemporaryDirectory directory("recorder_wav");
    RecorderSettings settings;
    settings.wav_file = directory.path() / "odd.wav";
    {
        // The recorder is scoped so that finish and its destructor have run before the file is
        // read.
        Recorder recorder(settings);
        // Three samples over two calls give an odd data length, which needs one pad byte.
        recorder.audio(std::vector<std::uint8_t>{10, 20});
        recorder.audio(std::vector<std::uint8_t>{30});
        recorder.finish({});
    }
    const std::string wav = file_bytes(*settings.wav_file);
    ASSERT_EQ(wav.size(), 44u + 3u + 1u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);  // the RIFF chunk counts the pad byte
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), 3u);            // the data chunk does not
    // The samples 10, 20 and 30 are followed by a zero pad byte.
    EXPECT_EQ(wav.substr(44), std::string("\x0A\x14\x1E\x00", 4));
}

TEST(Zekdemo, WavFileHoldsTheWholeRunWithATrueHeader) {
    const testing_support::TemporaryDirectory directory("zekdemo_wav");
    const auto wav_path = directory.path() / "run.wav";
    // The setup screen for 37 frames, then no data files: the run ends there.
    const Ran ran = run_zekdemo("--headless --input 37:space --data /nonexistent --wav " + wav_path.string());
    ASSERT_EQ(ran.status, 1) << ran.output;
    const std::string wav = file_bytes(wav_path);
    ASSERT_GE(wav.size(), 44u);
    const std::uint32_t samples = le32(wav, 40);
    // 37 frames of 1/70.086 s at 11,364 samples a second, and the rest of the frame
    // in which the program ended.
    EXPECT_NEAR(static_cast<double>(samples), 37 * 11'364 / 70.086, 11'364 / 70.086 + 1);
    // The file is the 44-byte header, then the samples, then one pad byte when the count is odd.
    EXPECT_EQ(wav.size(), 44u + samples + samples % 2);
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(static_cast<unsigned char>(wav[44]), 128);  // the converter idles at mid-scale
}

}  // namespace

namespace {

TEST(Video, HeadlessRunEncodesPictureAndSound) {
    // ffprobe is needed to read the streams back, so without it the test is skipped.
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const testing_support::TemporaryDirectory directory("video_test");
    const auto file = directory.path() / "show.mp4";
    // The setup screen for 30 frames, then no data files: the show ends there.
    const Ran ran = run_zekdemo("--headless --input 30:space --data /nonexistent --video " + file.string());
    ASSERT_EQ(ran.status, 1) << ran.output;
    // ffprobe prints one line per stream with its codec type, width and height; the audio line has
    // no size.
    std::FILE* pipe = popen(("ffprobe -v error -show_entries stream=codec_type,width,height -of csv=p=0 " +
                             file.string()).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 256> text{};
    // At most 255 bytes are read, one fewer than the buffer, which is plenty for two short stream
    // lines.
    const std::size_t n = std::fread(text.data(), 1, text.size() - 1, pipe);
    pclose(pipe);
    const std::string streams(text.data(), n);
    EXPECT_NE(streams.find("video,640,480"), std::string::npos) << streams;
    EXPECT_NE(streams.find("audio"), std::string::npos) << streams;
}

}  // namespace

// ---------------------------------------------------------------------------
// Every way out leaves whole files

namespace {

// Outputs is one temporary directory holding frames, a WAV and a trace. Its arguments run the
// generated data headless, with the setup key "c" in frame 0.
struct Outputs {
    testing_support::TemporaryDirectory directory{"outputs"};
    std::filesystem::path frames() const { return directory.path() / "frames"; }
    std::filesystem::path wav() const { return directory.path() / "show.wav"; }
    std::filesystem::path trace() const { return directory.path() / "trace.jsonl"; }
    std::string arguments() const {
        return "--headless --input 0:c --data " + testing_support::generated_data().string() + " --frames " +
               frames().string() + " --wav " + wav().string() + " --trace " + trace().string();
    }
};

// The WAV's header tells its true length, and the trace ends with the program's end.
void expect_whole(const Outputs& out) {
    const std::string wav = file_bytes(out.wav());
    ASSERT_GE(wav.size(), 44u);
    const std::uint32_t samples = le32(wav, 40);
    EXPECT_GT(samples, 0u);
    EXPECT_EQ(wav.size(), 44u + samples + samples % 2);
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    const auto trace = lines_of(out.trace());
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.back().find(R"("event":"exit")"), std::string::npos) << trace.back();
    std::size_t pngs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out.frames())) {
        const std::string name = entry.path().filename().string();
        // Every entry counts here, not only regular files, so a directory or a leftover part file
        // left behind fails.
        EXPECT_TRUE(name.ends_with(".png")) << name;  // no part of a frame left behind
        if (!entry.is_regular_file()) continue;
        const std::string png = file_bytes(entry.path());
        // A complete PNG ends with the IEND chunk type followed by a 4-byte CRC, so "IEND" sits 8
        // bytes from the end.
        EXPECT_TRUE(png.size() > 12 && png.substr(png.size() - 8, 4) == "IEND") << name;
        ++pngs;
    }
    EXPECT_GT(pngs, 0u);
}

// fork returns -1 on failure, which the callers' ASSERT_GT catches.
pid_t start_zekdemo(const std::string& arguments) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's stdout and stderr are discarded, so output from a long run cannot fill a
        // pipe and block it.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string command = std::string(ZEKDEMO_PATH) + " " + arguments;
        // "exec" replaces the shell with zekdemo, so pid is zekdemo itself and the signals sent to
        // pid reach it.
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        // _exit is reached only if execl fails; it skips the test process's exit handlers and
        // buffers inside the forked child.
        _exit(127);
    }
    return pid;
}

bool contains(const std::filesystem::path& path, const std::string& text) {
    return file_bytes(path).find(text) != std::string::npos;
}

// `status` is 128 plus the signal number: SIGINT (2) gives 130, SIGTERM (15) gives 143, SIGHUP (1)
// gives 129.
struct SignalCase {
    int signal;
    const char* name;
    int status;
};

class Signal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Signal, EndsTheShowThroughItsExitPathAndEveryFileIsWhole) {
    const SignalCase& c = GetParam();
    const Outputs out;
    const pid_t pid = start_zekdemo(out.arguments());
    ASSERT_GT(pid, 0);
    // Once the show runs (writing every frame keeps it at a few times real time).
    for (int i = 0; i < 2'000 && !contains(out.trace(), "scene_start"); ++i) usleep(10'000);
    ASSERT_TRUE(contains(out.trace(), "scene_start"));
    kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The signal must lead to a normal exit with a status, not a death by that signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    expect_whole(out);
    const auto trace = lines_of(out.trace());
    const auto stop = std::find_if(trace.begin(), trace.end(),
                                   [](const std::string& l) { return l.find(R"("event":"stop")") != std::string::npos; });
    ASSERT_NE(stop, trace.end());
    // The stop line names the signal that caused it.
    EXPECT_NE(stop->find(c.name), std::string::npos) << *stop;
    // The exit path after the stop: text mode, the last sample, the end.
    const std::vector<std::string> after(stop + 1, trace.end());
    // The last three lines after the stop are text mode 3, cue 5, and then the exit line that
    // expect_whole has checked.
    ASSERT_GE(after.size(), 3u);
    EXPECT_NE(after[after.size() - 3].find(R"("event":"mode","mode":3)"), std::string::npos);
    EXPECT_NE(after[after.size() - 2].find(R"("event":"cue","n":5)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Zekdemo, Signal,
                         ::testing::Values(SignalCase{SIGINT, "SIGINT", 130}, SignalCase{SIGTERM, "SIGTERM", 143},
                                           SignalCase{SIGHUP, "SIGHUP", 129}));

// The first argument is the signal already taken, 0 for none, with its time in seconds. The same
// signal less than one second later is a repeat; at exactly one second or later, or as any other
// signal, it ends the process at once.
TEST(StopSignals, TheSameSignalWithinASecondIsTheSameRequestAnyOtherEndsAtOnce) {
    using Meaning = StopSignalMeaning;
    struct Case {
        int first;
        double first_time;
        int signal;
        double now;
        Meaning meaning;
    };
    for (const Case& c : {
             Case{0, 0.0, SIGINT, 5.0, Meaning::request},
             Case{SIGINT, 5.0, SIGINT, 5.003, Meaning::repeat},
             Case{SIGTERM, 5.0, SIGTERM, 5.99, Meaning::repeat},
             Case{SIGINT, 5.0, SIGINT, 6.0, Meaning::abrupt_end},
             Case{SIGINT, 5.0, SIGINT, 9.0, Meaning::abrupt_end},
             Case{SIGINT, 5.0, SIGTERM, 5.001, Meaning::abrupt_end},
         }) {
        EXPECT_EQ(stop_signal_meaning(c.first, c.first_time, c.signal, c.now), c.meaning)
            << c.first << " at " << c.first_time << ", then " << c.signal << " at " << c.now;
    }
}

std::vector<std::string> stop_lines(const std::filesystem::path& trace) {
    std::vector<std::string> stops;
    for (const std::string& line : lines_of(trace)) {
        if (line.find(R"("event":"stop")") != std::string::npos) stops.push_back(line);
    }
    return stops;
}

TEST(Zekdemo, ASignalDeliveredTwiceAtOnceIsOneRequest) {
    const Outputs out;
    const pid_t pid = start_zekdemo(out.arguments());
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 2'000 && !contains(out.trace(), "scene_start"); ++i) usleep(10'000);
    ASSERT_TRUE(contains(out.trace(), "scene_start"));
    // As a terminal's process group, timeout or systemd may deliver one request.
    kill(pid, SIGTERM);
    // The two SIGTERMs come 3 ms apart, well within a second, so they count as one request.
    usleep(3'000);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A signal that was taken as a second request would kill the process instead of letting it
    // exit, and the message reports that.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 143);
    expect_whole(out);
    // Only one stop line may appear, because the repeat is dropped.
    EXPECT_EQ(stop_lines(out.trace()).size(), 1u);
}

// The processes that `parent` has started.
std::vector<pid_t> children_of(pid_t parent) {
    // On Linux this file lists the pids of the children started by the main thread, separated by
    // spaces.
    std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    std::vector<pid_t> children;
    for (pid_t child = 0; list >> child;) children.push_back(child);
    return children;
}

bool gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // A missing stat file means the process no longer exists.
    if (!std::getline(stat, line)) return true;
    // The state follows the command name in parentheses, so ") Z " marks a zombie.
    return line.find(") Z ") != std::string::npos;  // a zombie waiting for its new parent
}

TEST(Zekdemo, ASecondSignalLaterEndsTheProcessAtOnceWithItsFilesPutRight) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const Outputs out;
    const auto video = out.directory.path() / "show.mp4";
    const pid_t pid = start_zekdemo(out.arguments() + " --video " + video.string());
    ASSERT_GT(pid, 0);
    // Once the show has made some seconds of sound.
    const auto wav_size = [&] {
        std::error_code ignored;
        // file_size with an error code returns static_cast<uintmax_t>(-1) when the file is
        // missing, which the loop below treats as not ready.
        return std::filesystem::file_size(out.wav(), ignored);
    };
    // The test waits up to 30 seconds for at least 30000 bytes of WAV.
    for (int i = 0; i < 3'000 && (wav_size() < 30'000 || wav_size() == static_cast<std::uintmax_t>(-1)); ++i) {
        usleep(10'000);
    }
    ASSERT_GE(wav_size(), 30'000u);
    // The encoder stops taking frames: zekdemo waits in a write into its pipe, where
    // the first signal finds it, and the show cannot leave.
    const std::vector<pid_t> encoders = children_of(pid);
    // The only child is the video encoder.
    ASSERT_EQ(encoders.size(), 1u);
    // SIGSTOP freezes the encoder, so its pipe fills up and zekdemo blocks writing into it.
    kill(encoders[0], SIGSTOP);
    usleep(300'000);
    kill(pid, SIGINT);
    usleep(1'200'000);
    int status = 0;
    // WNOHANG returns 0 while the process is still running: 1.2 seconds after the first SIGINT it
    // has not ended.
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "still waiting for the encoder";
    // This second SIGINT comes more than a second after the first, so it is not a repeat; it must
    // end the process by the signal itself within two seconds.
    kill(pid, SIGINT);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);

    // The WAV's header tells the samples the file holds.
    const std::string wav = file_bytes(out.wav());
    ASSERT_GT(wav.size(), 44u);
    const std::uint32_t samples = le32(wav, 40);
    // The file held at least 30000 bytes, header included, before the signals, so at least 30000 −
    // 44 samples are counted.
    EXPECT_GE(samples, 30'000u - 44u);
    EXPECT_EQ(wav.size(), 44u + samples + samples % 2);
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    // The trace ends on a whole line, before the end of the show.
    const std::string trace = file_bytes(out.trace());
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n');
    // Every line is a whole JSON object; no line was cut off when the process was killed.
    for (const std::string& line : lines_of(out.trace())) EXPECT_TRUE(line.starts_with("{") && line.ends_with("}")) << line;
    EXPECT_FALSE(contains(out.trace(), R"("event":"exit")"));
    // Nothing half written is left, and the encoder is stopped.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.directory.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        // No file named show.mp4, nor any file beginning with that name, may be left behind.
        EXPECT_FALSE(name.starts_with("show.mp4")) << name;
    }
    // The test waits up to one second for the frozen encoder to end or become a zombie.
    for (int i = 0; i < 100 && !gone(encoders[0]); ++i) usleep(10'000);
    EXPECT_TRUE(gone(encoders[0]));
}

TEST(Zekdemo, FrameThatCannotBeWrittenEndsTheShowWithItsFilesWhole) {
    const Outputs out;
    // A directory where frame 30 should go: its PNG cannot be put there.
    std::filesystem::create_directories(out.frames() / "frame_000030.png");
    const Ran ran = run_zekdemo(out.arguments());
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.output.find("zekdemo: cannot write " + (out.frames() / "frame_000030.png").string()),
              std::string::npos)
        << ran.output;
    EXPECT_TRUE(contains(out.trace(), R"("event":"stop","why":"an output failed")"));
    expect_whole(out);
    // No part file for the next frame is left behind, because the show ended when frame 30 failed.
    EXPECT_FALSE(std::filesystem::exists(out.frames() / "frame_000031.png.part"));
}

TEST(Zekdemo, FullDiskIsAFailureThatNamesTheFile) {
    for (const std::string option : {"--wav", "--trace"}) {
        // Writes to /dev/full fail with ENOSPC, so each output must report that it could not
        // write, naming the file.
        const Ran ran = run_zekdemo("--headless --input 5:space --data /nonexistent " + option + " /dev/full");
        EXPECT_EQ(ran.status, 1) << option;
        EXPECT_NE(ran.output.find("cannot write /dev/full: No space left on device"), std::string::npos)
            << option << ": " << ran.output;
    }
}

TEST(Zekdemo, WavIntoAPipeAnnouncesTheLargestLength) {
    const testing_support::TemporaryDirectory directory("wav_pipe");
    const auto captured = directory.path() / "captured.wav";
    // The WAV goes to file descriptor 3, a pipe into cat; the console goes nowhere.
    const std::string command = "(" + std::string(ZEKDEMO_PATH) +
                                " --headless --input 20:space --data /nonexistent --wav /dev/fd/3 3>&1 >/dev/null "
                                "2>&1) | cat > " + captured.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string wav = file_bytes(captured);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // A pipe cannot be rewound to fix the header, so both length fields hold the largest value,
    // 0xFFFFFFFF.
    EXPECT_EQ(le32(wav, 4), 0xFFFF'FFFFu);
    EXPECT_EQ(le32(wav, 40), 0xFFFF'FFFFu);
    // The samples follow the header: about 20 frames of the idle converter.
    EXPECT_NEAR(static_cast<double>(wav.size() - 44), 21 * 11'364 / 70.086, 11'364 / 70.086 + 2);
    // The first sample is 128, the converter idling at mid-scale.
    EXPECT_EQ(static_cast<unsigned char>(wav[44]), 128);
}

}  // namespace
