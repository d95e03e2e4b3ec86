// What an SDL window costs here when it does nothing but wake at the show's frame rate
// and look at its events: the floor under the live window's figures, measured by
// bench/live_cpu.sh in the same run. Ends at SIGTERM or when the window is closed.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "idle_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("idle window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, 0);
    if (window == nullptr) {
        std::fprintf(stderr, "idle_window: %s\n", SDL_GetError());
        return 1;
    }
    // The show's frames: 70.086 a second.
    const auto frame = std::chrono::nanoseconds(14'268'185);
    auto due = std::chrono::steady_clock::now();
    for (;;) {
        due += frame;
        std::this_thread::sleep_until(due);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                SDL_DestroyWindow(window);
                SDL_Quit();
                return 0;
            }
        }
        SDL_GetMouseState(nullptr, nullptr);
    }
}
