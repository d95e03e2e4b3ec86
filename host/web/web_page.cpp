/*
 * Puts the page's JavaScript into the module and gives it plain C++ entry points in host::page.
 * Each wrapper only converts types: frame numbers and times become doubles, bools become 0 or 1,
 * strings become pointers with or without a length. The waits and js_wake share one slot,
 * Module.zekWake, which holds at most one pending resolver at a time. Loading the data is split in
 * two: js_start_loading_data leaves a promise in Module.zekData, and js_finish_loading_data awaits
 * that promise, so it must come after the start.
 */
#include "host/web/web_page.hpp"

#include <emscripten.h>

// The page makes the module from an object that holds Module.zek (web/bridge.js); every
// call below goes to one of its methods. Frame numbers cross as doubles: exact below 2^53.

// clang-format off
EM_JS(double, js_now_ms, (), { return performance.now(); });

// Resolves 0 when the animation frame or timer fires, and 1 when js_wake runs the stored
// Module.zekWake first. Either path leaves Module.zekWake null once the promise has settled.
EM_ASYNC_JS(int, js_wait_until, (double when_ms, int animating), {
    return await new Promise((resolve) => {
        const done = () => {
            Module.zekWake = null;
            resolve(0);
        };
        const wait = animating ? requestAnimationFrame(done)
                               : setTimeout(done, Math.max(0, when_ms - performance.now()));
        Module.zekWake = () => {
            if (animating) {
                // Cancelling matters: a pending done would later run and clear a Module.zekWake
                // that the next wait has already put there, so that wait could not be woken.
                cancelAnimationFrame(wait);
            } else {
                clearTimeout(wait);
            }
            resolve(1);
        };
    });
});

// No timer here: only js_wake ends this wait, so the promise stays pending until the page calls
// the module.
EM_ASYNC_JS(void, js_wait_for_input, (), {
    await new Promise((resolve) => { Module.zekWake = resolve; });
});

// The slot is cleared before the resolver runs, so a second wake with nothing waiting does
// nothing.
EM_JS(void, js_wake, (), {
    const wake = Module.zekWake;
    Module.zekWake = null;
    if (wake) wake();
});

// The names arrive as one string and are split on commas: "a,b" becomes ["a", "b"]. The promise
// itself is kept, not awaited.
EM_JS(void, js_start_loading_data, (const char* directory, const char* names), {
    Module.zekData = Module.zek.loadData(UTF8ToString(directory), UTF8ToString(names).split(","));
});

// Awaits the promise kept by js_start_loading_data. If the fetch has already settled, it returns
// the count at once.
EM_ASYNC_JS(int, js_finish_loading_data, (), {
    return await Module.zekData;
});

EM_JS(void, js_show_frame, (double frame, const std::uint8_t* rgba, int width, int height, int first, int last), {
    Module.zek.showFrame(frame, rgba, width, height, first, last);
});

EM_JS(void, js_same_frame, (double frame), { Module.zek.sameFrame(frame); });

// subarray is a view on the module's memory from samples to samples + count, not a copy.
EM_JS(void, js_play, (const std::uint8_t* samples, int count, double frame), {
    Module.zek.play(HEAPU8.subarray(samples, samples + count), frame);
});

EM_JS(double, js_sound_latency, (), { return Module.zek.soundLatency(); });

EM_JS(void, js_cut_sound, (), { Module.zek.cutSound(); });

EM_JS(double, js_picture_latency, (), { return Module.zek.pictureLatency(); });

EM_JS(void, js_console_line, (const char* text, int length), {
    Module.zek.consoleLine(UTF8ToString(text, length));
});

EM_JS(void, js_notice, (const char* text, int length), {
    Module.zek.notice(UTF8ToString(text, length));
});

EM_JS(void, js_trace, (const char* line), { Module.zek.trace(UTF8ToString(line)); });

EM_JS(void, js_input_delivered, (const char* event), { Module.zek.inputDelivered(UTF8ToString(event)); });

EM_JS(void, js_held, (double frame), { Module.zek.held(frame); });

EM_JS(void, js_input_restarted, (), { Module.zek.inputRestarted(); });

EM_JS(void, js_chapters_changed, (), { Module.zek.chaptersChanged(); });

EM_JS(void, js_player_changed, (), { Module.zek.playerChanged(); });

EM_JS(void, js_inspected, (double frame), {
    if (Module.zek.inspected) Module.zek.inspected(frame);
});

EM_JS(void, js_show_started, (const char* directory), { Module.zek.showStarted(UTF8ToString(directory)); });

EM_JS(void, js_show_ended, (int status, const char* why), { Module.zek.showEnded(status, UTF8ToString(why)); });
// clang-format on

namespace host::page {

double now_ms() {
    return js_now_ms();
}

bool wait_until(double when_ms, bool animating) {
    // Any nonzero result means js_wake ended the wait rather than the timer or animation frame.
    return js_wait_until(when_ms, animating ? 1 : 0) != 0;
}

void wait_for_input() {
    js_wait_for_input();
}

void wake() {
    js_wake();
}

void start_loading_data(const std::string& directory, const std::string& comma_separated_names) {
    js_start_loading_data(directory.c_str(), comma_separated_names.c_str());
}

int finish_loading_data() {
    return js_finish_loading_data();
}

void show_frame(std::uint64_t frame, std::span<const std::uint8_t> rgba, int width, int height, int first_row,
                int last_row) {
    js_show_frame(static_cast<double>(frame), rgba.data(), width, height, first_row, last_row);
}

void same_frame(std::uint64_t frame) {
    js_same_frame(static_cast<double>(frame));
}

void play(std::span<const std::uint8_t> samples, std::uint64_t frame) {
    // The count passed is the number of bytes, which here is also the number of samples, since
    // they are 8-bit.
    js_play(samples.data(), static_cast<int>(samples.size()), static_cast<double>(frame));
}

double sound_latency() {
    return js_sound_latency();
}

void cut_sound() {
    js_cut_sound();
}

double picture_latency() {
    return js_picture_latency();
}

void console_line(std::string_view line) {
    js_console_line(line.data(), static_cast<int>(line.size()));
}

void notice(std::string_view message) {
    js_notice(message.data(), static_cast<int>(message.size()));
}

void trace(const std::string& json_line) {
    js_trace(json_line.c_str());
}

void input_delivered(const std::string& script_event) {
    js_input_delivered(script_event.c_str());
}

void held(std::uint64_t frame) {
    js_held(static_cast<double>(frame));
}

void input_restarted() {
    js_input_restarted();
}

void chapters_changed() {
    js_chapters_changed();
}

void player_changed() {
    js_player_changed();
}

void inspected(std::uint64_t frame) {
    js_inspected(static_cast<double>(frame));
}

void show_started(const std::string& directory) {
    js_show_started(directory.c_str());
}

void show_ended(int status, const std::string& why) {
    js_show_ended(status, why.c_str());
}

}  // namespace host::page
