// Capture export: a nanosecond pcap file of the capture's frames and a text
// file with the record table and hexadecimal byte dumps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace framework
{
class TFileStream;
} // namespace framework

namespace ethernet
{

class TCaptureData;

// The snapshot length of the pcap files written: no record holds more.
inline constexpr std::uint32_t kPcapSnapLength = 0xFFFF;

// A pcap file (nanosecond time stamps, little-endian), created anew. The
// file stream's errors (framework::EStreamError and its kinds) propagate.
class TPCapFile
{
  public:
    explicit TPCapFile(const std::string &file_path);
    ~TPCapFile();
    TPCapFile(const TPCapFile &) = delete;
    TPCapFile &operator=(const TPCapFile &) = delete;

    void WriteHeader();
    void WriteFrame(std::uint32_t timestamp_s, std::uint32_t timestamp_ns, std::uint32_t data_len,
                    const std::uint8_t *data);
    // The file written so far takes the file's place; without it the file
    // is as it was (EWriteError when it cannot).
    void Commit();

  private:
    std::unique_ptr<framework::TFileStream> FFile;
};

enum TCaptureExportType { cfPcap, cfTableAll, cfDetailSelected, cfDetailAll };
// A set of TCaptureExportType: bit n = member n.
using TCaptureExportTypes = std::uint8_t;
inline constexpr TCaptureExportTypes kAllExportTypes = 0x0F;

struct TCaptureExportInfo {
    TCaptureExportTypes FileTypes = 0;
    std::int32_t SelectedRow = -1;
    // The channel the unique file names carry.
    std::int32_t UnitID = 1;
    std::int32_t SlotID = 1;
    std::int32_t PortID = 1;
    // The application the text file's title line "Velmora <model> <version>"
    // names (both empty without one).
    std::string ModelName;
    std::string Version;
    std::string BaseName;     // empty: unique names are made
    std::string PcapFilePath; // set by the export
    std::string TextFilePath; // set by the export
};

// The folder of capture exports under the user's documents folder.
std::string CaptureDataFolder();

// Whether the capture holds something to export: at least one frame.
bool HasCaptureExportData(const TCaptureData &data);

// Fills the two paths and writes the requested files; false when a requested
// file could not be written, the base name is not a plain file name or the
// capture holds no frame (then no file is written and the paths stay empty).
bool ExportCaptureData(const TCaptureData &data, TCaptureExportInfo &info);

// The text export as it is written (lines joined by CR LF).
std::string CaptureExportText(const TCaptureData &data, TCaptureExportTypes types, std::int32_t selected_row,
                              const std::string &title_line);
// The byte dump of the bytes [first, first + count) of the capture.
std::string CaptureByteDump(const TCaptureData &data, std::int32_t first, std::int32_t count);

} // namespace ethernet
