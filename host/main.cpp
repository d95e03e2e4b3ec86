// zekdemo: the mEga-LAmE ZeK deMo on an emulated PC.
#include <exception>
#include <iostream>

#include "host/options.hpp"
#include "host/run.hpp"

int main(int argc, char** argv) {
    host::Options options;
    try {
        options = host::parse_options(argc, argv);
    } catch (const host::UsageError& error) {
        std::cerr << "zekdemo: " << error.what() << "\nTry 'zekdemo --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << host::usage_text();
        return 0;
    }
    if (options.version) {
        std::cout << "zekdemo " ZEKDEMO_VERSION "\n";
        return 0;
    }
    try {
        if (options.check_display) return host::check_display();
        return host::run_show(options);
    } catch (const std::exception& error) {
        std::cerr << "zekdemo: " << error.what() << "\n";
        return 1;
    }
}
