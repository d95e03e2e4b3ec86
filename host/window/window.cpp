#include "host/window/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/core/picture_watch.hpp"
#include "host/core/status_line.hpp"
#include "host/window/bare_x11.hpp"

namespace host {

namespace {

SDL_Rect sdl_rect(const Rect& r) {
    return SDL_Rect{r.x, r.y, r.w, r.h};
}

// Whether a renderer draws on the processor after all: SDL's software renderer, or
// OpenGL whose driver rasterises in software (Mesa's llvmpipe and softpipe, and the
// like).
bool drawn_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    const std::string name = info.name ? info.name : "";
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || name == "software") return true;
    if (name.rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = get_string ? get_string(kGlRenderer) : nullptr;
    if (text == nullptr) return false;
    std::string gl(reinterpret_cast<const char*>(text));
    std::transform(gl.begin(), gl.end(), gl.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"}) {
        if (gl.find(software) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// Draws a picture into the window: all of it, or where `changed_rows` (a byte for each
// row of the picture, non-zero where it differs from the last) says it must.
class Window::Painter {
public:
    virtual ~Painter() = default;
    virtual void paint(const platform::FrameImage& image, Scaling scaling,
                       const std::vector<std::uint8_t>* changed_rows) = 0;
    virtual void lost() {}
};

namespace {

// The window's own pixels, scaled here and handed to the display as they are.
class SurfacePainter : public Window::Painter {
public:
    SurfacePainter(SDL_Window* window, Look look) : window_(window) { scaler_.set_look(look); }
    ~SurfacePainter() override {
        if (staging_) SDL_FreeSurface(staging_);
    }

    void paint(const platform::FrameImage& image, Scaling scaling,
               const std::vector<std::uint8_t>* changed_rows) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return;
        const Rect rect = picture_rect(scaling, image.width, image.height, surface->w, surface->h);
        // A new surface, or a picture placed anew, is drawn whole.
        bool everything = changed_rows == nullptr || rect != last_rect_ || surface->w != last_w_ ||
                          surface->h != last_h_ || surface->pixels != last_pixels_;
        last_rect_ = rect;
        last_w_ = surface->w;
        last_h_ = surface->h;
        last_pixels_ = surface->pixels;
        SDL_Rect where = sdl_rect(rect);
        const bool direct = surface->format->BytesPerPixel == 4 && where.x >= 0 && where.y >= 0 &&
                            where.x + where.w <= surface->w && where.y + where.h <= surface->h;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        // What lies outside the picture is black.
        if (everything) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        const std::vector<RowSpan>* rows = nullptr;
        if (direct) {
            const PixelLayout layout{surface->format->Rshift, surface->format->Gshift, surface->format->Bshift};
            const int stride = surface->pitch / 4;
            auto* pixels = static_cast<std::uint32_t*>(surface->pixels) + where.y * stride + where.x;
            rows = &scaler_.scale(image, scaling, layout, pixels, stride, where.w, where.h,
                                  everything ? nullptr : changed_rows);
        } else {
            // Another pixel format, or a picture larger than the window: scaled into
            // a surface of our own, then converted and clipped by SDL.
            if (staging_ == nullptr || staging_->w != where.w || staging_->h != where.h) {
                if (staging_) SDL_FreeSurface(staging_);
                staging_ = SDL_CreateRGBSurfaceWithFormat(0, where.w, where.h, 32, SDL_PIXELFORMAT_RGB888);
                everything = true;
            }
            if (staging_ != nullptr) {
                const PixelLayout layout{staging_->format->Rshift, staging_->format->Gshift,
                                         staging_->format->Bshift};
                scaler_.scale(image, scaling, layout, static_cast<std::uint32_t*>(staging_->pixels),
                              staging_->pitch / 4, where.w, where.h, everything ? nullptr : changed_rows);
                SDL_BlitSurface(staging_, nullptr, surface, &where);
            }
            everything = true;
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (everything || rows == nullptr) {
            SDL_UpdateWindowSurface(window_);
            return;
        }
        // Only the rows that changed go to the display.
        updates_.clear();
        for (const RowSpan& span : *rows) {
            updates_.push_back(SDL_Rect{rect.x, rect.y + span.first, rect.w, span.last - span.first});
        }
        if (!updates_.empty()) SDL_UpdateWindowSurfaceRects(window_, updates_.data(), static_cast<int>(updates_.size()));
    }

private:
    SDL_Window* window_;
    SoftwareScaler scaler_;
    SDL_Surface* staging_ = nullptr;
    Rect last_rect_;
    int last_w_ = 0;
    int last_h_ = 0;
    void* last_pixels_ = nullptr;
    std::vector<SDL_Rect> updates_;
};

// SDL's renderer on the graphics card. For sharp scaling the picture is enlarged by
// whole factors into a texture of its own (nearest neighbour), which is then drawn at
// the final size through the linear filter.
class RendererPainter : public Window::Painter {
public:
    explicit RendererPainter(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~RendererPainter() override {
        if (enlarged_) SDL_DestroyTexture(enlarged_);
        if (source_) SDL_DestroyTexture(source_);
        SDL_DestroyRenderer(renderer_);
    }

    void paint(const platform::FrameImage& image, Scaling scaling, const std::vector<std::uint8_t>*) override {
        if (source_ == nullptr || source_w_ != image.width || source_h_ != image.height) {
            if (source_) SDL_DestroyTexture(source_);
            source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, image.width,
                                        image.height);
            if (source_ == nullptr) return;
            SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
            source_w_ = image.width;
            source_h_ = image.height;
        }
        SDL_UpdateTexture(source_, nullptr, image.rgb.data(), image.width * 3);
        int out_w = 0;
        int out_h = 0;
        SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
        const SDL_Rect where = sdl_rect(picture_rect(scaling, image.width, image.height, out_w, out_h));
        SDL_Texture* drawn = source_;
        if (scaling == Scaling::sharp) {
            const int w = image.width * prescale_factor(image.width, where.w);
            const int h = image.height * prescale_factor(image.height, where.h);
            if (enlarged_ == nullptr || enlarged_w_ != w || enlarged_h_ != h) {
                if (enlarged_) SDL_DestroyTexture(enlarged_);
                enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
                if (enlarged_) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
                enlarged_w_ = w;
                enlarged_h_ = h;
            }
            if (enlarged_ && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
                SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
                SDL_SetRenderTarget(renderer_, nullptr);
                drawn = enlarged_;
            }
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, drawn, nullptr, &where);
        SDL_RenderPresent(renderer_);
    }

    void lost() override {
        if (enlarged_) SDL_DestroyTexture(enlarged_);
        if (source_) SDL_DestroyTexture(source_);
        enlarged_ = source_ = nullptr;
    }


private:
    SDL_Renderer* renderer_;
    SDL_Texture* source_ = nullptr;
    int source_w_ = 0;
    int source_h_ = 0;
    SDL_Texture* enlarged_ = nullptr;
    int enlarged_w_ = 0;
    int enlarged_h_ = 0;
};

// The renderer that SDL picks, unless it draws in software: then the window's surface.
// A renderer that the user names (SDL_RENDER_DRIVER) is used as named. The CRT look is
// drawn by the program, on the window's surface (a row at a time, only the rows that
// changed).
std::unique_ptr<Window::Painter> choose_painter(SDL_Window* window, Look look) {
    if (look == Look::sharp) {
        const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        const bool user_named = named != nullptr && *named != '\0';
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, user_named ? 0 : SDL_RENDERER_ACCELERATED);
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

Window::Window(const WindowSettings& settings) : scaling_(settings.scaling), fullscreen_(settings.fullscreen) {
    std::uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                               settings.height, flags);
    if (window_ == nullptr) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, 160, 120);
    painter_ = choose_painter(window_, settings.look);
    if (fullscreen_) SDL_ShowCursor(SDL_DISABLE);
    SDL_ShowWindow(window_);
}

Window::~Window() {
    painter_.reset();
    SDL_DestroyWindow(window_);
}

bool Window::show(const platform::FrameImage& image, const std::vector<std::uint8_t>* may_differ) {
    if (image.width != picture_.width || image.height != picture_.height) {
        picture_ = image;
        redraw();
        return true;
    }
    // The rows that differ are taken, and only they are drawn again.
    if (!differing_rows(image, picture_, changed_rows_, may_differ)) return false;
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 3;
    for (std::size_t y = 0; y < changed_rows_.size(); ++y) {
        if (changed_rows_[y] == 0) continue;
        std::memcpy(picture_.rgb.data() + y * row_bytes, image.rgb.data() + y * row_bytes, row_bytes);
    }
    if (status_.empty()) {
        painter_->paint(picture_, scaling_, &changed_rows_);
    } else {
        redraw();
    }
    return true;
}

void Window::set_status(const std::string& text) {
    if (text == status_) return;
    status_ = text;
    redraw();
}

void Window::lost() {
    painter_->lost();
}

void Window::redraw() {
    if (picture_.width == 0) return;
    if (status_.empty()) {
        painter_->paint(picture_, scaling_, nullptr);
        return;
    }
    with_status_ = picture_;
    draw_status_line(with_status_, status_);
    painter_->paint(with_status_, scaling_, nullptr);
}

void Window::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    if (fullscreen_) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Without a window manager, nothing changed: the window is placed by hand.
    SDL_Rect desktop{};
    const auto now = x11_window_rect(window_);
    if (fullscreen_ && now && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &desktop) == 0 &&
        (now->w != desktop.w || now->h != desktop.h)) {
        x11_place_window(window_, Rect{desktop.x, desktop.y, desktop.w, desktop.h});
        placed_by_hand_ = true;
    } else if (!fullscreen_ && placed_by_hand_) {
        x11_place_window(window_, windowed_);
        placed_by_hand_ = false;
    }
    redraw();
}

void Window::set_title(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
}


}  // namespace host
