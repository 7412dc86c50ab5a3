/*
 * Writes a capture to disk as a pcap file, a text report or both. ExportCaptureData checks the
 * request, settles both paths in the info record, leaves the pcap file to the capture's own
 * CreatePcapFile and builds the whole text in memory before SaveText writes it. TPCapFile is the
 * low-level pcap writer: WriteHeader has to come first, then one WriteFrame per frame, then
 * Commit. Its stream errors leave as exceptions, whereas SaveText turns them into a false result.
 */
#include "engine/CaptureExport.h"

#include "engine/CaptureData.h"
#include "framework/FolderUtil.h"
#include "framework/Stream.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace ethernet
{

namespace
{

// Shifting the value makes the byte order independent of the host: 0xA1B23C4D in 4 bytes becomes
// 4D 3C B2 A1. Bits above `size` bytes are dropped.
void PutLittle(std::vector<std::uint8_t> &out, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

// "<k div 2 dashes> word <the rest>" in `width` characters.
std::string Centred(const std::string &word, int width)
{
    // The 2 stands for the spaces around the word, and an odd dash goes to the right: "Decode" in
    // 17 leaves 9 dashes, 4 before and 5 after. The word must be at least two characters shorter
    // than `width`, since a negative count would become a huge size_t.
    const int dashes = width - static_cast<int>(word.size()) - 2;
    return std::string(static_cast<std::size_t>(dashes / 2), '-') + " " + word + " " +
           std::string(static_cast<std::size_t>(dashes - dashes / 2), '-');
}

bool IsPlainFileName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative, fall
    // under 0x20 and make every non-ASCII name fail.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20)
            return false;
    return true;
}

bool SaveText(const std::string &path, const std::string &text)
{
    try {
        framework::TFileStream file(path, framework::TFileStream::TMode::fmReplace);
        file.WriteBuffer(text.data(), text.size());
        // Commit stays inside the try block because the new content only takes the file's place
        // here, and that step can fail as well.
        file.Commit();
        return true;
    } catch (const framework::EStreamError &) {
        return false;
    }
}

std::string TitleLine(const TCaptureExportInfo &info)
{
    return "Velmora " + info.ModelName + " " + info.Version;
}

} // namespace

// --- TPCapFile --------------------------------------------------------------------

TPCapFile::TPCapFile(const std::string &file_path)
    : FFile(std::make_unique<framework::TFileStream>(file_path, framework::TFileStream::TMode::fmReplace))
{
}

void TPCapFile::Commit()
{
    FFile->Commit();
}

// Defined here and not in the header, where TFileStream is only forward declared: unique_ptr needs
// the complete type to delete it.
TPCapFile::~TPCapFile() = default;

void TPCapFile::WriteHeader()
{
    // The fields add up to the 24 bytes of a pcap file header. Readers tell the byte order and the
    // time unit from the first four, so these must agree with PutLittle and with the nanoseconds
    // WriteFrame stores.
    std::vector<std::uint8_t> head;
    PutLittle(head, 0xA1B23C4D, 4); // nanosecond time stamps
    PutLittle(head, 2, 2);
    PutLittle(head, 4, 2);
    PutLittle(head, 0, 4); // time zone correction
    PutLittle(head, 0, 4); // time stamp accuracy
    PutLittle(head, kPcapSnapLength, 4);
    PutLittle(head, 1, 4); // Ethernet
    FFile->WriteBuffer(head.data(), head.size());
}

void TPCapFile::WriteFrame(std::uint32_t timestamp_s, std::uint32_t timestamp_ns, std::uint32_t data_len,
                           const std::uint8_t *data)
{
    // A record holds at most the snapshot length the header gives; the
    // original length says how long the frame was.
    const std::uint32_t kept = std::min(data_len, kPcapSnapLength);
    // Each record is a 16-byte head followed by `kept` bytes. A frame of 70000 bytes is stored as
    // 65535 with 70000 as its original length. The head must carry `kept`, because readers use it
    // to find the next record.
    std::vector<std::uint8_t> head;
    PutLittle(head, timestamp_s, 4);
    PutLittle(head, timestamp_ns, 4);
    PutLittle(head, kept, 4);
    PutLittle(head, data_len, 4);
    FFile->WriteBuffer(head.data(), head.size());
    FFile->WriteBuffer(data, kept);
}

// --- Export -----------------------------------------------------------------------

std::string CaptureDataFolder()
{
    return framework::GetMyDocumentsFolder() + "Velmora\\Orvelin\\UserData\\Capture Data";
}

std::string CaptureByteDump(const TCaptureData &data, std::int32_t first, std::int32_t count)
{
    std::string out;
    // Eight spaces cover the six-digit offset, the trigger mark and a blank. The widths follow
    // from the rows below: 16 cells of 3 characters plus the middle gap make 49, and 16 decode
    // characters plus their gap make 17.
    out += std::string(8, ' ') + Centred("RXD", 49) + " " + Centred("Decode", 17) + "\r\n";
    std::string group, digits;
    for (int k = 0; k < 8; ++k) {
        group += "L" + std::to_string(k) + " ";
        digits += static_cast<char>('0' + k);
    }
    out += std::string(8, ' ') + group + " " + group + " " + digits + " " + digits + "\r\n";
    // An empty or negative range still yields the two heading lines.
    if (count <= 0 || first < 0)
        return out;
    // Computed in 64 bits so that neither the sum nor the row counter, which steps past the last
    // byte, can overflow.
    const std::int64_t last = static_cast<std::int64_t>(first) + count - 1;
    const std::int32_t trigger = data.TriggerOffset();
    char text[16];
    // Rows start at multiples of 16, whatever `first` is. For first = 20 and count = 30 the last
    // byte is 49, so the rows are 000010, 000020 and 000030, with blanks for bytes 16 to 19 and 50
    // to 63.
    for (std::int64_t e = first / 16 * 16; e <= last; e += 16) {
        std::snprintf(text, sizeof text, "%06llX", static_cast<unsigned long long>(e));
        std::string line = text;
        // The asterisk marks the row that contains the trigger byte, not the byte itself.
        line += trigger >= e && trigger < e + 16 ? "*" : " ";
        line += " ";
        std::string decode;
        for (int o = 0; o < 16; ++o) {
            const std::int64_t p = e + o;
            const bool inside = p >= first && p <= last;
            // The narrowed position is used only for bytes inside the range.
            const auto pos = static_cast<std::int32_t>(p);
            if (inside) {
                std::snprintf(text, sizeof text, "%02X ", data.GetRXD(pos));
                line += text;
                decode += MiiDecodeChar(data.GetMiiDecode(pos));
            } else {
                // Blanks as wide as a real cell keep the columns and the decode text aligned in
                // partly filled rows.
                line += "   ";
                decode += ' ';
            }
            if (o == 7) {
                line += ' ';
                decode += ' ';
            }
        }
        out += line + " " + decode + "\r\n";
    }
    return out;
}

std::string CaptureExportText(const TCaptureData &data, TCaptureExportTypes types, std::int32_t selected_row,
                              const std::string &title_line)
{
    // Enum members are bit numbers here, not masks, hence the shift.
    auto wanted = [types](TCaptureExportType t) { return (types & (1u << t)) != 0; };
    std::string out = title_line + "\r\n" + "Capture Data Export File\r\n";
    if (wanted(cfDetailSelected) || wanted(cfDetailAll)) {
        // Indexed by the TMiiDecode value itself, so the entries must stay in the order of that
        // enum, and a value added between mdData and mdOther needs an entry here.
        static constexpr struct {
            const char *name;
            const char *suffix;
        } kLines[] = {{"Data", "RXC=0"},
                      {"Idle", "RXC=1,RXD=07"},
                      {"Start", "RXC=1,RXD=FB"},
                      {"Terminate", "RXC=1,RXD=FD"},
                      {"Sequence", "RXC=1,RXD=9C"},
                      {"Error", "RXC=1,RXD=FE"},
                      {"Unknown or reserved", "Other"}};
        out += "\r\n--------- Decode Description ---------\r\n";
        for (int d = mdData; d <= mdOther; ++d) {
            std::string name = kLines[d].name;
            // Pads to a common column; a name longer than 21 characters would be cut. The longest
            // one now has 19.
            name.resize(21, ' ');
            out += std::string(1, MiiDecodeChar(static_cast<TMiiDecode>(d))) + ": " + name +
                   kLines[d].suffix + "\r\n";
        }
    }
    if (wanted(cfTableAll)) {
        out += "\r\n=== Table\r\n";
        for (int c = 0; c < kCaptureTableColumns; ++c)
            out += std::string(c > 0 ? "\t" : "") + CaptureTableCaptions[c];
        out += "\r\n";
        for (std::int32_t row = 0; row < data.VisibleCount(); ++row) {
            for (int c = 0; c < kCaptureTableColumns; ++c)
                out += (c > 0 ? "\t" : "") + CaptureTableCell(data, row, c).Text;
            out += "\r\n";
        }
    }
    // `selected_row` counts visible rows from 0, while the heading shows it from 1. With the
    // default of -1 this section is left out, though the decode description above is still
    // printed.
    if (wanted(cfDetailSelected) && selected_row >= 0 && selected_row < data.VisibleCount()) {
        const TCaptureRecord record = data.GetRow(selected_row);
        out += "\r\n=== Selected Bytes (No." + std::to_string(selected_row + 1) + ")\r\n";
        out += CaptureByteDump(data, record.Offset, record.Size);
    }
    if (wanted(cfDetailAll)) {
        out += "\r\n=== All Bytes\r\n";
        out += CaptureByteDump(data, 0, data.DataSize());
    }
    return out;
}

bool HasCaptureExportData(const TCaptureData &data)
{
    // The search runs over all records, not over the visible rows that the table section prints.
    const std::vector<TCaptureRecord> &records = data.Records();
    return data.Valid() && std::any_of(records.begin(), records.end(),
                                       [](const TCaptureRecord &r) { return r.RecType == crFrame; });
}

bool ExportCaptureData(const TCaptureData &data, TCaptureExportInfo &info)
{
    // Cleared before the checks, so a refused export cannot leave the paths of an earlier one in a
    // reused record.
    info.PcapFilePath.clear();
    info.TextFilePath.clear();
    // A base name comes from a remote command: it names a file in the
    // capture folder, never a path elsewhere.
    if (!info.BaseName.empty() && !IsPlainFileName(info.BaseName))
        return false;
    // Nothing captured, nothing written: an empty file would pass for a
    // capture.
    if (!HasCaptureExportData(data))
        return false;
    // The manager makes the folder at start-up.
    const std::string folder = CaptureDataFolder();
    // A given base name leads to the same paths each time, so a repeated text export replaces the
    // earlier file. Both paths are set whichever file types were asked for; a filled path alone
    // does not prove that its file exists.
    if (!info.BaseName.empty()) {
        info.PcapFilePath = folder + "\\" + info.BaseName + ".pcap";
        info.TextFilePath = folder + "\\" + info.BaseName + ".txt";
    } else {
        info.PcapFilePath =
            framework::MakeUniqueFileName(folder, "Capture", ".pcap", info.UnitID, info.SlotID, info.PortID);
        info.TextFilePath =
            framework::MakeUniqueFileName(folder, "Capture", ".txt", info.UnitID, info.SlotID, info.PortID);
    }

    bool result = true;
    if ((info.FileTypes & (1u << cfPcap)) != 0)
        result = data.CreatePcapFile(info.PcapFilePath);
    constexpr TCaptureExportTypes kText = (1u << cfTableAll) | (1u << cfDetailSelected) | (1u << cfDetailAll);
    if ((info.FileTypes & kText) != 0) {
        // The text is attempted even after the pcap file failed. One failure makes the result
        // false, but a file that was written stays.
        const std::string text = CaptureExportText(data, info.FileTypes, info.SelectedRow, TitleLine(info));
        if (!SaveText(info.TextFilePath, text))
            result = false;
    }
    return result;
}

} // namespace ethernet
