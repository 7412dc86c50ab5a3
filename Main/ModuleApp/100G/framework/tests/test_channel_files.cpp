// The channel's settings and result files: the settings file byte for byte
// and read back, its checks, the report CSV, and the sending of the setting
// groups with their operation-log lines. The manager's file channel, module
// data writes, operation log and message box are stand-ins defined here.
#include "FakeFileChannel.h"
#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/Channel.h"
#include "framework/CommDef.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include "AmIf.h"
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using fakes::FakeFile;

struct Packet {
    std::uint16_t group;              // as the packet carries it
    std::vector<std::uint16_t> items; // the item ids, in packet order
};

struct Manager {
    std::vector<Packet> packets;
    std::uint16_t refuseGroup = 0xFFFF; // answered with 1002
    int opelogEnabled = 1;
    std::vector<std::string> opelog; // "cmd <text>" / "comment <text> <kind>"
    std::vector<std::string> boxes;
};

Manager *Mgr = nullptr;
HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

// The binary width of every item these tests send.
struct Width {
    std::uint16_t id;
    int width;
};
constexpr Width kWidths[] = {{1, 2},    {96, 2},   {97, 1},   {99, 4},   {112, 1}, {145, 1},
                             {3888, 1}, {3887, 1}, {3890, 1}, {3891, 1}, {432, 1}, {48, 1},
                             {64, 1},   {129, 1},  {128, 1},  {131, 1},  {400, 1}, {1740, 1},
                             {1752, 1}, {5000, 1}, {5001, 1}, {5002, 1}};

int WidthOf(std::uint16_t id)
{
    for (const Width &w : kWidths)
        if (w.id == id)
            return w.width;
    ADD_FAILURE() << "no width for item " << id;
    return 1;
}

std::vector<std::uint16_t> ItemIds(const std::uint8_t *p, std::size_t size)
{
    std::vector<std::uint16_t> ids;
    std::size_t pos = 16;
    while (pos + 4 <= size) {
        const auto id = static_cast<std::uint16_t>(p[pos] << 8 | p[pos + 1]);
        ids.push_back(id);
        pos += 4 + static_cast<std::size_t>(WidthOf(id));
    }
    return ids;
}

} // namespace

extern "C" {

int32_t AmIfWriteModuleData(HQVCHANNEL channel, uint32_t count, const QVDATAITEM *items)
{
    EXPECT_EQ(channel, kChannel);
    EXPECT_EQ(count, 1u);
    if (items->wDataID == Mgr->refuseGroup)
        return 1002;
    Mgr->packets.push_back(
        {items->wDataID, ItemIds(static_cast<const std::uint8_t *>(items->lpData), items->dwSize)});
    return 0;
}

int32_t AmIfIsOpelogEnabled(void)
{
    return Mgr->opelogEnabled;
}

int32_t AmIfNotifyOpelogCommand(void *slotOrChannel, const char *text)
{
    EXPECT_EQ(slotOrChannel, kChannel);
    Mgr->opelog.push_back(std::string("cmd ") + text);
    return 0;
}

int32_t AmIfWriteOpelogComment(const char *text, int32_t kind)
{
    Mgr->opelog.push_back(std::string("comment ") + text + " " + std::to_string(kind));
    return 0;
}

int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    Mgr->boxes.push_back(text);
    return 1;
}

} // extern "C"

namespace
{

using framework::APP_SAVE_FILE_HEADER;
using framework::AppInstance;
using framework::EParameterError;
using framework::TAppBase;
using framework::TChannel;
using framework::TIntParameter;
using framework::TListParameter;
using framework::TParamMgr;
using paramtest::Bytes;
using paramtest::Hex;

constexpr uint32_t kSettings = framework::kFileTypeSettings;
constexpr uint32_t kReport = framework::kFileTypeReport;

// A window with a small set: a model word (group 0), three Ethernet settings
// (a report group; one not printed, one not saved), a port setting that is
// never sent (not a report group), a titleless test-pattern setting (a report
// group) and a list of the renumbered kind that belongs to no group.
class TSmallForm : public TChannel
{
  public:
    TSmallForm(HWND parent, HQVCHANNEL channel) : TChannel(parent, channel)
    {
        using framework::fpDecimal;
        using framework::pfNoPrint;
        using framework::pfNoSave;
        using framework::pfNoSet;
        TParamMgr &p = Parameters();
        p.Add(std::make_unique<TIntParameter>(1, "Model", 4660, 0, 0xFFFF, fpDecimal, 2, 0));
        p.Add(std::make_unique<TIntParameter>(96, "Frame Size", 64, 64, 0xFFFF, fpDecimal, 2, 0));
        p.Add(std::make_unique<TIntParameter>(97, "Hidden", 5, 0, 255, fpDecimal, 1, pfNoPrint));
        p.Add(std::make_unique<TIntParameter>(99, "Scratch", 7, 0, 0x7FFFFFFF, fpDecimal, 4, pfNoSave));
        p.Add(std::make_unique<TIntParameter>(112, "Local", 3, 0, 255, fpDecimal, 1, pfNoSet));
        p.Add(std::make_unique<TIntParameter>(145, "", 9, 0, 255, fpDecimal, 1, 0));
        auto *list =
            p.Add(std::make_unique<TListParameter>(3888, "Pattern", std::vector<std::string>{}, 0, 1, 0));
        for (int v : {0, 53, 54, 80, 181})
            list->AddItem("Item " + std::to_string(v), v);
    }

    void OnInitSettings() override { packetsAtInitHook = static_cast<int>(Mgr->packets.size()); }
    void StartStopLog(bool start) override { logCalls.push_back(start); }

    int packetsAtInitHook = -1;
    std::vector<bool> logCalls;
};

class FormFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Mgr = &manager;
        AppInstance = new TAppBase(0x400, "100GbE", 0);
        AppInstance->DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
            return std::make_unique<TSmallForm>(parent, channel);
        };
        AppInstance->AddChannel(nullptr, kChannel);
        form = static_cast<TSmallForm *>(AppInstance->FindChannel(kChannel));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        delete AppInstance;
        AppInstance = nullptr;
        Mgr = nullptr;
    }

    std::int64_t Value(std::uint16_t id) { return form->Parameters().GetIntValue(id, -1); }
    // Values that differ from every default.
    void SetOwnValues()
    {
        TParamMgr &p = form->Parameters();
        p.SetIntValue(1, 0x0102);
        p.SetIntValue(96, 1500);
        p.SetIntValue(97, 6);
        p.SetIntValue(99, 8);
        p.SetIntValue(112, 4);
        p.SetIntValue(145, 10);
        p.SetIntValue(3888, 53);
    }
    std::vector<std::int64_t> Values()
    {
        std::vector<std::int64_t> v;
        for (std::uint16_t id : {1, 96, 97, 99, 112, 145, 3888})
            v.push_back(Value(id));
        return v;
    }

    // The report CSV as the file channel got it.
    std::string Report()
    {
        FakeFile file;
        EXPECT_TRUE(AppInstance->DoSave(kChannel, &file, "C:\\Data\\report.csv", kReport));
        return std::string(file.bytes.begin(), file.bytes.end());
    }
    std::vector<std::uint8_t> Save()
    {
        FakeFile file;
        EXPECT_TRUE(AppInstance->DoSave(kChannel, &file, "C:\\Data\\settings.E10", kSettings));
        return file.bytes;
    }
    bool Load(const std::vector<std::uint8_t> &bytes, std::size_t *readTo = nullptr)
    {
        FakeFile file{bytes};
        const bool ok = AppInstance->DoLoad(kChannel, &file, "C:\\Data\\settings.E10", kSettings);
        if (readTo != nullptr)
            *readTo = file.readPos;
        return ok;
    }

    paramtest::LinkOrder order{true};
    Manager manager;
    TSmallForm *form = nullptr;
};

// The header of a settings file, as hex.
std::string HeaderHex(const std::string &fileId, const std::string &version)
{
    std::vector<std::uint8_t> h(144, 0);
    auto put = [&](std::size_t at, const std::string &text) {
        std::memcpy(h.data() + at, text.data(), text.size());
    };
    put(0, fileId);
    put(16, "Velmora");
    put(32, "Orvelin");
    put(48, "ALL_CND");
    put(64, "BIN");
    put(72, version);
    return Hex(h);
}

struct Record {
    std::uint32_t id;
    std::uint32_t size;
    std::string value; // hex
};

std::vector<std::uint8_t> LittleEndian(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// A settings file: header, count, records and the byte sum.
std::vector<std::uint8_t> SettingsFile(const std::vector<Record> &records,
                                       const std::string &version = "3.02",
                                       const std::string &fileId = "[Unit]")
{
    std::vector<std::uint8_t> f = Bytes(HeaderHex(fileId, version));
    auto append = [&](const std::vector<std::uint8_t> &b) { f.insert(f.end(), b.begin(), b.end()); };
    append(LittleEndian(static_cast<std::uint32_t>(records.size())));
    for (const Record &r : records) {
        append(LittleEndian(r.id));
        append(LittleEndian(r.size));
        append(Bytes(r.value));
    }
    std::uint32_t sum = 0;
    for (std::uint8_t b : f)
        sum += b;
    append(LittleEndian(sum));
    return f;
}

TEST_F(FormFiles, SettingsFileHasTheLayoutAndLoadsBack)
{
    SetOwnValues();
    const std::vector<std::uint8_t> saved = Save();
    // Six records (99 is not saved), each id and size little-endian, the
    // value in module byte order.
    const std::string records = "06 00 00 00"
                                " 01 00 00 00 02 00 00 00 01 02"
                                " 60 00 00 00 02 00 00 00 05 DC"
                                " 61 00 00 00 01 00 00 00 06"
                                " 70 00 00 00 01 00 00 00 04"
                                " 91 00 00 00 01 00 00 00 0A"
                                " 30 0F 00 00 01 00 00 00 35";
    std::vector<std::uint8_t> expected = Bytes(HeaderHex("[Unit]", "3.02") + " " + records);
    std::uint32_t sum = 0;
    for (std::uint8_t b : expected)
        sum += b;
    ASSERT_EQ(sum, 0xef3u) << "the byte sum of the expected bytes";
    const std::vector<std::uint8_t> trailer = Bytes("F3 0E 00 00");
    expected.insert(expected.end(), trailer.begin(), trailer.end());
    EXPECT_EQ(Hex(saved), Hex(expected));

    // Loaded into a fresh window: every saved value comes back; the unsaved
    // one keeps its default; the set is a new object, sent as a whole.
    form->Parameters().Initialize();
    const TParamMgr *before = &form->Parameters();
    manager.packets.clear();
    EXPECT_TRUE(Load(saved));
    EXPECT_NE(&form->Parameters(), before);
    EXPECT_EQ(Values(), (std::vector<std::int64_t>{0x0102, 1500, 6, 7, 4, 10, 53}));
    EXPECT_EQ(manager.packets.size(), 3u) << "groups 0, 4 and 7; 112 is never sent";
    EXPECT_TRUE(manager.boxes.empty());
}

// Every single byte changed before the trailer (its top bit flipped: every
// changed value stays valid, every changed id unknown) ends the load with a
// stream error and leaves the channel's parameters as they were; where the
// byte counts only towards the sum, the error is "Bad checksum".
TEST_F(FormFiles, AnyChangedByteIsRefusedAndChangesNothing)
{
    SetOwnValues();
    const std::vector<std::uint8_t> good = Save();
    ASSERT_EQ(good.size(), 144u + 4 + 6 * 8 + 2 + 2 + 1 + 1 + 1 + 1 + 4);
    form->Parameters().Initialize();
    const std::vector<std::int64_t> untouched = Values();
    const TParamMgr *set = &form->Parameters();

    // Where each part of the file lies, and what a byte changed there gives.
    struct Region {
        std::size_t from, to;
        const char *message;
    } regions[] = {
        {0, 7, "Invalid file ID"},       // "[Unit]" and its terminating zero
        {7, 144, "Bad checksum"},        // the rest of the header, the version included
        {144, 148, "Stream read error"}, // a larger count runs past the end
    };
    auto expectedAt = [&](std::size_t pos) -> std::string {
        for (const Region &r : regions)
            if (pos >= r.from && pos < r.to)
                return r.message;
        // Records: id 4 bytes (another id is unknown and read past), size 4
        // bytes (then it disagrees), value.
        std::size_t at = 148;
        for (int width : {2, 2, 1, 1, 1, 1}) {
            if (pos < at + 4)
                return "Bad checksum";
            if (pos < at + 8)
                return "Wrong data size";
            if (pos < at + 8 + static_cast<std::size_t>(width))
                return "Bad checksum";
            at += 8 + static_cast<std::size_t>(width);
        }
        return "?";
    };
    for (std::size_t pos = 0; pos + 4 < good.size(); ++pos) {
        SCOPED_TRACE(pos);
        std::vector<std::uint8_t> bad = good;
        bad[pos] ^= 0x80;
        manager.boxes.clear();
        manager.packets.clear();
        EXPECT_FALSE(Load(bad));
        EXPECT_EQ(manager.boxes, std::vector<std::string>{"settings.E10: " + expectedAt(pos)});
        EXPECT_EQ(&form->Parameters(), set);
        EXPECT_EQ(Values(), untouched);
        EXPECT_TRUE(manager.packets.empty());
    }
    // The trailer itself.
    std::vector<std::uint8_t> bad = good;
    bad.back() ^= 0x80;
    manager.boxes.clear();
    EXPECT_FALSE(Load(bad));
    EXPECT_EQ(manager.boxes, std::vector<std::string>{"settings.E10: Bad checksum"});
}

// The checksum closes the file: bytes after it, one or a large block, are
// damage like any other and change nothing.
TEST_F(FormFiles, BytesAfterTheChecksumAreRefusedAndChangeNothing)
{
    SetOwnValues();
    const std::vector<std::uint8_t> good = Save();
    form->Parameters().Initialize();
    const std::vector<std::int64_t> untouched = Values();
    const TParamMgr *set = &form->Parameters();
    for (std::size_t appended : {std::size_t{1}, std::size_t{5} << 20}) {
        SCOPED_TRACE(appended);
        std::vector<std::uint8_t> bad = good;
        bad.resize(good.size() + appended, 0);
        manager.boxes.clear();
        manager.packets.clear();
        EXPECT_FALSE(Load(bad));
        EXPECT_EQ(manager.boxes, std::vector<std::string>{"settings.E10: Data after the checksum"});
        EXPECT_EQ(&form->Parameters(), set);
        EXPECT_EQ(Values(), untouched);
        EXPECT_TRUE(manager.packets.empty());
    }
}

TEST_F(FormFiles, AnotherFileIdIsRefusedBeforeAnyRecordIsRead)
{
    SetOwnValues();
    const std::vector<std::int64_t> own = Values();
    std::size_t readTo = 0;
    EXPECT_FALSE(Load(SettingsFile({{96, 2, "00 40"}}, "3.02", "[Other]"), &readTo));
    EXPECT_EQ(readTo, 144u);
    EXPECT_EQ(manager.boxes, std::vector<std::string>{"settings.E10: Invalid file ID"});
    EXPECT_EQ(Values(), own);
}

TEST_F(FormFiles, UnknownRecordsAreReadPastAndMissingOnesKeepTheirDefaults)
{
    SetOwnValues();
    // An unknown id (also one beyond 16 bits) between known ones; the file
    // lacks most of the set.
    EXPECT_TRUE(Load(SettingsFile(
        {{500, 3, "AA BB CC"}, {96, 2, "02 00"}, {0x10060, 2, "11 11"}, {5000, 0, ""}, {112, 1, "09"}})));
    EXPECT_TRUE(manager.boxes.empty());
    EXPECT_EQ(Values(), (std::vector<std::int64_t>{4660, 512, 5, 7, 9, 9, 0}));
}

// A crafted count or record size ends at the end of the file with the
// stream's read error; nothing is sized after them.
TEST_F(FormFiles, CraftedCountsAndSizesEndInAReadError)
{
    SetOwnValues();
    const std::vector<std::int64_t> own = Values();
    std::vector<std::uint8_t> hugeCount = SettingsFile({});
    hugeCount.resize(144);
    for (std::uint8_t b : LittleEndian(0xFFFFFFFF))
        hugeCount.push_back(b);
    std::vector<std::uint8_t> hugeSize = Bytes(HeaderHex("[Unit]", "3.02"));
    for (std::uint32_t word : {1u, 500u, 0xFFFFFFF0u})
        for (std::uint8_t b : LittleEndian(word))
            hugeSize.push_back(b);
    hugeSize.resize(hugeSize.size() + 10000, 0x55);
    for (const auto &file : {hugeCount, hugeSize}) {
        manager.boxes.clear();
        EXPECT_FALSE(Load(file));
        EXPECT_EQ(manager.boxes, std::vector<std::string>{"settings.E10: Stream read error"});
        EXPECT_EQ(Values(), own);
    }
}

// Another version reads 3888 to 3890 through the renumbering of the older
// list values; every other id, and the same ids of this version, as stored.
TEST_F(FormFiles, OtherVersionsLoadTheRenumberedListsTheLegacyWay)
{
    // Lists of the same items at both ends of the range and just outside it.
    for (std::uint16_t id : {3887, 3890, 3891}) {
        auto *other = form->Parameters().Add(
            std::make_unique<TListParameter>(id, "Other", std::vector<std::string>{}, 0, 1, 0));
        for (int v : {0, 53, 54, 80})
            other->AddItem("Item " + std::to_string(v), v);
    }
    const struct {
        const char *version;
        std::vector<std::int64_t> values; // 3887, 3888, 3890, 3891
    } cases[] = {
        {"1.00", {54, 80, 80, 54}}, // 54 + 26 in the renumbered lists only
        {"3.02", {54, 54, 54, 54}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_TRUE(Load(SettingsFile(
            {{3887, 1, "36"}, {3888, 1, "36"}, {3890, 1, "36"}, {3891, 1, "36"}, {96, 2, "00 41"}},
            c.version)));
        EXPECT_EQ((std::vector<std::int64_t>{Value(3887), Value(3888), Value(3890), Value(3891)}), c.values);
        EXPECT_EQ(Value(96), 65);
    }
    // An old value with no item selects the default there; as a value of
    // this version it is refused.
    EXPECT_TRUE(Load(SettingsFile({{3888, 1, "07"}}, "1.00")));
    EXPECT_EQ(Value(3888), 0);
    form->Parameters().SetIntValue(3888, 80);
    EXPECT_FALSE(Load(SettingsFile({{3888, 1, "07"}}, "3.02")));
    EXPECT_EQ(Value(3888), 80);
    ASSERT_EQ(manager.boxes.size(), 1u);
}

// A parameter error raised by a value ends the load with its own message.
TEST_F(FormFiles, AValueOutOfRangeEndsTheLoad)
{
    SetOwnValues();
    const std::vector<std::int64_t> own = Values();
    EXPECT_FALSE(Load(SettingsFile({{1, 2, "00 07"}, {96, 2, "00 01"}})));
    ASSERT_EQ(manager.boxes.size(), 1u);
    EXPECT_NE(manager.boxes[0].find("Frame Size"), std::string::npos) << manager.boxes[0];
    EXPECT_EQ(Values(), own);
}

TEST_F(FormFiles, ReportListsThePrintableSettingsOfReportGroups)
{
    SetOwnValues();
    EXPECT_EQ(Report(), "[Unit]\r\n"
                        "Velmora,Orvelin,Report,csv,3.02\r\n"
                        "[MODULE_INFO]\r\n"
                        "Unit 1,258\r\n"
                        "[Ethernet Settings]\r\n"
                        "Frame Size,1500\r\n"
                        "Scratch,8\r\n"
                        "[Test Pattern Settings]\r\n"
                        "10\r\n");
}

TEST_F(FormFiles, ReportWithoutReportGroupsHasTheHeadOnly)
{
    form->Parameters().Clear();
    form->Parameters().Add(
        std::make_unique<TIntParameter>(112, "Local", 3, 0, 255, framework::fpDecimal, 1, 0));
    EXPECT_EQ(Report(), "[Unit]\r\n"
                        "Velmora,Orvelin,Report,csv,3.02\r\n"
                        "[MODULE_INFO]\r\n"
                        "Unit 1\r\n");
}

// ---- To the module ------------------------------------------------------------

// One parameter in each group whose place in the order is special, and a
// few around them; the packet ids are the mapped ones (44 -> 1, 42 and 43 -> 6).
class SendOrder : public FormFiles
{
  protected:
    void SetUp() override
    {
        FormFiles::SetUp();
        static const bool added = [] {
            framework::AddSetDataEntry(44, 5000);
            framework::AddSetDataEntry(50, 5001);
            framework::AddSetDataEntry(45, 5002);
            return true;
        }();
        (void)added;
        for (std::uint16_t id : {432, 48, 64, 129, 128, 131, 400, 1740, 1752, 5000, 5001, 5002})
            form->Parameters().Add(std::make_unique<TIntParameter>(id, "P" + std::to_string(id), 1, 0, 255,
                                                                   framework::fpDecimal, 1, 0));
    }
};

const std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> kAllPackets = {
    {0, {1}},    {1, {5000}},       {49, {1740}}, {50, {5001}}, {1, {432}}, {2, {48}},
    {3, {64}},   {4, {96, 97, 99}}, {5, {}},      {6, {129}},   {6, {128}}, {7, {145}},
    {15, {400}}, {6, {131}},        {45, {5002}}, {53, {1752}},
};

std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> Sent(const Manager &m)
{
    std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> out;
    for (const Packet &p : m.packets)
        out.emplace_back(p.group, p.items);
    return out;
}

TEST_F(SendOrder, GroupsGoInTheirOrderAndNoSetStaysBehind)
{
    manager.opelogEnabled = 0;
    form->SendAllSettings();
    // Group 5 holds only 112, which is never sent: no packet.
    auto expected = kAllPackets;
    expected.erase(expected.begin() + 8);
    EXPECT_EQ(Sent(manager), expected);
}

TEST_F(SendOrder, ARefusedGroupEndsTheRun)
{
    manager.opelogEnabled = 0;
    manager.refuseGroup = 6; // 42 is the first to go as 6
    try {
        form->SendAllSettings();
        FAIL() << "no error";
    } catch (const EParameterError &e) {
        EXPECT_EQ(e.Message(), "Error on sending data (code=1002)");
    }
    auto expected = kAllPackets;
    expected.resize(8);
    EXPECT_EQ(Sent(manager), expected);
}

TEST_F(SendOrder, InitialiseResetsSendsAndThenRunsTheHook)
{
    manager.opelogEnabled = 0;
    SetOwnValues();
    form->InitSettings();
    EXPECT_EQ(Values(), (std::vector<std::int64_t>{4660, 64, 5, 7, 3, 9, 0}));
    EXPECT_EQ(form->logCalls, std::vector<bool>{false});
    EXPECT_EQ(manager.packets.size(), kAllPackets.size() - 1);
    EXPECT_EQ(form->packetsAtInitHook, static_cast<int>(kAllPackets.size() - 1));
}

} // namespace

namespace
{

// A decoder that writes the setting as the command that sets it.
std::string SetCommand(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return header + " " + params.FindFromID(static_cast<std::uint16_t>(tag))->RemoteValue();
}

class Opelog : public FormFiles
{
  protected:
    void SetUp() override
    {
        FormFiles::SetUp();
        // Only these decoders: the window's common ones would answer for 112.
        form->RemoteTable().Clear();
        form->RemoteTable().AddDecoder(":FRAME:SIZE", framework::rtSetting, 96, SetCommand);
        form->RemoteTable().AddDecoder(":SCRATCH", framework::rtSetting, 99, SetCommand);
        form->RemoteTable().AddDecoder(":LOCAL", framework::rtSetting, 112, SetCommand);
        form->RemoteTable().AddDecoder(":MODEL", framework::rtOpeStart, 1, SetCommand);
        form->Parameters().SetIntValue(96, 1500);
    }
};

TEST_F(Opelog, SentParametersAreLoggedUnderTheGroupTitle)
{
    // Group 4 sends 96, 97 and 99; 97 has no decoder.
    EXPECT_TRUE(form->SendParameters(4, form->Parameters(), true));
    EXPECT_EQ(manager.opelog, (std::vector<std::string>{"cmd ", "comment Ethernet Settings 0",
                                                        "cmd :FRAME:SIZE 1500", "cmd :SCRATCH 7"}));
    EXPECT_EQ(manager.packets.size(), 1u);

    // Group 0 has no title and its one parameter only a decoder of another
    // kind: nothing is logged.
    manager.opelog.clear();
    EXPECT_TRUE(form->SendParameters(0, form->Parameters(), true));
    EXPECT_TRUE(manager.opelog.empty());
}

TEST_F(Opelog, NothingIsLoggedUnlessAskedForSentAndEnabled)
{
    const struct {
        const char *what;
        int enabled;
        bool write;
        std::uint32_t group;
        std::uint16_t refuse;
    } cases[] = {
        {"not asked for", 1, false, 4, 0xFFFF},
        {"log off", 0, true, 4, 0xFFFF},
        {"nothing sent", 1, true, 5, 0xFFFF}, // 112 is never sent
        {"refused", 1, true, 4, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        manager.opelog.clear();
        manager.opelogEnabled = c.enabled;
        manager.refuseGroup = c.refuse;
        try {
            form->SendParameters(c.group, form->Parameters(), c.write);
        } catch (const EParameterError &) {
            EXPECT_EQ(c.refuse, c.group);
        }
        EXPECT_TRUE(manager.opelog.empty());
    }
}

// The lines of a group's parameters without sending them, also of those
// that are never sent; ids the set lacks are passed over.
TEST_F(Opelog, WriteOperationLogSendsNothing)
{
    auto view = form->Parameters().ExportByID({112, 96});
    EXPECT_TRUE(form->WriteOperationLog(4, *view));
    EXPECT_EQ(manager.opelog,
              (std::vector<std::string>{"cmd ", "comment Ethernet Settings 0", "cmd :FRAME:SIZE 1500"}));
    manager.opelog.clear();
    EXPECT_TRUE(form->WriteOperationLog(5, form->Parameters()));
    EXPECT_EQ(manager.opelog, (std::vector<std::string>{"cmd ", "comment Port Settings 0", "cmd :LOCAL 3"}));
    EXPECT_TRUE(manager.packets.empty());
}

} // namespace

namespace
{

namespace fs = std::filesystem;

// The report script the build's program folder ships.
fs::path ShippedReportScript()
{
    return fs::path(ORVELIN_BUILD_PROGRAM_DIR) / "Report" / "make_report.lua";
}

// The report script hand-over in a program folder of its own: the script
// named by the hand-over writes the `report` table to a file of the test.
class ReportScript : public FormFiles
{
  protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "form_files_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::create_directories(dir / "prog" / "Report");
        fs::create_directories(dir / "prog" / "Log");
        const char *previous = std::getenv("ORVELIN_PROGRAM_DIR");
        if (previous != nullptr)
            savedProgramDir = previous;
        setenv("ORVELIN_PROGRAM_DIR", (dir / "prog").c_str(), 1);
        std::ofstream(dir / "prog" / "Ver.txt") << "Orvelin,ALLVERSION,x,5.6.7\r\n";
        FormFiles::SetUp();
    }
    void TearDown() override
    {
        FormFiles::TearDown();
        if (savedProgramDir.empty())
            unsetenv("ORVELIN_PROGRAM_DIR");
        else
            setenv("ORVELIN_PROGRAM_DIR", savedProgramDir.c_str(), 1);
        fs::remove_all(dir);
    }

    void WriteScript(const std::string &text)
    {
        std::ofstream(dir / "prog" / "Report" / "make_report.lua") << text;
    }
    bool Run() { return AppInstance->DoSave(kChannel, nullptr, "C:\\Reports\\Run1", kReport); }
    std::string Read(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
    std::string savedProgramDir;
};

TEST_F(ReportScript, TheScriptGetsTheReportTable)
{
    const fs::path out = dir / "out.txt";
    WriteScript("local f = assert(io.open('" + out.string() +
                "', 'w'))\n"
                "for _, k in ipairs({'directory', 'file_name', 'file_path', 'unit_id', 'module_name',\n"
                "                    'module_type', 'installer_version'}) do\n"
                "  f:write(k, '=', tostring(report[k]), ' ', type(report[k]), '\\n')\n"
                "end\n"
                "f:close()\n");
    EXPECT_TRUE(Run());
    EXPECT_EQ(Read(out), "directory=C:\\Reports\\Run1 string\n"
                         "file_name=Run1_U010101 string\n"
                         "file_path=C:\\Reports\\Run1\\Run1_U010101 string\n"
                         "unit_id=1 number\n"
                         "module_name=100GbE string\n"
                         "module_type=E100G string\n"
                         "installer_version=5.6.7 string\n");
    EXPECT_TRUE(fs::is_directory(dir / "prog" / "Drive_C" / "Reports" / "Run1"));
    EXPECT_FALSE(fs::exists(dir / "prog" / "Log" / "ReportError.log"));
    EXPECT_TRUE(manager.boxes.empty());
}

// A failing or missing script gives false and one line each in the error
// log, which grows; no message box.
TEST_F(ReportScript, FailuresAreAppendedToTheErrorLog)
{
    WriteScript("error('no template')\n");
    EXPECT_FALSE(Run());
    fs::remove(dir / "prog" / "Report" / "make_report.lua");
    EXPECT_FALSE(Run());
    const std::string log = Read(dir / "prog" / "Log" / "ReportError.log");
    const std::regex line(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] [^\r\n]+\r\n)");
    std::smatch first;
    ASSERT_TRUE(std::regex_search(log, first, line)) << log;
    EXPECT_EQ(first.position(0), 0);
    EXPECT_NE(first.str().find("no template"), std::string::npos) << log;
    const std::string rest = first.suffix();
    std::smatch second;
    ASSERT_TRUE(std::regex_match(rest, second, line)) << log;
    EXPECT_NE(rest.find("make_report.lua"), std::string::npos) << log;
    EXPECT_TRUE(manager.boxes.empty());
}

// The script the program folder ships: the report variables as a text file
// in the result folder.
TEST_F(ReportScript, TheShippedScriptWritesTheReportVariables)
{
    fs::copy_file(ShippedReportScript(), dir / "prog" / "Report" / "make_report.lua",
                  fs::copy_options::overwrite_existing);
    const fs::path folder = dir / "Result" / "Run1";
    ASSERT_TRUE(AppInstance->DoSave(kChannel, nullptr, folder.string(), kReport));
    EXPECT_EQ(Read(folder / "Run1_U010101.txt"), "[Report]\r\n"
                                                 "module_name=100GbE\r\n"
                                                 "module_type=E100G\r\n"
                                                 "unit_id=1\r\n"
                                                 "installer_version=5.6.7\r\n"
                                                 "directory=" +
                                                     folder.string() +
                                                     "\r\n"
                                                     "file_name=Run1_U010101\r\n"
                                                     "file_path=" +
                                                     (folder / "Run1_U010101").string() + "\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(dir / "prog" / "Log" / "ReportError.log"));
    EXPECT_TRUE(manager.boxes.empty());
}

// A report that fails leaves nothing it made: the folders the save created
// go with what the script wrote into them; a folder that was there stays,
// and the shipped script removes a file it could not finish.
TEST_F(ReportScript, AFailedReportLeavesNoFolderBehind)
{
    struct Case {
        const char *name;
        const char *script; // nullptr: the shipped one; "": none
        bool folderExisted;
    };
    const Case cases[] = {
        {"no script", "", false},
        {"script error after writing", "io.open(report.file_path .. '.txt', 'w'):write('x')\nerror('late')\n",
         false},
        {"shipped script without its report", nullptr, true},
        {"existing folder kept", "error('late')\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path parent = dir / "Result";
        fs::remove_all(parent);
        const fs::path folder = parent / "Deep" / "Run2";
        if (c.folderExisted) {
            fs::create_directories(folder);
            std::ofstream(folder / "keep.txt") << "k";
        }
        const fs::path script = dir / "prog" / "Report" / "make_report.lua";
        fs::remove(script);
        if (c.script == nullptr) {
            // The shipped script, with the hand-over's table taken away.
            std::ifstream in(ShippedReportScript(), std::ios::binary);
            std::stringstream text;
            text << "report.unit_id = nil\n" << in.rdbuf();
            WriteScript(text.str());
        } else if (*c.script != '\0') {
            WriteScript(c.script);
        }
        EXPECT_FALSE(AppInstance->DoSave(kChannel, nullptr, folder.string(), kReport));
        if (c.folderExisted) {
            EXPECT_EQ(Read(folder / "keep.txt"), "k");
            EXPECT_FALSE(fs::exists(folder / "Run2_U010101.txt"));
        } else {
            EXPECT_FALSE(fs::exists(parent / "Deep"));
        }
        EXPECT_TRUE(manager.boxes.empty());
    }
    EXPECT_TRUE(fs::exists(dir / "prog" / "Log" / "ReportError.log"));
}

} // namespace
