/*
 * Drives a live host::Session through a list of PlayerSteps and compares it with reference runs. A
 * reference run is an uninterrupted session fed the same delivered input, made on demand and
 * cached by data directory and by input script. The Viewer frontend does all the work from the
 * session's event callbacks: each look first finishes a pending check, once the screen shows the
 * player's frame, and then starts the next step. Sequences come from a seed or from bytes, both
 * through step_from; play_and_check runs one and returns the failure lines.
 */
#include "tests/support/player_sequences.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "frame/program.hpp"
#include "host/core/play/chapters.hpp"
#include "host/core/play/input_script.hpp"
#include "host/core/play/keys.hpp"
#include "host/core/play/session.hpp"
#include "tests/support/picture_fingerprint.hpp"
#include "tests/support/recording_clock.hpp"

namespace testing_support {

namespace {

using Kind = host::PlayerAction::Kind;

// True when any event carries a key; this decides whether a reference run goes to the program's
// end and whether a survey is expected.
bool has_key(const std::vector<host::InputEvent>& input) {
    return std::any_of(input.begin(), input.end(), [](const host::InputEvent& event) { return event.key.has_value(); });
}

// Joins each event's script text with commas, so equal inputs give equal text; it keys the
// reference cache and names the input in failures.
std::string script(const std::vector<host::InputEvent>& input) {
    std::string text;
    for (const host::InputEvent& event : input) {
        if (!text.empty()) text += ',';
        text += host::script_event(event);
    }
    return text;
}

// Joins frame, kind, value, scene and detail with colons, with an empty scene field for scene 0,
// so two traces compare as lists of strings and a mismatch reads as text.
std::string event_text(const platform::TraceEvent& event) {
    return std::to_string(event.frame) + ":" + std::to_string(static_cast<int>(event.kind)) + ":" +
           std::to_string(event.value) + ":" + (event.scene == 0 ? std::string() : std::string(1, event.scene)) + ":" +
           event.detail;
}

// ---- the uninterrupted run ----------------------------------------------------------------

// What an uninterrupted run with a given input shows at every frame, and traces.
struct Reference {
    std::vector<std::size_t> screen;  // a picture's fingerprint a frame
    std::vector<platform::TraceEvent> events;
    host::Chapters chapters;
    std::uint64_t last_frame = 0;
    bool whole = false;  // to the program's end
};

// Records a reference run: the fingerprint shown at each frame, and every trace event, kept in
// order and noted in the chapters for later scene_at queries.
class ReferenceWatcher : public host::Frontend {
public:
    explicit ReferenceWatcher(Reference& reference) : reference_(reference) {}
    bool shows_pictures() const override { return true; }
    void show(std::uint64_t frame, const platform::FrameImage& picture, const std::vector<std::uint8_t>*) override {
        // The new fingerprint is kept first so that the shared same_picture path writes it; an
        // unchanged frame writes the last one again.
        last_ = fingerprint(picture);
        same_picture(frame);
    }
    void same_picture(std::uint64_t frame) override {
        // Grows the list with zeros, so a frame never reported reads as 0 rather than out of
        // range.
        if (reference_.screen.size() <= frame) reference_.screen.resize(frame + 1, 0);
        reference_.screen[frame] = last_;
    }
    void traced(const platform::TraceEvent& event) override {
        reference_.events.push_back(event);
        reference_.chapters.note(event);
    }
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}

private:
    Reference& reference_;
    std::size_t last_ = 0;
};

// The uninterrupted runs made so far, by their input: kept for the process's life, so
// that the sequences of one process (a fuzzer's) share the runs of the inputs they
// share.
class References {
public:
    explicit References(std::filesystem::path data) : data_(std::move(data)) {}

    // One References per data directory, made on first use and kept in a static map for the
    // process's life; the unique_ptr keeps the returned object at one address as the map grows.
    static References& of(const std::filesystem::path& data) {
        static std::map<std::filesystem::path, std::unique_ptr<References>> made;
        std::unique_ptr<References>& references = made[data];
        if (!references) references = std::make_unique<References>(data);
        return *references;
    }

    // The run with `input`, seen at least to frame `frame`. Without a key the setup
    // screen waits for ever: such a run is made to a while past the frame.
    const Reference& run_with(const std::vector<host::InputEvent>& input, std::uint64_t frame) {
        // A few hundred runs at most: each holds a number a frame.
        if (made_.size() > 256) made_.clear();
        std::unique_ptr<Reference>& made = made_[script(input)];
        // A cached run serves when it went to the end or has seen past the frame: a screen of 800
        // entries answers frame 799, but frame 800 makes a new run.
        if (made && (made->whole || made->screen.size() > frame)) return *made;
        made = std::make_unique<Reference>();
        // Made while the session under test runs: its program's variables are put back
        // after (the machines take turns by themselves).
        const std::shared_ptr<const frame::ProgramImage> image = frame::snapshot_program_image();
        ReferenceWatcher watcher(*made);
        host::Session session(watcher, nullptr, nullptr);
        for (const host::InputEvent& event : input) session.input().add(event);
        // With a key, the input is closed and the run goes to the program's own end; without one,
        // it stops 700 frames past the asked frame, so frame 100 gives a run to frame 800.
        made->whole = has_key(input);
        if (made->whole) {
            session.input().close();
        } else {
            session.end_after(host::Moment::at_frame(frame + 700));
        }
        made->last_frame = session.run(platform::Profile{}, data_).frames;
        // Puts back the variables snapshotted before the run, so the session under test resumes
        // with its own program state.
        frame::restore_program_image(*image);
        return *made;
    }

private:
    std::filesystem::path data_;
    std::map<std::string, std::unique_ptr<Reference>> made_;
};

// ---- the viewer ----------------------------------------------------------------------------

// Carries out the steps at the session's frame starts and pauses, and checks after
// each, once what it asked for is on screen.
class Viewer : public host::Frontend {
public:
    Viewer(const std::vector<PlayerStep>& steps, References& references)
        : steps_(steps), references_(references) {}

    // Both the event callback and the paused wait lead to look, so steps go on while the player is
    // paused too.
    void take_events(host::Session& session) override { look(session); }
    void wait_for_events(host::Session& session) override { look(session); }
    // A restart empties the collected trace, since traces are compared from the program's last
    // start.
    void restarted() override { told_.clear(); }
    bool shows_pictures() const override { return true; }
    void show(std::uint64_t frame, const platform::FrameImage& picture, const std::vector<std::uint8_t>*) override {
        picture_ = fingerprint(picture);
        on_screen_ = frame;
    }
    void same_picture(std::uint64_t frame) override { on_screen_ = frame; }
    void traced(const platform::TraceEvent& event) override { told_.push_back(event); }
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}

    // After the run: whether the program ended by itself, its trace told whole.
    void check_end(const host::Session& session, const host::RunResult& result) {
        // Only a run that ended by itself is checked: not one the viewer stopped, nor one that
        // gave a reason in why.
        if (stop_asked_ || !result.why.empty()) return;
        // The reference uses the input actually delivered, seen to at least the run's last frame.
        const Reference& reference = references_.run_with(session.input().delivered(), result.frames);
        std::vector<std::string> told, expected;
        for (const platform::TraceEvent& event : told_) told.push_back(event_text(event));
        for (const platform::TraceEvent& event : reference.events) expected.push_back(event_text(event));
        if (told != expected) fail("the trace told to the end is not the uninterrupted run's");
        if (result.frames != reference.last_frame) {
            fail("the run ended in frame " + std::to_string(result.frames) + ", the uninterrupted one in " +
                 std::to_string(reference.last_frame));
        }
    }

    // Read by play_and_check after the run; checks counts the checks made, so that a sequence that
    // checked nothing can be reported.
    std::vector<std::string> failures;
    std::size_t checks = 0;

private:
    void fail(const std::string& what) {
        // Names how many steps have begun and the last action or key taken, which reads "start"
        // until one is.
        failures.push_back("after step " + std::to_string(step_) + " (" + done_ + "): " + what);
    }

    void look(host::Session& session) {
        const host::PlayerState state = session.player_state();
        if (state.seeking) return;  // unseen: nothing to check or do yet
        if (check_due_) {
            // Once the frame the player names is the one on screen, and the survey made
            // beside the show (in the clock's next wait) is there for the input so far.
            const bool on_screen = on_screen_ == state.frame;
            // With no key delivered, no survey is expected; with one, the survey must exist and
            // cover all the input, not only what was delivered.
            const bool surveyed = !has_key(session.input().delivered()) ||
                                  (session.survey() && session.survey()->input == session.input().all());
            if (!on_screen || !surveyed) {
                // Waits up to three further looks; at the fourth, a screen mismatch is reported,
                // while a missing survey falls through to check, which reports it.
                if (++looks_waited_ <= 3) return;
                if (!on_screen) {
                    fail("the player names frame " + std::to_string(state.frame) + ", the screen shows " +
                         (on_screen_ ? std::to_string(*on_screen_) : std::string("nothing")));
                }
            }
            // The picture is compared only when the screen shows the named frame; either way, the
            // pending check ends here.
            if (on_screen) check(session, state);
            check_due_ = false;
        }
        next_step(session, state);
    }

    void next_step(host::Session& session, const host::PlayerState& state) {
        if (step_ >= steps_.size()) {
            // The stop is requested once; stop_asked_ also keeps check_end from judging a run the
            // viewer cut short.
            if (!stop_asked_) session.stopper().request("the sequence is over");
            stop_asked_ = true;
            return;
        }
        const PlayerStep& step = steps_[step_];
        if (step.kind == PlayerStep::Kind::play) {
            // Nothing runs while paused: the step is passed over.
            if (!frames_left_) frames_left_ = step.frames;
            // Each unpaused look uses one frame: play 3 counts down 3, 2, 1 on three looks and
            // moves on at the fourth.
            if (!state.paused && *frames_left_ > 0) {
                --*frames_left_;
                return;
            }
            frames_left_.reset();
            ++step_;
            return;
        }
        // An action or key ends its step at once and makes a check due, with the count of waited
        // looks started again.
        done_ = step.text();
        ++step_;
        if (step.kind == PlayerStep::Kind::act) session.act(step.action);
        if (step.kind == PlayerStep::Kind::press) session.press(step.key);
        check_due_ = true;
        looks_waited_ = 0;
    }

    void check(const host::Session& session, const host::PlayerState& state) {
        ++checks;
        const std::vector<host::InputEvent>& input = session.input().delivered();
        const Reference& reference = references_.run_with(input, state.frame);
        const std::uint64_t frame = state.frame;
        // A frame past the reference's screen is one the uninterrupted run never reached.
        if (frame >= reference.screen.size()) {
            fail("the player names frame " + std::to_string(frame) + ", past the uninterrupted run's last, " +
                 std::to_string(reference.last_frame));
            return;
        }
        if (reference.screen[frame] != picture_) fail("the picture on screen is not frame " + std::to_string(frame) + "'s");
        if (state.scene != reference.chapters.scene_at(frame)) {
            fail("frame " + std::to_string(frame) + " is named scene '" + std::string(1, state.scene ? state.scene : '-') +
                 "', the uninterrupted run's is '" +
                 std::string(1, reference.chapters.scene_at(frame) ? reference.chapters.scene_at(frame) : '-') + "'");
        }
        // A survey is expected only once a key has been given; its chapters and last frame must
        // equal the reference's.
        if (has_key(input)) {
            const std::optional<host::Survey>& survey = session.survey();
            if (!survey || survey->input != session.input().all()) {
                fail("no survey with the input so far (" + script(input) + ")");
            } else {
                if (!(survey->chapters == reference.chapters)) fail("the survey's chapters are not the uninterrupted run's");
                if (survey->last_frame != reference.last_frame) {
                    fail("the survey's last frame is " + std::to_string(survey->last_frame) + ", the run's " +
                         std::to_string(reference.last_frame));
                }
            }
        }
        // The trace told since the program last started, up to the frame at hand.
        const std::uint64_t now = session.frame();
        // Both traces are cut at the session's current frame, not at the frame the player names.
        std::vector<std::string> told, expected;
        for (const platform::TraceEvent& event : told_) {
            if (event.frame < now) told.push_back(event_text(event));
        }
        for (const platform::TraceEvent& event : reference.events) {
            if (event.frame < now) expected.push_back(event_text(event));
        }
        if (told != expected) {
            std::string first;
            // Finds the first differing line, writing (none) where one list is shorter, so the
            // failure names a single line.
            for (std::size_t i = 0; i < std::max(told.size(), expected.size()) && first.empty(); ++i) {
                const std::string a = i < told.size() ? told[i] : "(none)";
                const std::string b = i < expected.size() ? expected[i] : "(none)";
                if (a != b) first = "line " + std::to_string(i) + ": told " + a + ", the run's " + b;
            }
            fail("the trace told is not the uninterrupted run's: " + first);
        }
    }

    const std::vector<PlayerStep>& steps_;
    References& references_;
    std::size_t step_ = 0;
    std::string done_ = "start";
    std::optional<std::uint64_t> frames_left_;
    bool check_due_ = false;
    int looks_waited_ = 0;
    bool stop_asked_ = false;
    std::optional<std::uint64_t> on_screen_;
    std::size_t picture_ = 0;
    std::vector<platform::TraceEvent> told_;
};

// ---- sequences ------------------------------------------------------------------------------

PlayerStep play(std::uint64_t frames) {
    return PlayerStep{PlayerStep::Kind::play, frames};
}

PlayerStep act(host::PlayerAction action) {
    return PlayerStep{PlayerStep::Kind::act, 0, action};
}

PlayerStep press(const char* key) {
    return PlayerStep{PlayerStep::Kind::press, 0, {Kind::pause}, *host::keystroke_named(key)};
}

// The step that `choice` (any number) and `amount` (0 to 65535) make.
PlayerStep step_from(unsigned choice, unsigned amount) {
    // Twenty kinds chosen by choice mod 20, four of them plays: choice 43 gives 3, a play, and
    // amount 599 makes it 1 + 599 % 300 = 300 frames.
    switch (choice % 20) {
    case 0:
    case 1:
    case 2:
    case 3: return play(1 + amount % 300);
    case 4: return act({Kind::pause});
    case 5: return act({Kind::go_on});
    case 6: return act({Kind::step});
    case 7: return act({Kind::step_back});
    case 8: return act({Kind::seconds_back});
    case 9: return act({Kind::seconds_on});
    case 10: return act(host::PlayerAction::to(amount % 9000));
    case 11: return act({Kind::scene_back});
    case 12: return act({Kind::scene_next});
    case 13: return act({Kind::slower});
    case 14: return act({Kind::faster});
    case 15: return act({Kind::home});
    case 16: return press(amount % 2 == 0 ? "c" : "x");
    case 17: return act(host::PlayerAction::at(host::Moment::at_scene(host::kSceneLetters[amount % 9])));
    case 18: return act({Kind::pause_or_go_on});
    // Choice 19: one amount in three ends the show; the rest play 1 to 50 frames.
    default: return amount % 3 == 0 ? act({Kind::end}) : play(1 + amount % 50);
    }
}

}  // namespace

// An action takes its name from the table by its kind's value, so the table's order follows
// PlayerAction::Kind; jumps add their frame or scene letter.
std::string PlayerStep::text() const {
    switch (kind) {
    case Kind::play: return "play " + std::to_string(frames);
    case Kind::press: return "press " + host::key_name(key);
    case Kind::act: break;
    }
    static const char* const names[] = {"pause",      "go on",      "pause or go on", "step",  "step back",
                                        "seconds back", "seconds on", "to frame",     "to moment", "scene back",
                                        "scene next", "slower",     "faster",         "speed", "home",
                                        "end"};
    std::string text = names[static_cast<int>(action.kind)];
    if (action.kind == host::PlayerAction::Kind::to_frame) text += " " + std::to_string(action.frame);
    if (action.kind == host::PlayerAction::Kind::to_moment) text += std::string(" scene ") + action.moment.scene;
    return text;
}

std::vector<PlayerStep> random_steps(std::uint32_t seed, std::size_t count) {
    std::mt19937 random(seed);
    // The two draws in a braced list are made left to right, so a seed always opens with a 10 to
    // 209 frame play, then c or space.
    std::vector<PlayerStep> steps = {play(10 + random() % 200), press(random() % 2 == 0 ? "c" : "space")};
    for (std::size_t i = 0; i < count; ++i) {
        const auto choice = static_cast<unsigned>(random());
        steps.push_back(step_from(choice, static_cast<unsigned>(random() % 65536)));
    }
    return steps;
}

std::vector<PlayerStep> steps_from_bytes(const std::uint8_t* data, std::size_t size) {
    std::vector<PlayerStep> steps;
    // Three bytes make a step, up to 24 steps, and one or two trailing bytes are ignored: bytes
    // 10, 0x34, 0x12 give choice 10 and amount 0x1234 = 4660, a jump to frame 4660.
    for (std::size_t i = 0; i + 2 < size && steps.size() < 24; i += 3) {
        steps.push_back(step_from(data[i], static_cast<unsigned>(data[i + 1]) | static_cast<unsigned>(data[i + 2]) << 8));
    }
    return steps;
}

std::vector<std::string> play_and_check(const std::vector<PlayerStep>& steps, const std::filesystem::path& data) {
    Viewer viewer(steps, References::of(data));
    RecordingClock clock;
    // Unlike the reference runs, this session gets a recording clock.
    host::Session session(viewer, nullptr, &clock);
    const host::RunResult result = session.run(platform::Profile{}, data);
    viewer.check_end(session, result);
    std::vector<std::string> failures = viewer.failures;
    // The viewer's own stop gives why "the sequence is over"; any other reason is reported.
    if (!result.why.empty() && result.why.find("the sequence is over") == std::string::npos) {
        failures.push_back("the run ended: " + result.why);
    }
    // Plays alone ask for no check: only an action or a key does.
    const bool asks = std::any_of(steps.begin(), steps.end(), [](const PlayerStep& step) { return step.kind != PlayerStep::Kind::play; });
    // A sequence of more than two steps, with an action or key among them, that made no check is
    // itself a failure.
    if (viewer.checks == 0 && asks && steps.size() > 2) failures.push_back("no step was checked");
    return failures;
}

}  // namespace testing_support
