// Test helper: writes frames to a classic pcap file (microsecond stamps,
// Ethernet link type), every field in little-endian order.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ethernet::test
{

inline void PutLe(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline bool WritePcap(const std::string &path, const std::vector<std::vector<std::uint8_t>> &frames)
{
    std::vector<std::uint8_t> out;
    PutLe(out, 0xA1B2C3D4u, 4); // magic
    PutLe(out, 2, 2);           // version 2.4
    PutLe(out, 4, 2);
    PutLe(out, 0, 4);     // time zone
    PutLe(out, 0, 4);     // accuracy
    PutLe(out, 65535, 4); // snap length
    PutLe(out, 1, 4);     // Ethernet
    std::uint32_t second = 1;
    for (const auto &frame : frames) {
        PutLe(out, second++, 4);
        PutLe(out, 0, 4);
        PutLe(out, static_cast<std::uint32_t>(frame.size()), 4);
        PutLe(out, static_cast<std::uint32_t>(frame.size()), 4);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

} // namespace ethernet::test
