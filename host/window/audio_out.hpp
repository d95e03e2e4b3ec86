// The sound card: an SDL audio device whose callback plays the converter's bytes out
// of an AudioRing, unsigned 8-bit mono at the converter's rate.
#pragma once

#include <cstdint>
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

private:
    static void callback(void* ring, std::uint8_t* stream, int length);

    std::uint32_t device_ = 0;
    std::string error_;
};

}  // namespace host
