// The window: the picture at 4:3, scaled as the user chose, in a window or across
// the desktop. A picture is drawn when it is new or when the window needs it again
// (uncovered, resized, fullscreen turned on or off), never otherwise.
//
// Two ways to draw, whichever costs less here for the same picture: SDL's renderer on
// the graphics card, which scales with its texture filter; or, where the renderer SDL
// would pick is itself drawn in software (a software OpenGL), the window's own pixel
// surface, scaled by our SoftwareScaler and handed to the display as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/picture/scaling.hpp"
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
    // The image keeps its own shape, as large as fits (the inspector's window), in
    // place of the picture's 4:3.
    bool own_shape = false;
    // Where on the desktop (none: centred).
    std::optional<std::pair<int, int>> position;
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
    // The pointer, as a video player keeps it: shown when it moves, hidden once it has
    // been still over the show for kPointerIdleSeconds. `now` in steady seconds.
    static constexpr double kPointerIdleSeconds = 2;
    void pointer_moved(double now);
    void hide_idle_pointer(double now);
    void set_title(const std::string& title);
    // A line over the bottom of the picture (empty: none), drawn at once.
    void set_status(const std::string& text);
    // The inspector's sheet beside the picture, against the window's right edge, the
    // picture fitted in what is left (null: none); `rows` (a byte a row), when given,
    // marks the only rows of the sheet that changed since it was last shown. The sheet
    // must stay as it is until the next call.
    void set_panel(const platform::FrameImage* sheet, const std::vector<std::uint8_t>* rows = nullptr);
    // Where the panel was last drawn (in a window of its own shape: the image), in the
    // window's pixels.
    Rect panel_place() const { return panel_place_; }
    // The window on the desktop, and the part of the desktop that windows may use on
    // its display.
    Rect placement() const;
    Rect usable_desktop() const;
    void move_to(int x, int y);
    // Window pixels to each of the sheet's there.
    int panel_scale() const { return panel_scale_; }
    // The SDL window's id, to tell its events.
    std::uint32_t id() const;

    // The picture on screen, at the mode's own size; empty before the first.
    const platform::FrameImage& picture() const { return picture_; }

    class Painter;

private:
    // Paints the picture and the panel, each only where its rows changed (`*_same`:
    // nothing changed; null rows: any may have).
    void paint(const std::vector<std::uint8_t>* picture_rows, bool picture_same,
               const std::vector<std::uint8_t>* panel_rows, bool panel_same);

    SDL_Window* window_ = nullptr;
    std::unique_ptr<Painter> painter_;
    Scaling scaling_;
    bool own_shape_ = false;
    const platform::FrameImage* panel_ = nullptr;
    Rect panel_place_;
    int panel_scale_ = 1;
    // The part of the sheet shown, when not all of it fits.
    platform::FrameImage sheet_part_;
    // The sheet as placed in a window of out_w x out_h (sheet_place): itself or the
    // part shown; `rows`, the rows that may differ, are kept only for the whole.
    const platform::FrameImage* place_sheet(const platform::FrameImage& sheet, int out_w, int out_h,
                                            const std::vector<std::uint8_t>*& rows);
    bool fullscreen_ = false;
    // The project's icon on the window.
    void set_icon();
    bool pointer_shown_ = true;
    double pointer_moved_at_ = 0;  // steady seconds; 0 before any motion
    bool placed_by_hand_ = false;  // made fullscreen without a window manager
    Rect windowed_;                // where the window was before fullscreen
    platform::FrameImage picture_;
    std::vector<std::uint8_t> changed_rows_;
    std::string status_;
    platform::FrameImage with_status_;  // the picture with the status line, while there is one
};

}  // namespace host
