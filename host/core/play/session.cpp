#include "host/core/play/session.hpp"

#include <exception>
#include <memory>
#include <ostream>

#include "host/core/play/run.hpp"
#include "platform/machine.hpp"

namespace host {

Session::Session(Frontend& frontend, Recording* recording, PaceClock* clock)
    : frontend_(frontend), recording_(recording), picture_(frontend), player_(*this), loop_(*this) {
    if (clock == nullptr) return;
    clock_.emplace(*clock, [this](PaceClock& host_clock, double deadline) { player_.work_on_survey(&host_clock, deadline); });
    pacer_.emplace(*clock_);
}

RunResult Session::run(const platform::Profile& profile, const std::filesystem::path& data_directory) {
    profile_ = profile;
    data_directory_ = data_directory;
    RunResult result;
    for (bool again = true; again;) {
        again = false;
        try {
            // On the heap: a machine holds its video memory, a stack may be small (a
            // survey's, beside the show).
            const auto machine = std::make_unique<platform::Machine>(profile, &loop_, data_directory);
            // However the run ends, the frame in which it did.
            struct Ended {
                RunResult& result;
                const platform::Machine& machine;
                ~Ended() { result.frames = machine.frame(); }
            } ended{result, *machine};
            const int status = run_program_on(*machine);
            result.frames = machine->frame();
            if (player_.ended_on_the_way(result.frames)) {
                restart();
                again = true;
                continue;
            }
            result.status = stopper_.exit_status(status);
        } catch (const SessionRestart&) {
            // A seek: the program starts again, and runs unseen to the frame sought.
            restart();
            again = true;
        } catch (const HostStop& stop) {
            result.status = stop.status;
            result.why = stop.reason;
        } catch (const std::exception& error) {
            result.status = 1;
            result.why = error.what();
        }
    }
    loop_.program_ended();
    result.input = input_.delivered();
    // Every way out comes here: the files are finished whole, whatever happened.
    if (recording_ != nullptr) result.problems = recording_->finish(result.input);
    if (!result.problems.empty() && result.status == 0) result.status = 1;
    return result;
}

void Session::restart() {
    // The same input up to the frame sought; the viewer's own from there on is left
    // behind.
    const std::uint64_t now = loop_.frame();
    const std::uint64_t target = player_.restarted();
    input_ = input_.replay_before(target, now);
    checkpoints_.program_starts(target, input_);
    loop_.program_starts(target);
    picture_.forget();
    frontend_.cut_sound();
    frontend_.restarted();
    player_.state_changed();
}

void report(const RunResult& result, std::ostream& out) {
    for (const std::string& problem : result.problems) out << "zekdemo: " << problem << "\n";
    if (!result.why.empty()) out << "zekdemo: " << result.why << "\n";
}

}  // namespace host
