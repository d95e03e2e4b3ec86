// The player: a seek, a step and slow motion show what a run that waited shows. A
// seek back starts the program again and runs it unseen to the frame sought (on from
// the last scene's start before it, as an earlier run left the program); from
// there on, the pictures, the sound and the events must be those of a run that was
// never interrupted, wherever the frame falls (in the middle of a scene, inside a
// loop that runs without the retrace, across a change of mode, where the start
// address wraps around 64 K, at the last frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/play/input_script.hpp"
#include "host/core/play/keys.hpp"
#include "host/core/play/run.hpp"
#include "host/core/play/session.hpp"
#include "platform/machine.hpp"
#include "tests/support/picture_fingerprint.hpp"
#include "tests/support/recording_clock.hpp"
#include "tests/support/show_data.hpp"

namespace {

using platform::TraceEvent;

using testing_support::fingerprint;

// What a viewer sees and hears, each stamped with the frame that had begun, and what
// it does at given frames (once each).
class Watcher : public host::Frontend {
public:
    std::map<std::uint64_t, std::function<void(host::Session&)>> at_frame;
    std::function<void(host::Session&)> while_paused = [](host::Session&) {};
    std::vector<std::pair<std::uint64_t, std::size_t>> screen;  // frame, picture
    std::vector<std::pair<std::uint64_t, std::uint8_t>> sound;  // frame begun, level
    std::vector<TraceEvent> events;
    std::uint64_t frame = 0;
    std::size_t last_picture = 0;
    int cuts = 0;

    void frame_begins(std::uint64_t f) override { frame = f; }
    void take_events(host::Session& session) override {
        if (const auto action = at_frame.find(frame); action != at_frame.end()) {
            const auto act = std::move(action->second);
            at_frame.erase(action);
            act(session);
        }
    }
    void wait_for_events(host::Session& session) override { while_paused(session); }
    bool shows_pictures() const override { return true; }
    void show(std::uint64_t f, const platform::FrameImage& picture, const std::vector<std::uint8_t>*) override {
        last_picture = fingerprint(picture);
        screen.emplace_back(f, last_picture);
    }
    void same_picture(std::uint64_t f) override { screen.emplace_back(f, last_picture); }
    void play(std::span<const std::uint8_t> samples) override {
        for (const std::uint8_t level : samples) sound.emplace_back(frame, level);
    }
    void cut_sound() override { ++cuts; }
    void console_line(std::string_view line) override { console.emplace_back(line); }
    void notice(std::string_view) override {}
    void traced(const TraceEvent& event) override { events.push_back(event); }
    std::vector<std::string> console;

    // Where each record stands now: what comes after is the run after a seek.
    struct Mark {
        std::size_t screen, sound, events;
    };
    Mark mark() const { return {screen.size(), sound.size(), events.size()}; }
};

// What a watcher saw from frame `from` on (after `mark`), up to frame `to`.
struct Seen {
    std::vector<std::pair<std::uint64_t, std::size_t>> screen;
    std::vector<std::uint8_t> sound;
    std::vector<std::string> events;
};

Seen seen_from(const Watcher& w, Watcher::Mark mark, std::uint64_t from, std::uint64_t to) {
    Seen seen;
    for (std::size_t i = mark.screen; i < w.screen.size(); ++i) {
        if (w.screen[i].first >= from && w.screen[i].first <= to) seen.screen.push_back(w.screen[i]);
    }
    for (std::size_t i = mark.sound; i < w.sound.size(); ++i) {
        if (w.sound[i].first >= from && w.sound[i].first <= to) seen.sound.push_back(w.sound[i].second);
    }
    for (std::size_t i = mark.events; i < w.events.size(); ++i) {
        const TraceEvent& e = w.events[i];
        if (e.frame >= from && e.frame <= to) {
            seen.events.push_back(std::to_string(e.frame) + ":" + std::to_string(static_cast<int>(e.kind)) + ":" +
                                  e.scene);
        }
    }
    return seen;
}

host::RunResult run(host::Session& session, const char* script = "140:c") {
    for (const host::InputEvent& event : host::parse_input_script(script)) session.input().add(event);
    session.input().close();
    return session.run(platform::Profile{}, testing_support::generated_data());
}

std::uint64_t first_picture(const std::vector<TraceEvent>& events, char scene) {
    for (const TraceEvent& e : events) {
        if (host::begins_scene(e, scene)) return e.frame + 1;
    }
    return UINT64_MAX;
}

// The VGA's start address at every frame start of a run with the setup key at 140.
class StartAddresses : public platform::Host {
public:
    std::vector<std::uint16_t> at_frame;
    void frame_start(std::uint64_t frame, platform::Machine& machine) override {
        if (frame == 140) machine.keyboard().press({0x2E, 'c'});
        at_frame.push_back(machine.vga().start_address());
    }
    bool wants_frame(std::uint64_t) override { return false; }
    void frame(std::uint64_t, const platform::FrameImage&) override {}
    void audio(std::span<const std::uint8_t>) override {}
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void trace(const TraceEvent&) override {}
};

// The uninterrupted run, once for all the tests.
const Watcher& whole_run() {
    static const Watcher whole = [] {
        Watcher w;
        host::Session session(w, nullptr, nullptr);
        const host::RunResult result = run(session);
        EXPECT_EQ(result.status, 0) << result.why;
        return w;
    }();
    return whole;
}

std::uint64_t last_frame() {
    return whole_run().screen.back().first;
}

// A seek to `target` that the viewer asks for at frame `seek_at`.
struct SeekCase {
    const char* where;
    std::uint64_t target;
    std::uint64_t seek_at;
};

// Seeks as `k` says, in a run with the input `script`, and expects from the frame
// sought on the pictures, sound and events that `whole`, the uninterrupted run with
// the same input, saw; a seek back, or one far ahead, went on from a checkpoint.
// With a clock, the session makes its survey beside the show once the setup key has
// come (in the clock's first wait after it); without one, it makes none, and has only
// the checkpoints that it kept itself.
void expect_seek_as_in_the_whole_run(const Watcher& whole, const char* script, const SeekCase& k, bool surveyed) {
    SCOPED_TRACE(k.where);
    SCOPED_TRACE(surveyed ? "surveyed beside the show" : "not surveyed");
    const std::uint64_t last = whole.screen.back().first;
    Watcher w;
    testing_support::RecordingClock clock;
    host::Session session(w, nullptr, surveyed ? &clock : nullptr);
    Watcher::Mark mark{};
    bool sought = false;
    w.at_frame[k.seek_at] = [&](host::Session& s) {
        mark = w.mark();
        sought = s.act(host::PlayerAction::to(k.target));
    };
    const std::uint64_t until = std::min(std::max(k.target, k.seek_at) + 300, last);
    if (until < last) session.end_after(host::Moment::at_frame(until));
    const host::RunResult result = run(session, script);
    ASSERT_EQ(result.status, 0) << result.why;
    ASSERT_TRUE(sought);
    const Seen after = seen_from(w, mark, k.target, until);
    const Seen expected = seen_from(whole, {}, k.target, until);
    ASSERT_FALSE(after.screen.empty());
    EXPECT_EQ(after.screen.front().first, k.target);
    EXPECT_TRUE(after.screen == expected.screen) << "the pictures differ";
    EXPECT_TRUE(after.sound == expected.sound)
        << "the sound differs: " << after.sound.size() << " bytes against " << expected.sound.size();
    EXPECT_EQ(after.events, expected.events);
    EXPECT_GE(w.cuts, 1) << "the sound on its way was let go";
    EXPECT_EQ(session.survey().has_value(), surveyed);
    if (k.target < k.seek_at || (surveyed && k.target > k.seek_at + 1000 && k.seek_at > 141)) {
        EXPECT_GE(session.checkpoints_restored(), 1u);
    }
}

TEST(Player, ASeekShowsFromItsFrameOnWhatARunThatWaitedShows) {
    const Watcher& whole = whole_run();
    const auto& events = whole.events;
    // Where the start address, scrolling through video memory in scene I, wraps.
    StartAddresses addresses;
    {
        platform::Machine machine(platform::Profile{}, &addresses, testing_support::generated_data());
        host::run_program_on(machine);
    }
    std::uint64_t wrap = 0;
    for (std::uint64_t f = first_picture(events, 'I'); f + 1 < addresses.at_frame.size() && wrap == 0; ++f) {
        if (addresses.at_frame[f + 1] < addresses.at_frame[f]) wrap = f + 1;
    }
    ASSERT_NE(wrap, 0u) << "scene I's start address never wraps";
    std::uint64_t mode_change = 0;
    for (const TraceEvent& e : events) {
        if (e.kind == TraceEvent::Kind::mode && e.frame > first_picture(events, 'B')) {
            mode_change = e.frame;
            break;
        }
    }
    ASSERT_NE(mode_change, 0u);

    const std::uint64_t b = first_picture(events, 'B'), c = first_picture(events, 'C');
    const std::uint64_t e = first_picture(events, 'E'), f = first_picture(events, 'F');
    const SeekCase cases[] = {
        {"the middle of scene B", (b + c) / 2, (b + c) / 2 + 400},
        {"inside scene E's loop", (e + f) / 2, f + 10},
        {"across a change of mode", mode_change, mode_change + 3},
        {"where scene I's start address wraps", wrap, wrap + 50},
        {"the frame before the last", last_frame() - 1, last_frame() - 1},
        {"ahead, from the setup screen", (b + c) / 2, 100},
    };
    // A seek goes on from the checkpoint of the last scene to begin before the frame
    // sought: one that the run itself kept as it played, or, when a survey was made
    // first, the survey's. (A run from program start all the way, as --from makes
    // it, is the renderer's spans' own test.)
    for (const bool surveyed : {false, true}) {
        for (const SeekCase& k : cases) expect_seek_as_in_the_whole_run(whole, "140:c", k, surveyed);
    }
}

TEST(Player, InSilenceASeekShowsWhatARunThatWaitedShows) {
    // The sample player never starts: the BIOS's own timer handler runs throughout.
    Watcher whole;
    {
        host::Session session(whole, nullptr, nullptr);
        const host::RunResult result = run(session, "140:space");
        ASSERT_EQ(result.status, 0) << result.why;
    }
    const std::uint64_t e = first_picture(whole.events, 'E'), f = first_picture(whole.events, 'F');
    const std::uint64_t last = whole.screen.back().first;
    const SeekCase cases[] = {
        {"inside scene E's loop", (e + f) / 2, f + 10},
        {"the frame before the last", last - 1, last - 1},
    };
    for (const SeekCase& k : cases) expect_seek_as_in_the_whole_run(whole, "140:space", k, true);
}

TEST(Player, TheSurveysChaptersAreTheScenesFirstPictures) {
    Watcher w;
    testing_support::RecordingClock clock;
    host::Session session(w, nullptr, &clock);
    w.at_frame[600] = [](host::Session& s) { EXPECT_TRUE(s.act({host::PlayerAction::Kind::scene_next})); };
    run(session);
    ASSERT_TRUE(session.survey());
    const host::Survey& survey = *session.survey();
    std::string scenes;
    for (const auto& chapter : survey.chapters.list()) {
        scenes += chapter.scene;
        EXPECT_EQ(chapter.frame, first_picture(whole_run().events, chapter.scene)) << chapter.scene;
    }
    EXPECT_EQ(scenes, "ABCDEFGHI");
    EXPECT_EQ(survey.last_frame, last_frame());
    // From frame 600, in scene B, the next scene is C: its first picture was shown
    // right after frame 600's.
    const auto c = std::find_if(w.screen.begin(), w.screen.end(), [](const auto& s) { return s.first > 600; });
    ASSERT_NE(c, w.screen.end());
    EXPECT_EQ(c->first, first_picture(whole_run().events, 'C'));
}

TEST(Player, SteppingAndSlowMotionShowEveryFrameInOrder) {
    const Watcher& whole = whole_run();
    const std::uint64_t start = first_picture(whole.events, 'B') + 20;
    Watcher w;
    host::Session session(w, nullptr, nullptr);
    Watcher::Mark mark{};
    w.at_frame[start] = [&](host::Session& s) {
        s.act({host::PlayerAction::Kind::pause});
        mark = w.mark();
    };
    // Paused at `start` (its picture not yet shown): six steps on, then two back.
    int waits = 0;
    w.while_paused = [&](host::Session& s) {
        ++waits;
        if (waits <= 6) {
            s.act({host::PlayerAction::Kind::step});
        } else if (waits <= 8) {
            EXPECT_TRUE(s.act({host::PlayerAction::Kind::step_back}));
        } else {
            s.act({host::PlayerAction::Kind::go_on});
        }
    };
    session.end_after(host::Moment::at_frame(start + 10));
    ASSERT_EQ(run(session).status, 0);
    std::vector<std::uint64_t> frames;
    for (std::size_t i = mark.screen; i < w.screen.size(); ++i) frames.push_back(w.screen[i].first);
    // Six steps: start to start + 5; back twice: start + 4, start + 3; then on.
    const std::vector<std::uint64_t> expected = {start,     start + 1, start + 2, start + 3, start + 4, start + 5,
                                                 start + 4, start + 3, start + 4, start + 5, start + 6, start + 7,
                                                 start + 8, start + 9, start + 10};
    EXPECT_EQ(frames, expected);
    for (std::size_t i = mark.screen; i < w.screen.size(); ++i) {
        const auto same = std::find_if(whole.screen.begin(), whole.screen.end(),
                                       [&](const auto& s) { return s.first == w.screen[i].first; });
        ASSERT_NE(same, whole.screen.end());
        EXPECT_EQ(same->second, w.screen[i].second) << "frame " << w.screen[i].first;
    }
}

TEST(Player, SlowMotionPacesTheSameFramesFurtherApartAndStretchesTheSound) {
    const Watcher& whole = whole_run();
    const std::uint64_t start = first_picture(whole.events, 'B');
    Watcher w;
    testing_support::RecordingClock clock;
    host::Session session(w, nullptr, &clock);
    Watcher::Mark mark{};
    std::size_t due_at_start = 0;
    w.at_frame[start] = [&](host::Session& s) {
        s.act(host::PlayerAction::at_speed(4));
        mark = w.mark();
        due_at_start = clock.waits.size();
    };
    session.end_after(host::Moment::at_frame(start + 100));
    ASSERT_EQ(run(session).status, 0);
    const Seen slow = seen_from(w, mark, start, start + 100);
    const Seen normal = seen_from(whole, {}, start, start + 100);
    EXPECT_TRUE(slow.screen == normal.screen);
    // Each level four times, in order.
    ASSERT_EQ(slow.sound.size(), 4 * normal.sound.size());
    for (std::size_t i = 0; i < slow.sound.size(); ++i) ASSERT_EQ(slow.sound[i], normal.sound[i / 4]) << i;
    // Frames due four frames' time apart.
    ASSERT_GT(clock.waits.size(), due_at_start + 50);
    const double apart = (clock.waits.back() - clock.waits[due_at_start + 1]) /
                         static_cast<double>(clock.waits.size() - due_at_start - 2);
    EXPECT_NEAR(apart, 4 * host::frame_seconds(1), 1e-9);
}

// Asked to end, the show leaves through its exit path: a seek or a survey asked for on
// the way out (a page's timeline, a key held) would start the program again and
// forget it.
TEST(Player, NoSeekOnceTheShowIsAskedToEnd) {
    Watcher w;
    host::Session session(w, nullptr, nullptr);
    bool sought = true;
    w.at_frame[300] = [&](host::Session& s) { s.stopper().request("the viewer closed the page"); };
    w.at_frame[301] = [&](host::Session& s) { sought = s.act(host::PlayerAction::to(10)); };
    const host::RunResult result = run(session);
    EXPECT_FALSE(sought);
    EXPECT_EQ(session.restarts(), 0u);
    EXPECT_EQ(result.status, 0) << result.why;

    Watcher plain;
    host::Session left(plain, nullptr, nullptr);
    plain.at_frame[300] = [&](host::Session& s) { s.stopper().request("the viewer closed the page"); };
    EXPECT_EQ(result.frames, run(left).frames) << "it left as a show asked to end and nothing more does";
}

// A link to a moment: paused before the run, the show goes unseen to the moment and
// stays paused there, its picture the uninterrupted run's; going on, it plays on as
// that run does.
TEST(Player, OpenedPausedAtAMomentItShowsThatMomentAndStaysThere) {
    const Watcher& whole = whole_run();
    const std::uint64_t g = first_picture(whole.events, 'G');
    struct Case {
        const char* where;
        host::Moment moment;
        std::uint64_t frame;
    };
    const Case cases[] = {
        {"scene G", host::Moment::at_scene('G'), g},
        {"a frame inside scene E", host::Moment::at_frame(first_picture(whole.events, 'E') + 700),
         first_picture(whole.events, 'E') + 700},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.where);
        Watcher w;
        host::Session session(w, nullptr, nullptr);
        session.act({host::PlayerAction::Kind::pause});
        session.start_at(k.moment);
        int waits = 0;
        w.while_paused = [&](host::Session& s) {
            if (++waits == 3) s.act({host::PlayerAction::Kind::go_on});
        };
        session.end_after(host::Moment::at_frame(k.frame + 100));
        ASSERT_EQ(run(session).status, 0);
        EXPECT_EQ(waits, 3) << "it stopped at the moment and waited for the viewer";
        const Seen seen = seen_from(w, {}, 0, k.frame + 100);
        ASSERT_FALSE(seen.screen.empty());
        EXPECT_EQ(seen.screen.front().first, k.frame);
        EXPECT_TRUE(seen.screen == seen_from(whole, {}, k.frame, k.frame + 100).screen);
    }
}

TEST(Player, NoSeekWhileFilesAreRecorded) {
    class Files : public host::Recording {
    public:
        bool wants_frame(std::uint64_t) const override { return false; }
        void frame(std::uint64_t, const platform::FrameImage&) override {}
        void audio(std::span<const std::uint8_t>) override {}
        void trace(const TraceEvent&) override {}
        const std::string& failure() const override { return none; }
        std::vector<std::string> finish(const std::vector<host::InputEvent>&) override { return {}; }
        std::string none;
    } files;
    Watcher w;
    host::Session session(w, &files, nullptr);
    bool sought = true;
    w.at_frame[200] = [&](host::Session& s) { sought = s.act(host::PlayerAction::to(10)); };
    session.end_after(host::Moment::at_frame(250));
    ASSERT_EQ(run(session).status, 0);
    EXPECT_FALSE(sought);
    EXPECT_EQ(w.screen.back().first, 250u);
    EXPECT_EQ(w.screen.size(), 251u) << "every frame once";
}

// Home goes back to the setup screen as the program shows it at start: paused, the
// screen shows it whole, waiting for its key, not the black frame before it.
TEST(Player, HomeWhilePausedShowsTheSetupScreen) {
    const Watcher& whole = whole_run();
    Watcher w;
    host::Session session(w, nullptr, nullptr);
    bool went = false;
    w.at_frame[600] = [](host::Session& s) { s.act({host::PlayerAction::Kind::pause}); };
    int waits = 0;
    std::pair<std::uint64_t, std::size_t> shown{};
    host::PlayerState state;
    w.while_paused = [&](host::Session& s) {
        if (++waits == 1) went = s.act({host::PlayerAction::Kind::home});
        if (waits == 2) {
            shown = w.screen.back();
            state = s.player_state();
            s.stopper().request("seen");
        }
    };
    run(session);
    ASSERT_TRUE(went);
    const std::uint64_t frame = shown.first;
    const std::size_t picture = shown.second;
    EXPECT_GT(frame, 0u);
    EXPECT_LT(frame, 140u);
    EXPECT_EQ(state.frame, frame);
    EXPECT_TRUE(state.paused);
    const auto same_frame = [&](const auto& seen) { return seen.first == frame; };
    const auto in_whole = std::find_if(whole.screen.begin(), whole.screen.end(), same_frame);
    ASSERT_NE(in_whole, whole.screen.end());
    EXPECT_EQ(picture, in_whole->second) << "frame " << frame << " as the uninterrupted run shows it";
    EXPECT_NE(picture, whole.screen.front().second) << "not the black frame 0";
}

// The text the program prints at start is told once, however often a seek starts it
// again unseen.
TEST(Player, TheConsoleTextIsToldOnceForEachProgramStartThatIsSeen) {
    const Watcher& whole = whole_run();
    ASSERT_FALSE(whole.console.empty());
    Watcher w;
    host::Session session(w, nullptr, nullptr);
    for (const std::uint64_t at : std::vector<std::uint64_t>{400, 900, 1400}) {
        w.at_frame[at] = [](host::Session& s) { s.act(host::PlayerAction::to(300)); };
    }
    run(session);
    EXPECT_GE(session.restarts(), 3u);
    EXPECT_EQ(w.console, whole.console);
}

// Asked to leave a paused show, by End, the space bar or a held button, the show goes
// on for it and leaves through its exit path, as a run with the same input does.
TEST(Player, APausedShowLeftByEndSpaceOrAHeldButtonLeavesThroughItsExitPath) {
    struct Case {
        const char* what;
        std::function<void(host::Session&)> leave;
        int abort_code;
    };
    const Case cases[] = {
        {"End", [](host::Session& s) { s.act({host::PlayerAction::Kind::end}); }, 2},
        {"the space bar", [](host::Session& s) { s.press(*host::keystroke_named("space")); }, 1},
        {"a held button", [](host::Session& s) { s.set_mouse_buttons(1); }, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Watcher w;
        host::Session session(w, nullptr, nullptr);
        w.at_frame[500] = [](host::Session& s) { s.act({host::PlayerAction::Kind::pause}); };
        int waits = 0;
        w.while_paused = [&](host::Session& s) {
            // Other keys and a second pause are dropped while paused.
            if (++waits == 1) s.press(*host::keystroke_named("x"));
            if (waits == 2) k.leave(s);
            if (waits == 3) {
                ADD_FAILURE() << "still paused";
                s.stopper().request("still paused");
            }
        };
        const host::RunResult result = run(session);
        EXPECT_EQ(result.status, 0) << result.why;
        const auto aborted = std::find_if(w.events.begin(), w.events.end(),
                                          [](const TraceEvent& e) { return e.kind == TraceEvent::Kind::abort; });
        ASSERT_NE(aborted, w.events.end()) << "it left through its exit path";
        EXPECT_EQ(aborted->value, k.abort_code);
        EXPECT_EQ(w.events.back().kind, TraceEvent::Kind::exit);
        std::string delivered;
        for (const host::InputEvent& event : session.input().delivered()) delivered += host::script_event(event) + " ";
        EXPECT_EQ(delivered.find(":x"), std::string::npos) << delivered;
        EXPECT_EQ(result.frames, w.events.back().frame);
    }
}

}  // namespace
