#include "host/core/play/survey.hpp"

#include "frame/program.hpp"
#include "host/core/play/session.hpp"

namespace host {

namespace {

// A frontend that sees and hears nothing, and notes where the scenes begin.
class SurveyFrontend : public Frontend {
public:
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void traced(const platform::TraceEvent& event) override { chapters.note(event); }
    Chapters chapters;
};

}  // namespace

Survey survey_show(const std::vector<InputEvent>& input, const platform::Profile& profile,
                   const std::filesystem::path& data_directory) {
    SurveyFrontend quiet;
    Session session(quiet, nullptr, nullptr);
    for (const InputEvent& event : input) session.input().add(event);
    session.input().close();
    const RunResult result = session.run(profile, data_directory);
    return Survey{input, quiet.chapters, result.frames, session.take_checkpoints()};
}

SurveyJob::SurveyJob(std::vector<InputEvent> input, platform::Profile profile, std::filesystem::path data_directory)
    : input_(std::move(input)), profile_(std::move(profile)), data_directory_(std::move(data_directory)) {}

SurveyJob::~SurveyJob() = default;

bool SurveyJob::work(PaceClock*, double) {
    if (done_) return true;
    // The survey's program runs in place of the show's, whose variables are put back
    // after it; its machine is installed over the show's meanwhile.
    const std::shared_ptr<const frame::ProgramImage> show = frame::snapshot_program_image();
    survey_ = survey_show(input_, profile_, data_directory_);
    frame::restore_program_image(*show);
    done_ = true;
    return true;
}

void SurveyingClock::wait_until(double when, bool still) {
    // What the survey does in a slice is done well before the wait ends.
    constexpr double kMargin = 0.002;
    if (clock_.now() < when - kMargin) work_(clock_, when - kMargin);
    clock_.wait_until(when, still);
}

}  // namespace host
