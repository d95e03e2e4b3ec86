/*
 * Keeps the single sample channel that the timer handler plays from, the five 64 KB sample buffers
 * and the saved timer vector. start_sampler hooks sample_tick into the timer vector and speeds the
 * timer up. Each tick advances the channel and writes one byte to its port, and stop_sampler slows
 * the timer and puts the old vector back. The snapshot and restore functions copy all of this for
 * a program snapshot.
 */
#include "sound/sample_player.hpp"

#include "store/program_memory.hpp"

namespace sound {

using namespace platform;

SampleChannelRecord SampleChannel;
std::array<SampleBuffer, kSampleBuffers> sample_buffer{};

namespace {

constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint16_t kTimerControlPort = 0x43;
constexpr std::uint16_t kTimerCounter0Port = 0x40;
constexpr std::uint8_t kCounter0Mode3LowHigh = 0x36;
constexpr std::uint16_t kInterruptControllerPort = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;

struct PlayerState {
    Far saved_timer_vector{};
    bool running = false;  // from start_sampler to stop_sampler
};
PlayerState player;

void set_timer_divisor(std::uint16_t divisor) {
    io::out(kTimerControlPort, kCounter0Mode3LowHigh);
    io::out(kTimerCounter0Port, static_cast<std::uint8_t>(divisor & 0xFF));
    io::out(kTimerCounter0Port, static_cast<std::uint8_t>(divisor >> 8));
}

}  // namespace

void SampleChannelRecord::reset() {
    for (auto& b : buffer) b = 0;
    current_buffer = 0;
    position = 0xFFFF;
    end = 0;
    next_buffer = 0;
    next_start = 0;
    next_end = 0;
    port = kPrinterDataPort;
}

std::uint16_t sample_buffer_segment(int index) {
    // 0x1000 paragraphs are 64 KB, so the buffers follow each other: index 2 is the first segment
    // plus 0x2000.
    return static_cast<std::uint16_t>(store::kFirstSampleBufferSegment + 0x1000 * index);
}

void reset_sample_player() {
    SampleChannel.reset();
    for (auto& b : sample_buffer) b.fill(0);
    player = PlayerState{};
}

SamplePlayerSnapshot snapshot_sample_player() {
    const auto& c = SampleChannel;
    SamplePlayerSnapshot snapshot{{}, c.current_buffer, c.position, c.end, c.next_buffer, c.next_start, c.next_end,
                                  c.port, sample_buffer, player.saved_timer_vector, player.running};
    // An array of atomics cannot be copied whole, so each word is loaded one by one.
    for (std::size_t i = 0; i < c.buffer.size(); ++i) snapshot.buffer[i] = c.buffer[i];
    return snapshot;
}

void restore_sample_player(const SamplePlayerSnapshot& snapshot) {
    auto& c = SampleChannel;
    for (std::size_t i = 0; i < c.buffer.size(); ++i) c.buffer[i] = snapshot.buffer[i];
    c.current_buffer = snapshot.current_buffer;
    c.position = snapshot.position;
    c.end = snapshot.end;
    c.next_buffer = snapshot.next_buffer;
    c.next_start = snapshot.next_start;
    c.next_end = snapshot.next_end;
    c.port = snapshot.port;
    sample_buffer = snapshot.samples;
    player.saved_timer_vector = snapshot.saved_timer_vector;
    player.running = snapshot.running;
}

void init_sample_channel() {
    for (int i = 0; i < kSampleBuffers; ++i) {
        SampleChannel.buffer[static_cast<std::size_t>(i)] = sample_buffer_segment(i);
    }
}

void sample_tick() {
    // The handler interrupts the script on the script's own thread, so each word needs
    // only to be read and written whole: relaxed order, without the cost of a fence at
    // every store.
    constexpr auto order = std::memory_order_relaxed;
    auto& channel = SampleChannel;
    const auto position = static_cast<std::uint16_t>(channel.position.load(order) + 1);  // 65,535 wraps to 0
    channel.position.store(position, order);
    // The byte at end is never played: the tick that reaches end plays the byte at next_start
    // instead, and because next stays armed, the same sample restarts at the next end.
    if (position == channel.end.load(order)) {
        channel.end.store(channel.next_end.load(order), order);
        channel.current_buffer.store(channel.next_buffer.load(order), order);
        channel.position.store(channel.next_start.load(order), order);
    }
    io::out(channel.port.load(order),
            memory::peek8(channel.current_buffer.load(order), channel.position.load(order)));
    // End of interrupt to the interrupt controller; without it the controller would pass no
    // further timer interrupts.
    io::out(kInterruptControllerPort, kEndOfInterrupt);
}

void start_sampler() {
    cpu::cli();
    player.saved_timer_vector = vectors::get(kTimerVector);
    vectors::set(kTimerVector, program::code_address(sample_tick, "sample_tick"));
    player.running = true;
    cpu::sti();
    // The timer speeds up only once sample_tick is in the vector.
    set_timer_divisor(kSampleDivisor);
}

void stop_sampler() {
    // The timer is slowed to the system divisor before the old handler is put back, so that
    // handler never gets ticks at the sample rate.
    set_timer_divisor(kSystemDivisor);
    cpu::cli();
    vectors::set(kTimerVector, player.saved_timer_vector);
    cpu::sti();
    player.running = false;
}

bool sampler_running() {
    return player.running;
}

void wait_for_buffer(std::uint16_t segment) {
    while (SampleChannel.current_buffer != segment) cpu::idle();
}

// The test is less-than, not equality, so a wait for an offset already passed returns at once.
void wait_for_position(std::uint16_t offset) {
    while (SampleChannel.position < offset) cpu::idle();
}

}  // namespace sound
