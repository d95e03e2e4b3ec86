// The EMS driver (LIM expanded memory, interrupt 67h): 16 KB logical pages owned by
// handles, seen through a 64 KB page frame of four physical pages. What is written
// through the frame lands in the logical page mapped there at that moment.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/profile.hpp"
#include "platform/types.hpp"

namespace platform {

class Ems {
public:
    static constexpr std::size_t kPageSize = 16'384;
    static constexpr int kPhysicalPages = 4;

    // Driver status codes (AH).
    static constexpr std::uint8_t kOk = 0x00;
    static constexpr std::uint8_t kSoftwareFailure = 0x80;
    static constexpr std::uint8_t kInvalidHandle = 0x83;
    static constexpr std::uint8_t kNotEnoughPages = 0x88;
    static constexpr std::uint8_t kLogicalPageOutOfRange = 0x8A;
    static constexpr std::uint8_t kPhysicalPageOutOfRange = 0x8B;

    using Result = EmsResult;

    // The driver's code segment: a character device whose header holds its name at
    // bytes 10 to 17, which is how a program finds the driver.
    static constexpr std::uint16_t kDriverSegment = 0x0300;
    static constexpr std::uint16_t kHeaderBytes = 32;
    static constexpr std::uint16_t kEntryOffset = 0x0012;

    Ems(const Profile& profile, std::uint16_t frame_segment);
    // A copy holds pages of its own, mapped as the original's are.
    Ems(const Ems& other);
    Ems& operator=(const Ems& other);

    // The driver's device header, as memory at kDriverSegment:0.
    std::uint8_t& header_byte(std::uint16_t offset) { return header_[offset % kHeaderBytes]; }

    Result get_page_frame() const;                           // 41h
    Result get_page_counts() const;                          // 42h
    Result allocate(std::uint16_t pages);                    // 43h
    std::uint8_t map(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle);  // 44h
    std::uint8_t deallocate(std::uint16_t handle);           // 45h

    std::uint16_t frame_segment() const { return frame_segment_; }
    // The byte at `offset` of the page frame, or nullptr when no page is mapped there.
    std::uint8_t* frame_byte(std::uint16_t offset) {
        std::uint8_t* page = frame_pages_[offset / kPageSize];
        return page == nullptr ? nullptr : page + offset % kPageSize;
    }
    std::size_t handles_in_use() const { return handles_.size(); }
    unsigned map_calls() const { return map_calls_; }

private:
    friend class Inspect;  // the read-only face of platform/machine_look.hpp

    using Page = std::array<std::uint8_t, kPageSize>;
    struct Mapping {
        std::uint16_t handle;
        Page* page;  // stays valid: a handle's pages never move while it is allocated
    };

    std::array<std::uint8_t, kHeaderBytes> header_{};
    EmsFailures failures_;
    std::uint16_t frame_segment_;
    std::uint16_t total_pages_;
    std::uint16_t free_pages_;
    std::uint16_t next_handle_ = 1;
    unsigned map_calls_ = 0;
    std::map<std::uint16_t, std::vector<Page>> handles_;
    std::array<std::optional<Mapping>, kPhysicalPages> mapping_{};
    // The memory of each physical page as mapped: what the processor reaches.
    std::array<std::uint8_t*, kPhysicalPages> frame_pages_{};
};

}  // namespace platform
