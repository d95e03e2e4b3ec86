// A machine profile: what the emulated PC has. The command line chooses one with
// `--machine NAME[,key=value...]`; tests build them directly.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class CpuClass { i8086, i80286, i386, i486 };

// EMS driver services made to fail, for exercising the show's failure paths.
struct EmsFailures {
    bool frame = false;      // 41h
    bool count = false;      // 42h
    bool alloc = false;      // 43h
    bool free = false;       // 45h
    unsigned map_call = 0;   // 44h: this call, counted from 1, fails (0: none)
};

struct Profile {
    CpuClass cpu = CpuClass::i486;
    bool vga = true;
    std::uint8_t dos_major = 6;
    std::uint8_t dos_minor = 22;
    bool mouse = true;
    bool ems_present = true;
    std::uint16_t ems_free_pages = 128;
    std::string ems_name = "EMMXXXX0";
    EmsFailures ems_fail;
    // Cost of one processor read of video memory. The default makes a pass of 2,880
    // read-modify-writes of text memory take 1/150 s.
    std::uint32_t read_cost_ns = 2315;
};

}  // namespace platform
