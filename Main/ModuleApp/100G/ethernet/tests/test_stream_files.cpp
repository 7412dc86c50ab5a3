// Stream files: the pattern file's text byte for byte, its reader's comments,
// errors and capacity, the user-data folders, and stream setting files loaded
// through the manager's file channel, whose entry points are stand-ins
// defined here over files held in memory.
#include "FakeFileChannel.h"
#include "app/EthernetParams.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "engine/StreamFiles.h"
#include "engine/StreamParams.h"

#include "framework/AppBase.h"
#include "framework/Channel.h"
#include "framework/FolderUtil.h"
#include "framework/ParamErrors.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include "AmIf.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

// The manager's file channel over files held in memory, by path.
using fakes::FakeFile;
// Both pointers stay null outside a StreamSettingFile test. The fixture's constructor aims them at
// its own members and its destructor clears them again, so no call reaches a map that has gone.
// While they are null, opening fails for every path and endings are not recorded.
std::map<std::string, FakeFile> *Files = nullptr;
std::vector<void *> *EndedFiles = nullptr;

} // namespace

extern "C" {

// The handle given out is the address of the map's own element. A std::map keeps its elements in
// place when others are added, so the handle stays valid and a test can compare it with
// &files[path].
int32_t AmIfBeginOpenFile(const char *path, void **file)
{
    // The path is looked up with count first, because operator[] would insert an empty file for an
    // unknown path and the open would then succeed.
    if (Files == nullptr || Files->count(path) == 0)
        return 404;
    FakeFile &f = (*Files)[path];
    // Rewound at each open, so a file opened a second time is read from its first byte again.
    f.readPos = 0;
    *file = &f;
    return 0;
}

// Only notes the handle. The bytes stay in the map, and the tests check which files were ended and
// how often by looking at this list.
int32_t AmIfEndFile(void *file)
{
    if (EndedFiles != nullptr)
        EndedFiles->push_back(file);
    return 0;
}

} // extern "C"

namespace fs = std::filesystem;
using ethernet::EInOutError;
using ethernet::ReadHexPatternFile;
using ethernet::ReadHexPatternText;
using ethernet::WriteHexPatternFile;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// A folder of its own under the system's temporary folder, removed after the
// test; HOME points into it while it lives.
class TempHome
{
  public:
    TempHome()
    {
        // Suite, test name and process id together keep tests that run at the same time in
        // separate folders. What an earlier run may have left under the same name is removed
        // before the folder is made.
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("orvelin_stream_files_" + std::string(info->test_suite_name()) +
                                           "_" + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Copied into a string before setenv, which may invalidate the pointer from getenv. An
        // empty optional means HOME was not set at all, and the destructor then unsets it instead
        // of leaving an empty value.
        if (const char *home = std::getenv("HOME"))
            oldHome = home;
        ::setenv("HOME", dir.c_str(), 1);
    }
    ~TempHome()
    {
        if (oldHome)
            ::setenv("HOME", oldHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        // The overload with an error code does not report a failed removal by throwing; an
        // exception leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A copy would remove the folder and restore HOME while the other object still relies on both.
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    fs::path dir;
    std::optional<std::string> oldHome;
};

// Binary mode keeps CR LF as two characters, which the comparisons byte for byte depend on. A file
// that cannot be opened gives an empty string, not an error.
std::string FileText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path &path, const std::string &text)
{
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the caller's next line reads it. An existing file is truncated.
    std::ofstream(path, std::ios::binary) << text;
}

Bytes Sequence(std::size_t count)
{
    // Counts up from 0 in eight bits, so a count above 256 would start again at 0.
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

// ---- Pattern file text ---------------------------------------------------------

TEST(HexPatternFile, TwentyBytesMakeALineOfSixteenAndAnOpenLineOfFour)
{
    TempHome home;
    const fs::path path = home.dir / "pattern.txt";
    WriteHexPatternFile(path.string(), Sequence(20));
    // Sixteen bytes fill the first line and CR LF ends it; the other four follow with neither a
    // trailing blank nor a line break.
    EXPECT_EQ(FileText(path), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n"
                              "10 11 12 13");

    std::array<std::uint8_t, 267> buffer{};
    ASSERT_EQ(ReadHexPatternFile(path.string(), buffer), 20);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 20), Sequence(20));
}

// The break belongs to the sixteenth byte, not to the gap before the next one: exactly 16 bytes
// already end in CR LF, while 33 bytes give two breaks and an open "5A".
TEST(HexPatternFile, ALineBreakOnlyWhereALineOfSixteenEnds)
{
    struct Case {
        Bytes bytes;
        std::string text;
    };
    const Case cases[] = {
        {{}, ""},
        {{0xAB}, "AB"},
        {{0xfe, 0x0c, 0xd0}, "FE 0C D0"},
        {Bytes(16, 0xFF), "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF\r\n"},
        {Bytes(33, 0x5A), "5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A\r\n"
                          "5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A\r\n"
                          "5A"},
    };
    TempHome home;
    const fs::path path = home.dir / "pattern.txt";
    // Gives the first case something to overwrite: an empty pattern must leave an empty file, not
    // the old text.
    WriteText(path, "an older and longer file than any of the cases");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WriteHexPatternFile(path.string(), c.bytes);
        EXPECT_EQ(FileText(path), c.text) << "an existing file is overwritten";
        // One place more than the pattern needs, so a count that is too high cannot be hidden by
        // the capacity: 33 bytes are read into 34 places and must still count as 33. The spare
        // place is dropped before the comparison.
        Bytes back(c.bytes.size() + 1, 0x99);
        EXPECT_EQ(ReadHexPatternFile(path.string(), back), static_cast<int>(c.bytes.size()));
        back.pop_back();
        EXPECT_EQ(back, c.bytes);
    }
}

// A null error selects the success branch, where bytes is compared; otherwise only the message
// counts and bytes is left empty.
struct ReadCase {
    const char *text;
    Bytes bytes;       // when it reads
    const char *error; // when it does not
};

// Outside a byte, the first character that is neither a blank nor a hex digit turns the rest of
// its line into a comment: "12;34" yields 12 alone. Inside a byte nothing may come between the
// digits. A wrong second character gives "A hexadecimal digit is required", while a text that ends
// after the first digit gives "Invalid character".
TEST(HexPatternFile, ReadingSkipsBlanksAndCommentsAndNamesTheLineOfABrokenByte)
{
    const ReadCase cases[] = {
        {"FF FF # comment 12\r\n0800", {0xFF, 0xFF, 0x08, 0x00}, nullptr},
        {"0A1B", {0x0A, 0x1B}, nullptr},
        {"\t0a \r\n \t 1b\r\n", {0x0A, 0x1B}, nullptr},
        {"12;34\n56", {0x12, 0x56}, nullptr},
        {"-- header of stream 1\n\n  00 11\n", {0x00, 0x11}, nullptr},
        {"AB\rCD", {0xAB, 0xCD}, nullptr}, // a CR alone does not end a line
        {"", {}, nullptr},
        {"xyz 12 34", {}, nullptr},
        {"ABC", {}, "Invalid character at line 1"},
        {"A G", {}, "A hexadecimal digit is required at line 1"},
        {"AB\nC\n", {}, "A hexadecimal digit is required at line 2"},
        {"# 1\n# 2\r\n\nAB\rC", {}, "Invalid character at line 4"},
        {"00\nCheck", {}, "A hexadecimal digit is required at line 2"}, // "C" starts a byte
        {"1\t2", {}, "A hexadecimal digit is required at line 1"},
    };
    TempHome home;
    const fs::path path = home.dir / "pattern.txt";
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
        WriteText(path, c.text);
        // Eight places are more than any case here fills, so capacity plays no part in these
        // results.
        std::array<std::uint8_t, 8> buffer{};
        if (c.error == nullptr) {
            ASSERT_EQ(ReadHexPatternFile(path.string(), buffer), static_cast<int>(c.bytes.size()));
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.bytes.size())),
                      c.bytes);
        } else {
            try {
                ReadHexPatternFile(path.string(), buffer);
                // Reached only when the reader returns normally; without it a missing error would
                // pass unnoticed.
                ADD_FAILURE() << "read without error";
            } catch (const EInOutError &e) {
                EXPECT_EQ(e.Message(), c.error);
            }
        }
    }
}

TEST(HexPatternFile, ThreeHundredBytesAreCountedAndTheFirst267Stored)
{
    // Neighbouring bytes differ by 7 modulo 256, for example 3, 10, 17, and byte 37 wraps to 6, so
    // a dropped or doubled byte shifts the sequence visibly.
    Bytes bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    TempHome home;
    const fs::path path = home.dir / "pattern.txt";
    WriteHexPatternFile(path.string(), bytes);

    // The last three places are guards. The reader is given a span of 267, and one byte too many
    // would replace the first 0xEE with 0x50, the value of byte 267. The result is the count found
    // in the text, 300, so a caller has to compare it with its capacity before using it as a
    // length.
    std::array<std::uint8_t, 270> buffer;
    buffer.fill(0xEE);
    EXPECT_EQ(ReadHexPatternFile(path.string(), std::span(buffer).first(267)), 300);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 267), Bytes(bytes.begin(), bytes.begin() + 267));
    EXPECT_EQ(Bytes(buffer.begin() + 267, buffer.end()), Bytes(3, 0xEE)) << "nothing past the capacity";

    // A text read from memory gives the same, across the reader's chunks.
    const std::string text = FileText(path);
    Bytes again(267);
    EXPECT_EQ(ReadHexPatternText(std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()),
                                 again),
              300);
    EXPECT_EQ(again, Bytes(bytes.begin(), bytes.begin() + 267));
}

TEST(HexPatternFile, ALongFileIsReadAcrossTheChunksOfTheReader)
{
    TempHome home;
    const fs::path path = home.dir / "long.txt";
    // Shifting in the high part makes each block of 256 bytes differ from the one before: byte 0
    // is 0 and byte 256 is 1. A chunk lost or read twice would therefore show. The text has 312
    // full lines of 49 characters and 23 more, 15311 in all, and so crosses three 4 KiB borders.
    Bytes bytes(5000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    WriteHexPatternFile(path.string(), bytes);
    Bytes back(bytes.size());
    EXPECT_EQ(ReadHexPatternFile(path.string(), back), 5000);
    EXPECT_EQ(back, bytes);

    // The reader takes the file 4 KiB at a time: a byte whose digits lie on
    // both sides of a border, and a comment running over one.
    WriteText(path, std::string(4095, ' ') + "AB#" + std::string(5000, 'x') + "\n1F");
    // With 4095 blanks in front, "A" is the last character of the first chunk and "B" the first of
    // the second. The comment starts at offset 4097 and runs past the border at 8192, so the
    // reader must carry both the half byte and the comment state from chunk to chunk.
    std::array<std::uint8_t, 4> two{};
    ASSERT_EQ(ReadHexPatternFile(path.string(), two), 2);
    EXPECT_EQ(two[0], 0xAB);
    EXPECT_EQ(two[1], 0x1F);
}

// These are the framework's own exceptions, not EInOutError, so a caller has to handle both kinds.
// The writer does not create a missing folder; that has to be done beforehand.
TEST(HexPatternFile, FileSystemErrorsPassUnchanged)
{
    TempHome home;
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_THROW(ReadHexPatternFile((home.dir / "missing.txt").string(), buffer), framework::EFOpenError);
    EXPECT_THROW(WriteHexPatternFile((home.dir / "no folder" / "p.txt").string(), Bytes{1, 2}),
                 framework::EFCreateError);
}

// ---- Folders ---------------------------------------------------------------------

TEST(StreamFolders, BelowTheDocumentsFolderWithOneSeparatorBeforeTheFileName)
{
    // Must come first: the documents folder is derived from HOME, and the names below are built on
    // it.
    TempHome home;
    const std::string docs = framework::GetMyDocumentsFolder();
    ASSERT_EQ(docs, (home.dir / "Documents").string() + "/");
    EXPECT_EQ(ethernet::StreamFolder(), docs + "Velmora\\Orvelin\\UserData\\Stream\\");
    EXPECT_EQ(ethernet::SettingFolder(), docs + "Velmora\\Orvelin\\UserData\\Setting\\");
    // The argument counts streams from 0, the file name from 1 with three digits: 0 gives 001, 9
    // gives 010 and 15 gives 016.
    EXPECT_EQ(ethernet::StreamPatternFileName(0), ethernet::StreamFolder() + "Stream_001.txt");
    EXPECT_EQ(ethernet::StreamPatternFileName(9), ethernet::StreamFolder() + "Stream_010.txt");
    EXPECT_EQ(ethernet::StreamPatternFileName(15), ethernet::StreamFolder() + "Stream_016.txt");
    EXPECT_EQ(ethernet::StreamPatternFileName(15).find("\\\\"), std::string::npos);

    // The name reaches the file in the folder the manager makes.
    const fs::path folder = home.dir / "Documents" / "Velmora" / "Orvelin" / "UserData" / "Stream";
    // The folder is made with the system's own separators, while the name passed to the writer
    // contains backslashes. Finding the file here shows that they are taken as separators when the
    // file is opened, and not as part of one long file name.
    fs::create_directories(folder);
    WriteHexPatternFile(ethernet::StreamPatternFileName(2), Bytes{0xC0, 0xDE});
    EXPECT_EQ(FileText(folder / "Stream_003.txt"), "C0 DE");

    // The vectors are compared in order, so swapping the two extensions fails as well.
    EXPECT_EQ(std::vector<std::string>(ethernet::SettingFileExtensions.begin(),
                                       ethernet::SettingFileExtensions.end()),
              (std::vector<std::string>{".E4", ".E10"}));
}

// ---- Stream setting files ----------------------------------------------------------

HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

// The smallest channel that carries the Ethernet parameter table. Its constructor reads
// AppInstance, so the application object has to be assigned before a channel is created.
class TEthernetForm : public framework::TChannel
{
  public:
    TEthernetForm(HWND parent, HQVCHANNEL channel) : TChannel(parent, channel)
    {
        ethernet::RegisterEthernetParameters(Parameters(), framework::AppInstance->StartupMode);
    }
};

// What the stream model holds of every entry, for "unchanged".
std::string Fingerprint(const ethernet::TStreamData &data)
{
    // Only the fields joined here count as "unchanged". Of the header pattern that is the length
    // and the format, not its bytes, so a test that changes anything else has to add it here
    // first.
    std::string text =
        std::to_string(data.Setting.DurationCount) + "/" + std::to_string(data.Setting.TestPattern);
    for (int s = 0; s < ethernet::kStreamEntryCount; ++s) {
        const ethernet::TStreamEntry &e = data.Entry(s);
        text += "|" + std::to_string(e.Enabled) + "," + std::to_string(e.FlowID) + "," +
                std::to_string(e.FrameSizeValue) + "," + std::to_string(e.FrameCount) + "," + e.UserName +
                "," + std::to_string(e.HeaderPattern.Length) + "," + e.GetHeaderFormat();
    }
    return text;
}

std::vector<std::vector<std::uint8_t>> Binaries(const framework::TParamMgr &params)
{
    // Each parameter writes itself in its binary form, so tables can be compared without knowing
    // the parameters' types; a difference in order or number shows too.
    std::vector<std::vector<std::uint8_t>> all;
    for (int i = 0; i < params.Count(); ++i) {
        framework::TMemoryStream stream;
        params[i]->WriteBinary(stream);
        all.push_back(stream.Bytes());
    }
    return all;
}

// Holds a complete channel without a window: the application object, its channel form, and a
// stream model built over that form's parameters. SaveFile puts a file into the map, Load reads it
// back through the file channel's entry points, and the tests then compare model, parameters and
// ended handles.
class StreamSettingFile : public ::testing::Test
{
  protected:
    StreamSettingFile()
    {
        // The order matters: the form's constructor uses AppInstance, and AddChannel builds the
        // form through DefaultChannelClass, so both must be set before it runs.
        framework::AppInstance = new framework::TAppBase(0x400, "Ethernet", 0);
        framework::AppInstance->DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
            return std::make_unique<TEthernetForm>(parent, channel);
        };
        framework::AppInstance->AddChannel(nullptr, kChannel);
        form = framework::AppInstance->FindChannel(kChannel);
        channel = std::make_unique<ethernet::TStreamParams>(form->Parameters(), ethernet::StreamParamID,
                                                            ethernet::StreamModifierParamID);
        data = std::make_unique<ethernet::TStreamData>(0, def.get(), channel.get());
        Files = &files;
        EndedFiles = &ended;
    }
    ~StreamSettingFile() override
    {
        // Taken down in the reverse order of construction: the model was given a pointer to
        // channel, and channel was built on the form's parameters, so both go before the
        // application object.
        Files = nullptr;
        EndedFiles = nullptr;
        data.reset();
        channel.reset();
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
    }

    // A settings file of the channel's table with some values changed.
    void SaveFile(const std::string &path, const std::function<void(framework::TParamMgr &)> &change)
    {
        // The change is applied to a duplicate, so the channel keeps its own values and a later
        // load really brings in something different.
        std::unique_ptr<framework::TParamMgr> params = form->Parameters().Duplicate();
        change(*params);
        framework::APP_SAVE_FILE_HEADER header{};
        framework::AppInstance->PrepareSaveFileHeader(header);
        // Saving under an existing path reuses its entry, so the old bytes are cleared first. The
        // stream then works on the same FakeFile that opening this path hands out.
        FakeFile &file = files[path];
        file.bytes.clear();
        framework::TAmIfStream stream(&file);
        // A failed ASSERT returns from this method only; the calling test carries on.
        ASSERT_TRUE(framework::TChannel::SaveParameters(stream, *params, header));
    }

    // Through the channel window's settings loader, or `reader`.
    void Load(const std::string &path, const ethernet::TSettingsReader &reader = ReadSettings)
    {
        ethernet::LoadStreamSettingFile(reader, path, *channel, *data);
    }
    // The header is read into a local and dropped. The result tells the loader whether the
    // settings were taken: on false it leaves the streams as they are.
    static bool ReadSettings(framework::TStream &stream, framework::TParamMgr &params)
    {
        framework::APP_SAVE_FILE_HEADER header{};
        return framework::TChannel::LoadParameters(stream, params, header);
    }

    // Shared by every TStreamData in a test, so it is declared before data and outlives it.
    std::unique_ptr<ethernet::TFrameFormatDef> def = ethernet::BuildFrameFormatDef();
    framework::TChannel *form = nullptr;
    std::unique_ptr<ethernet::TStreamParams> channel;
    std::unique_ptr<ethernet::TStreamData> data;
    std::map<std::string, FakeFile> files;
    std::vector<void *> ended;
};

using ethernet::StreamParamID;

// Streams 3 and 0 changed, and settings of other groups beside them.
void ChangeStreams(framework::TParamMgr &p)
{
    // The first argument is the stream, counted from 0, and the second selects the setting within
    // that stream. The tests look for the same numbers in the model, such as 128 in
    // Entry(3).FrameSizeValue.
    p.SetIntValue(StreamParamID(3, 0), 1);     // enabled
    p.SetIntValue(StreamParamID(3, 140), 128); // frame size
    p.SetIntValue(StreamParamID(3, 35), 42);   // flow id
    p.SetIntValue(StreamParamID(0, 11), 7);    // burst/frame count
    p.SetIntValue(ethernet::ID_DURATION_COUNT, 5);
    p.SetIntValue(435, 2); // test pattern Word16
    p.SetIntValue(112, 1); // loopback: no stream setting
    // Stream 4 with a VLAN tag and IPv4: 4 + 2 + 20 header bytes after SA.
    dynamic_cast<framework::TStringParameter &>(*p.FindFromID(StreamParamID(4, 143))).SetValue("VLAN1,IPV4");
    // The length has to cover the headers that the format names. With 2 in place of 26 the same
    // format fails to decode, which the decode.E10 case relies on.
    p.SetIntValue(StreamParamID(4, 24), 26);
}

TEST_F(StreamSettingFile, AGoodFileLoadsItsStreamsIntoTheModelAndLeavesTheChannelAlone)
{
    SaveFile("C:\\Data\\streams.E10", ChangeStreams);
    const auto before = Binaries(form->Parameters());

    ASSERT_NO_THROW(Load("C:\\Data\\streams.E10"));
    EXPECT_TRUE(data->Entry(3).Enabled);
    EXPECT_EQ(data->Entry(3).FrameSizeValue, 128);
    EXPECT_EQ(data->Entry(3).FlowID, 42);
    EXPECT_EQ(data->Entry(0).FrameCount, 7);
    // ChangeStreams sets neither of these two flags; stream 0 is expected on and stream 1 off
    // without it.
    EXPECT_TRUE(data->Entry(0).Enabled);
    EXPECT_FALSE(data->Entry(1).Enabled);
    EXPECT_EQ(data->Setting.DurationCount, 5);
    EXPECT_EQ(data->Setting.TestPattern, 2);
    EXPECT_EQ(data->Entry(4).GetHeaderFormat(), "VLAN1,IPV4");
    EXPECT_EQ(data->Entry(4).HeaderPattern.Length, 26);

    EXPECT_EQ(Binaries(form->Parameters()), before) << "the channel's own parameters are not changed";
    // Exactly one entry: the file is ended once, with the handle that opening it gave.
    EXPECT_EQ(ended, std::vector<void *>{&files["C:\\Data\\streams.E10"]});
}

// Every failure leaves the streams as they were and ends an opened file.
TEST_F(StreamSettingFile, EveryFailureLeavesTheStreamsUnchanged)
{
    // This file is intact; it is refused because its frame BERT setting differs from the
    // channel's.
    SaveFile("bert.E10", [](framework::TParamMgr &p) {
        ChangeStreams(p);
        p.SetIntValue(ethernet::ID_FRAME_BERT, 1);
    });
    SaveFile("checksum.E10", ChangeStreams);
    // Flipping a single bit keeps the length and the file id right, so only the checksum can
    // reveal it.
    files["checksum.E10"].bytes[100] ^= 0x01; // in the header's comment
    SaveFile("other.E10", ChangeStreams);
    files["other.E10"].bytes[0] = 'X'; // another application's file id
    SaveFile("short.E10", ChangeStreams);
    files["short.E10"].bytes.resize(1000);
    // Stream 0 is imported before stream 5, whose VLAN and IPv4 headers are given 2 bytes.
    SaveFile("decode.E10", [](framework::TParamMgr &p) {
        ChangeStreams(p);
        // Makes a partial import visible: if stream 0 were kept when stream 5 fails, its frame
        // size of 256 would change the fingerprint.
        p.SetIntValue(StreamParamID(0, 140), 256);
        dynamic_cast<framework::TStringParameter &>(*p.FindFromID(StreamParamID(5, 143)))
            .SetValue("VLAN1,IPV4");
        p.SetIntValue(StreamParamID(5, 24), 2);
    });

    // parameterError tells which of the two exception types is expected, and opened whether a
    // handle must have been ended. The missing file never yields one, so nothing may be ended for
    // it.
    struct Case {
        const char *file;
        const char *message;
        bool parameterError;
        bool opened;
    };
    const Case cases[] = {
        {"missing.E10", "Cannot open file", false, false},
        {"bert.E10", "Incompatible data file", true, true},
        {"checksum.E10", "Bad checksum", false, true},
        {"other.E10", "Invalid file ID", false, true},
        {"short.E10", "Stream read error", false, true},
        {"decode.E10", "Error on decoding frame data", true, true},
    };
    // Sets the model apart from both the channel and the files, so a failed load that reset the
    // streams or took them again from the channel would be noticed too.
    data->Entry(2).Enabled = true;
    data->Entry(2).UserName = "kept";
    const std::string streams = Fingerprint(*data);
    const auto params = Binaries(form->Parameters());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // The list grows over the whole test, so it is emptied to count the endings of this case
        // alone.
        ended.clear();
        try {
            Load(c.file);
            ADD_FAILURE() << "loaded";
        } catch (const framework::EParameterError &e) {
            EXPECT_TRUE(c.parameterError);
            EXPECT_EQ(e.Message(), c.message);
        } catch (const framework::EStreamError &e) {
            EXPECT_FALSE(c.parameterError);
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(Fingerprint(*data), streams);
        EXPECT_EQ(Binaries(form->Parameters()), params);
        EXPECT_EQ(ended.size(), c.opened ? 1u : 0u);
    }
}

// A loader that takes nothing from the file: the streams stay, the file is
// ended.
TEST_F(StreamSettingFile, ALoaderThatTakesNothingLeavesTheStreams)
{
    SaveFile("streams.E10", ChangeStreams);
    const std::string streams = Fingerprint(*data);
    int reads = 0;
    // The reader changes a value and then returns false. The frame size of 128 must stay in the
    // parameters it was handed and not reach the model.
    ASSERT_NO_THROW(Load("streams.E10", [&reads](framework::TStream &, framework::TParamMgr &params) {
        ++reads;
        params.SetIntValue(StreamParamID(3, 140), 128);
        return false;
    }));
    // Shows that the reader really ran, so the unchanged streams are not just the result of a load
    // that skipped it.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(Fingerprint(*data), streams);
    EXPECT_EQ(ended, std::vector<void *>{&files["streams.E10"]});
}

TEST_F(StreamSettingFile, AFrameBertFileLoadsIntoAFrameBertChannel)
{
    SaveFile("bert.E10", [](framework::TParamMgr &p) {
        ChangeStreams(p);
        p.SetIntValue(ethernet::ID_FRAME_BERT, 1);
    });
    // The same kind of file is refused by the failure test above; the only difference here is that
    // the channel has the setting as well.
    form->Parameters().SetIntValue(ethernet::ID_FRAME_BERT, 1);
    ASSERT_NO_THROW(Load("bert.E10"));
    EXPECT_EQ(data->Entry(3).FrameSizeValue, 128);
}

// The tags' TPIDs travel in the header pattern bytes of the file: one of
// the operator's own and the standard ones swapped come back as saved.
TEST_F(StreamSettingFile, CustomTpidsOfATwoTagStackComeBackFromTheFile)
{
    SaveFile("tags.E10", [this](framework::TParamMgr &p) {
        // A second model is laid over the copy that SaveFile is about to write, so the header
        // bytes in the file come from the real export and the fixture's own model stays untouched.
        ethernet::TStreamParams sp(p, ethernet::StreamParamID, ethernet::StreamModifierParamID);
        ethernet::TStreamData streams(0, def.get(), &sp);
        const struct {
            int Number;
            std::int64_t Outer, Inner;
        } tags[] = {{5, 0x9100, 0x8100}, {6, 0x8100, 0x88A8}};
        for (const auto &t : tags) {
            ethernet::TStreamEntry &e = streams.Entry(t.Number);
            e.Enabled = true;
            // The format comes before the values, because the TPID fields looked up next belong to
            // the VLAN tags it names.
            e.SetHeaderFormat("VLAN2,IPV4");
            e.FindField("VLAN1_TPID")->Value.SetValue(t.Outer);
            e.FindField("VLAN2_TPID")->Value.SetValue(t.Inner);
        }
        // The values pass from the entries through Update and ExportParams into p, which SaveFile
        // writes once this function returns.
        streams.Update();
        streams.ExportParams(sp);
    });
    ASSERT_NO_THROW(Load("tags.E10"));
    const auto tpid = [this](int n, const char *field) {
        return data->Entry(n).FindField(field)->Value.IntValue;
    };
    EXPECT_EQ(data->Entry(5).GetHeaderFormat(), "VLAN2,IPV4");
    EXPECT_EQ(tpid(5, "VLAN1_TPID"), 0x9100);
    EXPECT_EQ(tpid(5, "VLAN2_TPID"), 0x8100);
    EXPECT_EQ(tpid(6, "VLAN1_TPID"), 0x8100);
    EXPECT_EQ(tpid(6, "VLAN2_TPID"), 0x88A8);
}

} // namespace
