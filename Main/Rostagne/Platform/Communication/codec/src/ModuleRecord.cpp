/*
 * Converts module and option records between their packed wire form and the in-memory structures.
 * Records go field by field through the byte reader or writer, because the structures contain
 * padding that the wire form lacks. Read and write functions must list the same fields in the same
 * order, since nothing on the wire marks where a field begins.
 */
#include "codec/ModuleRecord.h"
#include "codec/ByteIo.h"

#include <cstring>

namespace cmrecord
{
namespace
{

// Takes 2 + 3 + 4 = 9 bytes on the wire, against 12 in memory. The version is copied as raw bytes,
// so the endian setting does not affect it.
void ReadFpga(CmByteReader &r, QVFPGAINFO &f)
{
    f.nFPGANumber = r.U16();
    r.Raw(f.aFPGAVersion, 3);
    f.lCustomizeHistory = r.I32();
}

void WriteFpga(CmByteWriter &w, const QVFPGAINFO &f)
{
    w.U16(f.nFPGANumber).Raw(f.aFPGAVersion, 3).I32(f.lCustomizeHistory);
}

// With four FPGA entries this takes 2 + 3 + 4 * 9 = 41 bytes.
void ReadOption(CmByteReader &r, QVOPTIONINFO &o)
{
    o.nOptionNumber = r.U16();
    r.Raw(o.aHardwareVersion, 3);
    for (QVFPGAINFO &f : o.aFPGAInfo)
        ReadFpga(r, f);
}

void WriteOption(CmByteWriter &w, const QVOPTIONINFO &o)
{
    w.U16(o.nOptionNumber).Raw(o.aHardwareVersion, 3);
    for (const QVFPGAINFO &f : o.aFPGAInfo)
        WriteFpga(w, f);
}

void WriteName(CmByteWriter &w, const char *text)
{
    uint8_t field[kNameSize];
    std::memset(field, ' ', sizeof field);
    // Text that fills the field is cut there and needs no terminator; shorter text keeps the
    // spaces behind it.
    std::size_t n = strnlen(text, kNameSize);
    std::memcpy(field, text, n);
    w.Raw(field, sizeof field);
}

} // namespace

void TrimName(const uint8_t *field, char out[11])
{
    std::memcpy(out, field, kNameSize);
    out[kNameSize] = '\0';
    // Walks back from the end, clearing spaces and passing over NULs until it meets another
    // character. "A B" followed by spaces becomes "A B", with the inner space kept.
    for (std::size_t i = kNameSize; i-- > 0;) {
        if (out[i] == ' ')
            out[i] = '\0';
        else if (out[i] != '\0')
            break;
    }
}

bool ReadModuleRecord(std::span<const uint8_t> bytes, const CQvEndian &endian, QVMODULEINFO &out)
{
    // Clearing first means a record that is too short leaves zeros, not old data.
    std::memset(&out, 0, sizeof out);
    if (bytes.size() < kModuleRecordSize)
        return false;
    CmByteReader r(bytes.first(kModuleRecordSize), endian);
    out.lSlotNumber = r.I32();
    out.lChannelNumber = r.I32();
    out.lChannelCount = r.I32();
    uint8_t name[kNameSize];
    r.Raw(name, kNameSize);
    TrimName(name, out.szModuleName);
    r.Raw(name, kNameSize);
    TrimName(name, out.szSerialNumber);
    r.Raw(out.aHardwareVersion, 3);
    for (QVFPGAINFO &f : out.aFPGAInfo)
        ReadFpga(r, f);
    ReadFpga(r, out.aPLDInfo[0]);
    for (QVOPTIONINFO &o : out.aOptionInfo)
        ReadOption(r, o);
    for (uint16_t &d : out.aDipSW)
        d = r.U16();
    r.Raw(out.aBootVersion, 3);
    r.Raw(out.aApplicationVersion, 3);
    r.Raw(out.aMacAddress, 6);
    out.ulIPAddress = r.U32();
    return r.Ok();
}

bool WriteModuleRecord(const QVMODULEINFO &in, std::span<uint8_t> bytes, const CQvEndian &endian)
{
    if (bytes.size() < kModuleRecordSize)
        return false;
    CmByteWriter w(bytes.first(kModuleRecordSize), endian);
    w.I32(in.lSlotNumber).I32(in.lChannelNumber).I32(in.lChannelCount);
    WriteName(w, in.szModuleName);
    WriteName(w, in.szSerialNumber);
    w.Raw(in.aHardwareVersion, 3);
    for (const QVFPGAINFO &f : in.aFPGAInfo)
        WriteFpga(w, f);
    WriteFpga(w, in.aPLDInfo[0]);
    for (const QVOPTIONINFO &o : in.aOptionInfo)
        WriteOption(w, o);
    for (uint16_t d : in.aDipSW)
        w.U16(d);
    w.Raw(in.aBootVersion, 3).Raw(in.aApplicationVersion, 3).Raw(in.aMacAddress, 6).U32(in.ulIPAddress);
    // The offset test catches a field list that no longer adds up to kModuleRecordSize, which Ok
    // alone would miss if the fields came out short.
    return w.Ok() && w.Offset() == kModuleRecordSize;
}

bool ReadOptionEntry(std::span<const uint8_t> bytes, const CQvEndian &endian, QVOPTIONINFO &out)
{
    std::memset(&out, 0, sizeof out);
    if (bytes.size() < kOptionEntrySize)
        return false;
    // Bytes beyond one entry are ignored, so the caller must step through a list itself.
    CmByteReader r(bytes.first(kOptionEntrySize), endian);
    ReadOption(r, out);
    return r.Ok();
}

bool WriteOptionEntry(const QVOPTIONINFO &in, std::span<uint8_t> bytes, const CQvEndian &endian)
{
    if (bytes.size() < kOptionEntrySize)
        return false;
    CmByteWriter w(bytes.first(kOptionEntrySize), endian);
    WriteOption(w, in);
    return w.Ok();
}

} // namespace cmrecord
