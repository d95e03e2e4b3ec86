// The sample player: on every tick of the interval timer, reprogrammed to about 11,364
// ticks a second, the interrupt handler writes one sample byte to the printer port's
// data register, where a resistor-ladder converter turns it into a voltage.
//
// One channel: a current sample (buffer, position, end) and one armed next sample
// (buffer, start, end). When the current sample reaches its end the next one becomes
// current; since the next sample stays armed, the last one armed repeats until the
// script arms another.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "platform/pc.hpp"

namespace sound {

inline constexpr int kSampleBuffers = 5;
inline constexpr std::size_t kSampleBufferSize = 65'536;
inline constexpr std::uint16_t kPrinterDataPort = 0x378;
inline constexpr std::uint16_t kSampleDivisor = 105;   // 1,193,182 / 105 = 11,363.6 Hz
inline constexpr std::uint16_t kSystemDivisor = 0xFFFF;

// The record shared between the script and the timer interrupt. Every field is a
// 16-bit word that each side reads and writes whole; a buffer is named by its segment.
struct SampleChannelRecord {
    std::array<std::atomic<std::uint16_t>, kSampleBuffers> buffer{};
    std::atomic<std::uint16_t> current_buffer{0};
    std::atomic<std::uint16_t> position{0xFFFF};  // offset of the byte played last
    std::atomic<std::uint16_t> end{0};            // the byte at `end` is not played
    std::atomic<std::uint16_t> next_buffer{0};
    std::atomic<std::uint16_t> next_start{0};
    std::atomic<std::uint16_t> next_end{0};
    std::atomic<std::uint16_t> port{kPrinterDataPort};

    // The values the program starts with.
    void reset();
};

extern SampleChannelRecord SampleChannel;

// Five buffers of 64 KB in conventional memory, zero at start, and the segments at
// which the program keeps them.
using SampleBuffer = std::array<std::uint8_t, kSampleBufferSize>;
extern std::array<SampleBuffer, kSampleBuffers> sample_buffer;
std::uint16_t sample_buffer_segment(int index);

// The player as it stands: the channel's words, the buffers, whether it runs and the
// timer vector it keeps. For a snapshot of the program, put back by
// restore_sample_player.
struct SamplePlayerSnapshot {
    std::array<std::uint16_t, kSampleBuffers> buffer;
    std::uint16_t current_buffer;
    std::uint16_t position;
    std::uint16_t end;
    std::uint16_t next_buffer;
    std::uint16_t next_start;
    std::uint16_t next_end;
    std::uint16_t port;
    std::array<SampleBuffer, kSampleBuffers> samples;
    platform::Far saved_timer_vector;
    bool running;
};
SamplePlayerSnapshot snapshot_sample_player();
void restore_sample_player(const SamplePlayerSnapshot& snapshot);

void init_sample_channel();
void start_sampler();
void stop_sampler();
void sample_tick();
bool sampler_running();

// The cues' way of writing several fields: the tick is held off meanwhile, so that it
// sees either none or all of the cue's writes.
template <typename Writes>
void write_cue(Writes&& writes) {
    platform::cpu::cli();
    writes(SampleChannel);
    platform::cpu::sti();
}

// Busy waits on the fields the tick writes; each pass gives the machine its idle step.
void wait_for_buffer(std::uint16_t segment);
void wait_for_position(std::uint16_t offset);

// Start-up state of the player's own variables (the record, the buffers, the saved
// vector), as the program image holds them.
void reset_sample_player();

}  // namespace sound
