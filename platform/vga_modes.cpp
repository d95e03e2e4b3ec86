// The video BIOS's tables: the register files of the three modes the show uses and
// the DAC contents a mode set loads. These are the standard VGA values.
#include <array>

#include "platform/vga.hpp"

namespace platform {

const VgaModeRegisters& vga_mode_03_registers() {
    static const VgaModeRegisters registers{
        0x67,
        {0x03, 0x00, 0x03, 0x00, 0x02},
        {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
         0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
         0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
    };
    return registers;
}

const VgaModeRegisters& vga_mode_12_registers() {
    static const VgaModeRegisters registers{
        0xE3,
        {0x03, 0x01, 0x0F, 0x00, 0x06},
        {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
         0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
         0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
    };
    return registers;
}

const VgaModeRegisters& vga_mode_13_registers() {
    static const VgaModeRegisters registers{
        0x63,
        {0x03, 0x01, 0x0F, 0x00, 0x0E},
        {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
         0x00, 0x00, 0x00, 0x9C, 0x0E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
         0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
    };
    return registers;
}

namespace {

// EGA colour n: bits 0, 1, 2 add 42 to blue, green, red; bits 3, 4, 5 add 21.
DacTable make_ega_dac() {
    DacTable table{};
    for (unsigned n = 0; n < 64; ++n) {
        const auto level = [n](unsigned high_bit, unsigned low_bit) {
            return static_cast<std::uint8_t>(((n >> high_bit) & 1u) * 42 + ((n >> low_bit) & 1u) * 21);
        };
        table[n] = {level(2, 5), level(1, 4), level(0, 3)};
    }
    return table;
}

// The default 256-colour table: the 16 CGA colours, a 16-step grey ramp, then nine
// runs of 24 hues (three intensities, each at three saturations), then 8 blacks.
DacTable make_default_256_dac() {
    DacTable table{};
    constexpr std::array<std::array<std::uint8_t, 3>, 16> cga = {{
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    }};
    constexpr std::array<std::uint8_t, 16> grey = {0,  5,  8,  11, 14, 17, 20, 24,
                                                   28, 32, 36, 40, 45, 50, 56, 63};
    // For each intensity and saturation, the five levels from the weakest component
    // to the strongest.
    constexpr std::array<std::array<std::uint8_t, 5>, 9> ramps = {{
        {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    }};
    std::size_t entry = 0;
    for (const auto& c : cga) table[entry++] = c;
    for (const auto g : grey) table[entry++] = {g, g, g};
    for (const auto& r : ramps) {
        const std::uint8_t lo = r[0], hi = r[4];
        // blue, up through magenta, red, yellow, green and cyan back towards blue
        const std::array<std::array<std::uint8_t, 3>, 24> hues = {{
            {lo, lo, hi},   {r[1], lo, hi}, {r[2], lo, hi}, {r[3], lo, hi},
            {hi, lo, hi},   {hi, lo, r[3]}, {hi, lo, r[2]}, {hi, lo, r[1]},
            {hi, lo, lo},   {hi, r[1], lo}, {hi, r[2], lo}, {hi, r[3], lo},
            {hi, hi, lo},   {r[3], hi, lo}, {r[2], hi, lo}, {r[1], hi, lo},
            {lo, hi, lo},   {lo, hi, r[1]}, {lo, hi, r[2]}, {lo, hi, r[3]},
            {lo, hi, hi},   {lo, r[3], hi}, {lo, r[2], hi}, {lo, r[1], hi},
        }};
        for (const auto& h : hues) table[entry++] = h;
    }
    // entries 248 to 255 stay black
    return table;
}

}  // namespace

const DacTable& vga_ega_dac() {
    static const DacTable table = make_ega_dac();
    return table;
}

const DacTable& vga_default_256_dac() {
    static const DacTable table = make_default_256_dac();
    return table;
}

}  // namespace platform
