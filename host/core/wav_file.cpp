/*
 * Writes 8-bit mono PCM WAV files at the platform's audio rate, either at once from a buffer or
 * streamed through WavWriter. Both paths use the same 44-byte header. When the target is a regular
 * file, WavWriter writes a placeholder header and seeks back in finish to write the true sizes;
 * for a pipe or device it writes the largest sizes up front, because it cannot go back.
 */
#include "host/core/wav_file.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/clock.hpp"

namespace host {

namespace {

// Little-endian, as RIFF requires: 0x1234 is written as 0x34 and then 0x12.
void put_u16(std::ostream& out, std::uint32_t value) {
    const std::array<char, 2> bytes = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    out.write(bytes.data(), 2);
}

void put_u32(std::ostream& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

void write_header(std::ostream& out, std::uint32_t riff_size, std::uint32_t data_size) {
    const auto rate = static_cast<std::uint32_t>(platform::kAudioRateHz);
    out.write("RIFF", 4);
    put_u32(out, riff_size);
    out.write("WAVEfmt ", 8);
    put_u32(out, 16);
    put_u16(out, 1);     // PCM
    put_u16(out, 1);     // mono
    put_u32(out, rate);
    put_u32(out, rate);  // bytes a second
    put_u16(out, 1);     // block align
    put_u16(out, 8);     // bits per sample
    out.write("data", 4);
    put_u32(out, data_size);
}

std::string failure(const std::filesystem::path& path) {
    return "cannot write " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

void write_wav_header(std::ostream& out, std::uint32_t samples) {
    // The RIFF size counts everything after its own field: 4 bytes of "WAVE", 24 of the fmt chunk,
    // 8 of the data chunk's header, the samples, and a pad byte when their count is odd. For 5
    // samples that is 36 + 5 + 1 = 42.
    write_header(out, 36 + samples + samples % 2, samples);
}

void write_wav_file(const std::filesystem::path& path, std::span<const std::uint8_t> samples) {
    std::ofstream out(path, std::ios::binary);
    write_wav_header(out, static_cast<std::uint32_t>(samples.size()));
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    if (samples.size() % 2 == 1) out.put(0);
    out.close();
    if (!out) throw std::runtime_error(failure(path));
}

WavWriter::WavWriter(const std::filesystem::path& path) : path_(path) {
    out_.open(path, std::ios::binary);
    if (!out_) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    std::error_code ignored;
    // Only a regular file can be seeked back to, so only a regular file gets its header rewritten
    // at the end.
    seekable_ = std::filesystem::is_regular_file(path, ignored);
    if (seekable_) {
        write_wav_header(out_, 0);  // made true at the end
        abrupt_end_ = std::make_unique<AbruptEndWav>(path);
    } else {
        write_header(out_, 0xFFFF'FFFF, 0xFFFF'FFFF);
    }
    if (!out_) throw std::runtime_error(failure(path));
}

std::string WavWriter::write(std::span<const std::uint8_t> samples) {
    out_.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    samples_ += static_cast<std::uint32_t>(samples.size());
    return out_ ? std::string() : failure(path_);
}

std::string WavWriter::finish() {
    // The pad byte follows the data but is not counted in the data size written below.
    if (samples_ % 2 == 1) out_.put(0);  // RIFF chunks are word-aligned
    if (seekable_) {
        out_.seekp(0);
        write_wav_header(out_, samples_);
    }
    out_.close();
    abrupt_end_.reset();
    return out_ ? std::string() : failure(path_);
}

}  // namespace host
