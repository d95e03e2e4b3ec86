// How long a seek takes, as a viewer makes it: in a session that plays the show (the
// setup key at frame 140), the viewer asks at frame 200 for a frame across the whole
// show, and the time runs until that frame is on its way to the screen. A session that
// shows pictures makes its survey beside the show once the key has come, in its clock's
// waits (here a virtual clock's, whose first wait after the key lends it all the time
// it needs, untimed): the seek goes on from the survey's last checkpoint before the
// frame sought. For comparison, the same seek in a session
// that has no survey yet, which runs on from frame 200; and the survey itself. Prints
// figures; asserts nothing.
//
//   build/bench/seek_bench [DATA_DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "bench/data_set.hpp"
#include "host/core/play/input_script.hpp"
#include "host/core/play/session.hpp"

namespace {

constexpr std::uint64_t kSeekAt = 200;

// A clock whose waits end at once, at the time waited for: the show unpaced, and the
// survey beside it, which works in the clock's waits, made in the first after the key.
class VirtualClock : public host::PaceClock {
public:
    double now() override { return time_; }
    void wait_until(double when, bool) override { time_ = std::max(time_, when); }

private:
    double time_ = 0;
};

// Seeks at frame kSeekAt to `target`, and times it.
class Seeker : public host::Frontend {
public:
    Seeker(std::uint64_t target, bool surveys) : target_(target), surveys_(surveys) {}
    // A frontend that shows pictures makes the session survey the show.
    bool shows_pictures() const override { return surveys_; }
    void take_events(host::Session& session) override {
        if (session.frame() != kSeekAt || started_) return;
        started_ = true;
        start_ = std::chrono::steady_clock::now();
        session.act(host::PlayerAction::to(target_));
    }
    void machine_at_frame(host::Session& session, const platform::Machine&) override {
        if (started_ && !seconds_ && session.frame() == target_) {
            seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        }
    }
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    std::optional<double> seconds() const { return seconds_; }

private:
    std::uint64_t target_;
    bool surveys_;
    bool started_ = false;
    std::chrono::steady_clock::time_point start_;
    std::optional<double> seconds_;
};

std::vector<host::InputEvent> setup_key() {
    return host::parse_input_script("140:c");
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The seconds a seek to `frame` takes, in a session with a survey or without one.
double seek_seconds(std::uint64_t frame, const std::filesystem::path& data, bool surveyed) {
    Seeker seeker(frame, surveyed);
    VirtualClock clock;
    host::Session session(seeker, nullptr, surveyed ? &clock : nullptr);
    for (const host::InputEvent& event : setup_key()) session.input().add(event);
    session.input().close();
    session.end_after(host::Moment::at_frame(std::max(frame, kSeekAt) + 1));
    session.run(platform::Profile{}, data);
    if (!seeker.seconds()) {
        std::fprintf(stderr, "seek_bench: the seek to frame %llu never got there\n", static_cast<unsigned long long>(frame));
        return 0;
    }
    return *seeker.seconds();
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::filesystem::path> found = bench_data_set(argc, argv, "seek_bench");
    if (!found) return 1;
    const std::filesystem::path& data = *found;
    const auto survey_start = std::chrono::steady_clock::now();
    const host::Survey survey = host::survey_show(setup_key(), platform::Profile{}, data);
    const double survey_time = seconds_since(survey_start);
    std::printf("survey (a quiet run of the whole show, %llu frames): %.3f s\n",
                static_cast<unsigned long long>(survey.last_frame), survey_time);
    std::printf("checkpoints kept by the survey: %zu\n", survey.checkpoints.size());
    double worst = 0;
    double worst_from_start = 0;
    for (std::uint64_t tenth = 1; tenth <= 10; ++tenth) {
        const std::uint64_t frame = tenth == 10 ? survey.last_frame - 1 : survey.last_frame * tenth / 10;
        // The best of three: the machine is shared.
        double best = 1e9;
        double best_from_start = 1e9;
        for (int run = 0; run < 3; ++run) {
            best = std::min(best, seek_seconds(frame, data, true));
            best_from_start = std::min(best_from_start, seek_seconds(frame, data, false));
        }
        worst = std::max(worst, best);
        worst_from_start = std::max(worst_from_start, best_from_start);
        std::printf("seek to frame %6llu (%3llu%% of the show): %.3f s; without the survey %.3f s\n",
                    static_cast<unsigned long long>(frame), static_cast<unsigned long long>(tenth * 10), best,
                    best_from_start);
    }
    std::printf("worst seek without the survey (on from frame %llu, or from program start): %.3f s\n",
                static_cast<unsigned long long>(kSeekAt), worst_from_start);
    std::printf("worst seek, with the survey made beside the show: %.3f s\n", worst);
}
