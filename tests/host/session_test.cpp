// The session that every host runs the show in: the pictures it hands a host that
// shows them are, frame by frame, those the VGA composes, though it composes only
// what changed; a run to a scene is unseen, unheard and unpaced until the scene
// begins; a paused show takes no keys and sees no buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/play/input_script.hpp"
#include "host/core/cli/options.hpp"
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

// A frontend that shows pictures: it keeps, for each frame, a fingerprint of the
// picture on its screen, and does at given frames what a viewer would.
class ViewerFrontend : public host::Frontend {
public:
    bool shows = true;
    std::map<std::uint64_t, std::function<void(host::Session&)>> at_frame;
    std::function<void(host::Session&)> while_paused;
    std::vector<std::pair<std::uint64_t, std::size_t>> screen;  // frame, picture
    std::vector<std::uint64_t> shown_at;                         // the frame that had begun
    std::optional<double> latency;
    double picture_latency_seconds = 0;
    std::uint64_t composed = 0;
    std::uint64_t kept_shown = 0;
    std::vector<std::uint64_t> sound_frames;  // the frames in which sound came
    std::vector<TraceEvent> events;
    std::vector<std::string> states;
    std::uint64_t frame = 0;

    void frame_begins(std::uint64_t f) override { frame = f; }
    void take_events(host::Session& session) override {
        if (const auto action = at_frame.find(frame); action != at_frame.end()) action->second(session);
    }
    void wait_for_events(host::Session& session) override { while_paused(session); }
    void state_changed(host::Session& session) override {
        states.push_back(std::to_string(session.frame()) + (session.player_state().paused ? ":paused" : ":going"));
    }
    bool shows_pictures() const override { return shows; }
    void show(std::uint64_t f, const platform::FrameImage& picture, const std::vector<std::uint8_t>* rows) override {
        (rows == nullptr ? composed : kept_shown) += 1;
        screen.emplace_back(f, fingerprint(picture));
        shown_at.push_back(frame);
    }
    void same_picture(std::uint64_t f) override {
        screen.emplace_back(f, screen.empty() ? 0 : screen.back().second);
        shown_at.push_back(frame);
    }
    std::optional<double> sound_latency() override { return latency; }
    double picture_latency() override { return picture_latency_seconds; }
    void play(std::span<const std::uint8_t>) override {
        if (sound_frames.empty() || sound_frames.back() != frame) sound_frames.push_back(frame);
    }
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void traced(const TraceEvent& event) override { events.push_back(event); }
};

// Files for a session: every frame composed, and its fingerprint kept.
class EveryFrame : public host::Recording {
public:
    std::vector<std::pair<std::uint64_t, std::size_t>> frames;
    std::string none;

    bool wants_frame(std::uint64_t) const override { return true; }
    void frame(std::uint64_t f, const platform::FrameImage& image) override { frames.emplace_back(f, fingerprint(image)); }
    void audio(std::span<const std::uint8_t>) override {}
    void trace(const TraceEvent&) override {}
    const std::string& failure() const override { return none; }
    std::vector<std::string> finish(const std::vector<host::InputEvent>&) override { return {}; }
};

host::RunResult run_scripted(host::Session& session, const char* script) {
    for (const host::InputEvent& event : host::parse_input_script(script)) session.input().add(event);
    session.input().close();
    return session.run(platform::Profile{}, testing_support::generated_data());
}

TEST(Session, ThePictureOnScreenIsAtEveryFrameTheOneTheVgaComposes) {
    ViewerFrontend viewer;
    host::Session shown(viewer, nullptr, nullptr);
    const host::RunResult seen = run_scripted(shown, host::kDefaultHeadlessInput);
    ASSERT_EQ(seen.status, 0) << seen.why;

    ViewerFrontend files_only;
    files_only.shows = false;
    EveryFrame every;
    host::Session recorded(files_only, &every, nullptr);
    ASSERT_EQ(run_scripted(recorded, host::kDefaultHeadlessInput).frames, seen.frames);

    ASSERT_EQ(viewer.screen.size(), every.frames.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < every.frames.size(); ++i) {
        ASSERT_EQ(viewer.screen[i].first, every.frames[i].first) << "one picture a frame";
        if (viewer.screen[i].second != every.frames[i].second && wrong++ == 0) {
            ADD_FAILURE() << "the first wrong picture is frame " << every.frames[i].first;
        }
    }
    EXPECT_EQ(wrong, 0u);
    // The setup screen's 140 frames hold four pictures, its blink states; the end's
    // text screen one. Nothing composes what was composed before.
    EXPECT_LT(viewer.composed, every.frames.size() - 130) << viewer.composed << " of " << every.frames.size();
    EXPECT_GT(viewer.kept_shown, 10u);
}

// The frame in which scene `scene` begins.
std::uint64_t first_scene_frame(const std::vector<TraceEvent>& events, char scene) {
    const auto found = std::find_if(events.begin(), events.end(),
                                    [&](const TraceEvent& e) { return host::begins_scene(e, scene); });
    return found == events.end() ? UINT64_MAX : found->frame;
}

// The frame of the first event of a kind in a trace.
std::uint64_t first_frame(const std::vector<TraceEvent>& events, TraceEvent::Kind kind) {
    const auto found =
        std::find_if(events.begin(), events.end(), [&](const TraceEvent& e) { return e.kind == kind; });
    return found == events.end() ? UINT64_MAX : found->frame;
}

TEST(Session, OnceTheSoundMovesEachPictureWaitsUntilItsSoundIsHeard) {
    ViewerFrontend at_once;
    host::Session plain(at_once, nullptr, nullptr);
    ASSERT_EQ(run_scripted(plain, "10:c").status, 0);

    // A sound device that plays what it is given 100 ms later: seven frames.
    ViewerFrontend viewer;
    viewer.latency = 0.1;
    host::Session session(viewer, nullptr, nullptr);
    // Held once in mid-show: the screen shows the machine's frame at once.
    session.hold_after(3'000);
    std::uint64_t shown_when_held = 0;
    viewer.while_paused = [&](host::Session& s) {
        shown_when_held = viewer.screen.back().first;
        s.hold_after(std::nullopt);
    };
    ASSERT_EQ(run_scripted(session, "10:c").status, 0);
    EXPECT_EQ(shown_when_held, 3'000u);

    // The same pictures, in the same order, each once.
    ASSERT_EQ(viewer.screen.size(), at_once.screen.size());
    for (std::size_t i = 0; i < viewer.screen.size(); ++i) ASSERT_EQ(viewer.screen[i], at_once.screen[i]) << i;
    // The first cue starts the sound, in the frame that scene A begins.
    const std::uint64_t sound = first_frame(viewer.events, TraceEvent::Kind::cue);
    ASSERT_LT(sound, 100u);
    std::size_t late = 0;
    for (std::size_t i = 0; i < viewer.screen.size(); ++i) {
        const std::uint64_t frame = viewer.screen[i].first;
        const std::uint64_t shown = viewer.shown_at[i];
        if (frame <= sound) {
            EXPECT_EQ(shown, frame) << "before the sound moves, at once";
        } else if (frame > sound && frame < 2'990) {
            late += shown == frame + 7;
        }
    }
    EXPECT_EQ(late, 2'990 - sound - 1) << "after it, seven frames later";
}

TEST(Session, APictureSeenLaterThanItIsShownIsHeldBackThatMuchLess) {
    // Sound heard 100 ms on, a picture seen a 60 Hz display's frame after it is shown:
    // 83 ms, six frames.
    ViewerFrontend viewer;
    viewer.latency = 0.1;
    viewer.picture_latency_seconds = 1.0 / 60;
    host::Session session(viewer, nullptr, nullptr);
    ASSERT_EQ(run_scripted(session, "10:c").status, 0);
    const std::uint64_t sound = first_frame(viewer.events, TraceEvent::Kind::cue);
    std::size_t late = 0;
    std::size_t after_sound = 0;
    for (std::size_t i = 0; i < viewer.screen.size() && viewer.screen[i].first < 2'000; ++i) {
        if (viewer.screen[i].first <= sound) continue;
        ++after_sound;
        late += viewer.shown_at[i] == viewer.screen[i].first + 6;
    }
    EXPECT_GT(after_sound, 1'000u);
    EXPECT_EQ(late, after_sound);
}

TEST(Session, ASilentShowsPicturesAreShownAtOnce) {
    ViewerFrontend viewer;
    viewer.latency = 0.1;
    host::Session session(viewer, nullptr, nullptr);
    const host::RunResult result = run_scripted(session, "10:x");
    ASSERT_EQ(result.status, 0);
    ASSERT_GT(viewer.screen.size(), 8'000u);
    for (std::size_t i = 0; i < viewer.screen.size(); ++i) {
        ASSERT_EQ(viewer.shown_at[i], viewer.screen[i].first) << "frame " << viewer.screen[i].first;
    }
}

TEST(Session, ARunToASceneIsUnseenUnheardAndUnpacedUntilItsFirstPicture) {
    ViewerFrontend viewer;
    testing_support::RecordingClock clock;
    host::Session session(viewer, nullptr, &clock);
    session.start_at(host::Moment::at_scene('C'));
    viewer.while_paused = [](host::Session&) {};
    const host::RunResult result = run_scripted(session, "10:c");
    ASSERT_EQ(result.status, 0) << result.why;

    const std::uint64_t first = first_scene_frame(viewer.events, 'C') + 1;
    ASSERT_FALSE(viewer.screen.empty());
    EXPECT_EQ(viewer.screen.front().first, first);
    EXPECT_EQ(viewer.screen.back().first, result.frames) << "seen from the scene to the end";
    ASSERT_FALSE(viewer.sound_frames.empty());
    EXPECT_GE(viewer.sound_frames.front(), first);
    // Paced from the scene's first picture on, not before.
    EXPECT_EQ(clock.waits.size(), result.frames - first);
    // Seen from there on; and in the clock's first wait, the survey made beside the
    // show, told as a change too.
    EXPECT_EQ(viewer.states, (std::vector<std::string>{std::to_string(first) + ":going", std::to_string(first + 1) + ":going"}));
    ASSERT_TRUE(session.survey());
    EXPECT_EQ(session.survey()->chapters.frame_of('C'), first);
    EXPECT_EQ(session.survey()->last_frame, result.frames);
}

TEST(Session, OnTheWayToASceneTheProgramsWaitForAKeyIsShownUntilTheViewerGivesIt) {
    ViewerFrontend viewer;
    host::Session session(viewer, nullptr, nullptr);
    session.start_at(host::Moment::at_scene('B'));
    viewer.at_frame[300] = [](host::Session& s) { s.press(*host::keystroke_named("c")); };
    session.end_after(host::Moment::at_scene('C'));
    const host::RunResult result = session.run(platform::Profile{}, testing_support::generated_data());
    ASSERT_EQ(result.status, 0) << result.why;
    // The setup screen, from half a second of waiting to the key; then nothing until
    // scene B; then scene B to its last frame.
    const std::uint64_t first_b = first_scene_frame(viewer.events, 'B') + 1;
    const std::uint64_t first_c = first_scene_frame(viewer.events, 'C') + 1;
    std::vector<std::uint64_t> shown;
    for (const auto& [frame, picture] : viewer.screen) shown.push_back(frame);
    ASSERT_GT(shown.size(), 100u);
    EXPECT_EQ(shown.front(), 36u);
    const auto gap = std::adjacent_find(shown.begin(), shown.end(), [](auto a, auto b) { return b != a + 1; });
    ASSERT_NE(gap, shown.end());
    EXPECT_EQ(*gap, 300u);
    EXPECT_EQ(*(gap + 1), first_b);
    EXPECT_EQ(shown.back(), first_c - 1);
    EXPECT_EQ(result.frames, first_c);
}

TEST(Session, APausedShowTakesNoKeysAndSeesNoButtons) {
    ViewerFrontend viewer;
    host::Session session(viewer, nullptr, nullptr);
    platform::Machine machine(platform::Profile{}, &session.host());
    const auto press = [&](const char* name) { session.press(*host::keystroke_named(name)); };
    viewer.at_frame[2] = [&](host::Session& s) {
        press("a");
        s.set_mouse_buttons(1);
    };
    viewer.at_frame[3] = [&](host::Session& s) {
        s.act({host::PlayerAction::Kind::pause});
        press("b");
    };
    int waits = 0;
    viewer.while_paused = [&](host::Session& s) {
        press("c");
        if (++waits == 2) s.act({host::PlayerAction::Kind::go_on});
    };
    std::vector<std::uint16_t> buttons;  // as the machine has them at each frame
    for (std::uint64_t frame = 1; frame <= 4; ++frame) {
        machine.advance_to(platform::frame_start(frame));
        buttons.push_back(machine.mouse().button_status());
    }
    std::string keys;
    while (const auto key = machine.keyboard().take()) keys += host::key_name(*key);
    EXPECT_EQ(keys, "a");
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(viewer.states, (std::vector<std::string>{"3:paused", "3:going"}));
    // The button is held all along: the machine saw it let go while the show was
    // paused, and held again when it went on.
    std::string delivered;
    for (const auto& event : session.input().delivered()) delivered += host::script_event(event) + " ";
    EXPECT_EQ(delivered, "2:a 2:mouse=1 3:mouse=0 3:mouse=1 ");
    EXPECT_EQ(buttons, (std::vector<std::uint16_t>{0, 1, 1, 1}));
}

TEST(Session, AHeldShowKeepsTheKeysPressedMeanwhileForTheFrameItGoesOnWith) {
    ViewerFrontend viewer;
    host::Session session(viewer, nullptr, nullptr);
    platform::Machine machine(platform::Profile{}, &session.host());
    session.hold_after(2);
    std::vector<std::uint64_t> waits;  // the frames held
    viewer.while_paused = [&](host::Session& s) {
        waits.push_back(s.frame());
        s.press(*host::keystroke_named("c"));
        if (waits.size() == 3) s.hold_after(5);  // on to the next hold
        if (waits.size() == 4) s.hold_after(std::nullopt);
    };
    machine.advance_to(platform::frame_start(8));
    EXPECT_EQ(waits, (std::vector<std::uint64_t>{3, 3, 3, 6}));
    EXPECT_EQ(viewer.states, (std::vector<std::string>{"3:going", "6:going"}));
    std::string delivered;
    for (const auto& event : session.input().delivered()) delivered += host::script_event(event) + " ";
    EXPECT_EQ(delivered, "3:c 3:c 3:c 6:c ");
}

}  // namespace
