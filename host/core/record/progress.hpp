// How far a headless rendering has come, on standard error: frames rendered of those
// the run records. On a terminal one line is rewritten in place; elsewhere (a log,
// a pipe) a plain line is written at each tenth.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace host {

class Progress {
public:
    // The run records from frame `first` (a later start: the frames before it are run
    // unseen, and are not counted) to frame `last`.
    Progress(std::ostream& out, bool terminal, std::uint64_t last, std::uint64_t first = 0);

    // Frame `frame` has begun.
    void frame(std::uint64_t frame);
    // Something else is about to be written: a terminal's line is cleared, to be
    // written again at the next frame.
    void interrupt();
    // The run has ended in frame `frame`: the last count, and the line closed.
    void finish(std::uint64_t frame);

private:
    void write(std::uint64_t done);
    // The frames recorded by the start of frame `frame`.
    std::uint64_t done_at(std::uint64_t frame) const;

    std::ostream& out_;
    bool terminal_;
    std::uint64_t first_;
    std::uint64_t total_;
    std::uint64_t next_tenth_ = 1;
    std::uint64_t last_written_ = UINT64_MAX;
    std::chrono::steady_clock::time_point last_write_{};
    bool written_ = false;
    bool finished_ = false;
};

}  // namespace host
