/*
 * Surveys the show by running it in a Session with no recording and no clock, whose frontend only
 * collects chapters. The whole input is queued and closed before the run. SurveyJob runs that
 * survey inside a SideRun and yields from the between-frames hook once a slice's deadline has
 * passed. SurveyingClock calls the work function before each wait, so the survey uses time the
 * host would otherwise idle away.
 */
#include "host/core/play/survey.hpp"

#include <algorithm>
#include <string>

#include "host/core/play/session.hpp"

namespace host {

namespace {

// A frontend that sees and hears nothing, and notes where the scenes begin.
class SurveyFrontend : public Frontend {
public:
    explicit SurveyFrontend(const std::function<void()>& between_frames) : between_frames_(between_frames) {}
    void frame_begins(std::uint64_t) override {
        if (between_frames_) between_frames_();
    }
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void traced(const platform::TraceEvent& event) override { chapters.note(event); }
    Chapters chapters;

private:
    // Only a reference is kept, so the function must outlive the frontend; survey_show's parameter
    // does for the whole run.
    const std::function<void()>& between_frames_;
};

}  // namespace

std::optional<std::uint64_t> reachable_start(const Moment& moment, const Survey& survey) {
    if (moment.kind == Moment::Kind::scene) return survey.chapters.frame_of(moment.scene);
    // With last_frame 5000, frame 5000 is reachable and 5001 is not.
    if (moment.frame > survey.last_frame) return std::nullopt;
    return moment.frame;
}

std::string start_past_end(std::string_view who, std::string_view typed, const Moment& moment, const Survey& survey) {
    if (reachable_start(moment, survey)) return {};
    const std::string end = "the show ends in frame " + std::to_string(survey.last_frame) + ", " +
                            clock_text(survey.last_frame) + " from its start";
    const std::string given = std::string(who) + " " + std::string(typed);
    if (moment.kind == Moment::Kind::scene) return given + ": " + end + ", before scene " + moment.scene + " begins";
    return given + " is past the show's end: " + end;
}

Survey survey_show(const std::vector<InputEvent>& input, const platform::Profile& profile,
                   const std::filesystem::path& data_directory, const std::function<void()>& between_frames) {
    SurveyFrontend quiet(between_frames);
    Session session(quiet, nullptr, nullptr);
    for (const InputEvent& event : input) session.input().add(event);
    session.input().close();
    const RunResult result = session.run(profile, data_directory);
    // The frame the run ended in becomes last_frame.
    return Survey{input, quiet.chapters, result.frames, session.take_checkpoints()};
}

SurveyJob::SurveyJob(std::vector<InputEvent> input, platform::Profile profile, std::filesystem::path data_directory)
    : input_(std::move(input)),
      run_([this, profile = std::move(profile), data_directory = std::move(data_directory)] {
          // The survey gives the show its turn once the slice's time is up.
          survey_ = survey_show(input_, profile, data_directory, [this] {
              // With no clock this never yields, so a single resume runs the survey to its end.
              if (clock_ != nullptr && clock_->now() >= deadline_) SideRun::yield();
          });
      }) {}

SurveyJob::~SurveyJob() = default;

bool SurveyJob::work(PaceClock* clock, double deadline) {
    // Resuming an ended SideRun throws logic_error, so the finished case returns first.
    if (run_.ended()) return true;
    clock_ = clock;
    deadline_ = deadline;
    run_.resume();
    return run_.ended();
}

void SurveyingClock::wait_until(double when, bool still) {
    // A slice ends well before the wait does, and leaves the host time of its own.
    constexpr double kMargin = 0.002;
    constexpr double kLongestSlice = 0.004;
    const double now = clock_.now();
    // For example, now 1.000 and when 1.010 give a slice until min(1.008, 1.004) = 1.004; at now
    // 1.009 there is no slice, only the wait.
    if (now < when - kMargin) work_(clock_, std::min(when - kMargin, now + kLongestSlice));
    clock_.wait_until(when, still);
}

}  // namespace host
