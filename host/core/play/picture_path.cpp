/*
 * Routes each frame's picture to the frontend. look takes PictureWatch's verdict and either asks
 * for composing or presents the same picture, or a kept blink picture, at once. composed presents
 * a freshly composed picture. present either shows directly or goes through PictureDelay. now_
 * holds the latest frame start, so pictures added between latency updates are released against it.
 */
#include "host/core/play/picture_path.hpp"

#include <algorithm>
#include <cmath>

#include "platform/clock.hpp"

namespace host {

PicturePath::PicturePath(Frontend& frontend)
    : frontend_(frontend),
      show_now_([this](std::uint64_t frame, const platform::FrameImage* picture, const std::vector<std::uint8_t>* rows) {
          show_now(frame, picture, rows);
      }) {}

bool PicturePath::look(const platform::Vga& vga, std::uint64_t frame, bool composed) {
    now_ = frame;
    bool compose = false;
    switch (watch_.look(vga, vga.start_address(), frame)) {
    case PictureWatch::Change::none:
        // When the caller composes anyway, presenting waits for composed(), so only one picture is
        // presented for the frame.
        if (!composed) present(frame, nullptr, nullptr);
        break;
    case PictureWatch::Change::blinks:
        // A kept blink picture is shown with the rows that differ from the previous state. Without
        // one (none kept yet, or not a text screen), the frame is composed and keep may store it.
        if (const PictureWatch::Kept kept = watch_.kept(); kept.picture != nullptr && !composed) {
            present(frame, kept.picture, kept.rows);
            break;
        }
        compose = true;
        break;
    case PictureWatch::Change::picture: compose = true; break;
    }
    // A picture shown again, or only the blinks', is nothing new.
    still_ = !compose;
    return compose;
}

void PicturePath::composed(std::uint64_t frame, const platform::FrameImage& image) {
    // Keeping before presenting lets later blink-only frames reuse this image; keep ignores it
    // unless the text screen had settled.
    watch_.keep(image);
    present(frame, &image, nullptr);
}

void PicturePath::follow_latency(std::uint64_t now, std::optional<double> latency, unsigned slowdown) {
    now_ = now;
    std::uint64_t frames = 0;
    if (latency) {
        static const double seconds_a_frame = platform::seconds(platform::kUnitsPerFrame);
        // Example: a latency of 0.1 s at normal speed, with a frame about 1/70 s, is about 7
        // frames; at slowdown 2 it is about 3.5.
        const double exact = std::max(0.0, *latency / (seconds_a_frame * slowdown));
        frames = delay_.frames();
        // Within three quarters of a frame of the latency, the delay stays: the
        // latency wavers as the sound device takes its calls.
        if (std::abs(exact - static_cast<double>(frames)) > 0.75) frames = static_cast<std::uint64_t>(std::lround(exact));
    }
    // Without a latency the delay drops to zero, and release then shows everything held up to now.
    delay_.set_frames(frames);
    delay_.release(now, show_now_);
}

void PicturePath::release_all() {
    delay_.release_all(show_now_);
}

void PicturePath::forget() {
    watch_.forget();
    delay_.clear();
    on_screen_.reset();
}

void PicturePath::present(std::uint64_t frame, const platform::FrameImage* picture,
                          const std::vector<std::uint8_t>* rows) {
    // The queue is bypassed only when it is empty, so a picture never overtakes older ones still
    // held after the delay shrank to zero.
    if (delay_.frames() == 0 && delay_.empty()) {
        show_now(frame, picture, rows);
        return;
    }
    delay_.add(frame, picture, rows);
    delay_.release(now_, show_now_);
}

void PicturePath::show_now(std::uint64_t frame, const platform::FrameImage* picture,
                           const std::vector<std::uint8_t>* rows) {
    // Recorded even when only the same picture is repeated.
    on_screen_ = frame;
    if (picture != nullptr) {
        frontend_.show(frame, *picture, rows);
    } else {
        frontend_.same_picture(frame);
    }
}

}  // namespace host
