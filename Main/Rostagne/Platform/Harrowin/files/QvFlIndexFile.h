// The byte layout of the all-settings index file (".CND"): the header texts
// and the slot entries, written and read field by field, integers
// little-endian. The reader takes its bytes from a callback so that the
// manager reads through its file object and tests read from memory.
#pragma once

#include "CQvFlFileMng.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvfl
{

// Header fields: texts zero-padded to their widths.
inline constexpr const char *kIndexCompany = "Velmora;";
inline constexpr const char *kIndexModel = "Orvelin;"; // the model a file must name to be opened
inline constexpr const char *kIndexFileType = "ALL_CND;";
inline constexpr const char *kIndexFormat = "BIN;";
inline constexpr const char *kIndexVersion = "01.00;";
inline constexpr const char *kIndexComment = ";";
inline constexpr std::size_t kIndexCompanySize = 16;
inline constexpr std::size_t kIndexModelSize = 16;
inline constexpr std::size_t kIndexFileTypeSize = 16;
inline constexpr std::size_t kIndexFormatSize = 8;
inline constexpr std::size_t kIndexVersionSize = 8;
inline constexpr std::size_t kIndexCommentSize = 64;
// Offset of the entry count, which follows the header texts.
inline constexpr std::size_t kIndexHeaderSize = 128;

// The version handed to the sub-managers' SaveSetting and LoadSetting: the
// version text "01.00;" as a number.
inline constexpr uint32_t kIndexVersionValue = 100;

// Limits of a slot entry (the sizes of the table records).
inline constexpr uint32_t kMaxChannelRecords = 128;
inline constexpr uint32_t kMaxOptionIds = 10;
inline constexpr uint32_t kMaxExtraRecords = 8;
inline constexpr uint32_t kMaxExtraPairs = 8;

// Appends `text` and zero bytes up to `width` (a longer text is cut).
void AppendText(std::vector<uint8_t> &out, const std::string &text, std::size_t width);
void AppendU16(std::vector<uint8_t> &out, uint16_t value);
void AppendU32(std::vector<uint8_t> &out, uint32_t value);

// The 128 header bytes; `model` is the main frame's module name.
void AppendIndexHeader(std::vector<uint8_t> &out, const std::string &model);

// One slot entry as the file holds it: only the used channel records, option
// ids, extra records and pairs. The counts are written as they stand and
// must be within the limits above.
void AppendSlotEntry(std::vector<uint8_t> &out, const QvFlSlotTableEntry &entry);

// Reads exactly `length` bytes into `buffer`; 0, or a file code (215 when
// the bytes ran out).
using IndexReader = std::function<int32_t(void *buffer, unsigned length)>;

// Reads one slot entry into `entry` (zeroed first). 0; the reader's code; or
// QVFL_NOT_ALL_SETTINGS for a count past its limit or a file name without a
// terminating zero (nothing is read past such a field).
int32_t ReadSlotEntry(const IndexReader &read, QvFlSlotTableEntry &entry);

} // namespace qvfl
