// A stand-in of the manager's file channel for plug-in tests: a file handle
// is a FakeFile, written to and read from its bytes. Included by one source
// of a test program (the definitions are not inline: the framework reaches
// them by weak reference), which then defines the open and end calls it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fakes
{

struct FakeFile {
    std::vector<std::uint8_t> bytes;
    std::size_t readPos = 0;
};

} // namespace fakes

extern "C" {

int32_t AmIfWriteFile(void *file, const void *buffer, uint32_t length)
{
    auto *f = static_cast<fakes::FakeFile *>(file);
    const auto *p = static_cast<const std::uint8_t *>(buffer);
    f->bytes.insert(f->bytes.end(), p, p + length);
    return 0;
}

// The channel refuses a read past the end and moves nothing.
int32_t AmIfReadFile(void *file, void *buffer, uint32_t length)
{
    auto *f = static_cast<fakes::FakeFile *>(file);
    if (f->bytes.size() - f->readPos < length)
        return 215;
    std::memcpy(buffer, f->bytes.data() + f->readPos, length);
    f->readPos += length;
    return 0;
}

} // extern "C"
