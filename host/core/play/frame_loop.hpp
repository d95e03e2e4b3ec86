// A session's frame loop: the machine's host. At each frame start it, in this order:
//   1. ends the run after the frame of --until;
//   2. starts the program again when a run passing over scenes missed its checkpoint;
//   3. follows the player's course (the frame sought reached, a key wait shown);
//   4. works on the survey due;
//   5. paces the machine to the host's clock (none for a headless run, and none while
//      the show is unseen or on its way out), telling it whether the picture and the
//      sound stand still;
//   6. takes the host's events (every 35 frames while unseen), and starts the program
//      again when a seek asked for it;
//   7. waits, taking events, while the show is paused or held;
//   8. holds the pictures back by the sound's latency;
//   9. turns a failed output into a request to stop;
//  10. delivers the input due (InputQueue), and carries out a request to stop;
//  11. gives up on a program that waits for a key that can never come;
//  12. decides whether the frame's picture must be composed: for the files, or for
//      a host that shows pictures when it can have changed (PicturePath).
// Then, as the program runs through the frame, it passes on the frame's picture,
// sound, trace events and console lines: to the files from the start of the span on,
// and to the host while the show is seen.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "host/core/play/chapters.hpp"
#include "host/core/play/checkpoint_store.hpp"
#include "host/core/play/moment.hpp"
#include "platform/host.hpp"

namespace host {

class Session;

class FrameLoop final : public platform::Host {
public:
    explicit FrameLoop(Session& session) : session_(session) {}

    void end_after(Moment moment) { end_ = moment; }

    std::uint64_t frame() const { return frame_; }
    const platform::Machine* machine() const { return machine_; }
    // The scenes this run has begun, by their first pictures.
    const Chapters& chapters() const { return chapters_; }
    // The frame in which the setup screen first waited for its key, once seen.
    std::optional<std::uint64_t> setup_screen_frame() const { return setup_screen_frame_; }
    // Whether the show's sound has moved since it began to be seen.
    bool sound_moved() const { return sound_moved_; }

    // The program starts again, on its way to frame `target`: what this run began
    // after it is forgotten.
    void program_starts(std::uint64_t target);
    // The program has ended: the pictures held back are shown.
    void program_ended();

    // ---- platform::Host -----------------------------------------------------------
    void frame_start(std::uint64_t frame, platform::Machine& machine) override;
    bool wants_frame(std::uint64_t frame) override;
    void frame(std::uint64_t frame, const platform::FrameImage& image) override;
    void audio(std::span<const std::uint8_t> samples) override;
    void console_line(std::string_view line) override;
    void notice(std::string_view message) override;
    void trace(const platform::TraceEvent& event) override;
    bool plays_scene(char scene, platform::Machine& machine) override;

private:
    // Whether what the show does goes to the files.
    bool recording_on() const;
    void note_setup_screen(platform::Machine& machine);
    void look_at_picture(platform::Machine& machine);
    // Puts a checkpoint's state in place: the run goes on from there.
    void restore(const Checkpoint& checkpoint, platform::Machine& machine);
    void tell(const platform::TraceEvent& event);

    Session& session_;
    std::uint64_t frame_ = 0;
    platform::Machine* machine_ = nullptr;
    std::optional<Moment> end_;              // the run ends after it
    bool compose_ = false;                   // this frame's picture is wanted
    Chapters chapters_;
    std::optional<std::uint64_t> setup_screen_frame_;
    std::vector<platform::TraceEvent> trace_;  // this program start's, as told
    bool passing_over_ = false;              // on the way to a checkpoint's scene
    bool program_seen_ = true;               // a person sees this program start
    std::optional<std::uint8_t> sound_level_;  // the converter's last level
    bool sound_still_ = false;               // the last frame's sound held one level
    bool sound_moved_ = false;
    std::vector<std::uint8_t> slowed_;       // sound stretched for slow motion
};

}  // namespace host
