#include "engine/CaptureExport.h"

#include "engine/CaptureData.h"
#include "framework/AppBase.h"
#include "framework/FolderUtil.h"
#include "framework/FormApp.h"
#include "port/paths.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace ethernet
{

namespace
{

void PutLittle(std::ofstream &file, std::uint32_t value, int size)
{
    char bytes[4];
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    file.write(bytes, size);
}

// "<k div 2 dashes> word <the rest>" in `width` characters.
std::string Centred(const std::string &word, int width)
{
    const int dashes = width - static_cast<int>(word.size()) - 2;
    return std::string(static_cast<std::size_t>(dashes / 2), '-') + " " + word + " " +
           std::string(static_cast<std::size_t>(dashes - dashes / 2), '-');
}

bool IsPlainFileName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20)
            return false;
    return true;
}

bool SaveText(const std::string &path, const std::string &text)
{
    std::ofstream file(port::nativePath(path), std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return !file.fail();
}

std::string TitleLine()
{
    const framework::TAppBase *app = framework::AppInstance;
    if (app == nullptr)
        return "Velmora  ";
    return std::string("Velmora ") + app->ModelName + " " + app->InstallerVersion();
}

} // namespace

// --- TPCapFile --------------------------------------------------------------------

TPCapFile::TPCapFile(const std::string &file_path)
    : FFile(port::nativePath(file_path), std::ios::binary | std::ios::trunc)
{
}

TPCapFile::~TPCapFile() = default;

bool TPCapFile::Good() const
{
    return FFile.is_open() && FFile.good();
}

void TPCapFile::WriteHeader()
{
    PutLittle(FFile, 0xA1B23C4D, 4); // nanosecond time stamps
    PutLittle(FFile, 2, 2);
    PutLittle(FFile, 4, 2);
    PutLittle(FFile, 0, 4); // time zone correction
    PutLittle(FFile, 0, 4); // time stamp accuracy
    PutLittle(FFile, 0xFFFF, 4);
    PutLittle(FFile, 1, 4); // Ethernet
}

void TPCapFile::WriteFrame(std::uint32_t timestamp_s, std::uint32_t timestamp_ns, std::uint32_t data_len,
                           const std::uint8_t *data)
{
    PutLittle(FFile, timestamp_s, 4);
    PutLittle(FFile, timestamp_ns, 4);
    PutLittle(FFile, data_len, 4);
    PutLittle(FFile, data_len, 4);
    FFile.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(data_len));
}

bool TPCapFile::Close()
{
    if (!FFile.is_open())
        return false;
    FFile.close();
    return !FFile.fail();
}

// --- Export -----------------------------------------------------------------------

std::string CaptureDataFolder()
{
    return framework::GetMyDocumentsFolder() + "Velmora\\Orvelin\\UserData\\Capture Data";
}

std::string CaptureByteDump(const TCaptureData &data, std::int32_t first, std::int32_t count)
{
    std::string out;
    out += std::string(8, ' ') + Centred("RXD", 49) + " " + Centred("Decode", 17) + "\r\n";
    std::string group, digits;
    for (int k = 0; k < 8; ++k) {
        group += "L" + std::to_string(k) + " ";
        digits += static_cast<char>('0' + k);
    }
    out += std::string(8, ' ') + group + " " + group + " " + digits + " " + digits + "\r\n";
    if (count <= 0 || first < 0)
        return out;
    const std::int64_t last = static_cast<std::int64_t>(first) + count - 1;
    const std::int32_t trigger = data.TriggerOffset();
    char text[16];
    for (std::int64_t e = first / 16 * 16; e <= last; e += 16) {
        std::snprintf(text, sizeof text, "%06llX", static_cast<unsigned long long>(e));
        std::string line = text;
        line += trigger >= e && trigger < e + 16 ? "*" : " ";
        line += " ";
        std::string decode;
        for (int o = 0; o < 16; ++o) {
            const std::int64_t p = e + o;
            const bool inside = p >= first && p <= last;
            const auto pos = static_cast<std::int32_t>(p);
            if (inside) {
                std::snprintf(text, sizeof text, "%02X ", data.GetRXD(pos));
                line += text;
                decode += MiiDecodeChar(data.GetMiiDecode(pos));
            } else {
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
    auto wanted = [types](TCaptureExportType t) { return (types & (1u << t)) != 0; };
    std::string out = title_line + "\r\n" + "Capture Data Export File\r\n";
    if (wanted(cfDetailSelected) || wanted(cfDetailAll)) {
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

bool ExportCaptureData(const TCaptureData &data, TCaptureExportInfo &info)
{
    info.PcapFilePath.clear();
    info.TextFilePath.clear();
    // A base name comes from a remote command: it names a file in the
    // capture folder, never a path elsewhere.
    if (!info.BaseName.empty() && !IsPlainFileName(info.BaseName))
        return false;
    int unit = 1, slot = 1, port_no = 1;
    if (info.MainForm != nullptr) {
        unit = info.MainForm->UnitID();
        slot = info.MainForm->SlotID();
        port_no = info.MainForm->PortID();
    }
    const std::string folder = CaptureDataFolder();
    std::error_code ec;
    std::filesystem::create_directories(port::nativePath(folder), ec);
    if (!info.BaseName.empty()) {
        info.PcapFilePath = folder + "\\" + info.BaseName + ".pcap";
        info.TextFilePath = folder + "\\" + info.BaseName + ".txt";
    } else {
        info.PcapFilePath = framework::MakeUniqueFileName(folder, "Capture", ".pcap", unit, slot, port_no);
        info.TextFilePath = framework::MakeUniqueFileName(folder, "Capture", ".txt", unit, slot, port_no);
    }

    bool result = true;
    if ((info.FileTypes & (1u << cfPcap)) != 0)
        result = data.CreatePcapFile(info.PcapFilePath);
    constexpr TCaptureExportTypes kText = (1u << cfTableAll) | (1u << cfDetailSelected) | (1u << cfDetailAll);
    if ((info.FileTypes & kText) != 0) {
        const std::string text = CaptureExportText(data, info.FileTypes, info.SelectedRow, TitleLine());
        if (!SaveText(info.TextFilePath, text))
            result = false;
    }
    return result;
}

} // namespace ethernet
