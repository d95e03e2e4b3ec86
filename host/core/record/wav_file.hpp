// RIFF WAVE files of the converter's output: unsigned 8-bit mono at 11,364 Hz.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "host/core/record/abrupt_end.hpp"

namespace host {

// The 44-byte header for this many samples (and the pad byte an odd count needs).
std::array<char, 44> wav_header(std::uint32_t samples);
void write_wav_header(std::ostream& out, std::uint32_t samples);

// A whole file; throws std::runtime_error when it cannot be written.
void write_wav_file(const std::filesystem::path& path, std::span<const std::uint8_t> samples);

// A WAV written as the samples come. Into a file, the header is made true at the end;
// into a pipe or a device, where it cannot be rewritten, the header announces the
// largest length a WAV can hold, as streaming writers do. A process that must end at
// once still makes a file's header true (host/core/record/abrupt_end.hpp).
class WavWriter {
public:
    // Throws std::runtime_error when the file cannot be created.
    explicit WavWriter(const std::filesystem::path& path);
    // Each returns an empty string, or what went wrong.
    std::string write(std::span<const std::uint8_t> samples);
    std::string finish();

private:
    std::filesystem::path path_;
    std::ofstream out_;
    bool seekable_ = false;
    std::uint32_t samples_ = 0;
    std::unique_ptr<AbruptEndWav> abrupt_end_;
};

}  // namespace host
