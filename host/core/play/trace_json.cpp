/*
 * Turns one trace event into one line of JSON: the frame, the event's name and the field or two
 * that its kind carries, with text quoted as JSON strings.
 */
#include "host/core/play/trace_json.hpp"

#include <array>
#include <cstdio>

namespace host {

namespace {

std::string json_string(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') return std::string("\"\\") + c + "\"";
    if (code < 0x20 || code >= 0x7F) {
        std::array<char, 16> escaped{};
        std::snprintf(escaped.data(), escaped.size(), "\"\\u%04x\"", code);
        return escaped.data();
    }
    return std::string("\"") + c + "\"";
}

std::string json_string(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const std::string one = json_string(c);
        quoted += one.substr(1, one.size() - 2);
    }
    return quoted + "\"";
}

}  // namespace

std::string trace_json(const platform::TraceEvent& event) {
    using Kind = platform::TraceEvent::Kind;
    std::string line = "{\"frame\":" + std::to_string(event.frame) + ",\"event\":";
    switch (event.kind) {
    case Kind::mode: line += "\"mode\",\"mode\":" + std::to_string(event.value); break;
    case Kind::key: line += "\"key\",\"char\":" + json_string(static_cast<char>(event.value)); break;
    case Kind::scene_start: line += "\"scene_start\",\"scene\":" + json_string(event.scene); break;
    case Kind::scene_end:
        line += "\"scene_end\",\"scene\":" + json_string(event.scene);
        // A pass count of zero is left out of the line.
        if (event.value > 0) line += ",\"passes\":" + std::to_string(event.value);
        break;
    case Kind::cue: line += "\"cue\",\"n\":" + std::to_string(event.value); break;
    case Kind::abort: line += "\"abort\",\"code\":" + std::to_string(event.value); break;
    case Kind::exit: line += "\"exit\",\"status\":" + std::to_string(event.value); break;
    case Kind::stop: line += "\"stop\",\"why\":" + json_string(event.detail); break;
    }
    return line + "}";
}

}  // namespace host
