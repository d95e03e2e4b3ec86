// Where the program keeps the memory that DOS reads files into and that BIOS calls
// take tables from: the segments of its data area tables and of the sample buffers,
// as the DOS loader places the program image.
#pragma once

#include <cstdint>

namespace store {

inline constexpr std::uint16_t kStarTableSegment = 0x1000;     // 1,200 bytes
inline constexpr std::uint16_t kWorkingPaletteSegment = 0x1100;  // 768 bytes
inline constexpr std::uint16_t kTargetPaletteSegment = 0x1140;   // 768 bytes
inline constexpr std::uint16_t kTrailShapeSegment = 0x1180;    // 500 bytes
inline constexpr std::uint16_t kCellPictureSegment = 0x11A0;   // 4,000 bytes, after all else
inline constexpr std::uint16_t kFirstSampleBufferSegment = 0x2000;  // five of 64 KB

// Places the program's tables and buffers at their segments on the machine.
void attach_program_memory();

}  // namespace store
