// How long a seek takes: the program started again and run unseen, unheard and
// unpaced to the frame sought, as a seek in the window or the page does, for frames
// across the whole show (with the setup key at frame 140): on from the last of the
// survey's checkpoints before it, and, for comparison, all the way from program start
// (whose worst case is the last frame); and the survey that a seek ahead or to a scene
// needs first (a quiet run of the whole show). Prints figures; asserts nothing.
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
#include "host/core/play/run.hpp"
#include "host/core/play/session.hpp"

namespace {

class Quiet : public host::Frontend {
public:
    bool shows_pictures() const override { return true; }
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
};

std::vector<host::InputEvent> setup_key() {
    return host::parse_input_script("140:c");
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A run unseen to `frame`, ended there: what a seek to it costs, from the last
// checkpoint of `survey` before it when one is given.
double seek_seconds(std::uint64_t frame, const std::filesystem::path& data, const host::Survey* survey) {
    Quiet quiet;
    host::Session session(quiet, nullptr, nullptr);
    for (const host::InputEvent& event : setup_key()) session.input().add(event);
    session.input().close();
    if (survey != nullptr) session.surveyed(*survey);
    session.start_at(host::Moment::at_frame(frame));
    session.end_after(host::Moment::at_frame(frame));
    const auto start = std::chrono::steady_clock::now();
    host::run_session(session, platform::Profile{}, data);
    return seconds_since(start);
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
            best = std::min(best, seek_seconds(frame, data, &survey));
            best_from_start = std::min(best_from_start, seek_seconds(frame, data, nullptr));
        }
        worst = std::max(worst, best);
        worst_from_start = std::max(worst_from_start, best_from_start);
        std::printf("seek to frame %6llu (%3llu%% of the show): %.3f s; without checkpoints %.3f s\n",
                    static_cast<unsigned long long>(frame), static_cast<unsigned long long>(tenth * 10), best,
                    best_from_start);
    }
    std::printf("worst seek without checkpoints (all the way from program start): %.3f s\n", worst_from_start);
    std::printf("worst seek, after the survey: %.3f s\n", worst);
    std::printf("worst first seek (the survey, then the seek): %.3f s\n", survey_time + worst);
}
