/*
 * Turns the command line into an Options value and builds the --help text. parse_options reads the
 * arguments once, from left to right. Each option sets its own field, and an option that takes a
 * value reads the next argument through the value lambda. After the loop, it checks how the
 * options fit together, so the order in which they were typed does not matter. It then calls
 * refuse_shared_outputs and copies the window's scaling and look into the video settings.
 * usage_text puts the help together from fixed text, kDefaultHeadlessInput and profile_help().
 */
#include "host/core/cli/options.hpp"

#include <cctype>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/record/frame_list.hpp"
#include "host/core/record/video_settings.hpp"
#include "host/core/play/input_script.hpp"
#include "host/core/cli/machine_profile.hpp"
#include "host/core/play/text_parse.hpp"

namespace host {

namespace {

// Two outputs in one file would write it twice over, each spoiling the other; an
// output without a name has nowhere to go.
void refuse_shared_outputs(const Options& options) {
    // Only the outputs that were given go in, each paired with its option's name so that a message
    // can name it.
    std::vector<std::pair<std::string_view, std::filesystem::path>> outputs;
    if (options.outputs.frames_directory) outputs.emplace_back("--frames", *options.outputs.frames_directory);
    if (options.outputs.wav_file) outputs.emplace_back("--wav", *options.outputs.wav_file);
    if (options.outputs.trace_file) outputs.emplace_back("--trace", *options.outputs.trace_file);
    if (options.outputs.video_file) outputs.emplace_back("--video", *options.outputs.video_file);
    if (options.outputs.input_file) outputs.emplace_back("--record-input", *options.outputs.input_file);
    // An empty name names no file at all.
    for (const auto& [option, path] : outputs) {
        // For example, "--wav ''" gets "option --wav needs the name of a file".
        if (path.empty()) throw UsageError("option " + std::string(option) + " needs the name of a file");
    }
    // Makes the path absolute, then resolves "." and ".." and the links of its existing part, so
    // "out/a.wav" and "./out/../out/a.wav" compare equal. Filesystem errors go into `ignored` and
    // are not thrown.
    const auto resolved = [](const std::filesystem::path& path) {
        std::error_code ignored;
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
    };
    // Each pair is compared once: with five outputs that is at most ten comparisons. The message
    // shows the first path as it was typed, not the resolved one.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            const auto a = resolved(outputs[i].second);
            const auto b = resolved(outputs[j].second);
            if (a == b) {
                throw UsageError(std::string(outputs[i].first) + " and " + std::string(outputs[j].first) +
                                 " name the same file, " + outputs[i].second.string());
            }
        }
    }
}

}  // namespace

Options parse_options(int argc, const char* const* argv) {
    Options options;
    // argv[0], the program's name, is skipped; with argc 1 the vector is empty and the loop does
    // nothing. The views point into argv's own strings.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Takes the argument after the option by moving i on to it, so the loop's ++i steps past
        // the value as well. When the option is the last argument, it throws, for example "option
        // --wav needs a value".
        const auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError("option " + std::string(arg) + " needs a value");
            return std::string(args[++i]);
        };
        // A flag can be repeated without effect. For an option that takes a value, the last one
        // given replaces the earlier ones.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--data") {
            options.data_directory = value();
            // Tells an explicit "--data ." apart from the default ".", which also holds ".".
            options.data_given = true;
        } else if (arg == "--frames") {
            options.outputs.frames_directory = value();
        } else if (arg == "--frame-list") {
            options.outputs.frame_list = parse_frame_list(value());
        } else if (arg == "--wav") {
            options.outputs.wav_file = value();
        } else if (arg == "--trace") {
            options.outputs.trace_file = value();
        } else if (arg == "--video") {
            options.outputs.video_file = value();
        } else if (arg == "--input") {
            options.input = parse_input_script(value());
        } else if (arg == "--machine") {
            options.profile = parse_profile(value());
        } else if (arg == "--scaling") {
            // scaling_named gives an empty optional for a name it does not know, and that empty
            // result becomes the message.
            const std::string name = value();
            const auto scaling = scaling_named(name);
            if (!scaling) throw UsageError("--scaling takes sharp, nearest or integer, not '" + name + "'");
            options.scaling = *scaling;
        } else if (arg == "--look") {
            const std::string name = value();
            const auto look = look_named(name);
            if (!look) throw UsageError("--look takes sharp or crt, not '" + name + "'");
            options.look = *look;
        } else if (arg == "--video-size") {
            const std::string text = value();
            // parse_video_size writes straight into the video's width and height, and its false
            // result becomes the message.
            if (!parse_video_size(text, options.outputs.video.width, options.outputs.video.height)) {
                throw UsageError("--video-size takes WIDTHxHEIGHT (even, 16x16 to 7680x4320), 1080p or 2160p, not '" +
                                 text + "'");
            }
        } else if (arg == "--video-fps") {
            const std::string text = value();
            if (text != "native" && text != "60") throw UsageError("--video-fps takes native or 60, not '" + text + "'");
            // "native" is kept as 0, and "60" as 60.
            options.outputs.video.fps = text == "60" ? 60 : 0;
        } else if (arg == "--video-audio") {
            const std::string text = value();
            if (text != "native" && text != "48000") {
                throw UsageError("--video-audio takes 48000 or native, not '" + text + "'");
            }
            // native_audio is true only for "native"; "48000" sets it false.
            options.outputs.video.native_audio = text == "native";
        } else if (arg == "--video-quality") {
            const std::string text = value();
            // "lossless" sets only the lossless flag, and a number sets only the quality. The
            // range 0 to 63 is checked here for every encoder.
            if (text == "lossless") {
                options.outputs.video.lossless = true;
            } else {
                const std::optional<int> quality = parse_number<int>(text, 0, 63);
                if (!quality) throw UsageError("--video-quality takes 0 to 63 or lossless, not '" + text + "'");
                options.outputs.video.quality = *quality;
            }
        } else if (arg == "--inspector") {
            const std::string form = value();
            if (form != "overlay" && form != "window") {
                throw UsageError("--inspector takes overlay or window, not '" + form + "'");
            }
            // Stored as the word typed, which is by now one of the two forms checked above.
            options.inspector = form;
        } else if (arg == "--inspector-sheets") {
            options.inspector_sheets = value();
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--from" || arg == "--until") {
            // Both options read a moment the same way. read_moment is given the option's name
            // along with the text.
            const std::string text = value();
            const Moment moment = read_moment(arg, text);
            (arg == "--from" ? options.from : options.until) = moment;
            // Only --from keeps its text, for later messages.
            if (arg == "--from") options.from_text = text;
        } else if (arg == "--record-input") {
            options.outputs.input_file = value();
        } else if (arg == "--check-display") {
            options.check_display = true;
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    // The checks from here on run after every argument has been read, so "--input S --headless"
    // passes as well as "--headless --input S".
    if (options.input && !options.headless) {
        throw UsageError("--input needs --headless (a live run takes the real keyboard)");
    }
    // Moments of different kinds (a scene and a frame) are not compared here.
    if (options.from && options.until && options.from->kind == options.until->kind) {
        const bool frames = options.from->kind == Moment::Kind::frame;
        // Frames may be equal and scenes may not, because --until ends after that frame but before
        // that scene's first picture. For example, "--from frame:5000 --until frame:5000" runs one
        // frame, while "--from G --until G" would end before it begins and is refused.
        if (frames ? options.until->frame < options.from->frame : options.until->scene <= options.from->scene) {
            throw UsageError("--until must come after --from");
        }
    }
    // A frame list picks frames only for the frame files or the inspector's sheets, so without
    // either it has nothing to pick from.
    if (!options.outputs.frame_list.empty() && !options.outputs.frames_directory && !options.inspector_sheets) {
        throw UsageError("--frame-list needs --frames DIR or --inspector-sheets DIR");
    }
    if (options.inspector_sheets && !options.headless) throw UsageError("--inspector-sheets needs --headless");
    // Runs after the checks above, on every output that was named.
    refuse_shared_outputs(options);
    // A video file whose name video_kind rejects is refused with the message that
    // video_file_problem gives for it.
    if (options.outputs.video_file && !video_kind(*options.outputs.video_file, {})) {
        throw UsageError(video_file_problem(*options.outputs.video_file));
    }
    // The video takes the window's scaling and look last of all, so --scaling and --look hold for
    // both, wherever they stood.
    options.outputs.video.scaling = options.scaling;
    options.outputs.video.look = options.look;
    return options;
}

// The first run of literals is wrapped in std::string so that + can add kDefaultHeadlessInput and
// the profile's help to it. Adjacent literals are joined by the compiler.
std::string usage_text() {
    return std::string(
               "Usage: zekdemo [OPTION]...\n"
               "Runs the mEga-LAmE ZeK deMo on an emulated PC: in a window with sound, or\n"
               "headless, rendering frames, sound and an event trace to files.\n"
               "\n"
               "  --data DIR          directory of the 21 data files (default: the current\n"
               "                      directory when it holds any, else the installed set)\n"
               "  --headless          no window and no audio device; a virtual clock, as fast\n"
               "                      as the machine allows, the same output every run\n"
               "  --frames DIR        write each displayed frame as DIR/frame_NNNNNN.png\n"
               "  --frame-list LIST   only these frames, e.g. 0,100-200,5000\n"
               "  --wav FILE          the printer-port converter's output, 8-bit 11,364 Hz\n"
               "  --trace FILE        events as JSON Lines (modes, keys, scenes, cues, exit)\n"
               "  --video FILE        frames and sound as a video, encoded by ffmpeg, of the\n"
               "                      kind its name ends in: .mp4 (H.264, AAC), .mkv\n"
               "                      (lossless FFV1, FLAC), .webm (VP9, Opus) or .gif (no\n"
               "                      sound, 50 frames a second)\n"
               "  --video-size SIZE   WIDTHxHEIGHT (640x480 by default), 1080p (1440x1080)\n"
               "                      or 2160p (2880x2160); the picture at 4:3 inside\n"
               "  --video-fps RATE    native (the VGA's 70.086, the default) or 60\n"
               "  --video-audio RATE  48000 (the default) or native (the converter's own)\n"
               "  --video-quality Q   the encoder's constant quality (H.264 0-51, default 18;\n"
               "                      VP9 0-63, default 31), or lossless\n"
               "  --input SCRIPT      headless input, FRAME:EVENT,... with EVENT a key (c, C,\n"
               "                      space, end, kp-end, esc, enter, up, down, left, right,\n"
               "                      f1, a letter or digit) or mouse=MASK (buttons held from\n"
               "                      that frame on). Default: ") +
           kDefaultHeadlessInput +
           "\n"
           "                      (the setup key \"c\" at frame 140)\n"
           "  --scaling MODE      how the window and the video scale the picture, at 4:3:\n"
           "                      sharp (whole multiples, then a linear filter; the\n"
           "                      default), nearest, or integer (whole multiples only,\n"
           "                      with borders)\n"
           "  --look LOOK         sharp (the default) or crt: lit lines and dimmer gaps,\n"
           "                      as a VGA monitor shows them (the window and the video)\n"
           "  --fullscreen        start fullscreen (Alt+Enter or F11 switch)\n"
           "  --inspector FORM    open the inspector (palette, video memory, the machine's\n"
           "                      state) at start, over the picture (overlay) or in a\n"
           "                      window of its own (window); F9 opens and shuts it\n"
           "  --inspector-sheets DIR\n"
           "                      headless: the inspector looks at every frame shown and\n"
           "                      writes those of --frame-list (all by default) as\n"
           "                      DIR/inspect_NNNNNN.png; DIR \"none\": writes nothing\n"
           "  --from MOMENT       run unseen, silent and unrecorded to MOMENT, then show,\n"
           "                      play and record from there: a scene A to I (its first\n"
           "                      picture; D: the picture show after C), a time from\n"
           "                      program start (83.4, 1:23.4) or a frame (frame:5000)\n"
           "  --until MOMENT      end the run after MOMENT: after that frame, or before\n"
           "                      that scene's first picture (--from G --until H: scene G)\n"
           "  --record-input FILE write the input that reached the machine, as a script\n"
           "                      for --input\n"
           "  --check-display     only tell whether a window can be opened here: status\n"
           "                      0 if it can, 1 if not\n"
           "  --machine NAME[,KEY=VALUE...]\n"
           "                      the emulated PC; NAME is default (a 486 with VGA, DOS\n"
           "                      6.22, a mouse and 128 free EMS pages), changed by:\n" +
           std::string(profile_help()) +
           "  --help              this text\n"
           "  --version           the program's version and licence\n"
           "\n"
           "Keys in the window:\n"
           "  c                       at the setup screen: the samples on the converter;\n"
           "                          any other key: silence\n"
           "  space, End, keypad End  end the show, as a mouse button does\n"
           "  Pause                   pause and go on\n"
           "  . and ,                 a frame on and a frame back\n"
           "  [ and ]                 slower (1/2, 1/4, 1/8 of the speed) and faster again\n"
           "  Ctrl+Left, Ctrl+Right   five seconds back and on\n"
           "  PageUp, PageDown        back to this scene's start, on to the next scene\n"
           "  Home                    back to program start: the setup screen\n"
           "  Alt+Enter, F11          fullscreen on and off\n"
           "  F12                     a screenshot (PNG) beside the first output file, else\n"
           "                          in the --frames directory, else here\n"
           "  F9                      the inspector open and shut\n"
           "\n"
           "Exit status: 0 after the show's end, an abort, or a processor refusal;\n"
           "1 after any other refusal or failure; 2 for a bad command line.\n";
}

}  // namespace host
