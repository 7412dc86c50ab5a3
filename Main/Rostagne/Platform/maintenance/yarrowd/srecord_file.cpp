#include "srecord_file.h"

#include "srecord.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace yarrowd
{

int writeSRecordFile(const uint8_t *image, std::size_t size, const std::string &path, uint32_t baseAddress)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "File %s cannot create.\n", path.c_str());
        return -1;
    }
    const std::string text =
        maintcodec::encodeSRecords(image, size, baseAddress, maintcodec::srecordNameForPath(path));
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const bool closed = std::fclose(f) == 0;
    return written && closed ? 0 : -1;
}

long readSRecordFile(uint8_t *buffer, std::size_t capacity, const std::string &path, std::size_t *total)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "File %s cannot open.\n", path.c_str());
        return -1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return -1;
    maintcodec::SRecordDecode d = maintcodec::decodeSRecords(text, buffer, capacity);
    if (!d.ok)
        return -1;
    if (total != nullptr)
        *total = d.total;
    return static_cast<long>(d.stored);
}

} // namespace yarrowd
