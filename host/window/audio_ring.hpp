// The live sound's way from the machine to the sound card: a ring of converter bytes
// that the machine's thread fills as it produces them and the audio device's callback
// empties. One thread writes, one reads; they share nothing but atomic counters.
//
// The reader holds the ring at a steady fill. The ring takes bytes only once the
// device has begun to play (before that they could not be heard in time); the reader
// starts playing once the ring holds the target fill, and after four seconds of play
// it takes the fill it has settled at as its reference, or, the first time, when that
// is more than two dead bands from the target (a sound server's stream can take a moment
// to run evenly), starts again at the target. The machine is held to the wall clock
// and the device plays at its own clock; the two drift apart slowly. When the average
// fill strays from the reference by more than a dead band, the reader repeats or
// drops a single byte now and then, at a rate in proportion to the stray, and never
// discards what is queued for that.
//
// Two things are not drift. A ring that runs dry (the machine stalled, or the device
// asked more unevenly than the target allowed for) plays the last level until it
// holds the target fill again; the target grows a little each time, up to a limit.
// A machine that stalled and then caught up brings the sound of the frames it missed
// at once: what that puts more than a dead band and a call over the target is skipped
// as play starts again, so that the sound is back at its latency at once, not seconds
// later.
// A device that stalled (its sound server was busy) comes back to a ring far fuller
// than the target: what it can no longer play in step with the picture is skipped,
// once, down to the target fill.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace host {

struct AudioRingSettings {
    std::size_t capacity = 16'384;  // bytes; rounded up to a power of two
    std::size_t target_fill = 1'000;
    // Each time the ring runs dry, the target grows by `growth`, up to
    // `largest_target` (never, by default).
    std::size_t growth = 0;
    std::size_t largest_target = 0;
    // The average fill is taken over about this many bytes played.
    std::size_t average_span = 5'682;
    // Bytes played after the start before the fill counts as settled.
    std::size_t settle = 22'728;
    // How far the average may stray from the reference before a correction.
    std::size_t dead_band = 227;
    // A ring this much fuller than the target means the device stalled.
    std::size_t stall = 3'409;
    // A stray beyond the dead band of this many bytes corrects one byte in
    // `correction_span` bytes played.
    std::size_t correction_span = 11'364;
};

// What the reader has done so far.
struct AudioRingCounts {
    std::uint64_t played = 0;    // bytes of the ring played
    std::uint64_t dropped = 0;   // single bytes skipped to lower the fill
    std::uint64_t repeated = 0;  // single bytes played twice to raise it
    std::uint64_t underruns = 0; // times the ring ran dry while playing
    std::uint64_t stalls = 0;    // times the device came back from a stall
    std::uint64_t resettled = 0; // times play started again after settling far off
    std::uint64_t skipped = 0;   // bytes skipped after a stall, or made before play began
    std::uint64_t overflowed = 0;// bytes the writer could not put in a full ring
    std::uint64_t target = 0;    // the target fill now, after growing
};

class AudioRing {
public:
    // The most the reader corrects: one byte in this many of a call.
    static constexpr std::size_t kMostCorrected = 64;

    explicit AudioRing(AudioRingSettings settings = {});
    AudioRing(const AudioRing&) = delete;
    AudioRing& operator=(const AudioRing&) = delete;

    // ---- the writer's side (the machine's thread) ----
    // Appends the bytes; what does not fit in a full ring is lost and counted, and so
    // is what comes before the device has begun to play.
    void push(std::span<const std::uint8_t> bytes);
    // While paused, the reader plays the last level and takes nothing from the ring,
    // so that play resumes at the same byte.
    void set_paused(bool paused) { paused_.store(paused, std::memory_order_release); }
    // What the ring holds now is let go (the show jumped): play starts again from the
    // bytes pushed after this, at the target fill.
    void cut() { cut_to_.store(written_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // ---- the reader's side (the audio device's thread) ----
    void pull(std::span<std::uint8_t> out);

    // ---- either side ----
    AudioRingCounts counts() const;
    std::size_t fill() const;
    const AudioRingSettings& settings() const { return settings_; }

private:
    enum class State { priming, settling, playing };

    // One byte from the ring into `out` (the caller has checked that one is there).
    std::uint8_t take(std::uint64_t& read);
    void correct(std::size_t fill, std::size_t length);

    const AudioRingSettings settings_;
    std::vector<std::uint8_t> buffer_;
    std::size_t mask_;
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> read_{0};
    std::atomic<bool> paused_{false};
    std::atomic<std::uint64_t> cut_to_{0};  // the written count at a cut, plus one; 0: none
    std::atomic<bool> reader_started_{false};
    std::atomic<std::size_t> target_now_{0};  // the reader's target_, for counts()

    // The reader's own state.
    State state_ = State::priming;
    std::uint8_t last_ = 128;  // the converter idles at mid-scale
    double average_ = 0;
    double reference_ = 0;
    std::uint64_t settled_at_ = 0;
    double owed_ = 0;  // bytes of correction owed: positive to drop, negative to repeat
    // What priming skips of a fill over the target: over a dead band at the start;
    // all of it after a stall or a start far off; over a dead band and a call after
    // running dry.
    enum class Trim { within_dead_band, to_target, after_dry };
    Trim trim_ = Trim::within_dead_band;
    bool first_settling_ = true;
    std::size_t target_;

    // Counts, written by one side, read by either.
    std::atomic<std::uint64_t> played_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> repeated_{0};
    std::atomic<std::uint64_t> underruns_{0};
    std::atomic<std::uint64_t> stalls_{0};
    std::atomic<std::uint64_t> resettled_{0};
    std::atomic<std::uint64_t> skipped_{0};
    std::atomic<std::uint64_t> overflowed_{0};
};

}  // namespace host
