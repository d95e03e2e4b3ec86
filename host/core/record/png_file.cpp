#include "host/core/record/png_file.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/core/record/abrupt_end.hpp"

namespace host {

namespace {

// libpng reports errors by longjmp, so the calls that can jump live in a function
// that holds nothing with a destructor. Returns false on failure.
bool encode(std::FILE* file, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Every frame of a show is thousands of files: a light deflate and the one filter
    // that suits rows of runs of a colour keep them small at many times real time.
    png_set_compression_level(png, 3);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// Written under a temporary name and renamed when whole, so that a PNG of this name is
// never a part of one.
void write_png(const std::filesystem::path& path, const platform::FrameImage& image) {
    const std::filesystem::path part = path.string() + ".part";
    const AbruptEndTemporary unfinished(part);
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(image.pixel(0, y));
    }
    const bool encoded =
        encode(file, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), rows.data());
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !flushed || !closed) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(error != 0 ? error : errno));
    }
    std::error_code renamed;
    std::filesystem::rename(part, path, renamed);
    if (renamed) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw std::runtime_error("cannot write " + path.string() + ": " + renamed.message());
    }
}

}  // namespace host
