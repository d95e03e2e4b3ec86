/*
 * Writes RIFF WAVE data as unsigned 8-bit mono at the platform's audio rate, with every number
 * little-endian. write_wav_header gives the 44-byte header alone; write_wav_file adds the samples
 * and the pad byte.
 */
#include "host/wav_file.hpp"

#include <array>
#include <fstream>
#include <stdexcept>

#include "platform/clock.hpp"

namespace host {

namespace {

// Little-endian: low byte first, so 0x1234 is written as 0x34, 0x12.
void put_u16(std::ostream& out, std::uint32_t value) {
    const std::array<char, 2> bytes = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    out.write(bytes.data(), 2);
}

void put_u32(std::ostream& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

}  // namespace

void write_wav_header(std::ostream& out, std::uint32_t samples) {
    const auto rate = static_cast<std::uint32_t>(platform::kAudioRateHz);
    out.write("RIFF", 4);
    // Bytes after this field: 36 more header bytes, the samples, and a pad for an odd count. For
    // example, 5 samples gives 36 + 5 + 1 = 42.
    put_u32(out, 36 + samples + samples % 2);
    out.write("WAVEfmt ", 8);
    put_u32(out, 16);
    put_u16(out, 1);     // PCM
    put_u16(out, 1);     // mono
    put_u32(out, rate);
    // One byte a sample and one channel, so the byte rate equals the sample rate.
    put_u32(out, rate);  // bytes a second
    put_u16(out, 1);     // block align
    put_u16(out, 8);     // bits per sample
    out.write("data", 4);
    put_u32(out, samples);
}

void write_wav_file(const std::filesystem::path& path, std::span<const std::uint8_t> samples) {
    std::ofstream out(path, std::ios::binary);
    write_wav_header(out, static_cast<std::uint32_t>(samples.size()));
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    // RIFF chunks hold an even byte count; the data field keeps the true count.
    if (samples.size() % 2 == 1) out.put(0);
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace host
