// The window: the picture at 4:3, scaled as the user chose, in a window or across
// the desktop. A picture is drawn when it is new or when the window needs it again
// (uncovered, resized, fullscreen turned on or off), never otherwise.
//
// Two ways to draw, whichever costs less here for the same picture: SDL's renderer on
// the graphics card, which scales with its texture filter; or, where the renderer SDL
// would pick is itself drawn in software (a software OpenGL), the window's own pixel
// surface, scaled by our SoftwareScaler and handed to the display as it is.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/scaling.hpp"
#include "platform/frame_image.hpp"

struct SDL_Window;

namespace host {

struct WindowSettings {
    Scaling scaling = Scaling::sharp;
    Look look = Look::sharp;
    bool fullscreen = false;
    int width = 960;
    int height = 720;
    std::string title;
};

class Window {
public:
    // Needs SDL's video started (host/display.hpp); throws std::runtime_error when
    // the window cannot be made.
    explicit Window(const WindowSettings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // A picture: drawn and shown when it differs from the one on screen. Tells
    // whether it did. `may_differ`, when given, marks (a byte a row) the only rows in
    // which the caller knows it can differ.
    bool show(const platform::FrameImage& image, const std::vector<std::uint8_t>* may_differ = nullptr);
    // The last picture again.
    void redraw();
    // The graphics card has lost what it held: it is made again at the next redraw.
    void lost();
    void toggle_fullscreen();
    bool fullscreen() const { return fullscreen_; }
    void set_title(const std::string& title);
    // A line over the bottom of the picture (empty: none), drawn at once.
    void set_status(const std::string& text);

    // The picture on screen, at the mode's own size; empty before the first.
    const platform::FrameImage& picture() const { return picture_; }

    class Painter;

private:
    SDL_Window* window_ = nullptr;
    std::unique_ptr<Painter> painter_;
    Scaling scaling_;
    bool fullscreen_ = false;
    bool placed_by_hand_ = false;  // made fullscreen without a window manager
    Rect windowed_;                // where the window was before fullscreen
    platform::FrameImage picture_;
    std::vector<std::uint8_t> changed_rows_;
    std::string status_;
    platform::FrameImage with_status_;  // the picture with the status line, while there is one
};

}  // namespace host
