// sound_match WAV RECORDING [LISTED]: sets a raw recording of the live sound (unsigned 8-bit
// mono at 11,364 Hz) against the WAV that the same run wrote, and prints the gaps and
// the dropped and repeated bytes, and where the first LISTED of them are. Exit status
// 0 when the sound was found.
#include <cstdio>
#include <fstream>
#include <string>
#include <iterator>
#include <vector>

#include "bench/stream_match.hpp"

namespace {

std::vector<std::uint8_t> read_all(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: sound_match WAV RECORDING [LISTED]\n");
        return 2;
    }
    const std::vector<std::uint8_t> wav = read_all(argv[1]);
    const std::vector<std::uint8_t> recording = read_all(argv[2]);
    if (wav.size() < 44) {
        std::fprintf(stderr, "sound_match: %s is no WAV\n", argv[1]);
        return 2;
    }
    const std::span<const std::uint8_t> sound(wav.data() + 44, wav.size() - 44);
    const bench::StreamMatch match = bench::match_streams(sound, recording);
    const std::size_t listed = argc == 4 ? std::stoul(argv[3]) : 0;
    std::printf("%s", bench::describe(match, 11'364, listed).c_str());
    return match.found ? 0 : 1;
}
