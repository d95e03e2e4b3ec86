/*
 * Shows the machine's picture, with an optional status line and the inspector's sheet, in an SDL
 * window. Window keeps its own copy of the last picture; each show copies in only the rows that
 * differ, then paint builds a list of layers (the picture, the sheet) with their rectangles in the
 * output and hands it to a Painter. The painter is picked once: an SDL renderer on the graphics
 * card when the sharp look is wanted and the renderer does not rasterise in software, else the
 * window's surface, scaled on the processor. Window also sets the icon, switches fullscreen
 * (placing the window by hand on a bare X server) and hides an idle pointer.
 */
#include "host/window/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/core/picture/machine_viewer.hpp"
#include "host/core/play/picture_watch.hpp"
#include "host/core/picture/status_line.hpp"
#include "tools/zekicon/icon.hpp"
#include "host/window/bare_x11.hpp"

namespace host {

namespace {

// Beside the inspector, the picture is shown only when it can be this wide at least.
constexpr int kSmallestPictureBeside = 160;

SDL_Rect sdl_rect(const Rect& r) {
    return SDL_Rect{r.x, r.y, r.w, r.h};
}

// Whether a renderer draws on the processor after all: SDL's software renderer, or
// OpenGL whose driver rasterises in software (Mesa's llvmpipe and softpipe, and the
// like).
bool drawn_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // A renderer that cannot describe itself is counted as software, which sends drawing to the
    // window's surface.
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    const std::string name = info.name ? info.name : "";
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || name == "software") return true;
    // Only OpenGL renderers are asked further; any other that is not software counts as drawing on
    // the card.
    if (name.rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    // glGetString is fetched through SDL, so no OpenGL library is linked; the constant is the
    // standard GL_RENDERER query, whose string names the rasteriser.
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = get_string ? get_string(kGlRenderer) : nullptr;
    // With no string to go by, the driver is taken to draw on the card.
    if (text == nullptr) return false;
    std::string gl(reinterpret_cast<const char*>(text));
    // Lower-cased so the names below match whatever case the driver reports.
    std::transform(gl.begin(), gl.end(), gl.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"}) {
        if (gl.find(software) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// Draws a picture into the window: all of it, or where `changed_rows` (a byte for each
// row of the picture, non-zero where it differs from the last) says it must.
// What a painter draws: the picture, and the inspector's sheet when it is open, each
// in its own rectangle of the window.
struct Layer {
    // Points at the Window's own copy of the picture, its status composite, its sheet part or the
    // caller's sheet; read only during paint.
    const platform::FrameImage* image = nullptr;
    Scaling scaling = Scaling::sharp;
    // In the painter's output pixels. The surface painter scales straight into the surface only
    // when this lies wholly inside it.
    Rect where;
    // A byte a row: the only rows that changed since the layer was last painted (null:
    // any may have); `skip`: none did.
    const std::vector<std::uint8_t>* changed_rows = nullptr;
    bool skip = false;
    // Made smaller on the graphics card, blended rather than dropped (the inspector's
    // sheet, whose outlines are a pixel thin).
    bool blend_down = false;
};

// Window calls output_size to lay out, paint with the layers, and lost when the graphics card's
// contents are gone; the surface painter keeps nothing there, so its lost does nothing.
class Window::Painter {
public:
    virtual ~Painter() = default;
    // The size of what the painter draws on, in pixels.
    virtual void output_size(int& w, int& h) = 0;
    virtual void paint(const std::vector<Layer>& layers) = 0;
    virtual void lost() {}
};

namespace {

// Scales each layer on the processor straight into the window's surface when it fits, or through a
// staging surface blitted in, and pushes to the display only the rows that changed.
class SurfacePainter : public Window::Painter {
public:
    // The CRT look is the picture's (the first layer), never the inspector's sheet.
    SurfacePainter(SDL_Window* window, Look look) : window_(window) { scalers_[0].set_look(look); }
    ~SurfacePainter() override {
        for (SDL_Surface* staging : staging_) {
            if (staging) SDL_FreeSurface(staging);
        }
    }

    // 0 by 0 when SDL gives the window no surface.
    void output_size(int& w, int& h) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        w = surface ? surface->w : 0;
        h = surface ? surface->h : 0;
    }

    void paint(const std::vector<Layer>& layers) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return;
        std::vector<Rect> rects;
        for (const Layer& layer : layers) rects.push_back(layer.where);
        // After a change of the surface or of where the layers go, everything again.
        bool everything = rects != last_rects_ || surface->w != last_w_ || surface->h != last_h_ ||
                          surface->pixels != last_pixels_;
        last_rects_ = rects;
        last_w_ = surface->w;
        last_h_ = surface->h;
        last_pixels_ = surface->pixels;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        // Clearing to black covers the margins around the layers, which no layer writes.
        if (everything) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        updates_.clear();
        for (std::size_t i = 0; i < layers.size() && i < kLayers; ++i) {
            const Layer& layer = layers[i];
            // An unchanged layer is passed over, unless the whole window is being drawn again.
            if (layer.skip && !everything) continue;
            // A layer drawn through staging blits its whole rectangle, so the row rectangles would
            // fall short and the whole window is updated instead.
            if (!paint_layer(surface, i, layer, everything)) everything = true;
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (everything) {
            SDL_UpdateWindowSurface(window_);
        } else if (!updates_.empty()) {
            SDL_UpdateWindowSurfaceRects(window_, updates_.data(), static_cast<int>(updates_.size()));
        }
    }

private:
    // At most two layers are painted, the picture and the sheet; any further layer is ignored.
    static constexpr std::size_t kLayers = 2;

    // Scales a layer into its place; false when the whole window must be updated.
    bool paint_layer(SDL_Surface* surface, std::size_t i, const Layer& layer, bool everything) {
        const platform::FrameImage& image = *layer.image;
        SDL_Rect where = sdl_rect(layer.where);
        const std::vector<std::uint8_t>* changed = everything ? nullptr : layer.changed_rows;
        // Writing straight into the surface needs four bytes a pixel and the rectangle wholly
        // inside, since the scaler writes where.w by where.h pixels from its corner.
        const bool direct = surface->format->BytesPerPixel == 4 && where.x >= 0 && where.y >= 0 &&
                            where.x + where.w <= surface->w && where.y + where.h <= surface->h;
        if (direct) {
            const PixelLayout layout{surface->format->Rshift, surface->format->Gshift, surface->format->Bshift};
            // The pitch is in bytes; the scaler steps in 32-bit pixels.
            const int stride = surface->pitch / 4;
            auto* pixels = static_cast<std::uint32_t*>(surface->pixels) + where.y * stride + where.x;
            // The scaler returns the spans of rows it rewrote; each becomes an update rectangle,
            // e.g. a span from 10 to 14 at where.y 50 updates rows 50 to 53.
            const std::vector<RowSpan>& rows = scalers_[i].scale(image, layer.scaling, layout, pixels, stride, where.w,
                                                                 where.h, changed);
            for (const RowSpan& span : rows) {
                updates_.push_back(SDL_Rect{where.x, where.y + span.first, where.w, span.last - span.first});
            }
            return true;
        }
        SDL_Surface*& staging = staging_[i];
        // Remade when the rectangle's size changes, and then scaled in full, since the new surface
        // holds nothing of the last frame.
        if (staging == nullptr || staging->w != where.w || staging->h != where.h) {
            if (staging) SDL_FreeSurface(staging);
            staging = SDL_CreateRGBSurfaceWithFormat(0, where.w, where.h, 32, SDL_PIXELFORMAT_RGB888);
            changed = nullptr;
        }
        if (staging != nullptr) {
            const PixelLayout layout{staging->format->Rshift, staging->format->Gshift, staging->format->Bshift};
            scalers_[i].scale(image, layer.scaling, layout, static_cast<std::uint32_t*>(staging->pixels),
                              staging->pitch / 4, where.w, where.h, changed);
            // The blit clips to the window's surface and converts to its pixel format.
            SDL_BlitSurface(staging, nullptr, surface, &where);
        }
        return false;
    }

    SDL_Window* window_;
    // Indexed like the layers, so scalers_[0] carries the CRT look set in the constructor and
    // serves only the picture.
    std::array<SoftwareScaler, kLayers> scalers_;
    std::array<SDL_Surface*, kLayers> staging_{};
    std::vector<Rect> last_rects_;
    int last_w_ = 0;
    int last_h_ = 0;
    void* last_pixels_ = nullptr;
    std::vector<SDL_Rect> updates_;
};

// Uploads each layer to a streaming texture and draws it into its rectangle, clearing and
// presenting the whole frame each time. It owns the renderer and destroys it.
class RendererPainter : public Window::Painter {
public:
    explicit RendererPainter(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~RendererPainter() override {
        // The textures are destroyed before the renderer that made them.
        lost();
        SDL_DestroyRenderer(renderer_);
    }

    void output_size(int& w, int& h) override { SDL_GetRendererOutputSize(renderer_, &w, &h); }

    void paint(const std::vector<Layer>& layers) override {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        // Each frame is drawn whole: after a present, SDL does not promise that the back buffer
        // keeps the last frame.
        SDL_RenderClear(renderer_);
        for (std::size_t i = 0; i < layers.size() && i < kLayers; ++i) {
            if (SDL_Texture* drawn = texture(i, layers[i])) {
                const SDL_Rect where = sdl_rect(layers[i].where);
                SDL_RenderCopy(renderer_, drawn, nullptr, &where);
            }
        }
        SDL_RenderPresent(renderer_);
    }

    void lost() override {
        for (Textures& t : textures_) {
            if (t.enlarged) SDL_DestroyTexture(t.enlarged);
            if (t.source) SDL_DestroyTexture(t.source);
            t = Textures{};
        }
    }

private:
    static constexpr std::size_t kLayers = 2;
    struct Textures {
        SDL_Texture* source = nullptr;
        int source_w = 0;
        int source_h = 0;
        // Set once the texture holds an upload, so a layer marked skip still gets uploaded into a
        // new texture.
        bool filled = false;  // the source holds the layer's image
        SDL_Texture* enlarged = nullptr;
        int enlarged_w = 0;
        int enlarged_h = 0;
    };

    // The layer's image on the graphics card, made larger first for sharp scaling.
    SDL_Texture* texture(std::size_t i, const Layer& layer) {
        const platform::FrameImage& image = *layer.image;
        Textures& t = textures_[i];
        if (t.source == nullptr || t.source_w != image.width || t.source_h != image.height) {
            if (t.source) SDL_DestroyTexture(t.source);
            t.source = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, image.width,
                                         image.height);
            if (t.source == nullptr) return nullptr;
            t.source_w = image.width;
            t.source_h = image.height;
            t.filled = false;
        }
        // Linear filtering only where a blended layer is drawn smaller than its image; otherwise
        // nearest keeps pixels whole.
        SDL_SetTextureScaleMode(t.source, layer.blend_down && image.width > layer.where.w ? SDL_ScaleModeLinear
                                                                                         : SDL_ScaleModeNearest);
        // Uploads as RGB with three bytes a pixel; an unchanged layer whose texture already holds
        // it is not sent again.
        if (!layer.skip || !t.filled) SDL_UpdateTexture(t.source, nullptr, image.rgb.data(), image.width * 3);
        t.filled = true;
        // Other scalings let the card stretch the source into the rectangle directly.
        if (layer.scaling != Scaling::sharp) return t.source;
        // Sharp scaling enlarges by whole factors with nearest scaling into a target texture,
        // which the final copy then scales the rest of the way with linear filtering; e.g. with
        // factors of 3, a 320 by 200 image becomes 960 by 600.
        const int w = image.width * prescale_factor(image.width, layer.where.w);
        const int h = image.height * prescale_factor(image.height, layer.where.h);
        if (t.enlarged == nullptr || t.enlarged_w != w || t.enlarged_h != h) {
            if (t.enlarged) SDL_DestroyTexture(t.enlarged);
            t.enlarged = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
            if (t.enlarged) SDL_SetTextureScaleMode(t.enlarged, SDL_ScaleModeLinear);
            t.enlarged_w = w;
            t.enlarged_h = h;
        }
        // If the target cannot be made or set, the source is drawn unenlarged.
        if (t.enlarged && SDL_SetRenderTarget(renderer_, t.enlarged) == 0) {
            SDL_RenderCopy(renderer_, t.source, nullptr, nullptr);
            // Rendering returns to the window before paint copies the texture there.
            SDL_SetRenderTarget(renderer_, nullptr);
            return t.enlarged;
        }
        return t.source;
    }

    SDL_Renderer* renderer_;
    std::array<Textures, kLayers> textures_{};
};

// The renderer that SDL picks, unless it draws in software: then the window's surface.
// A renderer that the user names (SDL_RENDER_DRIVER) is used as named. The CRT look is
// drawn by the program, on the window's surface (a row at a time, only the rows that
// changed).
std::unique_ptr<Window::Painter> choose_painter(SDL_Window* window, Look look) {
    // Only the sharp look can use a renderer; the CRT look falls through to the surface.
    if (look == Look::sharp) {
        const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        const bool user_named = named != nullptr && *named != '\0';
        // Without a named driver only accelerated renderers are asked for; a named one is taken
        // with no flags.
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, user_named ? 0 : SDL_RENDERER_ACCELERATED);
        // A renderer the user named is kept even when it draws in software.
        if (renderer != nullptr && (user_named || !drawn_in_software(renderer))) {
            return std::make_unique<RendererPainter>(renderer);
        }
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    }
    // The window's pixels go to the display as they are, not through a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return std::make_unique<SurfacePainter>(window, look);
}

}  // namespace

Window::Window(const WindowSettings& settings)
    : scaling_(settings.scaling), own_shape_(settings.own_shape), fullscreen_(settings.fullscreen) {
    // Created hidden and shown at the end, once the icon and painter are in place.
    std::uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Without a saved position the window is centred on its display.
    const int x = settings.position ? settings.position->first : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    const int y = settings.position ? settings.position->second : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    window_ = SDL_CreateWindow(settings.title.c_str(), x, y, settings.width, settings.height, flags);
    if (window_ == nullptr) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, 160, 120);
    set_icon();
    painter_ = choose_painter(window_, settings.look);
    if (fullscreen_) {
        // Fullscreen starts with the pointer hidden, and pointer_shown_ records it so
        // pointer_moved shows it again.
        SDL_ShowCursor(SDL_DISABLE);
        pointer_shown_ = false;
    }
    SDL_ShowWindow(window_);
}

Window::~Window() {
    // The painter goes first: its renderer must be destroyed before the window it draws into.
    painter_.reset();
    SDL_DestroyWindow(window_);
}

// Returns whether anything changed. A picture of a new size replaces the copy and is drawn whole;
// otherwise differing_rows marks in changed_rows_ the rows to take, with may_differ as its hint,
// and when it reports none nothing is painted.
bool Window::show(const platform::FrameImage& image, const std::vector<std::uint8_t>* may_differ) {
    if (image.width != picture_.width || image.height != picture_.height) {
        picture_ = image;
        redraw();
        return true;
    }
    if (!differing_rows(image, picture_, changed_rows_, may_differ)) return false;
    // Three bytes a pixel, RGB.
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 3;
    for (std::size_t y = 0; y < changed_rows_.size(); ++y) {
        if (changed_rows_[y] == 0) continue;
        std::memcpy(picture_.rgb.data() + y * row_bytes, image.rgb.data() + y * row_bytes, row_bytes);
    }
    // Without a status line only the changed rows are repainted and the sheet is marked unchanged;
    // with one, the composite is rebuilt and everything drawn again.
    if (status_.empty()) {
        paint(&changed_rows_, false, nullptr, true);
    } else {
        redraw();
    }
    return true;
}

void Window::set_status(const std::string& text) {
    // The same text changes nothing and costs no redraw.
    if (text == status_) return;
    status_ = text;
    redraw();
}

void Window::set_panel(const platform::FrameImage* sheet, const std::vector<std::uint8_t>* rows) {
    // Opening or shutting the sheet changes the layout, so all is redrawn; otherwise only the
    // sheet is repainted, with the picture marked the same.
    const bool opened_or_shut = (sheet == nullptr) != (panel_ == nullptr);
    panel_ = sheet;
    if (opened_or_shut || picture_.width == 0) {
        redraw();
    } else if (panel_ != nullptr) {
        paint(nullptr, true, rows, false);
    }
}

void Window::lost() {
    painter_->lost();
}

void Window::redraw() {
    paint(nullptr, false, nullptr, false);
}

// Each rows pointer marks the rows that changed since the last paint (null: any may have); each
// same flag says the layer did not change at all. Nothing is drawn before the first picture.
void Window::paint(const std::vector<std::uint8_t>* picture_rows, bool picture_same,
                   const std::vector<std::uint8_t>* panel_rows, bool panel_same) {
    if (picture_.width == 0) return;
    const platform::FrameImage* picture = &picture_;
    if (!status_.empty()) {
        // The composite is rebuilt when the picture changed or it was never built; its rows no
        // longer match the hint, so the hint is dropped.
        if (!picture_same || with_status_.width == 0) {
            picture_with_status_line(picture_, status_, with_status_);
            picture_rows = nullptr;
        }
        picture = &with_status_;
    }
    int out_w = 0;
    int out_h = 0;
    painter_->output_size(out_w, out_h);
    std::vector<Layer> layers;
    Layer shown{picture, scaling_, {}, picture_rows, picture_same};
    // With own_shape_ the picture itself is placed like the sheet, at a whole scale, and drawn
    // with nearest scaling, blended where made smaller.
    if (own_shape_) {
        shown.image = place_sheet(*picture, out_w, out_h, shown.changed_rows);
        shown.where = panel_place_;
        shown.where.x /= 2;  // centred across
        shown.scaling = Scaling::nearest;
        shown.blend_down = true;
        layers.push_back(shown);
        // The halved x is kept in panel_place_ until the next place_sheet sets it again.
        panel_place_ = shown.where;
    } else if (panel_ != nullptr) {
        // The sheet at a whole scale; the picture yields, and beside a sheet that
        // leaves it too little room is not shown.
        const platform::FrameImage* sheet = place_sheet(*panel_, out_w, out_h, panel_rows);
        // The picture gets the width the sheet leaves; e.g. an output 1280 wide beside a sheet 960
        // wide leaves 320, enough, while a sheet 1200 wide leaves 80 and the picture is dropped.
        const int left = out_w - panel_place_.w;
        if (left >= kSmallestPictureBeside) {
            shown.where = picture_rect(scaling_, picture_.width, picture_.height, left, out_h);
            layers.push_back(shown);
        }
        // The sheet's layer is blended where made smaller, keeping its thin outlines.
        layers.push_back(Layer{sheet, Scaling::nearest, panel_place_, panel_rows, panel_same, true});
    } else {
        shown.where = picture_rect(scaling_, picture_.width, picture_.height, out_w, out_h);
        layers.push_back(shown);
    }
    painter_->paint(layers);
}

const platform::FrameImage* Window::place_sheet(const platform::FrameImage& sheet, int out_w, int out_h,
                                                const std::vector<std::uint8_t>*& rows) {
    // Records where the sheet goes and at what scale, for the caller and for later lookups.
    const SheetPlace place = sheet_place(sheet.width, sheet.height, out_w, out_h);
    panel_place_ = place.where;
    panel_scale_ = place.scale;
    // When all of it fits, the sheet is drawn as it is and the rows hint stays.
    if (place.shown.w == sheet.width && place.shown.h == sheet.height) return &sheet;
    // Only the top-left part that fits is shown; it is copied into sheet_part_, and the caller's
    // hint is dropped because those rows are in a new image.
    rows = nullptr;
    sheet_part_.reshape(place.shown.w, place.shown.h);
    for (int y = 0; y < place.shown.h; ++y) {
        std::memcpy(sheet_part_.pixel(0, y), sheet.pixel(0, y), static_cast<std::size_t>(place.shown.w) * 3);
    }
    return &sheet_part_;
}

Rect Window::placement() const {
    Rect rect;
    SDL_GetWindowPosition(window_, &rect.x, &rect.y);
    SDL_GetWindowSize(window_, &rect.w, &rect.h);
    return rect;
}

Rect Window::usable_desktop() const {
    SDL_Rect bounds{};
    // A window whose display cannot be found gives a negative index, and display 0 is asked
    // instead; when the bounds cannot be had, the rectangle is empty.
    if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) return {};
    return Rect{bounds.x, bounds.y, bounds.w, bounds.h};
}

void Window::move_to(int x, int y) {
    SDL_SetWindowPosition(window_, x, y);
}

void Window::set_icon() {
    // The desktop entry's icon, at a size docks and switchers scale down from.
    constexpr int kIconSize = 64;
    const zekicon::Picture icon = zekicon::draw_icon(kIconSize);
    // The surface borrows the icon's pixels, and is freed here while icon is still alive.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.size,
                                                              icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

void Window::pointer_moved(double now) {
    // Each move restarts the idle time hide_idle_pointer measures.
    pointer_moved_at_ = now;
    if (pointer_shown_) return;
    SDL_ShowCursor(SDL_ENABLE);
    pointer_shown_ = true;
}

void Window::hide_idle_pointer(double now) {
    // Still since the window opened: from then on.
    if (pointer_moved_at_ == 0) pointer_moved_at_ = now;
    // Nothing to do when the pointer is already hidden or was moved within kPointerIdleSeconds.
    if (!pointer_shown_ || now - pointer_moved_at_ < kPointerIdleSeconds) return;
    // Only over the show: elsewhere the pointer is the desktop's.
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_FOCUS) == 0 && !fullscreen_) return;
    SDL_ShowCursor(SDL_DISABLE);
    pointer_shown_ = false;
}

void Window::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    pointer_shown_ = !fullscreen_;
    if (fullscreen_) {
        // The windowed place is saved on the way in, to be restored by hand on the way out.
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Without a window manager, nothing changed: the window is placed by hand.
    SDL_Rect desktop{};
    // x11_window_rect is empty off X11, so elsewhere neither hand placement runs; on X11 the
    // window is set to cover its display only when it did not take the display's size.
    const auto now = x11_window_rect(window_);
    if (fullscreen_ && now && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &desktop) == 0 &&
        (now->w != desktop.w || now->h != desktop.h)) {
        x11_place_window(window_, Rect{desktop.x, desktop.y, desktop.w, desktop.h});
        placed_by_hand_ = true;
    } else if (!fullscreen_ && placed_by_hand_) {
        x11_place_window(window_, windowed_);
        placed_by_hand_ = false;
    }
    // The output size changed, so everything is laid out and drawn again.
    redraw();
}

std::uint32_t Window::id() const {
    // The id SDL gives events for this window, to tell them from others'.
    return SDL_GetWindowID(window_);
}

void Window::set_title(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
}


}  // namespace host
