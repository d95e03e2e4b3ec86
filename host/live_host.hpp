// The live host: the show in a window with sound, for a person at a desktop.
//
// The machine's clock is held to the wall clock at every frame start (and let go
// when the machine falls far behind, rather than raced to catch up). The converter's
// bytes go through an AudioRing to the sound card. A frame is composed only when
// its picture can have changed (PictureWatch) or an output file wants it, and shown
// only when it did change. Keys and mouse buttons reach the machine's keyboard BIOS
// and mouse driver at frame starts; the host's own keys (host/key_map.hpp) never do.
//
// Pause stops the emulated clock: the machine waits in the frame start, for events
// only, and the sound stops where it is. With --from, the show runs on the virtual
// clock from the setup key to the start of the scene named, unseen and silent, and
// plays live from there.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "host/audio_out.hpp"
#include "host/audio_ring.hpp"
#include "host/options.hpp"
#include "host/picture_watch.hpp"
#include "host/recorder.hpp"
#include "host/stop.hpp"
#include "host/window.hpp"
#include "platform/host.hpp"

union SDL_Event;

namespace host {

class LiveHost : public platform::Host {
public:
    // Needs SDL's video started (host/display.hpp). Without an audio device the show
    // runs silent, with a warning.
    LiveHost(const Options& options, Recorder& recorder, ShowStopper& stopper);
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
    // Where the run stands: playing live, or on its way unseen to a scene (--from).
    enum class Phase { live, before_skip, skipping };

    void pace(std::uint64_t frame);
    void pump_events(platform::Machine& machine);
    void wait_while_paused(platform::Machine& machine);
    void handle(const SDL_Event& event, platform::Machine& machine);
    void toggle_pause();
    void take_screenshot();
    void show(std::uint64_t frame, const platform::FrameImage& image,
              const std::vector<std::uint8_t>* may_differ = nullptr);
    void update_title();
    bool showing() const { return phase_ != Phase::skipping && !stopper_.requested(); }

    Recorder& recorder_;
    ShowStopper& stopper_;
    Window window_;
    AudioRing ring_;
    AudioOut audio_out_;
    PictureWatch watch_;
    std::filesystem::path screenshot_directory_;

    Phase phase_ = Phase::live;
    std::optional<char> from_scene_;
    bool compose_ = false;    // this frame's picture is wanted
    bool redraw_ = false;     // the window needs its picture again
    bool paused_ = false;
    bool rebase_ = true;      // the next frame starts the wall clock afresh
    std::uint64_t frame_ = 0;
    std::uint64_t shown_frame_ = 0;
    std::uint64_t base_frame_ = 0;
    std::chrono::steady_clock::time_point base_time_;
};

// The directory where screenshots go: beside the first output file named (video,
// sound, trace), else in the frames directory, else the current directory.
std::filesystem::path screenshot_directory(const Options& options);

// The first name zekdemo_NNNNNN.png (or with -2, -3 ... before .png) for frame
// `frame` that no file in `directory` has yet.
std::filesystem::path screenshot_path(const std::filesystem::path& directory, std::uint64_t frame);

}  // namespace host
