// What scaling the show's pictures costs the live window in software, across the
// whole show (the setup key at frame 140): each picture the session hands the window
// scaled into a window of the given size, only the rows that can have changed, as the
// window does. Figures by the picture's size (its display mode): the mean per picture
// shown, the pictures shown, and what that comes to as a share of a core at the
// show's pace; then the whole show's share. The times are the thread's processor
// time, so that other work on a busy machine counts less. Prints figures; asserts
// nothing.
//
//   build/bench/window_scaling_bench [DATA_DIR]
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/data_set.hpp"
#include "host/core/play/input_script.hpp"
#include "host/core/picture/scaling.hpp"
#include "host/core/play/session.hpp"
#include "platform/clock.hpp"

namespace {

// The thread's processor time, in microseconds.
double thread_microseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Figures {
    double microseconds = 0;
    int pictures = 0;
};

class Scaled : public host::Frontend {
public:
    Scaled(int width, int height, host::Look look)
        : width_(width), height_(height), window_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        scaler_.set_look(look);
    }
    bool shows_pictures() const override { return true; }
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void show(std::uint64_t, const platform::FrameImage& picture, const std::vector<std::uint8_t>* rows) override {
        const host::Rect place =
            host::picture_rect(host::Scaling::sharp, picture.width, picture.height, width_, height_);
        // A new place (another mode's shape) is drawn whole, as the window does.
        const bool same_place = place == place_ && picture.width == last_w_ && picture.height == last_h_;
        place_ = place;
        last_w_ = picture.width;
        last_h_ = picture.height;
        const double start = thread_microseconds();
        scaler_.scale(picture, host::Scaling::sharp, {}, window_.data() + place.y * width_ + place.x, width_, place.w,
                      place.h, same_place ? rows : nullptr);
        Figures& f = by_size[std::to_string(picture.width) + "x" + std::to_string(picture.height)];
        f.microseconds += thread_microseconds() - start;
        ++f.pictures;
    }
    std::map<std::string, Figures> by_size;

private:
    int width_;
    int height_;
    host::Rect place_;
    int last_w_ = 0;
    int last_h_ = 0;
    std::vector<std::uint32_t> window_;
    host::SoftwareScaler scaler_;
};

void measure(const std::filesystem::path& data, int width, int height, host::Look look, const char* label) {
    Scaled scaled(width, height, look);
    host::Session session(scaled, nullptr, nullptr);
    for (const host::InputEvent& event : host::parse_input_script("140:c")) session.input().add(event);
    session.input().close();
    const host::RunResult result = session.run(platform::Profile{}, data);
    const double show_seconds = static_cast<double>(result.frames) * static_cast<double>(platform::kUnitsPerFrame) /
                                static_cast<double>(platform::kUnitsPerSecond);
    std::printf("%dx%d window, %s, %llu frames (%.1f s of show)\n", width, height, label,
                static_cast<unsigned long long>(result.frames), show_seconds);
    double total = 0;
    for (const auto& [size, f] : scaled.by_size) {
        total += f.microseconds;
        std::printf("  %-8s %6d pictures, mean %7.1f us, %5.2f %% of a core over the show\n", size.c_str(),
                    f.pictures, f.microseconds / f.pictures, f.microseconds / 1e4 / show_seconds);
    }
    std::printf("  all                                     %5.2f %% of a core over the show\n",
                total / 1e4 / show_seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::filesystem::path> found = bench_data_set(argc, argv, "window_scaling_bench");
    if (!found) return 1;
    const std::filesystem::path& data = *found;
    measure(data, 960, 720, host::Look::sharp, "sharp");
    measure(data, 1440, 1080, host::Look::sharp, "sharp");
    measure(data, 1440, 1080, host::Look::crt, "crt");
    return 0;
}
