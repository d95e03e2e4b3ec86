/*
 * Hands the recorded levels to the host and empties the chunk; unlinked or empty, nothing happens.
 */
#include "platform/lpt_dac.hpp"

namespace platform {

void PrinterPortDac::deliver() {
    if (host_.get() == nullptr || chunk_.empty()) return;
    host_->audio(chunk_);
    chunk_.clear();
}

}  // namespace platform
