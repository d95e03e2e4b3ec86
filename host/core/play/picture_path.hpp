// The way of the show's pictures to a host's screen. At each frame start the path
// looks at the VGA (PictureWatch): a picture that can have changed is composed, one
// that has not is shown again without composing it, and a text screen's blinks are
// shown from the pictures kept of them. Once the show's sound has begun to move, a
// host that can tell its sound's latency gets each picture when that picture's sound
// is heard: the pictures are held back by as many frames (PictureDelay), while the
// machine, and the input that reaches it, go on at once. A silent show's pictures are
// shown at once; a pause or a hold shows at once what is held back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/core/play/frontend.hpp"
#include "host/core/play/picture_delay.hpp"
#include "host/core/play/picture_watch.hpp"
#include "platform/vga.hpp"

namespace host {

class PicturePath {
public:
    explicit PicturePath(Frontend& frontend);

    // At the start of frame `frame`, seen: whether its picture must be composed for
    // the screen. A picture that cannot have changed is shown again from what the
    // path has, unless `composed` (the files want the frame composed anyway).
    bool look(const platform::Vga& vga, std::uint64_t frame, bool composed);
    // The picture of frame `frame` was composed: to the screen when due.
    void composed(std::uint64_t frame, const platform::FrameImage& image);
    // Holds the pictures back by the sound's latency (`latency`, seconds, at
    // 1/`slowdown` speed; none while the sound stands or the host cannot tell), and
    // shows what is due at the start of frame `now`.
    void follow_latency(std::uint64_t now, std::optional<double> latency, unsigned slowdown);
    // Shows at once what is held back (a pause, a hold, the program's end).
    void release_all();
    // The show jumped, or is unseen: nothing held back or kept is shown, and the next
    // picture is composed anew.
    void forget();

    // Whether the last frame's picture was one shown before.
    bool still() const { return still_; }
    // The frame whose picture the host shows now, once it has been given one since
    // the show was last unseen.
    std::optional<std::uint64_t> on_screen() const { return on_screen_; }

private:
    void present(std::uint64_t frame, const platform::FrameImage* picture, const std::vector<std::uint8_t>* rows);
    void show_now(std::uint64_t frame, const platform::FrameImage* picture, const std::vector<std::uint8_t>* rows);

    Frontend& frontend_;
    PictureWatch watch_;
    PictureDelay delay_;
    PictureDelay::Show show_now_;
    std::uint64_t now_ = 0;  // the frame that began last
    bool still_ = false;
    std::optional<std::uint64_t> on_screen_;
};

}  // namespace host
