// A side run: a second run of the program beside the first, in slices, with the
// program's variables and the installed machine of each side its own. Two runs of the
// whole show, one inside the other's frame starts, each hand out what they would
// alone; a body abandoned midway unwinds; what escapes a body reaches its caller.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/program.hpp"
#include "host/core/play/run.hpp"
#include "host/core/play/side_run.hpp"
#include "platform/machine.hpp"
#include "tests/support/picture_fingerprint.hpp"
#include "tests/support/show_data.hpp"
#include "video/palette.hpp"

#ifndef __EMSCRIPTEN__
#include <pthread.h>

#include <csignal>
#endif

namespace {

using host::SideRun;
using platform::Keystroke;

// What a run hands out: the picture of every fifth frame as a fingerprint (all of them
// would take long, composed), the sound, the events and the lines printed; with the
// setup screen's key pressed at frame 140.
class Recorder : public platform::Host {
public:
    explicit Recorder(Keystroke setup_key) : setup_key_(setup_key) {}

    std::function<void(std::uint64_t)> at_frame_start = [](std::uint64_t) {};
    std::vector<std::pair<std::uint64_t, std::size_t>> pictures;
    std::vector<std::uint8_t> sound;
    std::vector<std::string> events;
    std::vector<std::string> lines;

    void frame_start(std::uint64_t frame, platform::Machine& machine) override {
        if (frame == 140) machine.keyboard().press(setup_key_);
        at_frame_start(frame);
    }
    bool wants_frame(std::uint64_t frame) override { return frame % 5 == 0; }
    void frame(std::uint64_t frame, const platform::FrameImage& image) override {
        pictures.emplace_back(frame, testing_support::fingerprint(image));
    }
    void audio(std::span<const std::uint8_t> samples) override { sound.insert(sound.end(), samples.begin(), samples.end()); }
    void console_line(std::string_view line) override { lines.emplace_back(line); }
    void notice(std::string_view message) override { lines.emplace_back(message); }
    void trace(const platform::TraceEvent& e) override {
        events.push_back(std::to_string(e.frame) + ":" + std::to_string(static_cast<int>(e.kind)) + ":" +
                         std::to_string(e.value) + ":" + std::string(1, e.scene) + ":" + e.detail);
    }

private:
    Keystroke setup_key_;
};

constexpr Keystroke kSound{0x2E, 'c'};
constexpr Keystroke kSilence{0x39, ' '};

struct Outcome {
    int status = -1;
    std::uint64_t end_frame = 0;
    std::vector<std::pair<std::uint64_t, std::size_t>> pictures;
    std::vector<std::uint8_t> sound;
    std::vector<std::string> events;
    std::vector<std::string> lines;
};

// The whole show on a machine of its own, under `host`.
Outcome run_show(Recorder& host) {
    platform::Machine machine(platform::Profile{}, &host, testing_support::generated_data());
    Outcome outcome;
    outcome.status = host::run_program_on(machine);
    outcome.end_frame = machine.frame();
    outcome.pictures = std::move(host.pictures);
    outcome.sound = std::move(host.sound);
    outcome.events = std::move(host.events);
    outcome.lines = std::move(host.lines);
    return outcome;
}

Outcome run_alone(Keystroke setup_key) {
    Recorder host(setup_key);
    return run_show(host);
}

// Where two records first differ, for the message: their sizes when one is the
// other's beginning.
template <typename Record>
std::string first_difference(const Record& got, const Record& expected) {
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
        if (got[i] != expected[i]) return "they differ first at entry " + std::to_string(i);
    }
    return std::to_string(got.size()) + " entries against " + std::to_string(expected.size());
}

void expect_same_run(const Outcome& got, const Outcome& alone, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_EQ(got.status, alone.status);
    EXPECT_EQ(got.end_frame, alone.end_frame);
    EXPECT_TRUE(got.pictures == alone.pictures) << "the pictures: " << first_difference(got.pictures, alone.pictures);
    EXPECT_TRUE(got.sound == alone.sound) << "the sound: " << first_difference(got.sound, alone.sound);
    EXPECT_EQ(got.events, alone.events);
    EXPECT_EQ(got.lines, alone.lines);
}

TEST(SideRun, TwoRunsOfTheShowOneInsideTheOthersFrameStartsEachHandOutWhatItWouldAlone) {
    const Outcome with_sound = run_alone(kSound);
    const Outcome in_silence = run_alone(kSilence);
    ASSERT_EQ(with_sound.status, 0);
    ASSERT_EQ(in_silence.status, 0);
    // The two runs differ: a side that handed out the other's would show.
    ASSERT_NE(with_sound.sound, in_silence.sound);

    // The side run goes three frames a slice: it ends while the watched run goes on.
    Outcome side;
    std::uint64_t side_slices = 0;
    SideRun survey([&] {
        Recorder host(kSilence);
        host.at_frame_start = [](std::uint64_t frame) {
            if (frame % 3 == 2) SideRun::yield();
        };
        side = run_show(host);
    });
    Recorder watched_host(kSound);
    std::uint64_t side_ended_at = 0;
    watched_host.at_frame_start = [&](std::uint64_t frame) {
        if (survey.ended()) return;
        survey.resume();
        ++side_slices;
        if (survey.ended()) side_ended_at = frame;
    };
    const Outcome watched = run_show(watched_host);
    ASSERT_TRUE(survey.ended()) << "the side run had not ended with the watched one";
    EXPECT_GT(side_slices, in_silence.end_frame / 4) << "the side run went in slices";
    EXPECT_LT(side_ended_at, watched.end_frame / 2);

    expect_same_run(watched, with_sound, "the watched run, with sound");
    expect_same_run(side, in_silence, "the side run, in silence");
}

// What the caller of a side run leaves in place: a machine of its own at a moment of
// its own, or none; and a value of its own in the program's variables.
struct CallerCase {
    const char* what;
    bool has_machine;
};

class SideRunCaller : public ::testing::TestWithParam<CallerCase> {
protected:
    static constexpr platform::Time kCallerTime = 3 * platform::kUnitsPerFrame + 17;
    static constexpr platform::Time kBodyTime = 5 * platform::kUnitsPerFrame + 29;
    static constexpr std::uint8_t kCallerValue = 0x11;
    static constexpr std::uint8_t kBodyValue = 0x22;

    platform::Machine machine{platform::Profile{}, nullptr, "."};
    std::optional<platform::MachineScope> scope;

    void SetUp() override {
        if (GetParam().has_machine) {
            scope.emplace(machine);
            frame::load_program_image();
            machine.advance_to(kCallerTime);
        }
        video::palettes.working_palette[0] = kCallerValue;
    }

    // The caller's machine and variables are in place, its inline accesses reaching its
    // machine as before.
    void expect_caller_in_place() {
        EXPECT_EQ(video::palettes.working_palette[0], kCallerValue);
        if (GetParam().has_machine) {
            ASSERT_EQ(platform::detail::installed_machine, &machine);
            EXPECT_EQ(platform::detail::direct_access.now, kCallerTime);
            EXPECT_EQ(machine.now(), kCallerTime);
        } else {
            EXPECT_EQ(platform::detail::installed_machine, nullptr);
            EXPECT_EQ(platform::detail::direct_access.now, 0u);
            EXPECT_EQ(platform::detail::direct_access.text, nullptr);
        }
    }

    // What a body saw of the machine and variables at the start of each slice.
    struct Seen {
        bool own_machine;
        platform::Time now;
        platform::Time direct_now;
        std::uint8_t value;
        bool operator==(const Seen&) const = default;
    };
    static Seen seen(const platform::Machine& own) {
        return {platform::detail::installed_machine == &own, platform::current_machine().now(),
                platform::detail::direct_access.now, video::palettes.working_palette[0]};
    }
};

TEST_P(SideRunCaller, AnAbandonedBodyUnwindsAndTheCallersMachineAndVariablesStay) {
    bool unwound = false;
    bool scope_closed = false;
    std::vector<Seen> slices;
    {
        SideRun side([&] {
            struct Mark {
                bool& done;
                ~Mark() { done = true; }
            } unwinding{unwound};
            platform::Machine own(platform::Profile{}, nullptr, ".");
            {
                struct ScopeEnd {
                    bool& closed;
                    ~ScopeEnd() { closed = platform::detail::installed_machine == nullptr; }
                } scope_end{scope_closed};
                platform::MachineScope own_scope(own);
                frame::load_program_image();
                own.advance_to(kBodyTime);
                video::palettes.working_palette[0] = kBodyValue;
                for (;;) {
                    slices.push_back(seen(own));
                    SideRun::yield();
                    ++video::palettes.working_palette[0];
                }
            }
        });
        for (int slice = 0; slice < 3; ++slice) {
            side.resume();
            expect_caller_in_place();
            ASSERT_FALSE(side.ended());
        }
        EXPECT_FALSE(unwound);
    }
    EXPECT_TRUE(unwound);
    EXPECT_TRUE(scope_closed) << "the body's machine was installed over another";
    expect_caller_in_place();
    // Each slice went on from the variables and machine that the last one left.
    std::vector<Seen> expected;
    for (std::uint8_t value = kBodyValue; value < kBodyValue + 3; ++value) {
        expected.push_back({true, kBodyTime, kBodyTime, value});
    }
    EXPECT_TRUE(slices == expected);
}

TEST_P(SideRunCaller, AnExceptionThatEscapesTheBodyReachesTheCallerOfResume) {
    // Thrown in the body's first slice and in a later one.
    for (const int yields : {0, 2}) {
        SCOPED_TRACE(yields);
        SideRun side([yields] {
            platform::Machine own(platform::Profile{}, nullptr, ".");
            platform::MachineScope own_scope(own);
            video::palettes.working_palette[0] = kBodyValue;
            for (int i = 0; i < yields; ++i) SideRun::yield();
            throw std::runtime_error("the body failed");
        });
        for (int i = 0; i < yields; ++i) side.resume();
        EXPECT_FALSE(side.ended());
        try {
            side.resume();
            ADD_FAILURE() << "resume() returned";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "the body failed");
        }
        EXPECT_TRUE(side.ended());
        expect_caller_in_place();
    }
}

INSTANTIATE_TEST_SUITE_P(Callers, SideRunCaller,
                         ::testing::Values(CallerCase{"with_a_machine", true}, CallerCase{"with_none", false}),
                         [](const auto& caller) { return std::string(caller.param.what); });

TEST(SideRun, InsideHoldsWithinABodyAloneAndAYieldReturnsToTheBodysOwnCaller) {
    std::vector<std::string> log;
    const auto note = [&](const std::string& what) { log.push_back(what + (SideRun::inside() ? " inside" : " outside")); };
    note("caller");
    SideRun outer([&] {
        note("outer");
        SideRun inner([&] {
            note("inner");
            SideRun::yield();
            note("inner again");
        });
        inner.resume();
        note("outer after inner's slice");
        SideRun::yield();
        inner.resume();
        note(inner.ended() ? "outer, inner ended" : "outer, inner going on");
    });
    outer.resume();
    note("caller after outer's slice");
    outer.resume();
    note(outer.ended() ? "caller, outer ended" : "caller, outer going on");
    const std::vector<std::string> expected = {
        "caller outside", "outer inside",        "inner inside", "outer after inner's slice inside",
        "caller after outer's slice outside", "inner again inside", "outer, inner ended inside",
        "caller, outer ended outside"};
    EXPECT_EQ(log, expected);
}

#ifndef __EMSCRIPTEN__
TEST(SideRun, TheStopSignalsStayWithTheThreadThatRunsTheShow) {
    const auto blocked = [](int signal) {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        return sigismember(&mask, signal) == 1;
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_FALSE(blocked(signal));
        bool blocked_in_body = false;
        SideRun side([&] { blocked_in_body = blocked(signal); });
        side.resume();
        EXPECT_TRUE(blocked_in_body);
        EXPECT_FALSE(blocked(signal)) << "the caller's mask changed";
    }
}
#endif

}  // namespace
