// The EMS store's failures while the show runs: a mapping that fails during the loads
// or the scenes, and a release that fails, each reached through a machine profile.
#include <gtest/gtest.h>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/show_data.hpp"
#include "tests/support/show_run.hpp"

namespace {

using namespace platform;
using namespace testing_support;

constexpr const char* kDriverError = "Ohh dear, an error has occured, with your EMS driver...";
constexpr const char* kCannotFree = "Dratt, can't free the allocated EMS, better reset...";

ShowRun run_profile(const std::string& profile, Keystroke setup_key = {0x2E, 'c'}) {
    ShowRun run;
    ShowRunOptions options;
    options.profile = profile;
    options.data_directory = generated_data();
    options.keys.insert({0, setup_key});
    run_show(run, options);
    return run;
}

std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

struct MapFailure {
    const char* profile;
    bool sampler_running;  // the failing mapping comes after the player has started
};

class EmsMapFailure : public ::testing::TestWithParam<MapFailure> {};

TEST_P(EmsMapFailure, TextModeMessageSoundStoppedOneReleaseThenTheEnd) {
    const ShowRun run = run_profile(GetParam().profile);
    EXPECT_EQ(run.status, 1);
    ASSERT_FALSE(run.host.lines.empty());
    EXPECT_EQ(run.host.lines.back(), kDriverError);
    EXPECT_EQ(trimmed(run.screen)[0], kDriverError);
    EXPECT_EQ(run.host.events_of(TraceEvent::Kind::mode).back().value, 3);
    EXPECT_EQ(run.ems_handles_in_use, 0u);  // the one release succeeded
    EXPECT_EQ(run.timer_vector, Machine::kBiosTimerHandler);
    EXPECT_EQ(run.timer_divisor, GetParam().sampler_running ? 0xFFFF : 0);
    EXPECT_EQ(count(run.host.lines, kCannotFree), 0u);
}

INSTANTIATE_TEST_SUITE_P(Calls, EmsMapFailure,
                         ::testing::Values(MapFailure{"default,ems-fail=map:1", false},   // the first load
                                           MapFailure{"default,ems-fail=map:31", false},  // the last load
                                           MapFailure{"default,ems-fail=map:32", true},   // step 7
                                           MapFailure{"default,ems-fail=map:44", true},   // the second picture
                                           MapFailure{"default,ems-fail=map:62", true})); // before scene I

TEST(EmsStore, FailedReleaseAfterAMappingFailureGivesOneDrattMessage) {
    const ShowRun run = run_profile("default,ems-fail=map:40+free");
    EXPECT_EQ(run.status, 1);
    ASSERT_GE(run.host.lines.size(), 2u);
    EXPECT_EQ(run.host.lines[run.host.lines.size() - 2], kDriverError);
    EXPECT_EQ(run.host.lines.back(), kCannotFree);
    EXPECT_EQ(count(run.host.lines, kCannotFree), 1u);
    EXPECT_EQ(run.ems_handles_in_use, 1u);
}

TEST(EmsStore, FailedReleaseAtTheNormalEndGivesOneDrattMessage) {
    for (const Keystroke key : {Keystroke{0x2E, 'c'}, Keystroke{0x39, ' '}}) {
        const ShowRun run = run_profile("default,ems-fail=free", key);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.host.lines.back(), kCannotFree);
        EXPECT_EQ(count(run.host.lines, kCannotFree), 1u);
        EXPECT_EQ(trimmed(run.screen)[0], kCannotFree);  // after a fresh text mode
        // the sound had ended first
        EXPECT_EQ(run.timer_vector, Machine::kBiosTimerHandler);
    }
}

}  // namespace
