/*
 * Writes a FrameImage as an 8-bit RGB PNG through libpng. write_png owns the file and the row
 * pointers, while encode keeps libpng's longjmp-based error handling away from objects with
 * destructors.
 */
#include "host/png_file.hpp"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace host {

namespace {

// libpng reports errors by longjmp, so the calls that can jump live in a function
// that holds nothing with a destructor. Returns false on failure.
bool encode(std::FILE* file, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // An error inside a later libpng call jumps back here with a nonzero value, and the structs
    // are freed.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void write_png(const std::filesystem::path& path, const platform::FrameImage& image) {
    // The file is closed on every way out, throws included. A failed encode leaves whatever was
    // written in place.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) throw std::runtime_error("cannot write " + path.string());
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        // Each row pointer points into the image's own pixels; the cast only fits libpng's
        // non-const pointer type.
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(image.pixel(0, y));
    }
    if (!encode(file.get(), static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                rows.data())) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace host
