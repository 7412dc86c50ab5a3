#include "engine/StreamFiles.h"

#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/CommDef.h"
#include "framework/FolderUtil.h"
#include "framework/ParamErrors.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include "AmIf.h"
#include "QvText.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>

// The manager binds these when it loads the plug-in; a program without it
// (a test host) has none, and opening then fails.
#pragma weak AmIfBeginOpenFile
#pragma weak AmIfEndFile

namespace ethernet
{

namespace
{

constexpr const char *kUserDataFolder = "Velmora\\Orvelin\\UserData\\";
constexpr std::size_t kBytesPerLine = 16;
constexpr std::size_t kReadChunk = 4096;

std::string AtLine(const char *message, std::size_t line)
{
    return std::string(message) + " at line " + std::to_string(line);
}

// The reader's states, fed a piece of the text at a time.
class THexPatternReader
{
  public:
    explicit THexPatternReader(std::span<std::uint8_t> buffer) : FBuffer(buffer) {}

    void Feed(std::span<const std::uint8_t> text)
    {
        for (const std::uint8_t c : text) {
            const int digit = qvtext::HexDigit(static_cast<char>(c));
            switch (FState) {
            case TState::InByte:
                if (digit < 0)
                    throw EInOutError(AtLine("A hexadecimal digit is required", FLine));
                Store(static_cast<std::uint8_t>(FHigh * 16 + digit));
                FState = TState::Between;
                break;
            case TState::InComment:
                if (c == '\n') {
                    ++FLine;
                    FState = TState::Between;
                }
                break;
            case TState::Between:
                if (digit >= 0) {
                    FHigh = digit;
                    FState = TState::InByte;
                } else if (c == '\n') {
                    ++FLine;
                } else if (c != ' ' && c != '\t' && c != '\r') {
                    FState = TState::InComment;
                }
                break;
            }
        }
    }

    // The number of bytes the text held.
    int Finish() const
    {
        if (FState == TState::InByte)
            throw EInOutError(AtLine("Invalid character", FLine));
        // A count beyond the int range (a text of gigabytes) stays at its end.
        return FCount > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(FCount);
    }

  private:
    // After a byte the reader is where it is between bytes: a digit starts
    // the next one ("0A1B").
    enum class TState { Between, InByte, InComment };

    void Store(std::uint8_t value)
    {
        if (FCount < FBuffer.size())
            FBuffer[FCount] = value;
        ++FCount;
    }

    std::span<std::uint8_t> FBuffer;
    TState FState = TState::Between;
    int FHigh = 0;
    std::size_t FCount = 0;
    std::size_t FLine = 1;
};

// A file of the manager's file channel, ended on every way out.
class TManagerFile
{
  public:
    explicit TManagerFile(const std::string &file_name)
    {
        if (AmIfBeginOpenFile == nullptr || AmIfBeginOpenFile(file_name.c_str(), &FHandle) != 0) {
            FHandle = nullptr;
            throw framework::EStreamError("Cannot open file");
        }
    }
    ~TManagerFile()
    {
        if (AmIfEndFile != nullptr)
            AmIfEndFile(FHandle);
    }
    TManagerFile(const TManagerFile &) = delete;
    TManagerFile &operator=(const TManagerFile &) = delete;

    void *Handle() const { return FHandle; }

  private:
    void *FHandle = nullptr;
};

bool IsStreamSetting(const framework::TParameter &p)
{
    const std::int64_t group = framework::FindSetID(p.ID());
    return group < 0 || std::find(StreamSettingGroups.begin(), StreamSettingGroups.end(), group) !=
                            StreamSettingGroups.end();
}

} // namespace

std::string StreamFolder()
{
    return framework::GetMyDocumentsFolder() + kUserDataFolder + "Stream\\";
}

std::string SettingFolder()
{
    return framework::GetMyDocumentsFolder() + kUserDataFolder + "Setting\\";
}

// The folder ends in its separator already: the name follows it directly.
std::string StreamPatternFileName(int stream_no)
{
    char name[32];
    std::snprintf(name, sizeof name, "Stream_%.3d.txt", stream_no + 1);
    return StreamFolder() + name;
}

void WriteHexPatternFile(const std::string &file_name, std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3 + bytes.size() / kBytesPerLine);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % kBytesPerLine != 0)
            text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
        if (i % kBytesPerLine == kBytesPerLine - 1)
            text += "\r\n";
    }
    framework::TFileStream file(file_name, framework::TFileStream::TMode::fmReplace);
    file.WriteBuffer(text.data(), text.size());
    file.Commit();
}

int ReadHexPatternText(std::span<const std::uint8_t> text, std::span<std::uint8_t> buffer)
{
    THexPatternReader reader(buffer);
    reader.Feed(text);
    return reader.Finish();
}

int ReadHexPatternFile(const std::string &file_name, std::span<std::uint8_t> buffer)
{
    // The stream closes the file on every way out.
    framework::TFileStream file(file_name, framework::TFileStream::TMode::fmOpenRead);
    THexPatternReader reader(buffer);
    std::array<std::uint8_t, kReadChunk> chunk;
    for (;;) {
        const std::size_t n = file.Read(chunk.data(), chunk.size());
        if (n == 0)
            break;
        reader.Feed(std::span<const std::uint8_t>(chunk.data(), n));
    }
    return reader.Finish();
}

void LoadStreamSettingFile(const TSettingsReader &read_settings, const std::string &file_name,
                           const TStreamParams &parameters, TStreamData &data)
{
    TManagerFile file(file_name);

    // The channel's stream settings, reset to their defaults.
    const framework::TParamMgr &own = parameters.Parameters();
    framework::TParamMgr copy(true);
    for (int i = 0; i < own.Count(); ++i)
        if (IsStreamSetting(*own[i]))
            copy.Add(own[i]->Clone());
    copy.Initialize();

    framework::TAmIfStream stream(file.Handle());
    if (!read_settings(stream, copy))
        return;

    if (copy.GetIntValue(ID_FRAME_BERT, 0) != own.GetIntValue(ID_FRAME_BERT, 0))
        throw framework::EParameterError("Incompatible data file");

    // An import that fails halfway (a header that does not decode) must not
    // leave the operator's streams half replaced.
    const TStreamParams loaded(
        copy, [&parameters](int stream_no, int item) { return parameters.ItemID(stream_no, item); },
        [&parameters](int stream_no, int item, int mod_no) {
            return parameters.ModifierItemID(stream_no, item, mod_no);
        });
    TStreamData scratch(data.StartupMode(), data.FrameDef());
    scratch.FrameBERT = data.FrameBERT;
    scratch.ImportParams(loaded);
    data.Copy(scratch);
}

} // namespace ethernet
