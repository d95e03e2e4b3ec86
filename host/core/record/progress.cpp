/*
 * Counts the frames from first_ on and writes them as a count and a percent: on a terminal at most
 * once per interval, elsewhere once per tenth reached, and at finish once more.
 */
#include "host/core/record/progress.hpp"

#include <algorithm>

namespace host {

namespace {

// A terminal's line is rewritten at most this often.
constexpr auto kTerminalInterval = std::chrono::milliseconds(200);

}  // namespace

Progress::Progress(std::ostream& out, bool terminal, std::uint64_t last, std::uint64_t first)
    : out_(out), terminal_(terminal), first_(std::min(first, last)), total_(std::max<std::uint64_t>(last - first_, 1)) {}

std::uint64_t Progress::done_at(std::uint64_t frame) const {
    return std::min(frame > first_ ? frame - first_ : 0, total_);
}

void Progress::write(std::uint64_t done) {
    const std::uint64_t percent = done * 100 / total_;
    if (terminal_) out_ << '\r';
    out_ << "zekdemo: rendered " << done << " of " << total_ << " frames (" << percent << "%)";
    if (terminal_) {
        out_ << std::flush;
    } else {
        out_ << std::endl;
    }
    written_ = true;
    last_written_ = done;
}

void Progress::frame(std::uint64_t frame) {
    if (finished_) return;
    const std::uint64_t done = done_at(frame);
    if (terminal_) {
        const auto now = std::chrono::steady_clock::now();
        if (written_ && now - last_write_ < kTerminalInterval) return;
        last_write_ = now;
        write(done);
        return;
    }
    // With total_ 250, a line comes when done reaches 25, 50 and so on; a jump past several tenths
    // moves next_tenth_ past them all and writes once.
    if (done * 10 < next_tenth_ * total_) return;
    while (next_tenth_ <= 10 && next_tenth_ * total_ <= done * 10) ++next_tenth_;
    write(done);
}

void Progress::interrupt() {
    if (!terminal_ || !written_ || finished_) return;
    out_ << "\r\033[K" << std::flush;
    written_ = false;
}

void Progress::finish(std::uint64_t frame) {
    if (finished_) return;
    finished_ = true;
    const std::uint64_t done = done_at(frame);
    // Off a terminal, the last count is written only when it differs from the line already there.
    if (terminal_ || done != last_written_) write(done);
    if (terminal_) out_ << '\n' << std::flush;
}

}  // namespace host
