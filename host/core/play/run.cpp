#include "host/core/play/run.hpp"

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

}  // namespace host
