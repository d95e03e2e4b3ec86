#include "host/core/play/picture_watch.hpp"

#include <algorithm>

namespace host {

bool differing_rows(const platform::FrameImage& a, const platform::FrameImage& b, std::vector<std::uint8_t>& rows,
                    const std::vector<std::uint8_t>* candidates) {
    const auto height = static_cast<std::size_t>(a.height);
    const std::size_t row_bytes = static_cast<std::size_t>(a.width) * 3;
    rows.assign(height, 0);
    bool any = false;
    for (std::size_t y = 0; y < height; ++y) {
        if (candidates != nullptr && (*candidates)[y] == 0) continue;
        const auto first = static_cast<std::ptrdiff_t>(y * row_bytes);
        const auto last = first + static_cast<std::ptrdiff_t>(row_bytes);
        if (std::equal(a.rgb.begin() + first, a.rgb.begin() + last, b.rgb.begin() + first)) continue;
        rows[y] = 1;
        any = true;
    }
    return any;
}

PictureWatch::Change PictureWatch::look(const platform::Vga& vga, std::uint16_t start_address, std::uint64_t frame) {
    const bool changed = !valid_ || vga.picture_changed(start_address);
    valid_ = true;
    text_ = vga.shows_text();
    const std::uint64_t blink_phase = vga.blink_phase(frame);
    const bool blinked = blink_phase != blink_phase_;
    blink_phase_ = blink_phase;
    settled_ = !changed;
    if (changed) {
        blink_kept_.fill(false);
        return Change::picture;
    }
    return blinked ? Change::blinks : Change::none;
}

void PictureWatch::keep(const platform::FrameImage& image) {
    const std::size_t state = blink_phase_ % kBlinkStates;
    // A state's picture stays the same until something but the blinks changes. A
    // picture whose text has only now changed is not kept: text that changes at every
    // frame (a scroller) would be copied at every frame for nothing.
    if (!text_ || !settled_ || blink_kept_[state]) return;
    blink_pictures_[state] = image;
    blink_kept_[state] = true;
    // Where this state and its neighbours differ, now that both are known. (Two states
    // of one picture have one size; were they to differ, every row would count.)
    for (const std::size_t later : {state, (state + 1) % kBlinkStates}) {
        const std::size_t earlier = (later + kBlinkStates - 1) % kBlinkStates;
        if (!blink_kept_[earlier] || !blink_kept_[later]) continue;
        const platform::FrameImage& a = blink_pictures_[earlier];
        const platform::FrameImage& b = blink_pictures_[later];
        if (a.width == b.width && a.height == b.height) {
            differing_rows(a, b, blink_rows_[later]);
        } else {
            blink_rows_[later].assign(static_cast<std::size_t>(b.height), 1);
        }
    }
}

PictureWatch::Kept PictureWatch::kept() const {
    const std::size_t state = blink_phase_ % kBlinkStates;
    if (!text_ || !blink_kept_[state]) return {};
    const std::size_t before = (state + kBlinkStates - 1) % kBlinkStates;
    return {&blink_pictures_[state], blink_kept_[before] ? &blink_rows_[state] : nullptr};
}

}  // namespace host
