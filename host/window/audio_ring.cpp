#include "host/window/audio_ring.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace host {

AudioRing::AudioRing(AudioRingSettings settings)
    : settings_(settings),
      buffer_(std::bit_ceil(std::max({settings.capacity, settings.target_fill * 2, settings.largest_target * 2}))),
      mask_(buffer_.size() - 1),
      target_(settings.target_fill) {
    target_now_.store(target_, std::memory_order_relaxed);
}

void AudioRing::push(std::span<const std::uint8_t> bytes) {
    if (!reader_started_.load(std::memory_order_acquire)) {
        skipped_.fetch_add(bytes.size(), std::memory_order_relaxed);
        return;
    }
    std::uint64_t written = written_.load(std::memory_order_relaxed);  // this side's own
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    const std::size_t room = buffer_.size() - static_cast<std::size_t>(written - read);
    const std::size_t length = std::min(room, bytes.size());
    for (std::size_t i = 0; i < length; ++i) buffer_[(written + i) & mask_] = bytes[i];
    written += length;
    written_.store(written, std::memory_order_release);
    if (length < bytes.size()) overflowed_.fetch_add(bytes.size() - length, std::memory_order_relaxed);
}

std::size_t AudioRing::fill() const {
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    return static_cast<std::size_t>(written_.load(std::memory_order_acquire) - read);
}

AudioRingCounts AudioRing::counts() const {
    return {played_.load(std::memory_order_relaxed),    dropped_.load(std::memory_order_relaxed),
            repeated_.load(std::memory_order_relaxed),  underruns_.load(std::memory_order_relaxed),
            stalls_.load(std::memory_order_relaxed),    resettled_.load(std::memory_order_relaxed),
            skipped_.load(std::memory_order_relaxed),   overflowed_.load(std::memory_order_relaxed),
            target_now_.load(std::memory_order_relaxed)};
}

// The average fill follows what the reader finds at each call, weighted by the bytes
// the call plays; once settled, a stray beyond the dead band runs up a debt of
// corrections that pull() pays a byte at a time.
void AudioRing::correct(std::size_t fill, std::size_t length) {
    const double weight =
        std::min(1.0, static_cast<double>(length) / static_cast<double>(std::max<std::size_t>(settings_.average_span, 1)));
    average_ += (static_cast<double>(fill) - average_) * weight;
    if (state_ == State::settling) {
        if (played_.load(std::memory_order_relaxed) < settled_at_) return;
        const bool first = first_settling_;
        first_settling_ = false;
        if (first && std::abs(average_ - static_cast<double>(target_)) > 2.0 * static_cast<double>(settings_.dead_band)) {
            // The device's first moments (a sound server starting a stream) left the
            // fill far from the target, further than the dead band that play may start
            // in and the drift since: play starts again at it, once.
            resettled_.fetch_add(1, std::memory_order_relaxed);
            state_ = State::priming;
            trim_ = Trim::to_target;
            return;
        }
        reference_ = average_;
        state_ = State::playing;
        return;
    }
    const double stray = average_ - reference_;
    const double excess = std::abs(stray) - static_cast<double>(settings_.dead_band);
    if (excess <= 0) {
        owed_ = 0;
        return;
    }
    // At most one byte in `kMostCorrected` a call, as much as a clock 1.5% off needs.
    const double most = std::max(1.0, static_cast<double>(length / kMostCorrected));
    owed_ += std::copysign(excess, stray) * static_cast<double>(length) /
             static_cast<double>(std::max<std::size_t>(settings_.correction_span, 1));
    owed_ = std::clamp(owed_, -most, most);
}

void AudioRing::pull(std::span<std::uint8_t> out) {
    if (out.empty()) return;
    reader_started_.store(true, std::memory_order_release);
    if (paused_.load(std::memory_order_acquire)) {
        std::fill(out.begin(), out.end(), last_);
        return;
    }
    std::uint64_t read = read_.load(std::memory_order_relaxed);  // this side's own
    std::uint64_t written = written_.load(std::memory_order_acquire);
    if (const std::uint64_t cut = cut_to_.exchange(0, std::memory_order_acq_rel); cut != 0 && cut - 1 > read) {
        skipped_.fetch_add(cut - 1 - read, std::memory_order_relaxed);
        read = cut - 1;
        read_.store(read, std::memory_order_release);
        state_ = State::priming;
        trim_ = Trim::to_target;
    }
    std::size_t fill = static_cast<std::size_t>(written - read);
    if (state_ == State::priming && fill < target_) {
        std::fill(out.begin(), out.end(), last_);
        return;
    }
    if (state_ != State::priming && fill > target_ + settings_.stall) {
        stalls_.fetch_add(1, std::memory_order_relaxed);
        state_ = State::priming;
        trim_ = Trim::to_target;
    }
    if (state_ == State::priming) {
        // Play starts, or starts again, with about the target fill: at the start, what
        // is more than a dead band over it could not be played in step; after a
        // stall of the device, or a fill that settled far off, what is over it. After
        // running dry, what is more over it than a dead band and this call's bytes
        // (as much as comes in between two calls): a machine that stalled and then
        // caught up brings the sound of the frames it missed at once.
        std::size_t excess = 0;
        std::size_t allowed = 0;
        switch (trim_) {
        case Trim::within_dead_band: allowed = settings_.dead_band; break;
        case Trim::to_target: allowed = 0; break;
        case Trim::after_dry: allowed = settings_.dead_band + out.size(); break;
        }
        if (fill > target_ + allowed) excess = fill - target_;
        trim_ = Trim::within_dead_band;
        read += excess;
        fill -= excess;
        skipped_.fetch_add(excess, std::memory_order_relaxed);
        state_ = State::settling;
        average_ = static_cast<double>(fill);
        owed_ = 0;
        settled_at_ = played_.load(std::memory_order_relaxed) + settings_.settle;
    }
    correct(fill, out.size());

    // The corrections owed are spread evenly over the call: a dropped byte is never
    // played, a repeated one is the last level played once more.
    std::size_t corrections = static_cast<std::size_t>(std::abs(owed_));
    if (owed_ > 0 && fill <= target_ / 2) corrections = 0;  // never drop from a thin ring
    const bool dropping = owed_ > 0;
    const std::size_t spacing = out.size() / (corrections + 1);
    std::size_t next_correction = corrections > 0 ? spacing : out.size();
    std::uint64_t played = 0;
    const auto have_byte = [&] {
        if (read == written) written = written_.load(std::memory_order_acquire);
        return read != written;
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i == next_correction) {
            --corrections;
            next_correction = corrections > 0 ? i + spacing : out.size();
            if (!dropping) {
                out[i] = last_;
                owed_ += 1;
                repeated_.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            if (have_byte()) {
                ++read;  // this byte is never played: the slot takes the next one
                owed_ -= 1;
                dropped_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        if (!have_byte()) {
            // Dry: the last level until the ring holds the target fill again, which
            // grows, up to a limit: the device asks more unevenly than it held for.
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.end(), last_);
            underruns_.fetch_add(1, std::memory_order_relaxed);
            state_ = State::priming;
            trim_ = Trim::after_dry;
            first_settling_ = false;  // the start is over: what comes is to be heard
            target_ = std::max(target_, std::min(target_ + settings_.growth, settings_.largest_target));
            target_now_.store(target_, std::memory_order_relaxed);
            owed_ = 0;
            break;
        }
        out[i] = last_ = buffer_[read & mask_];
        ++read;
        ++played;
    }
    read_.store(read, std::memory_order_release);
    played_.fetch_add(played, std::memory_order_relaxed);
}

}  // namespace host
