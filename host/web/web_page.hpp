// What the web host asks of the page around it (web/bridge.js): the canvas, the sound,
// the console and the page's own lines, the trace, and the browser's time. Each call
// is a small piece of JavaScript compiled into the module, so that the host itself is
// plain C++. Built with Emscripten only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace host::page {

// Milliseconds on the page's monotonic clock (performance.now()).
double now_ms();
// Hands control back to the browser until `when_ms` on its clock (at once when that
// has passed), or until the page calls the module, whichever comes first: the machine
// is suspended there (Asyncify) and resumes where it stopped. While the picture is
// `animating`, the wait ends at the browser's next animation frame instead, where the
// page paints anyway, and the caller waits again if that was too soon; a still
// picture waits on a timer, which costs the browser no painting. Tells whether the
// page's call ended it.
bool wait_until(double when_ms, bool animating);
// Hands control back to the browser until the page calls the module (a key, a
// button, a hold, another show), however long that takes: a machine that waits for
// the page costs the browser nothing meanwhile.
void wait_for_input();
// Ends a wait_until or a wait_for_input; called by each of the module's functions
// that the page calls.
void wake();
// Begins to fetch the named files from the site's data/ folder into the in-memory file
// system at `directory`, and returns at once: the setup screen needs none of them.
void start_loading_data(const std::string& directory, const std::string& comma_separated_names);
// Waits until they have arrived (the machine suspended like wait_until); returns how
// many were found.
int finish_loading_data();

// A composed picture, RGBA, `width` x `height`, rows top to bottom, of which only rows
// `first_row` to `last_row` - 1 differ from the picture shown before. The page paints
// them at its next animation frame, from where they lie: they must stay there until
// the machine is next suspended.
void show_frame(std::uint64_t frame, std::span<const std::uint8_t> rgba, int width, int height, int first_row,
                int last_row);
// The picture of frame `frame` is the one on the canvas already.
void same_frame(std::uint64_t frame);
// The converter's levels, unsigned 8-bit, in order: the next ones of frame `frame`.
void play(std::span<const std::uint8_t> samples, std::uint64_t frame);
// What is on its way to the loudspeaker is let go (the show jumped).
void cut_sound();
// How long until the level played last is heard (seconds), or a negative number when
// the page cannot tell (no sound yet).
double sound_latency();
// How long until a picture handed to show_frame() now is painted (seconds).
double picture_latency();
void console_line(std::string_view line);
void notice(std::string_view message);
void trace(const std::string& json_line);
// A key or a change of mouse buttons reached the machine at this frame, in the words
// of the headless input script ("812:c", "900:mouse=1").
void input_delivered(const std::string& script_event);
// The machine is held after this frame (the page's hold for tests).
void held(std::uint64_t frame);
// The program started again for a seek: the input it is given is told afresh.
void input_restarted();
// A new survey tells where the show's scenes begin and where it ends (zek_chapters).
void chapters_changed();
// The player's state changed (zek_player).
void player_changed();
// The inspector looked at frame `frame`: the page fetches its views when it paints.
void inspected(std::uint64_t frame);
// A show begins from the data files in `directory`.
void show_started(const std::string& directory);
// The show has ended with this exit status; `why` is empty after a normal end.
void show_ended(int status, const std::string& why);

}  // namespace host::page
