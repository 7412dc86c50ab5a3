// S-record files: the codec over the file system, with the messages the
// maintenance tools print on the standard error stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yarrowd
{

// 0, or -1 when the file cannot be created or written.
int writeSRecordFile(const uint8_t *image, std::size_t size, const std::string &path, uint32_t baseAddress);

// Bytes stored (at most `capacity`), or -1 when the file cannot be opened or
// is refused. `total` (optional) receives the data bytes the file carries,
// which exceeds the result when the buffer was too small.
long readSRecordFile(uint8_t *buffer, std::size_t capacity, const std::string &path,
                     std::size_t *total = nullptr);

} // namespace yarrowd
