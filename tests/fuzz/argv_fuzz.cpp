// The whole command line from bytes: arguments split at NUL bytes after a program
// name. A refusal is fine (UsageError), a crash or a read out of bounds is not.
#include <string>
#include <vector>

#include "host/core/cli/options.hpp"
#include "host/core/play/text_parse.hpp"
#include "tests/fuzz/fuzz_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz_text::text_of(data, size);
    std::vector<std::string> words{"zekdemo"};
    for (const std::string_view word : host::split(text, '\0')) words.emplace_back(word);
    if (size == 0) words.pop_back();
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    argv.push_back(nullptr);
    try {
        (void)host::parse_options(static_cast<int>(words.size()), argv.data());
    } catch (const host::UsageError&) {
    }
    return 0;
}
