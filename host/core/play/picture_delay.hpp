// The pictures on their way to a host's screen, held back by a number of frames so
// that each is shown when its sound is heard: a sound device plays what it is given
// some time later (what its ring and its own buffers hold), and the picture waits as
// long. Each frame's entry is the picture that frame shows: a new one, or the one
// before it again.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/frame_image.hpp"

namespace host {

class PictureDelay {
public:
    // The most frames a picture is held back: half a second.
    static constexpr std::uint64_t kMostFrames = 35;

    // Where a picture goes when it is due: its frame and the picture, or null when the
    // frame shows the picture before it; `rows` as Frontend::show takes them.
    using Show = std::function<void(std::uint64_t frame, const platform::FrameImage* picture,
                                    const std::vector<std::uint8_t>* rows)>;

    // How many frames pictures are held back (at most kMostFrames).
    void set_frames(std::uint64_t frames);
    std::uint64_t frames() const { return frames_; }

    // The picture of frame `frame` (copied), or null for the one before again.
    void add(std::uint64_t frame, const platform::FrameImage* picture, const std::vector<std::uint8_t>* rows);
    // At the start of frame `now`: shows, oldest first, what is due.
    void release(std::uint64_t now, const Show& show);
    // Shows all that is held, as at once.
    void release_all(const Show& show);
    // Forgets what is held.
    void clear();
    bool empty() const { return held_.empty(); }

private:
    struct Held {
        std::uint64_t frame = 0;
        bool picture = false;
        bool rows = false;
        platform::FrameImage image;
        std::vector<std::uint8_t> changed_rows;
    };

    void show_front(const Show& show);

    std::uint64_t frames_ = 0;
    std::deque<Held> held_;
    std::vector<Held> spare_;  // entries shown, kept for their storage
};

}  // namespace host
