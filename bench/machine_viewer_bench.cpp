// What the inspector costs a shown frame, across the whole show (the setup key at
// frame 140): looking at the machine and drawing its views, bringing the sheet up to date,
// and scaling the sheet to its place in a 960x720 window in software (nearest
// neighbour, as the window's overlay does without a graphics card). Figures by the
// display's mode: mean, 99th percentile and worst, in microseconds. With the
// inspector shut nothing of this runs. The times are the thread's processor time, so
// that other work on a busy machine does not count. Prints figures; asserts nothing.
//
//   build/bench/machine_viewer_bench [DATA_DIR]
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "bench/data_set.hpp"
#include "host/core/play/input_script.hpp"
#include "host/core/picture/machine_viewer.hpp"
#include "host/core/picture/scaling.hpp"
#include "host/core/play/session.hpp"
#include "platform/machine_look.hpp"

namespace {

// The thread's processor time, in microseconds.
struct Clock {
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
    }
};

double microseconds(double from, double to) {
    return to - from;
}

struct Figures {
    std::vector<double> look, sheet, scale, total;
};

class Timed : public host::Frontend {
public:
    bool shows_pictures() const override { return true; }
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void machine_at_frame(host::Session& session, const platform::Machine& machine) override {
        const char* kind = "text";
        switch (platform::Inspect(machine).display().kind) {
        case platform::DisplayLayout::Kind::text: kind = "text"; break;
        case platform::DisplayLayout::Kind::colour_16: kind = "16 colours"; break;
        case platform::DisplayLayout::Kind::colour_256: kind = "256 colours"; break;
        }
        const auto t0 = Clock::now();
        inspector_.look(machine, session.frame(), session.scene_of(session.frame()));
        const auto t1 = Clock::now();
        const platform::FrameImage& sheet = inspector_.update_sheet();
        const auto t2 = Clock::now();
        // Only the sheet's rows drawn again are scaled again.
        const host::Rect place = host::overlay_rect(sheet.width, sheet.height, 960, 720);
        const bool same_place = place == place_;
        place_ = place;
        scaler_.scale(sheet, host::Scaling::nearest, {}, window_.data() + place.x, 960, place.w, place.h,
                      same_place ? &inspector_.sheet_rows() : nullptr);
        const auto t3 = Clock::now();
        Figures& f = figures[kind];
        f.look.push_back(microseconds(t0, t1));
        f.sheet.push_back(microseconds(t1, t2));
        f.scale.push_back(microseconds(t2, t3));
        f.total.push_back(microseconds(t0, t3));
    }
    std::map<std::string, Figures> figures;

private:
    host::Inspector inspector_;
    host::Rect place_;
    host::SoftwareScaler scaler_;
    std::vector<std::uint32_t> window_ = std::vector<std::uint32_t>(960 * 720);
};

void print(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (const double v : values) sum += v;
    const std::size_t p99 = std::min(values.size() - 1, values.size() * 99 / 100);
    std::printf("  %-28s mean %7.1f  p99 %7.1f  worst %7.1f us\n", what, sum / static_cast<double>(values.size()),
                values[p99], values.back());
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::filesystem::path> found = bench_data_set(argc, argv, "machine_viewer_bench");
    if (!found) return 1;
    const std::filesystem::path& data = *found;
    Timed timed;
    host::Session session(timed, nullptr, nullptr);
    for (const host::InputEvent& event : host::parse_input_script("140:c")) session.input().add(event);
    session.input().close();
    const host::RunResult result = session.run(platform::Profile{}, data);
    std::printf("inspector, %llu frames of the show, per frame shown\n", static_cast<unsigned long long>(result.frames));
    for (const auto& [kind, f] : timed.figures) {
        std::printf("%s (%zu frames)\n", kind.c_str(), f.total.size());
        print("look and draw the views", f.look);
        print("the sheet brought up to date", f.sheet);
        print("its new rows to 960x720", f.scale);
        print("in all", f.total);
    }
    return 0;
}
