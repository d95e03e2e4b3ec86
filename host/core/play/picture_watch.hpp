// Tells, before a frame is composed, whether its picture can differ from the last one
// composed, and keeps the pictures of a text screen's blinks.
//
// The VGA knows what changed since it last composed a frame (its memory, registers,
// DAC and start address): when nothing did, neither has the picture, and a host that
// shows it has nothing new to compose or show. A text screen besides goes through
// the blink states of its cursor and blinking characters. While only the blinks
// change, the picture of a state composed before is shown again, not composed anew,
// and only the rows in which it differs from the state before are looked at again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/frame_image.hpp"
#include "platform/vga.hpp"

namespace host {

// Marks in `rows` (a byte a row, non-zero where they differ) the rows in which two
// pictures of the same size differ; when `candidates` (a byte a row) is given, only
// the rows it marks are compared, the caller knowing that the others are the same.
// Tells whether any differ.
bool differing_rows(const platform::FrameImage& a, const platform::FrameImage& b, std::vector<std::uint8_t>& rows,
                    const std::vector<std::uint8_t>* candidates = nullptr);

class PictureWatch {
public:
    static constexpr std::size_t kBlinkStates = platform::Vga::kBlinkStates;

    enum class Change {
        none,     // the picture is the last one
        blinks,   // only the blink state changed
        picture,  // anything else changed (always so at the first look)
    };

    // How frame `frame` of this VGA, latched at `start_address`, can differ from the
    // frame last looked at; remembers it either way.
    Change look(const platform::Vga& vga, std::uint16_t start_address, std::uint64_t frame);
    // The next look says `picture` (the picture was lost, or must be shown again).
    void forget() { valid_ = false; }

    // Keeps `image`, composed of the frame last looked at, for that frame's blink
    // state; does nothing outside a text mode, or when anything but the blinks changed
    // at that frame (a still text's states are kept from their next showing on).
    void keep(const platform::FrameImage& image);
    // The picture kept for the blink state of the frame last looked at, if one was
    // kept since anything but the blinks last changed (else `picture` is null), and
    // the rows in which it can differ from the picture of the state before (null
    // when that is not known).
    struct Kept {
        const platform::FrameImage* picture = nullptr;
        const std::vector<std::uint8_t>* rows = nullptr;
    };
    Kept kept() const;

private:
    bool valid_ = false;
    bool text_ = false;
    bool settled_ = false;  // nothing but the blinks changed at the last look
    std::uint64_t blink_phase_ = 0;
    std::array<platform::FrameImage, kBlinkStates> blink_pictures_;
    std::array<bool, kBlinkStates> blink_kept_{};
    // For each state, the rows in which its picture differs from the state before,
    // once both are kept.
    std::array<std::vector<std::uint8_t>, kBlinkStates> blink_rows_;
};

}  // namespace host
