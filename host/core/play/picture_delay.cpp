/*
 * Holds copies of pictures in a queue until their frame plus the delay is reached. Shown entries
 * are recycled through a spare list, so each new copy reuses storage instead of allocating anew.
 */
#include "host/core/play/picture_delay.hpp"

#include <algorithm>

namespace host {

void PictureDelay::set_frames(std::uint64_t frames) {
    // The clamp keeps a long latency from holding more than kMostFrames frames.
    frames_ = std::min(frames, kMostFrames);
}

void PictureDelay::add(std::uint64_t frame, const platform::FrameImage* picture,
                       const std::vector<std::uint8_t>* rows) {
    Held entry;
    if (!spare_.empty()) {
        // A reused entry's image and rows are overwritten only when given; the flags record which
        // of them are valid for this frame.
        entry = std::move(spare_.back());
        spare_.pop_back();
    }
    entry.frame = frame;
    entry.picture = picture != nullptr;
    entry.rows = rows != nullptr;
    if (picture != nullptr) {
        entry.image.reshape(picture->width, picture->height);
        std::copy(picture->rgb.begin(), picture->rgb.end(), entry.image.rgb.begin());
    }
    if (rows != nullptr) entry.changed_rows = *rows;
    held_.push_back(std::move(entry));
}

void PictureDelay::show_front(const Show& show) {
    // The caller must make sure held_ is not empty.
    Held& entry = held_.front();
    show(entry.frame, entry.picture ? &entry.image : nullptr, entry.rows ? &entry.changed_rows : nullptr);
    spare_.push_back(std::move(entry));
    held_.pop_front();
}

// Example: with frames_ at 3, frame 10's picture is shown once now reaches 13; with a delay of
// zero, everything up to now is shown.
void PictureDelay::release(std::uint64_t now, const Show& show) {
    while (!held_.empty() && held_.front().frame + frames_ <= now) show_front(show);
}

void PictureDelay::release_all(const Show& show) {
    while (!held_.empty()) show_front(show);
}

// Entries go to spare_ rather than being destroyed, so their buffers are kept.
void PictureDelay::clear() {
    while (!held_.empty()) {
        spare_.push_back(std::move(held_.front()));
        held_.pop_front();
    }
}

}  // namespace host
