#include "host/core/play/run.hpp"

#include <exception>

#include "frame/program.hpp"
#include "platform/pc.hpp"

namespace host {

int run_program_on(platform::Machine& machine) {
    platform::MachineScope scope(machine);
    int status = 1;
    try {
        machine.advance_to(0);  // power on: the first display period begins
        frame::run_program();
    } catch (const platform::ProgramEnded& ended) {
        status = ended.status;
    } catch (...) {
        machine.finish();  // the host gets the sound made up to here
        throw;
    }
    machine.finish();
    return status;
}

namespace {

// A frontend that sees and hears nothing, and notes where the scenes begin.
class SurveyFrontend : public Frontend {
public:
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void traced(const platform::TraceEvent& event) override {
        for (const char scene : kSceneLetters) {
            if (begins_scene(event, scene)) survey.chapters.push_back({scene, event.frame + 1});
        }
    }
    Survey survey;
};

}  // namespace

Survey survey_show(const std::vector<InputEvent>& input, const platform::Profile& profile,
                   const std::filesystem::path& data_directory) {
    SurveyFrontend quiet;
    Session session(quiet, nullptr, nullptr);
    for (const InputEvent& event : input) session.input().add(event);
    session.input().close();
    const RunResult result = run_session(session, profile, data_directory);
    quiet.survey.last_frame = result.frames;
    quiet.survey.checkpoints = session.take_checkpoints();
    return quiet.survey;
}

RunResult run_session(Session& session, const platform::Profile& profile, const std::filesystem::path& data_directory) {
    RunResult result;
    for (bool again = true; again;) {
        again = false;
        try {
            platform::Machine machine(profile, &session, data_directory);
            struct Ended {
                RunResult& result;
                const platform::Machine& machine;
                ~Ended() { result.frames = machine.frame(); }
            } ended{result, machine};
            result.status = session.stopper().exit_status(run_program_on(machine));
        } catch (const SessionRestart&) {
            // A seek back: the program starts again, and runs unseen to the frame sought.
            session.restart();
            if (session.wants_survey()) session.surveyed(survey_show(session.survey_input(), profile, data_directory));
            again = true;
        } catch (const HostStop& stop) {
            result.status = stop.status;
            result.why = stop.reason;
        } catch (const std::exception& error) {
            result.status = 1;
            result.why = error.what();
        }
    }
    session.finish();
    result.input = session.input().delivered();
    // Every way out comes here: the files are finished whole, whatever happened.
    if (Recording* recording = session.recording()) result.problems = recording->finish(result.input);
    if (!result.problems.empty() && result.status == 0) result.status = 1;
    return result;
}

void report(const RunResult& result, std::ostream& out) {
    for (const std::string& problem : result.problems) out << "zekdemo: " << problem << "\n";
    if (!result.why.empty()) out << "zekdemo: " << result.why << "\n";
}

}  // namespace host
