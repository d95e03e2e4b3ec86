// The 8-bit digital-to-analogue converter on the first printer port's data register.
// Its output level is sampled 11,364 times a second of emulated time, each sample
// taking the level that stands at its moment, and handed to the host in chunks.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.hpp"
#include "platform/host.hpp"
#include "platform/link.hpp"

namespace platform {

class PrinterPortDac {
public:
    static constexpr std::uint16_t kDataPort = 0x378;
    static constexpr std::size_t kChunk = 4096;

    explicit PrinterPortDac(Host* host) : host_(host) {}

    // A write of the data register at `now`: samples before it keep the old level.
    void write(std::uint8_t level, Time now) {
        if (next_sample_time_ < now) sample_until(now);
        level_ = level;
    }
    std::uint8_t level() const { return level_; }
    // Records every sample whose moment lies before `t`. Inline: a sample player's
    // write at every timer tick records one.
    void sample_until(Time t) {
        while (next_sample_time_ < t) {
            if (host_.get() != nullptr) chunk_.push_back(level_);
            next_sample();
        }
        if (chunk_.size() >= kChunk) deliver();
    }
    // Hands what is recorded and not yet delivered to the host.
    void deliver();

private:
    // The next sample's moment, stepped on from the last one's: a sample's moment in
    // its second is i x (units a second) / 11,364 for its number i there, so each step
    // is the whole part of that quotient plus one unit whenever the remainder carries.
    void next_sample() {
        if (++sample_in_second_ == kAudioRateHz) {
            sample_in_second_ = 0;
            remainder_ = 0;
            second_start_ += kUnitsPerSecond;
            next_sample_time_ = second_start_;
            return;
        }
        next_sample_time_ += kUnitsPerSecond / kAudioRateHz;
        remainder_ += kUnitsPerSecond % kAudioRateHz;
        if (remainder_ >= kAudioRateHz) {
            remainder_ -= kAudioRateHz;
            ++next_sample_time_;
        }
    }

    // A copy holds the levels recorded and not yet delivered; an assignment of
    // another's state keeps this converter's host.
    Link<Host> host_;
    std::uint8_t level_ = 128;  // the converter idles at mid-scale
    // The next sample: its moment (audio_sample_time of its number), its second's
    // start, its number within that second, and the remainder of its moment's quotient.
    Time next_sample_time_ = audio_sample_time(0);
    Time second_start_ = 0;
    std::uint64_t sample_in_second_ = 0;
    std::uint64_t remainder_ = 0;
    std::vector<std::uint8_t> chunk_;
};

}  // namespace platform
