/*
 * Ends the timer's interrupt in service on an end-of-interrupt command.
 */
#include "platform/pic.hpp"

namespace platform {

bool InterruptController::write(std::uint8_t value) {
    if (value != kEndOfInterrupt) return false;
    irq0_in_service_ = false;
    return true;
}

}  // namespace platform
