// The sound card: an SDL audio device whose callback plays the converter's bytes out
// of an AudioRing, unsigned 8-bit mono at the converter's rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "host/window/audio_ring.hpp"

namespace host {

// What the device takes at each call: 1,024 bytes, 90 ms. A sound server gets as
// much to hold as one call gives it, and with less (256 bytes, 23 ms) a PulseAudio
// stream ran dry a dozen times a minute on an idle machine while its client's thread
// waited to be scheduled.
inline constexpr std::uint16_t kDeviceCallBytes = 1024;

// The ring's fill that the device is held at: a call's bytes and 45 ms (135 ms).
AudioRingSettings live_audio_settings();

// What the sound server holds beyond what the device's call was given, before it is
// heard (seconds). SDL cannot tell: this is what bench/live_av_sync.sh measured on a
// PulseAudio sink: with 66 ms the sound came 25 to 38 ms after its picture, with
// 100 ms 5 to 18 ms before it.
inline constexpr double kSoundServerLatency = 0.092;

class AudioOut {
public:
    // Opens the default device and starts it playing from the ring. Without a device
    // the show runs silent: error() then says why.
    explicit AudioOut(AudioRing& ring);
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    bool open() const { return device_ != 0; }
    const std::string& error() const { return error_; }

    // How long until a byte put in the ring now is heard (seconds): the bytes before
    // it in the ring, what is left unplayed of the device's last call by the clock,
    // and what the sound server holds. Empty without a device, or before its first
    // call.
    std::optional<double> latency() const;

private:
    static void callback(void* self, std::uint8_t* stream, int length);

    AudioRing& ring_;
    std::uint32_t device_ = 0;
    std::string error_;
    // When the device last called (steady clock, nanoseconds; 0 before), and for how
    // many bytes: written by the device's thread.
    std::atomic<std::int64_t> call_ns_{0};
    std::atomic<std::size_t> call_bytes_{0};
};

}  // namespace host
