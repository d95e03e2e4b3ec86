/*
 * Keeps the vector table as raw bytes, each vector four little-endian bytes, offset then segment,
 * beside a list of native routines found by address or by name.
 */
#include "platform/vectors.hpp"

#include <algorithm>

namespace platform {

Far VectorTable::get(std::uint8_t number) const {
    // Vector n starts at byte 4n: vector 08h takes bytes 32 to 35.
    const std::size_t at = number * 4u;
    return Far{static_cast<std::uint16_t>(table_[at + 2] | table_[at + 3] << 8),
               static_cast<std::uint16_t>(table_[at] | table_[at + 1] << 8)};
}

void VectorTable::set(std::uint8_t number, Far handler) {
    const std::size_t at = number * 4u;
    table_[at] = static_cast<std::uint8_t>(handler.offset & 0xFF);
    table_[at + 1] = static_cast<std::uint8_t>(handler.offset >> 8);
    table_[at + 2] = static_cast<std::uint8_t>(handler.segment & 0xFF);
    table_[at + 3] = static_cast<std::uint8_t>(handler.segment >> 8);
}

void Routines::add_routine(Far address, std::function<void()> routine, std::string_view name) {
    code_.push_back({address, std::move(routine), std::string(name)});
}

Far Routines::code_address(std::function<void()> routine, std::string_view name) {
    for (const auto& code : code_) {
        // A known name returns its old address, and the routine passed is dropped.
        if (code.name == name) return code.address;
    }
    // New routines go at 0800:0100 and 10h apart by list position, counting those from
    // add_routine: with three listed the next is 0800:0130.
    const Far address{kProgramCodeSegment, static_cast<std::uint16_t>(0x0100 + 0x10 * code_.size())};
    add_routine(address, std::move(routine), name);
    return address;
}

std::vector<std::string> Routines::names() const {
    std::vector<std::string> names;
    names.reserve(code_.size());
    for (const NativeCode& code : code_) names.push_back(code.name);
    return names;
}

const std::function<void()>* Routines::routine_at(Far address) const {
    // Checks the routine last found before searching, and records a new find for the next call.
    if (found_ < code_.size() && code_[found_].address == address) return &code_[found_].routine;
    const auto code = std::find_if(code_.begin(), code_.end(), [&](const NativeCode& c) { return c.address == address; });
    if (code == code_.end()) return nullptr;
    found_ = static_cast<std::size_t>(code - code_.begin());
    return &code->routine;
}

}  // namespace platform
