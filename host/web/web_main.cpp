// zekdemo in a web page: plays the show in the page for as long as the page is open,
// again whenever the page asks (another data folder, or the viewer's "again" after the
// end). The site's data files are fetched meanwhile: the setup screen shows at once,
// and the machine waits for them only when the viewer's first key or button comes. A
// link to a moment opens the first show paused there. The page reaches the module
// through the functions below, called from its event handlers while the machine is
// suspended.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/play/input_script.hpp"
#include "host/core/play/link.hpp"
#include "host/core/play/moment.hpp"
#include "host/core/play/run.hpp"
#include "host/core/play/session.hpp"
#include "host/web/web_host.hpp"
#include "host/web/web_page.hpp"
#include "platform/clock.hpp"
#include "platform/machine.hpp"
#include "store/data_files.hpp"
#include "tools/zekdata/check.hpp"

namespace {

host::PageInput page_input;
host::PageInspector page_inspector;
// A view of the inspector as RGBA, for the page's canvas.
std::vector<std::uint8_t> inspector_rgba;
std::string inspector_state;
// Where the page writes a key name, an action, a link or a directory before it calls
// the function that takes it: the page needs no allocator for its calls.
std::array<char, 8192> page_text{};
// What a function gives the page as text, valid until the next such call.
std::string page_answer;

std::string page_text_string() {
    page_text.back() = '\0';
    return page_text.data();
}

// The inspector's views: 0 the palette, 1 video memory.
const platform::FrameImage& inspector_view(int which) {
    return which == 0 ? page_inspector.inspector.palette() : page_inspector.inspector.memory();
}

std::string data_file_names() {
    std::string names;
    for (const store::DataFile& file : store::data_files) {
        if (!names.empty()) names += ',';
        names += store::data_file_name(file.code);
    }
    return names;
}

// A link to a moment: the first show opens paused there, with the input that the
// link gives (a headless run's, unless it says otherwise).
std::optional<host::Link> link;
// The show playing, while one plays.
host::Session* playing = nullptr;

const char* answer(std::string text) {
    page_answer = std::move(text);
    return page_answer.c_str();
}

// A JSON string of plain text (a scene's letter, a clock's time).
std::string json_text(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string json_scene(char scene) {
    return scene == 0 ? "null" : json_text(std::string(1, scene));
}

// One show on a new machine, to its end; what the page is told.
void play_show(const std::string& data_directory) {
    host::page::show_started(data_directory);
    host::WebFrontend frontend(page_input, page_inspector);
    // A new machine: what the inspector saw of the last one is not compared with it.
    page_inspector.inspector.forget();
    host::PageClock clock;
    host::Session session(frontend, nullptr, &clock);
    playing = &session;
    if (link) {
        if (page_input.data_pending) {
            host::page::finish_loading_data();
            page_input.data_pending = false;
        }
        session.act({host::PlayerAction::Kind::pause});
        session.start_at(link->moment);
        for (const host::InputEvent& event : link->input) session.input().add(event);
        link.reset();
        frontend.state_changed(session);  // on its way, unseen
    }
    const host::RunResult result = session.run(platform::Profile{}, data_directory);
    playing = nullptr;
    frontend.report_input(session);
    host::page::show_ended(result.status, result.why);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* zek_page_text() {
    return page_text.data();
}

// How many bytes the page text holds, its terminating zero among them.
EMSCRIPTEN_KEEPALIVE int zek_page_text_size() {
    return static_cast<int>(page_text.size());
}

// The 21 data files' names, comma-separated, for the page's folder picker.
EMSCRIPTEN_KEEPALIVE const char* zek_data_file_names() {
    static const std::string names = data_file_names();
    return names.c_str();
}

// The rate of the converter's bytes, for the page's sound.
EMSCRIPTEN_KEEPALIVE int zek_audio_rate() {
    return static_cast<int>(platform::kAudioRateHz);
}

// Each call wakes a machine that waits for the page.

// A key named in page_text was pressed.
EMSCRIPTEN_KEEPALIVE void zek_press() {
    page_input.keys.push_back(page_text_string());
    host::page::wake();
}

EMSCRIPTEN_KEEPALIVE void zek_mouse(int buttons) {
    page_input.mouse_buttons = static_cast<std::uint16_t>(buttons & 7);
    host::page::wake();
}

// Holds the machine after frame `frame` (a negative number lets it run).
EMSCRIPTEN_KEEPALIVE void zek_hold(double frame) {
    if (frame < 0) {
        page_input.hold_after.reset();
    } else {
        page_input.hold_after = static_cast<std::uint64_t>(frame);
    }
    page_input.hold_changed = true;
    host::page::wake();
}

// ---- the player ----------------------------------------------------------------------

// The player's action named in page_text (host/core/play/player_action.hpp: "pause",
// "step-back", "to-frame" with its frame as `value`, "speed" with its factor, ...; or
// "to-moment" and, after a space, a moment as --from takes it), carried out at the next
// frame start, in order. False when there is no such action.
EMSCRIPTEN_KEEPALIVE int zek_act(double value) {
    const std::string text = page_text_string();
    std::optional<host::PlayerAction> action;
    if (text.starts_with("to-moment ")) {
        if (const std::optional<host::Moment> moment = host::parse_moment(text.substr(10))) {
            action = host::PlayerAction::at(*moment);
        }
    } else {
        action = host::player_action_named(text, value);
    }
    if (!action) return 0;
    page_input.player.push_back(*action);
    host::page::wake();
    return 1;
}

// The player as it stands, as JSON: the frame on screen (or sought) and its time and
// scene, paused, the slowdown, whether it seeks, whether the frame is the setup screen's; with the survey, the last frame, its
// time, and how far into the show the frame is (0 to 1).
EMSCRIPTEN_KEEPALIVE const char* zek_player() {
    if (playing == nullptr) return answer("null");
    const host::PlayerState state = playing->player_state();
    std::string json = "{\"frame\":" + std::to_string(state.frame) + ",\"clock\":" + json_text(host::clock_text(state.frame)) +
                       ",\"scene\":" + json_scene(state.scene) + ",\"paused\":" + (state.paused ? "true" : "false") +
                       ",\"slowdown\":" + std::to_string(state.slowdown) + ",\"seeking\":" + (state.seeking ? "true" : "false") +
                       ",\"atSetup\":" + (host::at_setup_screen(state.frame, playing->input().delivered()) ? "true" : "false");
    if (const std::optional<host::Survey>& survey = playing->survey(); survey && survey->last_frame > 0) {
        const double share = std::min(1.0, static_cast<double>(state.frame) / static_cast<double>(survey->last_frame));
        json += ",\"lastFrame\":" + std::to_string(survey->last_frame) +
                ",\"lastClock\":" + json_text(host::clock_text(survey->last_frame)) + ",\"share\":" + std::to_string(share);
    }
    return answer(json + "}");
}

// The survey's chapters, as JSON: each scene's first picture, its time, and how far
// into the show it is (0 to 1); null before the first survey.
EMSCRIPTEN_KEEPALIVE const char* zek_chapters() {
    if (playing == nullptr || !playing->survey() || playing->survey()->last_frame == 0) return answer("null");
    const host::Survey& survey = *playing->survey();
    std::string json;
    for (const host::Chapter& chapter : survey.chapters.list()) {
        json += std::string(json.empty() ? "[" : ",") + "{\"scene\":" + json_scene(chapter.scene) +
                ",\"frame\":" + std::to_string(chapter.frame) + ",\"clock\":" + json_text(host::clock_text(chapter.frame)) +
                ",\"share\":" + std::to_string(static_cast<double>(chapter.frame) / static_cast<double>(survey.last_frame)) + "}";
    }
    return answer(json.empty() ? "[]" : json + "]");
}

// "1:23.45": when frame `frame` begins, as the player shows it.
EMSCRIPTEN_KEEPALIVE const char* zek_clock_text(double frame) {
    return answer(host::clock_text(frame < 0 ? 0 : static_cast<std::uint64_t>(frame)));
}

// The frame `share` (0 to 1) into the show, as the survey knows its length; -1 before
// it does.
EMSCRIPTEN_KEEPALIVE double zek_frame_at_share(double share) {
    if (playing == nullptr || !playing->survey() || playing->survey()->last_frame == 0) return -1;
    const auto last = static_cast<double>(playing->survey()->last_frame - 1);
    return std::round(std::clamp(share, 0.0, 1.0) * last);
}

// ---- links ----------------------------------------------------------------------------

// Before the first show: opens it paused at the link in page_text (a fragment without
// its '#': "t=83.4", "scene=G", "frame=5000", with "&input=" a script). Returns what is
// wrong with the link, in the command line's words, or nothing when it opens.
EMSCRIPTEN_KEEPALIVE const char* zek_open_link() {
    try {
        link = host::parse_link(page_text_string());
    } catch (const std::exception& error) {
        return answer(error.what());
    }
    return answer("");
}

// The fragment of a link to the frame on screen ("t=83.4&input=..."), or nothing
// before a show plays.
EMSCRIPTEN_KEEPALIVE const char* zek_link_here() {
    if (playing == nullptr) return answer("");
    return answer(host::link_fragment(playing->player_state().frame, playing->input().delivered()));
}

// The data files in the directory named in page_text, checked as zekdata --check
// checks them: its report, file by file, and a last line that says whether the set
// is whole.
EMSCRIPTEN_KEEPALIVE const char* zek_check_data() {
    static std::string report;
    std::ostringstream out;
    zekdata::print_check(zekdata::check_directory(page_text_string()), out);
    report = out.str();
    return report.c_str();
}

// The inspector: opened (1) or shut (0); while open it looks at every frame shown, and
// at once at a paused one.
EMSCRIPTEN_KEEPALIVE void zek_inspector_open(int open) {
    page_inspector.open = open != 0;
    page_inspector.toggled = true;
    host::page::wake();
}

// The frame of the inspector's last look, or -1 before the first.
EMSCRIPTEN_KEEPALIVE double zek_inspector_frame() {
    return page_inspector.inspector.looked() ? static_cast<double>(page_inspector.frame) : -1;
}

// A view as RGBA (0 the palette, 1 video memory), valid until the next call; its size
// from zek_inspector_width and zek_inspector_height.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zek_inspector_view(int which) {
    const platform::FrameImage& view = inspector_view(which);
    const auto pixels = static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height);
    inspector_rgba.resize(pixels * 4);
    const std::uint8_t* from = view.rgb.data();
    std::uint8_t* to = inspector_rgba.data();
    for (std::size_t n = pixels; n > 0; --n, from += 3, to += 4) {
        const std::array<std::uint8_t, 4> pixel = {from[0], from[1], from[2], 0xFF};
        std::memcpy(to, pixel.data(), 4);
    }
    return inspector_rgba.data();
}

EMSCRIPTEN_KEEPALIVE int zek_inspector_width(int which) {
    return inspector_view(which).width;
}

EMSCRIPTEN_KEEPALIVE int zek_inspector_height(int which) {
    return inspector_view(which).height;
}

// The state, a line to a line feed.
EMSCRIPTEN_KEEPALIVE const char* zek_inspector_state() {
    inspector_state.clear();
    for (const std::string& line : page_inspector.inspector.state()) inspector_state += line + "\n";
    return inspector_state.c_str();
}

// Selects a palette entry (-1: none); the palette view frames it.
EMSCRIPTEN_KEEPALIVE void zek_inspector_select(int entry) {
    page_inspector.inspector.select(entry);
}

// A palette entry's 6-bit levels as last seen, red << 16 | green << 8 | blue, with bit
// 24 set when it changed at that look.
EMSCRIPTEN_KEEPALIVE int zek_inspector_entry(int entry) {
    const auto& levels = page_inspector.inspector.dac()[static_cast<std::size_t>(entry & 0xFF)];
    return levels[0] << 16 | levels[1] << 8 | levels[2] | (page_inspector.inspector.changed(entry) ? 1 << 24 : 0);
}

// Plays the show from the data directory named in page_text, ending a running one.
EMSCRIPTEN_KEEPALIVE void zek_play() {
    page_input.restart_directory = page_text_string();
    host::page::wake();
}

}  // extern "C"

int main() {
    std::string directory = "/data";
    host::page::start_loading_data(directory, data_file_names());
    page_input.data_pending = true;
    for (;;) {
        // Keys pressed between two shows are not the next show's.
        page_input.keys.clear();
        page_input.player.clear();
        page_input.restart_directory.reset();
        play_show(directory);
        // The page is idle until it asks for another show.
        while (!page_input.restart_directory) host::page::wait_for_input();
        directory = *page_input.restart_directory;
    }
}
