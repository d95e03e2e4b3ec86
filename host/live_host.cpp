#include "host/live_host.hpp"

#include <SDL.h>

#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/keys.hpp"
#include "host/run.hpp"
#include "platform/clock.hpp"
#include "platform/machine.hpp"

namespace host {

namespace {

// The machine produces each frame's sound at the start of the next frame, and the
// picture of a frame is shown at its start: sound queued this far ahead of the
// device never runs dry, and lags the picture by this much and the device's buffer.
constexpr std::size_t kAudioLead = platform::kAudioRateHz / 32;  // 31 ms
// More than this queued means the device fell behind (a stall): start afresh.
constexpr std::size_t kAudioBacklog = 8 * kAudioLead;

// The emulated key for an SDL key: its name in the host's key table, or a letter or
// digit.
std::optional<platform::Keystroke> keystroke_for(const SDL_Keysym& key) {
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    const bool num_lock = (key.mod & KMOD_NUM) != 0;
    switch (key.scancode) {
    case SDL_SCANCODE_SPACE: return keystroke_named("space");
    case SDL_SCANCODE_END: return keystroke_named("end");
    case SDL_SCANCODE_KP_1: return keystroke_named(num_lock ? "kp-end" : "end");
    case SDL_SCANCODE_ESCAPE: return keystroke_named("esc");
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return keystroke_named("enter");
    case SDL_SCANCODE_UP: return keystroke_named("up");
    case SDL_SCANCODE_DOWN: return keystroke_named("down");
    case SDL_SCANCODE_LEFT: return keystroke_named("left");
    case SDL_SCANCODE_RIGHT: return keystroke_named("right");
    case SDL_SCANCODE_TAB: return keystroke_named("tab");
    case SDL_SCANCODE_BACKSPACE: return keystroke_named("backspace");
    default: break;
    }
    if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F10) {
        return keystroke_named("f" + std::to_string(1 + (key.scancode - SDL_SCANCODE_F1)));
    }
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
        const bool caps = (key.mod & KMOD_CAPS) != 0;
        return keystroke_for_character(static_cast<char>((shift != caps ? 'A' : 'a') + (key.sym - SDLK_a)));
    }
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9 && !shift) {
        return keystroke_for_character(static_cast<char>('0' + (key.sym - SDLK_0)));
    }
    return std::nullopt;
}

std::uint16_t mouse_mask(std::uint32_t sdl_buttons) {
    std::uint16_t mask = 0;
    if (sdl_buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) mask |= 1;
    if (sdl_buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) mask |= 2;
    if (sdl_buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) mask |= 4;
    return mask;
}

}  // namespace

LiveHost::LiveHost(Recorder& recorder, ShowStopper& stopper) : recorder_(recorder), stopper_(stopper) {
    // Ctrl+C and the other stop signals are the host's own (host/stop.hpp).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw std::runtime_error(std::string("no display for a window (") + SDL_GetError() +
                                 "); try --headless");
    }
    window_ = SDL_CreateWindow("mEga-LAmE ZeK deMo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                               SDL_WINDOW_RESIZABLE);
    renderer_ = window_ ? SDL_CreateRenderer(window_, -1, 0) : nullptr;
    if (renderer_ == nullptr) {
        const std::string error = SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        throw std::runtime_error("cannot open a window: " + error);
    }
    // A CRT shows every mode at 4:3, whatever its number of pixels.
    SDL_RenderSetLogicalSize(renderer_, 640, 480);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(platform::kAudioRateHz);
        wanted.format = AUDIO_U8;
        wanted.channels = 1;
        wanted.samples = 256;
        audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    }
    if (audio_device_ == 0) {
        std::cerr << "zekdemo: no audio device (" << SDL_GetError() << "); the show runs silent\n";
    }
    start_ = std::chrono::steady_clock::now();
}

LiveHost::~LiveHost() {
    if (audio_device_ != 0) SDL_CloseAudioDevice(audio_device_);
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

void LiveHost::pump_events(platform::Machine& machine) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) stopper_.request("the window was closed");
        if (event.type == SDL_KEYDOWN) {
            if (const auto key = keystroke_for(event.key.keysym)) machine.keyboard().press(*key);
        }
    }
    machine.mouse().set_buttons(mouse_mask(SDL_GetMouseState(nullptr, nullptr)));
}

void LiveHost::wait_for_wall_clock(std::uint64_t frame) {
    const auto due = start_ + std::chrono::nanoseconds(static_cast<std::int64_t>(
                                  platform::seconds(platform::frame_start(frame)) * 1e9));
    std::this_thread::sleep_until(due);
}

void LiveHost::frame_start(std::uint64_t frame, platform::Machine& machine) {
    // Once the show is asked to end, its way to the exit takes no time.
    if (!stopper_.requested()) wait_for_wall_clock(frame);
    pump_events(machine);
    if (!recorder_.failure().empty()) stopper_.request("an output failed");
    stopper_.frame_start(frame, machine);
}

bool LiveHost::wants_frame(std::uint64_t) {
    return true;
}

void LiveHost::frame(std::uint64_t frame, const platform::FrameImage& image) {
    recorder_.frame(frame, image);
    if (stopper_.requested()) return;
    if (texture_ == nullptr || texture_width_ != image.width || texture_height_ != image.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, image.width,
                                     image.height);
        texture_width_ = image.width;
        texture_height_ = image.height;
    }
    SDL_UpdateTexture(texture_, nullptr, image.rgb.data(), image.width * 3);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void LiveHost::audio(std::span<const std::uint8_t> samples) {
    recorder_.audio(samples);
    if (audio_device_ == 0 || stopper_.requested()) return;
    if (!audio_started_ || SDL_GetQueuedAudioSize(audio_device_) > kAudioBacklog) {
        SDL_ClearQueuedAudio(audio_device_);
        const std::vector<std::uint8_t> lead(kAudioLead, samples.empty() ? 128 : samples.front());
        SDL_QueueAudio(audio_device_, lead.data(), static_cast<std::uint32_t>(lead.size()));
        SDL_PauseAudioDevice(audio_device_, 0);
        audio_started_ = true;
    }
    SDL_QueueAudio(audio_device_, samples.data(), static_cast<std::uint32_t>(samples.size()));
}

void LiveHost::console_line(std::string_view line) {
    std::cout << line << std::endl;
}

void LiveHost::notice(std::string_view message) {
    std::cerr << "zekdemo: " << message << std::endl;
}

void LiveHost::trace(const platform::TraceEvent& event) {
    recorder_.trace(event);
}

}  // namespace host
