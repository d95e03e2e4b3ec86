#include "host/picture_watch.hpp"

#include <algorithm>

namespace host {

PictureWatch::Registers PictureWatch::registers_of(const platform::Vga& vga, std::uint16_t start_address,
                                                   std::uint64_t frame) {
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
    r.blink_phase = frame / kBlinkFrames;
    return r;
}

bool PictureWatch::changed(const platform::Vga& vga, std::uint16_t start_address, std::uint64_t frame) {
    constexpr std::size_t kPlanes = 4 * platform::Vga::kPlaneSize;
    memory_.resize(kPlanes + platform::Vga::kTextSize);
    bool same = valid_;
    const Registers registers = registers_of(vga, start_address, frame);
    if (!(registers == registers_)) {
        same = false;
        registers_ = registers;
    }
    // Compared and copied a plane at a time, so that an unchanged plane costs one
    // comparison.
    for (int p = 0; p < 4; ++p) {
        const auto plane = vga.plane(p);
        const auto kept = memory_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(p) * platform::Vga::kPlaneSize);
        if (!std::equal(plane.begin(), plane.end(), kept)) {
            same = false;
            std::copy(plane.begin(), plane.end(), kept);
        }
    }
    const auto text = memory_.begin() + static_cast<std::ptrdiff_t>(kPlanes);
    bool text_same = true;
    for (std::uint16_t i = 0; i < platform::Vga::kTextSize; ++i) {
        if (text[i] != vga.text(i)) {
            text_same = false;
            break;
        }
    }
    if (!text_same) {
        same = false;
        for (std::uint16_t i = 0; i < platform::Vga::kTextSize; ++i) text[i] = vga.text(i);
    }
    valid_ = true;
    return !same;
}

}  // namespace host
