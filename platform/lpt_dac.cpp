#include "platform/lpt_dac.hpp"

namespace platform {

void PrinterPortDac::sample_until(Time t) {
    while (next_sample_time_ < t) {
        if (host_ != nullptr) chunk_.push_back(level_);
        next_sample();
    }
    if (chunk_.size() >= kChunk) deliver();
}

void PrinterPortDac::deliver() {
    if (host_ == nullptr || chunk_.empty()) return;
    host_->audio(chunk_);
    chunk_.clear();
}

}  // namespace platform
