#include "platform/pc.hpp"

namespace platform {

namespace {
Machine* current_machine = nullptr;
}

Machine& pc() {
    if (current_machine == nullptr) throw MachineFault("the program runs on no machine");
    return *current_machine;
}

MachineScope::MachineScope(Machine& machine) : previous_(current_machine) {
    current_machine = &machine;
}

MachineScope::~MachineScope() {
    current_machine = previous_;
}

}  // namespace platform
