// A survey: a quiet run of the whole show with a given input, on the virtual clock,
// that tells where each scene's first picture is and where the show ends, and keeps a
// checkpoint at each scene's start. A live session makes one beside the show once the
// setup screen's key has come, and again whenever the input changes, so that its
// player knows the show's chapters and its end, and a seek far ahead goes on from the
// scene before the frame sought.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/play/chapters.hpp"
#include "host/core/play/checkpoint_store.hpp"
#include "host/core/play/input_queue.hpp"
#include "host/core/play/moment.hpp"
#include "host/core/play/pacer.hpp"
#include "host/core/play/side_run.hpp"
#include "platform/profile.hpp"

namespace host {

struct Survey {
    // The input it was made with: it tells about a run with that input alone.
    std::vector<InputEvent> input;
    Chapters chapters;
    // The frame in which the program ends.
    std::uint64_t last_frame = 0;
    // The program and the machine at each scene's start, in frame order.
    std::vector<std::shared_ptr<const Checkpoint>> checkpoints;
};

// The frame at which a run that `survey` tells about would begin to be seen when
// started at `moment`: the frame itself, or the scene's first picture. Nothing when
// the show never gets there: a frame past the one it ends in, or a scene it does not
// reach.
std::optional<std::uint64_t> reachable_start(const Moment& moment, const Survey& survey);

// Why a run that `survey` tells about cannot start at `moment`, as `who` ("--from")
// was given it in `typed`: the show's end named by its last frame and its length.
// Empty when it can.
std::string start_past_end(std::string_view who, std::string_view typed, const Moment& moment, const Survey& survey);

// Makes a survey; `between_frames`, when given, is called at each of its frame starts.
Survey survey_show(const std::vector<InputEvent>& input, const platform::Profile& profile,
                   const std::filesystem::path& data_directory, const std::function<void()>& between_frames = {});

// A survey made beside a show, a slice at a time (SideRun): the show's program and
// machine stay as they are between the slices.
class SurveyJob {
public:
    SurveyJob(std::vector<InputEvent> input, platform::Profile profile, std::filesystem::path data_directory);
    ~SurveyJob();
    SurveyJob(const SurveyJob&) = delete;
    SurveyJob& operator=(const SurveyJob&) = delete;

    const std::vector<InputEvent>& input() const { return input_; }
    // Works on the survey until `deadline` on `clock`, or with no clock to its end;
    // true once it is made.
    bool work(PaceClock* clock, double deadline);
    // The survey, once made.
    Survey take() { return std::move(survey_); }

private:
    std::vector<InputEvent> input_;
    Survey survey_;
    // The slice under way: until `deadline_` on `clock_` (none: to the end).
    PaceClock* clock_ = nullptr;
    double deadline_ = 0;
    SideRun run_;
};

// A host's clock that lends the time its waits would idle away to the survey under
// way: before a wait, the survey is worked on until shortly before the wait ends.
class SurveyingClock : public PaceClock {
public:
    // `work(clock, deadline)` works on the survey until `deadline` on `clock`.
    using Work = std::function<void(PaceClock& clock, double deadline)>;
    SurveyingClock(PaceClock& clock, Work work) : clock_(clock), work_(std::move(work)) {}

    double now() override { return clock_.now(); }
    void wait_until(double when, bool still) override;
    bool wakes_for_input() const override { return clock_.wakes_for_input(); }

private:
    PaceClock& clock_;
    Work work_;
};

}  // namespace host
