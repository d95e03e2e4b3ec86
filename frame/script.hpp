// The demo script: the program's one thread of control, from the setup screen through
// the loads, the scenes and their transitions to the exit path.
#pragma once

namespace frame {

// Never returns: the program ends through the exit path or a failure end.
[[noreturn]] void demo_script();

}  // namespace frame
