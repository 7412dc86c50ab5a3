/*
 * Moves binary images to and from S-record text files, leaving the format itself to maintcodec.
 * Both directions hold the whole text in memory, so decoding starts only after the file has been
 * read completely.
 */
#include "srecord_file.h"

#include "srecord.h"

#include "port/file.h"

#include <cstdio>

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
    // A separate statement, so the file is closed even after a short write; buffered data may fail
    // only at this point.
    const bool closed = std::fclose(f) == 0;
    return written && closed ? 0 : -1;
}

long readSRecordFile(uint8_t *buffer, std::size_t capacity, const std::string &path, std::size_t *total)
{
    // The caller names the file: only a regular file is read, and a pipe of
    // that name is refused at once instead of waited on.
    std::FILE *in = port::openFileStream(path, false);
    if (in == nullptr) {
        std::fprintf(stderr, "File %s cannot open.\n", path.c_str());
        return -1;
    }
    std::string text;
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        text.append(chunk, n);
    // fread returns 0 at end of file and on error alike, so the stream is asked before it is
    // closed.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed)
        return -1;
    maintcodec::SRecordDecode d = maintcodec::decodeSRecords(text, buffer, capacity);
    if (!d.ok)
        return -1;
    // Set on success only.
    if (total != nullptr)
        *total = d.total;
    return static_cast<long>(d.stored);
}

} // namespace yarrowd
