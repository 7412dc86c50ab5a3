// Capture memory images for tests: bytes with their control bits and the
// control word of each 64-byte block, as the module delivers them.
#pragma once

#include "engine/CaptureData.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace capture_test
{

struct Image {
    std::vector<std::uint8_t> rxd;
    std::vector<std::uint8_t> rxc;
    std::vector<std::uint64_t> control;

    // `blocks` blocks of idle characters.
    explicit Image(int blocks)
        : rxd(static_cast<std::size_t>(blocks) * 64, 0x07), rxc(static_cast<std::size_t>(blocks) * 8, 0xFF),
          control(static_cast<std::size_t>(blocks), 0)
    {
    }

    void Data(int p, std::uint8_t byte)
    {
        rxd[static_cast<std::size_t>(p)] = byte;
        rxc[static_cast<std::size_t>(p / 8)] &= static_cast<std::uint8_t>(~(0x80u >> (p % 8)));
    }
    void Ctrl(int p, std::uint8_t byte)
    {
        rxd[static_cast<std::size_t>(p)] = byte;
        rxc[static_cast<std::size_t>(p / 8)] |= static_cast<std::uint8_t>(0x80u >> (p % 8));
    }
    void Preamble(int p)
    {
        control[static_cast<std::size_t>(p / 64)] |= (1u << 6) | static_cast<unsigned>(p % 64);
    }
    void MacStart(int p)
    {
        control[static_cast<std::size_t>(p / 64)] |= (1u << 15) | (static_cast<std::uint64_t>(p % 64) << 8);
    }
    void MacEnd(int p)
    {
        control[static_cast<std::size_t>(p / 64)] |= (1u << 23) | (static_cast<std::uint64_t>(p % 64) << 16);
    }
    // A control-word event bit (32 FCS, 33 undersize, 34 oversize, 37 MII,
    // 38 LF, 39 RF, 63 trigger) of the block that holds `p`.
    void Event(int p, int bit) { control[static_cast<std::size_t>(p / 64)] |= std::uint64_t{1} << bit; }

    // Start character, six 0x55 and 0xD5 from `p`, then the frame's bytes
    // (destination address first, `size` bytes counting 0, 1, 2, ... after
    // the two addresses) and the terminate character, with their markers.
    void Frame(int p, int size, std::initializer_list<std::uint8_t> da = {0x02, 0, 0, 0, 0, 0xDA},
               std::initializer_list<std::uint8_t> sa = {0x02, 0, 0, 0, 0, 0x5A})
    {
        Ctrl(p, 0xFB);
        for (int k = 1; k < 7; ++k)
            Data(p + k, 0x55);
        Data(p + 7, 0xD5);
        Preamble(p);
        const int mac = p + 8;
        MacStart(mac);
        std::vector<std::uint8_t> bytes(da);
        bytes.insert(bytes.end(), sa.begin(), sa.end());
        for (int k = 0; k < size; ++k)
            Data(mac + k, k < static_cast<int>(bytes.size()) ? bytes[static_cast<std::size_t>(k)]
                                                             : static_cast<std::uint8_t>(k - 12));
        MacEnd(mac + size - 1);
        Ctrl(mac + size, 0xFD);
    }

    // Copies the image into the raw data and decodes it.
    void LoadInto(ethernet::TCaptureData &data, ethernet::TCaptureTriggers cond = 0) const
    {
        ethernet::TCaptureRawData &raw = data.RawData();
        std::copy(rxd.begin(), rxd.end(), raw.RXD.begin());
        std::copy(rxc.begin(), rxc.end(), raw.RXC.begin());
        std::copy(control.begin(), control.end(), raw.Control.begin());
        raw.Size = static_cast<std::int32_t>(rxd.size());
        data.SetTriggerCond(cond);
        data.DecodeData();
    }
};

} // namespace capture_test
