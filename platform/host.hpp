// What the emulated PC asks of the host that runs it: the session that the headless
// renderer, the window and the web page share implements this, and tests have hosts
// of their own. The machine calls it from its own thread of control, at the moments
// of emulated time that the calls name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/frame_image.hpp"

namespace platform {

class Machine;

// Events that the trace records. `value` carries the mode, key character, cue
// number, abort code or exit status, and at a scene's end the number of passes of a
// scene that counts them (0 for the others); `scene` the scene letter. A stop is the
// host asking the show to end early, `detail` saying why.
struct TraceEvent {
    enum class Kind { mode, key, scene_start, scene_end, cue, abort, exit, stop };
    Kind kind;
    std::uint64_t frame;
    int value = 0;
    char scene = 0;
    std::string detail = {};
};

class Host {
public:
    virtual ~Host() = default;

    // A display period begins: frame `frame` starts now, with a vertical retrace.
    // The host delivers input due at this frame (keys, mouse buttons) and, when live,
    // waits until the wall clock has caught up with the emulated one.
    virtual void frame_start(std::uint64_t frame, Machine& machine) = 0;
    // Whether the host wants the picture of this frame composed.
    virtual bool wants_frame(std::uint64_t frame) = 0;
    virtual void frame(std::uint64_t frame, const FrameImage& image) = 0;
    // Converter levels, unsigned 8-bit at 11,364 Hz, in order from program start.
    virtual void audio(std::span<const std::uint8_t> samples) = 0;
    // A line that DOS has printed on the text screen.
    virtual void console_line(std::string_view line) = 0;
    // Something the machine noticed that the program cannot say: why a data file
    // could not be opened, for instance. For the person running it, not the show.
    virtual void notice(std::string_view message) = 0;
    virtual void trace(const TraceEvent& event) = 0;
    // Whether the program plays the scene that has just begun. A host on its way to a
    // later moment may hold the program and the machine as they stood at a later
    // scene's start in an earlier run: it then lets the program pass over the scenes
    // before that one, and at that one's start puts that state in place.
    virtual bool plays_scene(char scene, Machine& machine) {
        (void)scene, (void)machine;
        return true;
    }
};

}  // namespace platform
