/*
 * Builds the 44-byte RIFF WAVE header for 8-bit mono PCM at the converter's rate, and writes WAV
 * files either whole or as the samples come. A streamed WAV into a regular file starts with a
 * header that counts no samples, and finish() seeks back and rewrites it with the true counts.
 * Into anything else it starts with all-ones lengths, which are never rewritten. Write failures
 * come back as std::runtime_error or as text naming the path and errno's message.
 */
#include "host/core/record/wav_file.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/clock.hpp"

namespace host {

namespace {

// A header's bytes, little-endian.
class HeaderBytes {
public:
    // Copies exactly four characters and no terminator, so the caller's text must have at least
    // four.
    void text(const char* four) {
        for (int i = 0; i < 4; ++i) bytes_[at_++] = four[i];
    }
    void u16(std::uint32_t value) {
        bytes_[at_++] = static_cast<char>(value & 0xFF);
        bytes_[at_++] = static_cast<char>((value >> 8) & 0xFF);
    }
    // Low half first, so 0x12345678 is stored as the bytes 78 56 34 12.
    void u32(std::uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    const std::array<char, 44>& bytes() const { return bytes_; }

private:
    // 12 bytes of RIFF, size and WAVE, 24 of the fmt chunk and 8 for the data chunk's id and size
    // make 44; at_ ends at 44 after header().
    std::array<char, 44> bytes_{};
    std::size_t at_ = 0;
};

std::array<char, 44> header(std::uint32_t riff_size, std::uint32_t data_size) {
    const auto rate = static_cast<std::uint32_t>(platform::kAudioRateHz);
    HeaderBytes out;
    out.text("RIFF");
    out.u32(riff_size);
    out.text("WAVE");
    out.text("fmt ");
    // The fmt chunk's body is the six fields below: 2+2+4+4+2+2 = 16 bytes.
    out.u32(16);
    out.u16(1);     // PCM
    out.u16(1);     // mono
    out.u32(rate);
    // With one byte a sample and one channel, the byte rate equals the sample rate and a block is
    // one byte.
    out.u32(rate);  // bytes a second
    out.u16(1);     // block align
    out.u16(8);     // bits per sample
    out.text("data");
    out.u32(data_size);
    return out.bytes();
}

void write_header(std::ostream& out, std::uint32_t riff_size, std::uint32_t data_size) {
    const std::array<char, 44> bytes = header(riff_size, data_size);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string failure(const std::filesystem::path& path) {
    return "cannot write " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::array<char, 44> wav_header(std::uint32_t samples) {
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes, the samples, and the
    // pad byte an odd count needs. For example, 5 samples give 36+5+1 = 42, and the file is 50
    // bytes.
    return header(36 + samples + samples % 2, samples);
}

void write_wav_header(std::ostream& out, std::uint32_t samples) {
    const std::array<char, 44> bytes = wav_header(samples);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_wav_file(const std::filesystem::path& path, std::span<const std::uint8_t> samples) {
    std::ofstream out(path, std::ios::binary);
    write_wav_header(out, static_cast<std::uint32_t>(samples.size()));
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    // The pad byte is counted in the RIFF size but not in the data size.
    if (samples.size() % 2 == 1) out.put(0);
    out.close();
    if (!out) throw std::runtime_error(failure(path));
}

WavWriter::WavWriter(const std::filesystem::path& path) : path_(path) {
    out_.open(path, std::ios::binary);
    if (!out_) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    std::error_code ignored;
    // Only a regular file can be seeked back to; an error makes this false, so pipes and devices
    // get the streaming header.
    seekable_ = std::filesystem::is_regular_file(path, ignored);
    if (seekable_) {
        write_wav_header(out_, 0);  // made true at the end
        // The handler gets the path and a zero-sample header, for a process that must end at once.
        abrupt_end_ = std::make_unique<AbruptEndWav>(path, wav_header(0));
    } else {
        write_header(out_, 0xFFFF'FFFF, 0xFFFF'FFFF);
    }
    if (!out_) throw std::runtime_error(failure(path));
}

std::string WavWriter::write(std::span<const std::uint8_t> samples) {
    out_.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    // The count grows even when the write failed; a failed stream stays failed, so every later
    // call reports the failure.
    samples_ += static_cast<std::uint32_t>(samples.size());
    return out_ ? std::string() : failure(path_);
}

std::string WavWriter::finish() {
    // The pad byte goes in before seeking back, at the end of the data.
    if (samples_ % 2 == 1) out_.put(0);  // RIFF chunks are word-aligned
    if (seekable_) {
        out_.seekp(0);
        write_wav_header(out_, samples_);
    }
    out_.close();
    // The handler is dropped only after the file is closed with its true header.
    abrupt_end_.reset();
    return out_ ? std::string() : failure(path_);
}

}  // namespace host
