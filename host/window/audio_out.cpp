#include "host/window/audio_out.hpp"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <span>

#include "platform/clock.hpp"

namespace host {

namespace {

// The ALSA library reports every configuration it cannot open on standard error, a
// screenful on a machine without a sound card, before SDL says in one line that there
// is no device. Its reports go nowhere: SDL's line says all.
extern "C" void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // Loaded as SDL loads it, so that both share the one handler; never unloaded.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;
    if (auto* set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(quiet_alsa);
}

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

AudioRingSettings live_audio_settings() {
    const auto ms = [](std::size_t milliseconds) { return platform::kAudioRateHz * milliseconds / 1000; };
    AudioRingSettings settings;
    // The ring must hold a whole call's bytes when the device asks, and a margin for
    // the machine's frame or the device's call to come late; a device that asks more
    // unevenly than that makes the margin grow.
    settings.target_fill = kDeviceCallBytes + ms(45);
    settings.growth = ms(25);
    settings.largest_target = kDeviceCallBytes + ms(200);
    settings.dead_band = ms(40);
    settings.stall = ms(300);
    settings.average_span = ms(4000);
    settings.settle = ms(4000);
    settings.correction_span = ms(1000);
    return settings;
}

AudioOut::AudioOut(AudioRing& ring) : ring_(ring) {
    silence_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error_ = SDL_GetError();
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(platform::kAudioRateHz);
    wanted.format = AUDIO_U8;
    wanted.channels = 1;
    wanted.samples = kDeviceCallBytes;
    wanted.callback = &AudioOut::callback;
    wanted.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
        error_ = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

AudioOut::~AudioOut() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::callback(void* self, std::uint8_t* stream, int length) {
    auto& out = *static_cast<AudioOut*>(self);
    const auto bytes = static_cast<std::size_t>(length);
    out.ring_.pull(std::span(stream, bytes));
    out.call_bytes_.store(bytes, std::memory_order_relaxed);
    out.call_ns_.store(steady_ns(), std::memory_order_release);
}

std::optional<double> AudioOut::latency() const {
    const std::int64_t call = call_ns_.load(std::memory_order_acquire);
    if (device_ == 0 || call == 0) return std::nullopt;
    const auto rate = static_cast<double>(platform::kAudioRateHz);
    const double since_call = static_cast<double>(steady_ns() - call) * 1e-9;
    const double unplayed = std::max(0.0, static_cast<double>(call_bytes_.load(std::memory_order_relaxed)) / rate - since_call);
    return static_cast<double>(ring_.fill()) / rate + unplayed + kSoundServerLatency;
}

}  // namespace host
