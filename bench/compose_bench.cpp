// How fast the VGA composes a displayed frame in each of the show's display modes,
// against a plain copy of the same number of output bytes: the physical floor for
// turning video memory into a picture. Prints figures; asserts nothing.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/machine.hpp"
#include "platform/pc.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A mode's label for the printed line, and the function that puts a fresh machine into that mode
// before it is timed.
struct Mode {
    const char* name;
    void (*set_up)(platform::Machine&);
};

// Writes one VGA indexed register: the index goes to `index_port`, and the value goes to the port
// just after it.
void write_register(std::uint16_t index_port, std::uint8_t index, std::uint8_t value) {
    platform::io::out(index_port, index);
    platform::io::out(static_cast<std::uint16_t>(index_port + 1), value);
}

// Starts from BIOS mode 0x13 and rewrites sequencer, graphics controller and CRT controller
// registers to unchain it. The last write sets the maximum scan line, which the table passes as
// 0x01 for the 320x200 entry and as 0x00 for 320x400.
void unchained(platform::Machine&, std::uint8_t maximum_scan_line) {
    platform::video_bios::set_mode(0x13);
    write_register(0x3C4, 0x04, 0x06);
    write_register(0x3CE, 0x05, 0x40);
    write_register(0x3CE, 0x06, 0x05);
    write_register(0x3D4, 0x14, 0x00);
    write_register(0x3D4, 0x17, 0xE3);
    write_register(0x3D4, 0x09, maximum_scan_line);
}

// Each entry gets a machine of its own in main, so no mode inherits another's register state.
const Mode modes[] = {
    {"text 80x25 (720x400)", [](platform::Machine&) { platform::video_bios::set_mode(0x03); }},
    {"unchained 320x200", [](platform::Machine& m) { unchained(m, 0x01); }},
    {"unchained 320x400", [](platform::Machine& m) { unchained(m, 0x00); }},
    {"16 colours 640x480", [](platform::Machine&) { platform::video_bios::set_mode(0x12); }},
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
    // A fixed seed fills memory with the same bytes on every run, so figures from different runs
    // can be compared.
    std::mt19937 random(7);
    for (const Mode& mode : modes) {
        platform::Machine machine;
        platform::MachineScope scope(machine);
        mode.set_up(machine);
        // Busy memory, so that no shortcut for blank screens flatters the figure.
        for (int p = 0; p < 4; ++p) {
            for (auto& byte : machine.vga().plane(p)) byte = static_cast<std::uint8_t>(random());
        }
        // Text memory is filled as well, with every value kept below 0x80 by the mask.
        for (std::uint16_t i = 0; i < 4'000; ++i) {
            machine.vga().write_text(i, static_cast<std::uint8_t>(random() & 0x7F));
        }
        // One compose before timing sizes the image, so the copy buffer below gets exactly the
        // byte count of this mode's output.
        platform::FrameImage image;
        machine.vga().compose(image, 0, 0);
        std::vector<std::uint8_t> copy(image.rgb.size());

        constexpr int kFrames = 2'000;
        auto start = Clock::now();
        std::uint64_t checksum = 0;
        // One byte of each composed frame goes into the checksum, so the composing work feeds into
        // what is printed.
        for (int i = 0; i < kFrames; ++i) {
            machine.vga().compose(image, static_cast<std::uint16_t>(i & 0xFF), static_cast<std::uint64_t>(i));
            checksum += image.rgb[static_cast<std::size_t>(i) % image.rgb.size()];
        }
        // This is the mean time of one compose in seconds, over kFrames frames.
        const double compose = seconds_since(start) / kFrames;
        start = Clock::now();
        for (int i = 0; i < kFrames; ++i) {
            std::memcpy(copy.data(), image.rgb.data(), image.rgb.size());
            image.rgb[static_cast<std::size_t>(i) % image.rgb.size()] ^= 1;  // keep the copy from being hoisted
            checksum += copy[static_cast<std::size_t>(i * 7) % copy.size()];
        }
        const double plain_copy = seconds_since(start) / kFrames;
        // The ratio is compose time over copy time: 1.50 means composing costs half again as much
        // as copying its output. Printing the checksum keeps both loops' results in use.
        std::printf("%-22s %4dx%-4d  compose %7.1f us  copy of its %7zu bytes %6.1f us  ratio %4.2f  (%llu)\n",
                    mode.name, image.width, image.height, compose * 1e6, image.rgb.size(), plain_copy * 1e6,
                    compose / plain_copy, static_cast<unsigned long long>(checksum % 10));
    }
    return 0;
}
