// wav_player WAV: plays a WAV of the converter's format (unsigned 8-bit mono at
// 11,364 Hz) through SDL's audio device as plainly as a player can: the card's calls
// of 1,024 bytes, as the live window makes them, filled straight from the file, with
// nothing held back and nothing corrected. bench/live_sound.sh records it as it
// records the show, so that what the sound server does on its own can be told from
// what the live window's ring does.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct Playback {
    std::vector<std::uint8_t> sound;
    std::atomic<std::size_t> position{0};
};

void fill(void* userdata, Uint8* stream, int length) {
    auto& playback = *static_cast<Playback*>(userdata);
    const auto wanted = static_cast<std::size_t>(length);
    const std::size_t at = playback.position.load();
    const std::size_t taken = std::min(wanted, playback.sound.size() - at);
    std::copy_n(playback.sound.begin() + static_cast<std::ptrdiff_t>(at), taken, stream);
    std::fill(stream + taken, stream + wanted, Uint8{128});
    playback.position.store(at + taken);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wav_player WAV\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (file.size() < 44) {
        std::fprintf(stderr, "wav_player: %s is no WAV\n", argv[1]);
        return 2;
    }
    Playback playback;
    playback.sound.assign(file.begin() + 44, file.end());
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "wav_player: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec want{};
    want.freq = 11'364;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 1024;
    want.callback = fill;
    want.userdata = &playback;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        std::fprintf(stderr, "wav_player: %s\n", SDL_GetError());
        return 1;
    }
    SDL_PauseAudioDevice(device, 0);
    while (playback.position.load() < playback.sound.size()) SDL_Delay(50);
    SDL_Delay(500);  // what the card still holds
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    return 0;
}
