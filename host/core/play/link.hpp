// A link to a moment of the show, as the page's address carries it after its '#':
// "t=83.4" (a moment as --from takes it: a time, a scene, frame:N), "scene=G" or
// "frame=5000", with "&input=" the input script to run with (a headless run's, the
// setup key c at frame 140, when there is none). Opened, the show goes unseen to the
// moment and stays paused there, on the frame that a headless run with that input
// shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/play/input_queue.hpp"
#include "host/core/play/moment.hpp"

namespace host {

struct Link {
    Moment moment;
    std::vector<InputEvent> input;
    friend bool operator==(const Link&, const Link&) = default;
};

// Reads a link's fragment (without its '#'); throws UsageError, in the words the
// command line uses for the same mistakes.
Link parse_link(std::string_view fragment);

// The fragment of a link to frame `frame` of a run with `input` (the events before the
// frame; none named when they are a headless run's): "t=83.4&input=...".
std::string link_fragment(std::uint64_t frame, const std::vector<InputEvent>& input);

// Whether frame `frame` of a run with `input` is still the setup screen: no key has
// reached the machine before it. The show has not begun there, and a link names no
// moment of it.
bool at_setup_screen(std::uint64_t frame, const std::vector<InputEvent>& input);

}  // namespace host
