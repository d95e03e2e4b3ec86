#include "host/picture_watch.hpp"

#include <algorithm>
#include <span>

namespace host {

namespace {

// Whether the attribute controller shows text (its mode control's graphics bit clear),
// as the VGA decides when it composes a frame.
bool shows_text(const platform::Vga& vga) {
    return (vga.attribute(platform::vga_reg::atc_mode_control) & 0x01) == 0;
}

// Whether `now` still holds what `kept` remembers; if not, remembers it.
template <std::size_t Size>
bool still_same(std::span<const std::uint8_t, Size> now, std::vector<std::uint8_t>::iterator kept) {
    if (std::equal(now.begin(), now.end(), kept)) return true;
    std::copy(now.begin(), now.end(), kept);
    return false;
}

}  // namespace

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

PictureWatch::Registers PictureWatch::registers_of(const platform::Vga& vga, std::uint16_t start_address) {
    Registers r;
    for (std::uint8_t i = 0; i < r.sequencer.size(); ++i) r.sequencer[i] = vga.sequencer(i);
    for (std::uint8_t i = 0; i < r.graphics.size(); ++i) r.graphics[i] = vga.graphics(i);
    for (std::uint8_t i = 0; i < r.crtc.size(); ++i) r.crtc[i] = vga.crtc(i);
    for (std::uint8_t i = 0; i < r.attribute.size(); ++i) r.attribute[i] = vga.attribute(i);
    for (int i = 0; i < 256; ++i) {
        const auto entry = vga.dac(static_cast<std::uint8_t>(i));
        std::copy(entry.begin(), entry.end(), r.dac.begin() + i * 3);
    }
    r.start_address = start_address;
    return r;
}

PictureWatch::Change PictureWatch::look(const platform::Vga& vga, std::uint16_t start_address, std::uint64_t frame) {
    text_ = shows_text(vga);
    const Registers registers = registers_of(vga, start_address);
    bool same = valid_ && registers == registers_;
    registers_ = registers;
    // Only the memory the mode shows is compared: text memory in a text mode, the four
    // planes in a graphics one. The copy of the other goes stale meanwhile, but it is
    // compared again only in the other mode, and the registers tell that the mode
    // changed. A plane at a time, so that an unchanged plane costs one comparison.
    if (text_) {
        same = still_same(vga.text_memory(), memory_.begin() + static_cast<std::ptrdiff_t>(kPlanesSize)) && same;
    } else {
        for (int p = 0; p < 4; ++p) {
            const auto kept = memory_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(p) * platform::Vga::kPlaneSize);
            same = still_same(vga.plane(p), kept) && same;
        }
    }
    valid_ = true;
    // Only text has blinks; a graphics picture is the same in every blink state.
    const std::uint64_t blink_phase = text_ ? frame / kBlinkFrames : 0;
    const bool blinked = blink_phase != blink_phase_;
    blink_phase_ = blink_phase;
    if (!same) {
        blink_kept_.fill(false);
        return Change::picture;
    }
    return blinked ? Change::blinks : Change::none;
}

void PictureWatch::keep(const platform::FrameImage& image) {
    const std::size_t state = blink_phase_ % kBlinkStates;
    // A state's picture stays the same until something but the blinks changes.
    if (!text_ || blink_kept_[state]) return;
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
