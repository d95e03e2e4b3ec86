// Sequences of a viewer's actions on the player, read from libFuzzer's bytes
// (tests/support/player_sequences.hpp: three bytes a step): after each action the
// session must show what an uninterrupted run with the input delivered so far shows,
// and never touch memory it does not own nor hang. A sequence that does otherwise is
// printed with what went wrong, and the run stops.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/input_rate.hpp"
#include "tests/support/player_sequences.hpp"
#include "tests/support/show_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_rate::count_input();
    const std::vector<testing_support::PlayerStep> steps = testing_support::steps_from_bytes(data, size);
    const std::vector<std::string> failures = testing_support::play_and_check(steps, testing_support::generated_data());
    if (failures.empty()) return 0;
    std::fprintf(stderr, "the player went wrong in the sequence:");
    for (const testing_support::PlayerStep& step : steps) std::fprintf(stderr, " %s;", step.text().c_str());
    std::fprintf(stderr, "\n");
    for (const std::string& failure : failures) std::fprintf(stderr, "  %s\n", failure.c_str());
    std::abort();
}
