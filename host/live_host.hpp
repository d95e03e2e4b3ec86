// The live host: an SDL2 window with sound. The machine's clock is held to the wall
// clock at every frame start; the converter's output is queued to the audio device
// as the machine produces it; keys and mouse buttons reach the machine's keyboard
// BIOS and mouse driver at frame starts.
#pragma once

#include <chrono>
#include <cstdint>

#include "host/recorder.hpp"
#include "host/stop.hpp"
#include "platform/host.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

class LiveHost : public platform::Host {
public:
    // Opens the window and the audio device; throws std::runtime_error without a
    // display. Without an audio device the show runs silent, with a warning.
    LiveHost(Recorder& recorder, ShowStopper& stopper);
    ~LiveHost() override;
    LiveHost(const LiveHost&) = delete;
    LiveHost& operator=(const LiveHost&) = delete;

    void frame_start(std::uint64_t frame, platform::Machine& machine) override;
    bool wants_frame(std::uint64_t frame) override;
    void frame(std::uint64_t frame, const platform::FrameImage& image) override;
    void audio(std::span<const std::uint8_t> samples) override;
    void console_line(std::string_view line) override;
    void notice(std::string_view message) override;
    void trace(const platform::TraceEvent& event) override;

private:
    void pump_events(platform::Machine& machine);
    void wait_for_wall_clock(std::uint64_t frame);

    Recorder& recorder_;
    ShowStopper& stopper_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0;
    int texture_height_ = 0;
    std::uint32_t audio_device_ = 0;
    bool audio_started_ = false;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace host
