// The inputs a target runs a second once its setup is done (libFuzzer's own figure
// counts the setup's time too): told on standard error when the process ends, as
// "inputs after setup: N in S s, R a second, P a second of processor time", for
// bench/fuzz_show.sh to read (on a shared machine the last says more).
#pragma once

#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz_rate {

class InputRate {
public:
    // At the start of each input, after the setup.
    void count() {
        if (inputs_++ == 0) {
            start_ = std::chrono::steady_clock::now();
            processor_start_ = std::clock();
            std::atexit([] { rate().tell(); });
        }
    }
    void tell() const {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double processor = static_cast<double>(std::clock() - processor_start_) / CLOCKS_PER_SEC;
        if (inputs_ < 2 || seconds <= 0 || processor <= 0) return;
        const double inputs = static_cast<double>(inputs_ - 1);
        std::fprintf(stderr, "inputs after setup: %.0f in %.1f s, %.0f a second, %.0f a second of processor time\n", inputs,
                     seconds, inputs / seconds, inputs / processor);
    }
    static InputRate& rate() {
        static InputRate the_rate;
        return the_rate;
    }

private:
    std::uint64_t inputs_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::clock_t processor_start_ = 0;
};

// Counts this input.
inline void count_input() { InputRate::rate().count(); }

}  // namespace fuzz_rate
