// zekdata DIR: writes the show's 21 data files into DIR.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/zekdata/zekdata.hpp"

int main(int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return zekdata::run_cli(args, std::cout, std::cerr);
}
