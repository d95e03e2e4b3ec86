// A pacing clock for tests: it never sleeps, it notes each time it was asked to wait
// until, and jumps there.
#pragma once

#include <vector>

#include "host/core/play/pacer.hpp"

namespace testing_support {

class RecordingClock : public host::PaceClock {
public:
    double time = 0;
    std::vector<double> waits;
    double now() override { return time; }
    void wait_until(double when, bool) override {
        waits.push_back(when);
        if (when > time) time = when;
    }
};

}  // namespace testing_support
