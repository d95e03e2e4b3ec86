// zekdemo in a web page: fetches the data files, then plays the show in the page for
// as long as the page is open, again whenever the page asks (another data folder, or
// the viewer's "again" after the end). The page reaches the module through the
// functions below, called from its event handlers while the machine is suspended.
#include <emscripten.h>

#include <array>
#include <exception>
#include <string>

#include "host/run.hpp"
#include "host/web_host.hpp"
#include "host/web_page.hpp"
#include "platform/clock.hpp"
#include "platform/machine.hpp"
#include "store/data_files.hpp"

namespace {

host::PageInput page_input;
// Where the page writes a key name or a directory before it calls the function
// that takes it: the page needs no allocator for its calls.
std::array<char, 256> page_text{};

std::string page_text_string() {
    page_text.back() = '\0';
    return page_text.data();
}

std::string data_file_names() {
    std::string names;
    for (const store::DataFile& file : store::data_files) {
        if (!names.empty()) names += ',';
        names += store::data_file_name(file.code);
    }
    return names;
}

// One show on a new machine, to its end; what the page is told.
void play_show(const std::string& data_directory) {
    host::page::show_started(data_directory);
    host::ShowStopper stopper;
    host::WebHost web(page_input, stopper);
    int status = 1;
    std::string why;
    try {
        platform::Machine machine(platform::Profile{}, &web, data_directory);
        status = stopper.exit_status(host::run_program_on(machine));
    } catch (const host::HostStop& stop) {
        status = stop.status;
        why = stop.reason;
    } catch (const std::exception& error) {
        why = error.what();
    }
    host::page::show_ended(status, why);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* zek_page_text() {
    return page_text.data();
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

// A key named in page_text was pressed.
EMSCRIPTEN_KEEPALIVE void zek_press() {
    page_input.keys.push_back(page_text_string());
}

EMSCRIPTEN_KEEPALIVE void zek_mouse(int buttons) {
    page_input.mouse_buttons = static_cast<std::uint16_t>(buttons & 7);
}

// Holds the machine after frame `frame` (a negative number lets it run).
EMSCRIPTEN_KEEPALIVE void zek_hold(double frame) {
    if (frame < 0) {
        page_input.hold_after.reset();
    } else {
        page_input.hold_after = static_cast<std::uint64_t>(frame);
    }
}

// Plays the show from the data directory named in page_text, ending a running one.
EMSCRIPTEN_KEEPALIVE void zek_play() {
    page_input.restart_directory = page_text_string();
}

}  // extern "C"

int main() {
    std::string directory = "/data";
    host::page::load_data(directory, data_file_names());
    for (;;) {
        // Keys pressed between two shows are not the next show's.
        page_input.keys.clear();
        page_input.restart_directory.reset();
        play_show(directory);
        while (!page_input.restart_directory) host::page::wait_for_display();
        directory = *page_input.restart_directory;
    }
}
