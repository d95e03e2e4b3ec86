/*
 * Implements the expanded-memory driver's services over the handle-to-pages map. Construction puts
 * the profile's name into the device header. Allocate gives each new handle its zeroed pages, and
 * map points one physical page of the frame at a handle's logical page, keeping both the mapping
 * and the raw pointer that frame_byte reads through. Deallocate returns a handle's pages and
 * unmaps every frame page they backed. Each service can be made to fail through the profile's
 * failure settings.
 */
#include "platform/ems.hpp"

#include <algorithm>
#include <string>

namespace platform {

Ems::Ems(const Profile& profile, std::uint16_t frame_segment)
    : failures_(profile.ems_fail),
      frame_segment_(frame_segment),
      total_pages_(profile.ems_free_pages),
      free_pages_(profile.ems_free_pages) {
    std::string name = profile.ems_name;
    // Padding with spaces and cutting to eight makes the name fill exactly bytes 10 to 17 of the
    // header.
    name.resize(8, ' ');
    std::copy(name.begin(), name.end(), header_.begin() + 10);
}

Ems::Ems(const Ems& other) : frame_segment_(other.frame_segment_) {
    *this = other;
}

Ems& Ems::operator=(const Ems& other) {
    // Needed for self-assignment: the loop resets each mapping before reading the other's, which
    // would then be this one's, already cleared.
    if (this == &other) return *this;
    header_ = other.header_;
    failures_ = other.failures_;
    frame_segment_ = other.frame_segment_;
    total_pages_ = other.total_pages_;
    free_pages_ = other.free_pages_;
    next_handle_ = other.next_handle_;
    map_calls_ = other.map_calls_;
    handles_ = other.handles_;
    // The mappings reach the copied pages: the same handle's page of the same number.
    for (int p = 0; p < kPhysicalPages; ++p) {
        const auto i = static_cast<std::size_t>(p);
        mapping_[i].reset();
        frame_pages_[i] = nullptr;
        if (const std::optional<Mapping>& theirs = other.mapping_[i]) {
            const std::vector<Page>& their_pages = other.handles_.at(theirs->handle);
            // The logical page number comes from pointer subtraction in the original's vector; a
            // mapping at data() + 2 gives page 2 of the copy's same handle.
            const auto logical = static_cast<std::size_t>(theirs->page - their_pages.data());
            Page& page = handles_.at(theirs->handle)[logical];
            mapping_[i] = Mapping{theirs->handle, &page};
            frame_pages_[i] = page.data();
        }
    }
    return *this;
}

Ems::Result Ems::get_page_frame() const {
    if (failures_.frame) return {kSoftwareFailure};
    return {kOk, frame_segment_};
}

Ems::Result Ems::get_page_counts() const {
    if (failures_.count) return {kSoftwareFailure};
    return {kOk, free_pages_, total_pages_};
}

Ems::Result Ems::allocate(std::uint16_t pages) {
    if (failures_.alloc) return {kSoftwareFailure};
    if (pages > free_pages_) return {kNotEnoughPages};
    const std::uint16_t handle = next_handle_++;
    // A request for zero pages still succeeds and creates a handle that owns no pages.
    handles_[handle].resize(pages);  // pages start zeroed
    free_pages_ = static_cast<std::uint16_t>(free_pages_ - pages);
    return {kOk, handle};
}

std::uint8_t Ems::map(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle) {
    ++map_calls_;
    // Every call counts, failing ones too, so only the call whose number equals the profile's
    // setting fails.
    if (map_calls_ == failures_.map_call) return kSoftwareFailure;
    const auto owner = handles_.find(handle);
    if (owner == handles_.end()) return kInvalidHandle;
    if (physical >= kPhysicalPages) return kPhysicalPageOutOfRange;
    if (logical >= owner->second.size()) return kLogicalPageOutOfRange;
    mapping_[physical] = Mapping{handle, &owner->second[logical]};
    frame_pages_[physical] = owner->second[logical].data();
    return kOk;
}

std::uint8_t Ems::deallocate(std::uint16_t handle) {
    if (failures_.free) return kSoftwareFailure;
    const auto owner = handles_.find(handle);
    if (owner == handles_.end()) return kInvalidHandle;
    free_pages_ = static_cast<std::uint16_t>(free_pages_ + owner->second.size());
    handles_.erase(owner);
    // Clearing these after the erase keeps frame_byte from reaching the freed pages; it returns
    // nullptr instead.
    for (std::size_t p = 0; p < mapping_.size(); ++p) {
        if (mapping_[p] && mapping_[p]->handle == handle) {
            mapping_[p].reset();
            frame_pages_[p] = nullptr;
        }
    }
    return kOk;
}

}  // namespace platform
