// The show's chapters: where each scene's first picture is, in a run. One rule names
// the scene of any frame, for the run as it goes and for a survey of the whole show
// alike: the last scene whose first picture is at or before that frame.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/core/play/moment.hpp"
#include "platform/host.hpp"

namespace host {

// Whether `event` begins scene `scene`: its scene_start, or for D, the picture show
// between C and E, the end of scene C. The scene's first picture is the next frame's.
bool begins_scene(const platform::TraceEvent& event, char scene);
// The scene that `event` begins, or 0.
char scene_begun(const platform::TraceEvent& event);

struct Chapter {
    char scene;
    std::uint64_t frame;  // the scene's first picture
    friend bool operator==(const Chapter&, const Chapter&) = default;
};

class Chapters {
public:
    // Notes the scene that `event` begins, if any: a scene begun again in a run that
    // started again replaces what was noted from that frame on.
    void note(const platform::TraceEvent& event);
    // Forgets the chapters after frame `frame` (the program starts again to go there).
    void forget_after(std::uint64_t frame);

    // The scene of frame `frame`, or 0 before the first scene.
    char scene_at(std::uint64_t frame) const;
    // The first picture of `scene`, when it is known.
    std::optional<std::uint64_t> frame_of(char scene) const;
    // The first chapter after frame `frame`, and the start of the chapter on screen at
    // `frame` (of the one before it when that start is less than half a second back;
    // program start before the first).
    std::optional<Chapter> next_after(std::uint64_t frame) const;
    std::uint64_t back_from(std::uint64_t frame) const;

    const std::vector<Chapter>& list() const { return list_; }
    friend bool operator==(const Chapters&, const Chapters&) = default;

private:
    std::vector<Chapter> list_;  // in frame order
};

// The scene after `scene` in the show's order, or 0 after the last.
char scene_after(char scene);

}  // namespace host
