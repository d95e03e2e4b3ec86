// zeksheet [--data DIR] FILE.png: a labelled contact sheet of the show.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/zeksheet/sheet.hpp"

int main(int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return zeksheet::run_cli(args, std::cout, std::cerr);
}
