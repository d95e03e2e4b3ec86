// The trace's line format: one event as a JSON object on one line. The recorder
// writes these lines to the trace file; the web page receives the same lines.
#pragma once

#include <string>

#include "platform/host.hpp"

namespace host {

std::string trace_json(const platform::TraceEvent& event);

}  // namespace host
