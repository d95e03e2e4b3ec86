// The sound card: an SDL audio device whose callback plays the converter's bytes out
// of an AudioRing, unsigned 8-bit mono at the converter's rate.
#pragma once

#include <cstdint>
#include <string>

#include "host/audio_ring.hpp"

namespace host {

// The ring's fill that the device is held at: about 80 ms.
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
