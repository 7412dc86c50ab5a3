// The files through which an operator exchanges stream definitions: header
// pattern files (plain text, two hex digits a byte) holding the header bytes
// of one stream, and stream setting files, ordinary channel settings files of
// which only the stream settings are taken.
#pragma once

#include "engine/ParamIDs.h"
#include "framework/Exception.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace framework
{
class TParamMgr;
class TStream;
} // namespace framework

namespace ethernet
{

class TStreamData;
class TStreamParams;

// An input/output error of a pattern file's text: the message ends in
// " at line <n>", lines counting from 1.
class EInOutError : public framework::Exception
{
  public:
    using Exception::Exception;
};

// The user-data folders below the documents folder, each with a trailing
// separator: "...\Velmora\Orvelin\UserData\Stream\" and "...\Setting\".
std::string StreamFolder();
std::string SettingFolder();

// The pattern file of stream 0..15: StreamFolder() + "Stream_001.txt" ...
// "Stream_016.txt".
std::string StreamPatternFileName(int stream_no);

// The extensions a stream setting file may have: the settings files of the
// 40GbE and of the 100GbE application.
inline constexpr std::array<const char *, 2> SettingFileExtensions = {".E4", ".E10"};

// Creates or overwrites the file with the bytes as upper-case hex pairs, 16
// to a line: one blank between the bytes of a line, CR LF after every 16th
// byte, nothing after the last byte unless it completes a line of 16. Open
// and write errors of the file system pass unchanged (EFCreateError,
// EWriteError).
void WriteHexPatternFile(const std::string &file_name, std::span<const std::uint8_t> bytes);

// Reads the hex pairs of a pattern file: blanks, tabs and CR between bytes
// are passed over, a line feed ends a line, any other character that does not
// start a byte starts a comment to the end of its line; "0A1B" is two bytes.
// At most buffer.size() bytes are stored, the rest only counted; returns the
// number of bytes the file holds. A byte cut by anything but a hex digit
// raises EInOutError "A hexadecimal digit is required at line <n>", a byte cut
// by the end of the file "Invalid character at line <n>"; a file that cannot
// be opened raises EFOpenError.
int ReadHexPatternFile(const std::string &file_name, std::span<std::uint8_t> buffer);

// The same over a text in memory.
int ReadHexPatternText(std::span<const std::uint8_t> text, std::span<std::uint8_t> buffer);

// The setting groups a stream setting file is read for; parameters of no
// group (-1) are kept as well.
inline constexpr std::array<std::int64_t, 5> StreamSettingGroups = {
    SETID_STREAM, SETID_PORT, SETID_STREAM_EXT, SETID_RESOLVE, SETID_STREAM_MODIFIER};

// The channel window's settings loader: reads a channel settings file from
// `stream` into those of `parameters` it holds; false when nothing is to be
// taken, its errors (a file of another application, a bad checksum) raised.
using TSettingsReader = std::function<bool(framework::TStream &stream, framework::TParamMgr &parameters)>;

// Loads the stream settings of a channel settings file into `data`: the file
// is opened through the manager's file channel (EStreamError "Cannot open
// file"), read by `read_settings` into a reset copy of the channel's
// parameters kept to the stream groups, and refused with EParameterError
// "Incompatible data file" when its frame BERT setting (98) differs from the
// channel's. The loader's errors and those of
// the import (a header that does not decode) pass unchanged. The channel's
// parameters are never changed, and `data` changes only when the whole file
// loaded and imported: the import goes to a scratch model first. The caller
// updates and exports the stream data when the operator applies it.
// `parameters` gives the channel's parameters and their per-stream ids.
void LoadStreamSettingFile(const TSettingsReader &read_settings, const std::string &file_name,
                           const TStreamParams &parameters, TStreamData &data);

} // namespace ethernet
