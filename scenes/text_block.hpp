// Fixed-width blocks of text for the scenes that print with their own fonts: lines of
// a given width, each centred, with the font's blank character in place of spaces and
// as padding. Built at compile time into the plain character array that the scene
// reads, so a line that is too long or a character the font lacks fails the build.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace scenes {

template <std::size_t Lines, std::size_t Width>
consteval std::array<char, Lines * Width> text_block(const std::array<std::string_view, Lines>& lines,
                                                     char blank, char first, char last) {
    std::array<char, Lines * Width> block{};
    for (std::size_t l = 0; l < Lines; ++l) {
        const std::string_view line = lines[l];
        if (line.size() > Width) throw "a line of text is wider than its block";
        const std::size_t left = (Width - line.size()) / 2;
        for (std::size_t c = 0; c < Width; ++c) block[l * Width + c] = blank;
        for (std::size_t c = 0; c < line.size(); ++c) {
            const char ch = line[c] == ' ' ? blank : line[c];
            if (ch < first || ch > last) throw "a character of the text has no glyph in its font";
            block[l * Width + left + c] = ch;
        }
    }
    return block;
}

}  // namespace scenes
