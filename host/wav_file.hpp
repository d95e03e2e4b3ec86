// RIFF WAVE files of the converter's output: unsigned 8-bit mono at 11,364 Hz.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>

namespace host {

// The 44-byte header for this many samples (and the pad byte an odd count needs).
void write_wav_header(std::ostream& out, std::uint32_t samples);

// A whole file; throws std::runtime_error when it cannot be written.
void write_wav_file(const std::filesystem::path& path, std::span<const std::uint8_t> samples);

}  // namespace host
