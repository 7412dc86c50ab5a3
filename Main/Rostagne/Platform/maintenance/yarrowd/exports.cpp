// The Su* exports: records kept in memory, unit commands, whole-record
// transfer with the batch fall-backs, flash images, and the local files.
#include <Yarrowd.h>

#include "environment.h"
#include "maint_client.h"
#include "maint_frame.h"
#include "maint_records.h"
#include "running_time.h"
#include "srecord_file.h"

#include "port/file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace yarrowd
{
namespace
{

// The records' places in flash and the maintain record's fields (shared
// with the unit emulator).
using maintcodec::kBoardInfoOffset;
using maintcodec::kMacOffset;
using maintcodec::kMaintainAddress;
using maintcodec::kPlimskOffset;
using maintcodec::kTransceiverAddress;
using maintcodec::kUnitInfoOffset;
// The arrays below take their sizes from the public constants but are filled at the codec's
// offsets, so the two must agree.
static_assert(SU_TRANSCEIVER_TABLE_SIZE == maintcodec::kTransceiverTableSize);
static_assert(SU_MAINTAIN_RECORD_SIZE == maintcodec::kMaintainRecordSize);
static_assert(SU_UNIT_INFO_SIZE == maintcodec::kUnitInfoSize);
// The unit information is the tail of the maintain record, so filling it whole ends exactly at the
// end of g_maintain.
static_assert(kUnitInfoOffset + SU_UNIT_INFO_SIZE == SU_MAINTAIN_RECORD_SIZE);
constexpr std::size_t kSRecordImageCapacity = 24u * 0x100000u;
constexpr uint32_t kMiB = 0x100000;

// Working copies of the two flash records, zero at start. The small read and write exports below
// touch just these; SuWriteAll sends them to the unit and SuReadAll replaces them. No lock guards
// them.
uint8_t g_transceiver[SU_TRANSCEIVER_TABLE_SIZE];
uint8_t g_maintain[SU_MAINTAIN_RECORD_SIZE];

// Where an image goes: selector and address serve the link, while the flash programmer gets the
// address inside the S-records and programmerBase as an option.
struct Slot {
    uint8_t selector;
    uint32_t address;
    uint32_t programmerBase;
};

// The index is the slot number callers pass, so the order is part of the interface. Slot 0 lies at
// 96 MiB, slots 1 to 4 at 0 to 72 MiB, and 5 to 8 repeat those addresses with selector 1. Slot 6,
// for example, is selector 1, address 24 MiB, base 0x18000000.
constexpr Slot kSlots[] = {
    {0, 96 * kMiB, 0x10000000}, {0, 0, 0x10000000},         {0, 24 * kMiB, 0x10000000},
    {0, 48 * kMiB, 0x10000000}, {0, 72 * kMiB, 0x10000000}, {1, 0, 384 * kMiB},
    {1, 24 * kMiB, 384 * kMiB}, {1, 48 * kMiB, 384 * kMiB}, {1, 72 * kMiB, 384 * kMiB},
};

const Slot *slotOf(int32_t slot)
{
    if (slot < 0 || slot >= static_cast<int32_t>(std::size(kSlots)))
        return nullptr;
    return &kSlots[slot];
}

std::string fallbackFile(const char *name)
{
    return drivePath(std::string("Program Files/Velmora/Orvelin/Download/Orvelin/") + name);
}

// Adds the flash programmer's folder to the search path of the programs this
// library runs (for the helpers the vendor tools start themselves). The
// programs themselves are always run by their full path.
void setUpSearchPath()
{
    // The first folder is kept until resetEnvironment clears it, even if the drive root changes
    // meanwhile.
    if (searchFolder().empty())
        setSearchFolder(drivePath("altera/91/qprogrammer/bin"));
}

int runProgram(const std::string &name, const std::vector<std::string> &args)
{
    const Environment &env = environment();
    if (!env.runProgram)
        return SU_ERR_PROGRAM;
    return env.runProgram(programPath(name), args);
}

// Keeps exceptions from leaving the extern "C" functions, whose callers cannot catch them.
// Anything thrown ends as SU_ERR_MEMORY, so that code can also stand for an error from the
// filesystem library.
template <typename F> int32_t guarded(F &&body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        std::printf("Memory allocation fail\n");
        return SU_ERR_MEMORY;
    } catch (...) {
        return SU_ERR_MEMORY;
    }
}

// Reads a binary image whole; 0 or an error code.
int32_t loadBinary(const char *path, std::vector<uint8_t> &image)
{
    if (path == nullptr)
        return SU_ERR_ARGUMENT;
    const std::string native = callerPath(path);
    std::error_code ec;
    // The size is checked before the buffer is allocated, so a huge file is refused without taking
    // memory for it.
    const auto size = fs::file_size(native, ec);
    if (ec)
        return SU_ERR_FILE_OPEN;
    if (size > maintcodec::kFlashLimit)
        return SU_ERR_ARGUMENT; // no flash area holds it
    // Only a regular file is read (a pipe put there since is refused at once).
    std::FILE *in = port::openFileStream(native, false);
    if (in == nullptr)
        return SU_ERR_FILE_OPEN;
    image.resize(static_cast<std::size_t>(size));
    // An empty file is accepted and gives an empty image. A file that shrank since its size was
    // taken gives the read error.
    const bool read = size == 0 || std::fread(image.data(), 1, image.size(), in) == image.size();
    std::fclose(in);
    return read ? 0 : SU_ERR_FILE_READ;
}

// Decodes an S-record image of at most 24 MiB; an empty, bad or larger
// file gives the S-record error (a larger one is not cut short silently).
int32_t loadSRecords(const char *path, std::vector<uint8_t> &image)
{
    if (path == nullptr)
        return SU_ERR_ARGUMENT;
    // The decoded size is not known beforehand, so the full 24 MiB are allocated and cut down to
    // the decoded length afterwards.
    image.resize(kSRecordImageCapacity);
    std::size_t total = 0;
    long n = readSRecordFile(image.data(), image.size(), callerPath(path), &total);
    if (n <= 0 || total > image.size())
        return SU_ERR_SRECORD;
    image.resize(static_cast<std::size_t>(n));
    return 0;
}

// Loads an image file and writes it over the link into the slot's flash area.
int32_t writeSlotImage(int32_t slot, int32_t crc, const char *path,
                       int32_t (*load)(const char *, std::vector<uint8_t> &), int32_t connectTimeoutMs,
                       int32_t ioTimeoutMs)
{
    // The slot is checked before the file is opened, so a bad slot is reported even when the path
    // is bad too.
    const Slot *s = slotOf(slot);
    if (s == nullptr)
        return SU_ERR_ARGUMENT;
    std::vector<uint8_t> image;
    int32_t rc = load(path, image);
    if (rc != 0)
        return rc;
    // Any nonzero crc adds the flag to the slot's selector: slot 5 sends 1 + kCrcSelectorFlag, or
    // plain 1 without it.
    return writeFlash(image.data(), s->selector + (crc ? maintcodec::kCrcSelectorFlag : 0), s->address,
                      static_cast<uint32_t>(image.size()), connectTimeoutMs, ioTimeoutMs);
}

// Writes the image to a temporary S-record file, runs the flash programmer on it and removes the
// file again. searchPathAfterWrite is for a caller that has not set the search path yet; it is
// then set only once the file was written.
int32_t programmerRun(const Slot &slot, int32_t go, const std::vector<uint8_t> &image,
                      bool searchPathAfterWrite)
{
    const std::string tmp = uniqueTempPath("dwnld_tmp", ".flash");
    // The records carry the address inside the flash and the base goes on the command line: slot 6
    // has records from 0x1800000 and --base=0x18000000.
    if (tmp.empty() || writeSRecordFile(image.data(), image.size(), tmp, slot.address) != 0) {
        if (!tmp.empty())
            fs::remove(tmp);
        return SU_ERR_SRECORD;
    }
    if (searchPathAfterWrite)
        setUpSearchPath();
    char base[32];
    std::snprintf(base, sizeof base, "--base=0x%x", slot.programmerBase);
    // The cable name is one argument, space and brackets included; no quotes are added, since the
    // arguments travel as a list.
    std::vector<std::string> args = {base, "--debug", "--cable=USB-Blaster [USB-0]", tmp};
    if (go != 0)
        args.emplace_back("-g");
    int code = runProgram("nios2-flash-programmer.exe", args);
    std::error_code ec;
    // A failed removal is ignored, so the result stays that of the programmer.
    fs::remove(tmp, ec);
    return code == 0 ? 0 : SU_ERR_PROGRAM;
}

// Writes a record over the link, or through its S-record file and download
// batch when the link fails.
int32_t writeRecord(const uint8_t *record, std::size_t size, uint32_t address, const char *file,
                    const char *batch, int32_t failure)
{
    // Allows 5 s to connect and 30 s for the transfer. Any error, whatever its code, leads to the
    // batch.
    if (writeFlash(record, 0, address, static_cast<uint32_t>(size), 5000, 30000) == 0)
        return 0;
    const std::string path = fallbackFile(file);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // The batch is run without arguments, so the file must be at its fixed path before it starts.
    if (writeSRecordFile(record, size, path, address) != 0)
        return failure;
    setUpSearchPath();
    return runProgram(batch, {}) == 0 ? 0 : failure;
}

// Reads a record over the link, or through its read batch and S-record
// file. The record changes only when the whole of it was read.
int32_t readRecord(uint8_t *record, std::size_t size, uint32_t address, const char *file, const char *batch,
                   int32_t batchFailure, int32_t sizeFailure)
{
    std::vector<uint8_t> copy(size);
    // Received into a copy, so a transfer that breaks off half-way leaves the caller's record as
    // it was.
    if (readFlash(copy.data(), 0, address, static_cast<uint32_t>(size), 5000, 5000) == 0) {
        std::memcpy(record, copy.data(), size);
        return 0;
    }
    if (runProgram(batch, {}) != 0)
        return batchFailure;
    std::size_t total = 0;
    long n = readSRecordFile(copy.data(), copy.size(), fallbackFile(file), &total);
    // Both counts must equal the record size, so a file that is too short or too long is refused.
    // The sign is tested first because a negative n would turn into a huge size in the cast.
    if (n < 0 || static_cast<std::size_t>(n) != size || total != size)
        return sizeFailure;
    std::memcpy(record, copy.data(), size);
    return 0;
}

} // namespace

void resetRecords()
{
    std::memset(g_transceiver, 0, sizeof g_transceiver);
    std::memset(g_maintain, 0, sizeof g_maintain);
}

} // namespace yarrowd

using namespace yarrowd;

extern "C" {

int32_t SuWriteBoardInfo(const QVBOARDINFO *info)
{
    if (info == nullptr)
        return SU_ERR_ARGUMENT;
    // The four words are stored low byte first at offsets 0, 4, 8 and 12, independent of the PC's
    // byte order.
    for (int i = 0; i < 4; ++i)
        maintcodec::putLe32(g_maintain + kBoardInfoOffset + 4 * i, info->dwInfo[i]);
    return 0;
}

int32_t SuReadBoardInfo(QVBOARDINFO *info)
{
    if (info == nullptr)
        return SU_ERR_ARGUMENT;
    for (int i = 0; i < 4; ++i)
        info->dwInfo[i] = maintcodec::getLe32(g_maintain + kBoardInfoOffset + 4 * i);
    return 0;
}

int32_t SuWriteMac(const uint8_t *mac)
{
    if (mac == nullptr)
        return SU_ERR_ARGUMENT;
    // Six bytes are copied without a length check, so the caller's buffer must hold at least that
    // many.
    std::memcpy(g_maintain + kMacOffset, mac, 6);
    return 0;
}

int32_t SuReadMac(uint8_t *mac)
{
    if (mac == nullptr)
        return SU_ERR_ARGUMENT;
    std::memcpy(mac, g_maintain + kMacOffset, 6);
    return 0;
}

int32_t SuWriteTranceiver(const uint8_t *table)
{
    if (table == nullptr)
        return SU_ERR_ARGUMENT;
    // Replaces the whole table; the caller must supply SU_TRANSCEIVER_TABLE_SIZE bytes.
    std::memcpy(g_transceiver, table, sizeof g_transceiver);
    return 0;
}

int32_t SuReadTranceiver(uint8_t *table)
{
    if (table == nullptr)
        return SU_ERR_ARGUMENT;
    std::memcpy(table, g_transceiver, sizeof g_transceiver);
    return 0;
}

int32_t SuWriteUnitInfo(const uint32_t *value)
{
    if (value == nullptr)
        return SU_ERR_ARGUMENT;
    // Clears the area to 0xFF and then puts the value in its first four bytes: 0x01020304 gives 04
    // 03 02 01 FF FF and so on.
    std::memset(g_maintain + kUnitInfoOffset, 0xFF, SU_UNIT_INFO_SIZE);
    maintcodec::putLe32(g_maintain + kUnitInfoOffset, *value);
    return 0;
}

int32_t SuReadUnitInfo(uint8_t *area)
{
    if (area == nullptr)
        return SU_ERR_ARGUMENT;
    // Copies the whole area and not just the word SuWriteUnitInfo stores, so the buffer needs
    // SU_UNIT_INFO_SIZE bytes.
    std::memcpy(area, g_maintain + kUnitInfoOffset, SU_UNIT_INFO_SIZE);
    return 0;
}

int32_t SuWritePlimsk(uint32_t value)
{
    // Changes the maintain record in memory; SuReadPlimsk takes its count from a file and does not
    // see this value.
    maintcodec::putLe32(g_maintain + kPlimskOffset, value);
    return 0;
}

int32_t SuReadFlash(uint8_t *buffer, int32_t selector, uint32_t address, uint32_t length,
                    int32_t connectTimeoutMs, int32_t ioTimeoutMs)
{
    return guarded(
        [&] { return readFlash(buffer, selector, address, length, connectTimeoutMs, ioTimeoutMs); });
}

int32_t SuWriteFlash(const uint8_t *data, int32_t selector, uint32_t address, uint32_t length,
                     int32_t connectTimeoutMs, int32_t ioTimeoutMs)
{
    return guarded(
        [&] { return writeFlash(data, selector, address, length, connectTimeoutMs, ioTimeoutMs); });
}

int32_t SuCheckFlash(int32_t selector, uint32_t address, uint32_t length, uint32_t reference,
                     int32_t connectTimeoutMs, int32_t ioTimeoutMs)
{
    return guarded(
        [&] { return checkFlash(selector, address, length, reference, connectTimeoutMs, ioTimeoutMs); });
}

int32_t SuKillTasks(int32_t timeoutMs)
{
    return guarded([&] { return killTasks(timeoutMs); });
}

int32_t SuResetFPGA(int32_t timeoutMs)
{
    return guarded([&] { return resetFpga(timeoutMs); });
}

int32_t SuSwitchFPGA(int32_t first, int32_t second, int32_t third, int32_t timeoutMs)
{
    return guarded([&] { return switchFpga(first, second, third, timeoutMs); });
}

// Sends both records and then resets the FPGA, stopping at the first failure. -6 means the
// transceiver table failed and -7 the maintain record; in the second case the new table is already
// written and no reset follows.
int32_t SuWriteAll(void)
{
    return guarded([&] {
        int32_t rc = writeRecord(g_transceiver, sizeof g_transceiver, kTransceiverAddress,
                                 "transceiver.flash", "download_transceiver.bat", -6);
        if (rc != 0)
            return rc;
        rc = writeRecord(g_maintain, sizeof g_maintain, kMaintainAddress, "maintain.flash",
                         "download_maintain.bat", -7);
        if (rc != 0)
            return rc;
        return resetFpga(10000);
    });
}

int32_t SuReadAll(void)
{
    return guarded([&] {
        // Set here because readRecord runs its batch without setting the path, unlike writeRecord.
        setUpSearchPath();
        // -4 and -5 report a failed read batch, -2 and -3 a file of the wrong size. If the second
        // record fails, the first has already been replaced.
        int32_t rc = readRecord(g_transceiver, sizeof g_transceiver, kTransceiverAddress, "transceiver.flash",
                                "read_transceiver.bat", -4, -2);
        if (rc != 0)
            return rc;
        return readRecord(g_maintain, sizeof g_maintain, kMaintainAddress, "maintain.flash",
                          "read_maintain.bat", -5, -3);
    });
}

int32_t SuWriteBinary2Flash(int32_t slot, int32_t crc, const char *path, int32_t connectTimeoutMs,
                            int32_t ioTimeoutMs)
{
    return guarded(
        [&] { return writeSlotImage(slot, crc, path, loadBinary, connectTimeoutMs, ioTimeoutMs); });
}

int32_t SuWriteSformat2Flash(int32_t slot, int32_t crc, const char *path, int32_t connectTimeoutMs,
                             int32_t ioTimeoutMs)
{
    return guarded(
        [&] { return writeSlotImage(slot, crc, path, loadSRecords, connectTimeoutMs, ioTimeoutMs); });
}

int32_t SuWriteBinary2FlashWithNiosProgrammer(int32_t slot, int32_t go, const char *path)
{
    // The lambda's return type is deduced and must be the same at each return, hence the
    // int32_t{...} around the constants next to rc.
    return guarded([&] {
        const Slot *s = slotOf(slot);
        if (s == nullptr)
            return int32_t{SU_ERR_ARGUMENT};
        setUpSearchPath();
        std::vector<uint8_t> image;
        int32_t rc = loadBinary(path, image);
        if (rc != 0)
            return rc;
        return programmerRun(*s, go, image, false);
    });
}

int32_t SuWriteSformat2FlashWithNiosProgrammer(int32_t slot, int32_t go, const char *path)
{
    return guarded([&] {
        const Slot *s = slotOf(slot);
        if (s == nullptr)
            return int32_t{SU_ERR_ARGUMENT};
        std::vector<uint8_t> image;
        int32_t rc = loadSRecords(path, image);
        if (rc != 0)
            return rc;
        // The search path is left to programmerRun, so a bad image or a failed temporary file
        // leaves it unset.
        return programmerRun(*s, go, image, true);
    });
}

int32_t SuConvertSformat2BinaryData(const char *srecordPath, const char *binaryPath)
{
    return guarded([&] {
        std::vector<uint8_t> image;
        int32_t rc = loadSRecords(srecordPath, image);
        if (rc != 0)
            return rc;
        if (binaryPath == nullptr)
            return int32_t{SU_ERR_ARGUMENT};
        // Opened only after the image was decoded, so a bad S-record file does not wipe an
        // existing output file.
        std::FILE *f = std::fopen(callerPath(binaryPath).c_str(), "wb");
        if (f == nullptr)
            return int32_t{SU_ERR_FILE_OPEN};
        const bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
        // Closed even after a failed write, and its result counts: buffered data may reach the
        // disk only now, so a full disk can show up here first.
        const bool closed = std::fclose(f) == 0;
        return written && closed ? 0 : int32_t{SU_ERR_FILE_WRITE};
    });
}

int32_t SuConvertBinary2SformatData(int32_t slot, const char *binaryPath, const char *srecordPath)
{
    return guarded([&] {
        const Slot *s = slotOf(slot);
        if (s == nullptr || srecordPath == nullptr)
            return int32_t{SU_ERR_ARGUMENT};
        std::vector<uint8_t> image;
        int32_t rc = loadBinary(binaryPath, image);
        if (rc != 0)
            return rc;
        // Converted into a temporary file first, so the target is not touched when the conversion
        // fails. The records start at the slot's address, so the same binary gives different files
        // for slots 1 and 2.
        const std::string tmp = uniqueTempPath("dwnld_tmp", ".flash");
        if (tmp.empty() || writeSRecordFile(image.data(), image.size(), tmp, s->address) != 0) {
            if (!tmp.empty())
                fs::remove(tmp);
            return int32_t{SU_ERR_SRECORD};
        }
        setUpSearchPath();
        std::error_code ec;
        fs::copy_file(tmp, callerPath(srecordPath), fs::copy_options::overwrite_existing, ec);
        // A separate error code, so that removing the temporary file does not overwrite the result
        // of the copy. A failed copy is reported as SU_ERR_PROGRAM although no program is run.
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return ec ? int32_t{SU_ERR_PROGRAM} : 0;
    });
}

int32_t SuWriteSerialNumber(const char *serial)
{
    return guarded([&] {
        if (serial == nullptr)
            return -1;
        std::FILE *f = std::fopen(drivePath("Serial.dat").c_str(), "w");
        if (f == nullptr)
            return -1;
        // Takes at most 10 characters and stores no terminator: "ABC" gives a file of three bytes,
        // and a longer serial is cut after the tenth.
        std::size_t n = 0;
        while (n < 10 && serial[n] != '\0')
            ++n;
        const bool ok = std::fwrite(serial, 1, n, f) == n;
        return (std::fclose(f) == 0 && ok) ? 0 : -1;
    });
}

int32_t SuReadSerialNumber(char *serial)
{
    return guarded([&] {
        if (serial == nullptr)
            return -1;
        std::FILE *f = std::fopen(drivePath("Serial.dat").c_str(), "rb");
        if (f == nullptr)
            return -1;
        char buf[10] = {};
        std::size_t n = std::fread(buf, 1, sizeof buf, f);
        (void)n; // a shorter file leaves zeros after its text
        std::fclose(f);
        // Copies 10 bytes in any case, so the caller's buffer must hold them. A serial of full
        // length arrives without a terminating zero; the caller has to add one.
        std::memcpy(serial, buf, sizeof buf);
        return 0;
    });
}

int32_t SuReadPlimsk(uint32_t *count)
{
    return guarded([&] {
        if (count == nullptr)
            return -1;
        std::FILE *f = std::fopen(drivePath("Plimsk1.dat").c_str(), "rb");
        if (f == nullptr) {
            *count = 0;
            // A file that cannot be opened counts as zero running time and as success. A damaged
            // record also sets the count to 0 but returns -1, so the result code tells the two
            // apart.
            return 0;
        }
        uint8_t rec[maintcodec::kRunningTimeRecordSize] = {};
        const std::size_t n = std::fread(rec, 1, sizeof rec, f);
        std::fclose(f);
        // A short record or one whose check byte does not match is not a count.
        const std::optional<uint32_t> value = maintcodec::decodeRunningTime(rec, n);
        *count = value.value_or(0);
        return value ? 0 : -1;
    });
}

int32_t SuClearPlimsk(void)
{
    return guarded([&] {
        // Both copies are removed: one left behind would bring the count back.
        int32_t rc = 0;
        for (const char *name : {"Plimsk1.dat", "Plimsk2.dat"}) {
            std::error_code ec;
            // A file that is not there is no error for remove, so clearing twice succeeds. After a
            // failure the loop still goes on to the other copy.
            fs::remove(drivePath(name), ec);
            if (ec)
                rc = -1;
        }
        return rc;
    });
}

} // extern "C"
