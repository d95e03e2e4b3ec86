// zekicon DIR SIZE...: draws zekdemo's icon as DIR/zekdemo_SIZE.png at each size.
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/zekicon/icon.hpp"

// from_chars must use up the whole argument and give 16..1024, so "32px" or " 32" is refused. The
// first bad size stops the run with status 2, and files for the sizes before it are already
// written.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: zekicon DIR SIZE...\n";
        return 2;
    }
    const std::filesystem::path directory(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::string_view text(argv[i]);
        int size = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
        if (error != std::errc{} || end != text.data() + text.size() || size < 16 || size > 1024) {
            std::cerr << "zekicon: a size is a number of pixels from 16 to 1024, not '" << text << "'\n";
            return 2;
        }
        // The name keeps the argument's own text, so "0032" draws a 32-pixel icon into
        // zekdemo_0032.png.
        const std::string problem =
            zekicon::write_png(directory / ("zekdemo_" + std::string(text) + ".png"), zekicon::draw_icon(size));
        if (!problem.empty()) {
            std::cerr << "zekicon: " << problem << "\n";
            return 1;
        }
    }
    return 0;
}
