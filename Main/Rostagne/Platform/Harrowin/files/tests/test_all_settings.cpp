// The all-settings file: the index file's bytes, the checks when opening it,
// the change mask, the channel files and their retries, and damaged files.
#include "CQvAmHarrowin.h"
#include "CQvApAppModuleMng.h"
#include "CQvFlFileMng.h"
#include "CQvVerDB.h"
#include "FakeAppModuleHost.h"
#include "FakeCallLog.h"
#include "QvFlIndexFile.h"

#include "port/msgbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using Bytes = std::vector<uint8_t>;

// Turns a small integer into a handle type. The tests compare such handles and print them as
// numbers, and do not use them as addresses.
template <typename H> H Handle(uintptr_t value)
{
    return reinterpret_cast<H>(value);
}

// The call logs print handles in decimal, so 0x101 shows up as 257 and 0x301 as 769 in the
// expected strings further down.
const HQVCHANNEL kChannelA = Handle<HQVCHANNEL>(0x101);
const HQVCHANNEL kChannelB = Handle<HQVCHANNEL>(0x301);

// A composition made by hand: units with their main-frame module, slots
// with a module each and the module's channels.
class Composition
{
  public:
    // The unit id is taken after the unit is stored, so ids count from 1. With a null `mainFrame`
    // the unit keeps a null lpModuleInfo, which is how a test gets a composition that has a unit
    // but no main frame.
    QVUNITINF *AddUnit(const char *mainFrame)
    {
        QVUNITINF &unit = m_units.emplace_back();
        unit.dwUnitID = static_cast<uint32_t>(m_units.size());
        unit.lpCompositInfo = &m_info;
        if (mainFrame != nullptr)
            unit.lpModuleInfo = Module(mainFrame, 0, {});
        m_info.aUnitInfo[m_info.nUnitCount++] = &unit;
        return &unit;
    }
    // A slot holding `module` (null: an empty slot) in slot number `number`.
    QVMODULEINFO *AddSlot(QVUNITINF *unit, int32_t number, const char *module,
                          std::vector<HQVCHANNEL> channels, std::vector<uint16_t> options = {})
    {
        // Two numberings meet here. The slot id is the position within the unit, counted from 1,
        // while `number` goes into the module as lSlotNumber. Adding slot numbers 1 and 3 gives
        // the ids 1 and 2, and the index file records both values.
        QVSLOTINFO &slot = m_slots.emplace_back();
        slot.dwSlotID = static_cast<uint32_t>(unit->nSlotCount + 1);
        slot.lpUnitInfo = unit;
        // An empty slot has no module, so channels listed for it would get a null lpModuleInfo as
        // well.
        slot.lpModuleInfo = module != nullptr ? Module(module, number, options) : nullptr;
        for (HQVCHANNEL handle : channels) {
            QVCHANNELINFO &channel = m_channels.emplace_back();
            channel.dwChannelID = static_cast<uint32_t>(slot.nChannelCount + 1);
            channel.hChannel = handle;
            channel.lpSlotInfo = &slot;
            channel.lpModuleInfo = slot.lpModuleInfo;
            slot.aChannelInfo[slot.nChannelCount++] = &channel;
        }
        unit->aSlotInfo[unit->nSlotCount++] = &slot;
        return slot.lpModuleInfo;
    }
    // Finds a channel by its handle with a linear search. An unknown handle gives null, which
    // FakeHost passes on as the answer for a channel outside the composition.
    const QVCHANNELINFO *Channel(HQVCHANNEL handle) const
    {
        for (const QVCHANNELINFO &channel : m_channels)
            if (channel.hChannel == handle)
                return &channel;
        return nullptr;
    }
    const QVCOMPOSITEINFO *Info() const { return &m_info; }

  private:
    // Relies on emplace_back() zeroing the new record: the name is cut to one byte less than its
    // array, so the last byte stays zero as the terminator. Options keep their positions, so
    // {0x11, 0, 0x22} leaves a gap at index 1, and entries after the tenth are dropped.
    QVMODULEINFO *Module(const char *name, int32_t number, const std::vector<uint16_t> &options)
    {
        QVMODULEINFO &module = m_modules.emplace_back();
        module.lSlotNumber = number;
        std::memcpy(module.szModuleName, name, std::min(std::strlen(name), sizeof module.szModuleName - 1));
        for (std::size_t i = 0; i < options.size() && i < 10; ++i)
            module.aOptionInfo[i].nOptionNumber = options[i];
        return &module;
    }

    QVCOMPOSITEINFO m_info{};
    // The parts point at one another, so their addresses must not change while more are added. A
    // deque keeps existing elements in place on emplace_back, where a growing vector would move
    // them and leave the links dangling.
    std::deque<QVUNITINF> m_units;
    std::deque<QVSLOTINFO> m_slots;
    std::deque<QVCHANNELINFO> m_channels;
    std::deque<QVMODULEINFO> m_modules;
};

// The module application of the tests: it writes a payload of its own per
// channel through the manager's file channel and reads it back, as a
// plug-in does through AmIfWriteFile and AmIfReadFile.
struct FakeApplication {
    // The manager whose WriteFile and ReadFile the fake entry points call. Resetting g_app clears
    // this pointer, so a fixture has to set it again afterwards.
    CQvFlFileMng *files = nullptr;
    uint32_t applicationId = 0x4E34;
    // Scripted results per channel. A channel listed here, or in openResult for opening, gets that
    // code back without a byte being written or read, even if the code is 0.
    std::map<HQVCHANNEL, int32_t> saveResult;
    std::map<HQVCHANNEL, int32_t> openResult;
    // Filled after both reads of a channel file succeeded, so an entry here proves that the length
    // and the text came back.
    std::map<HQVCHANNEL, std::string> restored;
    std::vector<std::string> calls;
    QVAPPINFO info{};
    // The "E4" here is the extension that the channel files carry, as in Setup1_U010101.E4.
    QVFILEDATATYPEINFO settings = {40002,   "Setting", TRUE, FALSE, FALSE, "E4",
                                   nullptr, nullptr,   TRUE, TRUE,  FALSE};
};
// The entry points are plain functions without a context argument, so their state has to be
// global. The fixture's SetUp replaces it with a fresh object, so that scripts and logs of one
// test do not reach the next.
FakeApplication g_app;

// The text contains the handle, so channel files that were swapped on opening would restore the
// wrong text and be noticed. For 0x101 it is "settings of channel 257", 23 characters.
std::string Payload(HQVCHANNEL channel)
{
    return "settings of channel " + std::to_string(reinterpret_cast<uintptr_t>(channel));
}

// Makes one log line from what the manager passed in, for instance "257 Setup1_U010101.E4 40001
// binary". The callers put "save " or "open " in front.
std::string Describe(HQVCHANNEL channel, const char *path, const QVFILEDATATYPEINFO *type)
{
    return std::to_string(reinterpret_cast<uintptr_t>(channel)) + " " + (path != nullptr ? path : "(null)") +
           " " + std::to_string(type->dwDataTypeID) + (type->bBinaryFileType ? " binary" : "");
}

// Builds the record anew on each call, so a changed applicationId takes effect at once. The
// pointer leads into g_app and stays usable after the call returns.
QVAPPINFO *FakeApplicationInfo()
{
    g_app.info = QVAPPINFO{g_app.applicationId, "Fake", "1.00", "", ""};
    return &g_app.info;
}
int32_t FakeTypeCount(HQVCHANNEL)
{
    return 1;
}
QVFILEDATATYPEINFO *FakeTypeInfo(HQVCHANNEL, int32_t index)
{
    return index == 0 ? &g_app.settings : nullptr;
}
// Logs the call before looking at the script, so refused attempts are counted too. A successful
// save writes one length byte and then the text, which limits the payload to 255 bytes; `file` is
// handed back to the manager unopened.
int32_t FakeFileSave(HQVCHANNEL channel, void *file, const char *path, QVFILEDATATYPEINFO *type)
{
    g_app.calls.push_back("save " + Describe(channel, path, type));
    auto scripted = g_app.saveResult.find(channel);
    if (scripted != g_app.saveResult.end())
        return scripted->second;
    const std::string payload = Payload(channel);
    const uint8_t length = static_cast<uint8_t>(payload.size());
    int32_t code = g_app.files->WriteFile(file, &length, 1);
    return code != 0 ? code : g_app.files->WriteFile(file, payload.data(), length);
}
// Mirrors FakeFileSave: it reads the length byte, then that many characters. If the first read
// fails, the second is skipped and its code is returned. The manager's retries can be counted from
// the log because the line is added before the scripted result is looked up.
int32_t FakeFileOpen(HQVCHANNEL channel, void *file, const char *path, QVFILEDATATYPEINFO *type)
{
    g_app.calls.push_back("open " + Describe(channel, path, type));
    auto scripted = g_app.openResult.find(channel);
    if (scripted != g_app.openResult.end())
        return scripted->second;
    uint8_t length = 0;
    int32_t code = g_app.files->ReadFile(file, &length, 1);
    std::string payload(length, '\0');
    if (code == 0)
        code = g_app.files->ReadFile(file, payload.data(), length);
    if (code == 0)
        g_app.restored[channel] = payload;
    return code;
}

// A sub-manager with a setting block of 4 bytes, as the buzzer manager has.
class BlockSubManager : public CQvSubMng
{
  public:
    // The local array hides the member of the same name, so the member keeps nothing from a save
    // and can hold only what LoadSetting read.
    int SaveSetting(CQvFlFile *file, uint32_t flag, uint32_t value) override
    {
        saved.push_back({flag, value});
        const uint8_t block[4] = {0x01, 0x02, 0x03, 0x04};
        return file->Write(block, sizeof block);
    }
    // `result` points to the change mask, one bit per slot number; 0xDEAD marks a call made
    // without it. The member block is zeroed before the read so old bytes cannot pass for loaded
    // ones. The call is recorded before reading, so a read that fails still counts in `loaded`.
    int LoadSetting(CQvFlFile *file, uint32_t flag, uint32_t value, void *result) override
    {
        loaded.push_back({flag, value});
        mask = result != nullptr ? *static_cast<uint32_t *>(result) : 0xDEAD;
        std::memset(block, 0, sizeof block);
        return file->Read(block, sizeof block);
    }
    std::vector<std::pair<uint32_t, uint32_t>> saved, loaded;
    uint32_t mask = 0;
    uint8_t block[4] = {};
};

// Replaces the surroundings of the file manager and records what it shows, logs and waits for.
// Without `modules` the channels come from `bound` and share one table of entry points; with
// `modules` the base class answers from the module-application manager.
class FakeHost : public IQvFlFileHost
{
  public:
    const QVCOMPOSITEINFO *GetCompositionInfo() override { return composition; }
    const QVCHANNELINFO *GetChannelInfo(HQVCHANNEL channel) override
    {
        // The search goes through `parts`, so `parts` has to be set whenever `composition` is.
        return composition != nullptr ? parts->Channel(channel) : nullptr;
    }
    // With `modules`, the bound channels and their plug-ins are the
    // module-application manager's.
    CQvApAppModuleMng *GetAppModules() override { return modules; }
    std::vector<HQVCHANNEL> GetBoundChannels() override
    {
        return modules != nullptr ? IQvFlFileHost::GetBoundChannels() : bound;
    }
    CQvApIfAPIIF *GetChannelApp(HQVCHANNEL channel) override
    {
        if (modules != nullptr)
            return IQvFlFileHost::GetChannelApp(channel);
        return std::find(bound.begin(), bound.end(), channel) != bound.end() ? &app : nullptr;
    }
    bool IsPanelLock() override { return panelLock; }
    bool IsRemote() override { return remote; }
    // Keeps a box as "caption|text|style" in one string, which lets a test check all three in one
    // comparison. The answer 1 is IDOK.
    int MessageBox(HWND, const std::string &text, const std::string &caption, UINT style) override
    {
        boxes.push_back(caption + "|" + text + "|" + std::to_string(style));
        return 1;
    }
    HWND GetMainWindow() override { return nullptr; }
    void DebugLog(const std::string &text) override { debugLog.push_back(text); }
    void OperationLog(const std::string &text) override { operationLog.push_back(text); }
    void NotifyOpelogCommand(void *, const std::string &) override {}
    // Visits the sub-managers in list order and stops as soon as the visitor returns false, so a
    // failing block keeps the later ones from being visited.
    void ForEachSubManager(const std::function<bool(CQvSubMng &)> &visit) override
    {
        for (CQvSubMng *subManager : subManagers)
            if (!visit(*subManager))
                break;
    }
    void ShowWaitCursor(bool on) override { cursor.push_back(on); }
    void RepaintWindow(HWND) override {}
    void EnableWindow(HWND, bool) override {}
    // Does not sleep, so ten attempts cost no time. The counter goes up before the hook runs, so
    // the hook sees the number of the current wait: `waits == 3` holds during the third one.
    void WaitRetry() override
    {
        ++waits;
        if (onWait)
            onWait();
    }

    const QVCOMPOSITEINFO *composition = nullptr;
    const Composition *parts = nullptr;
    CQvApAppModuleMng *modules = nullptr;
    std::vector<HQVCHANNEL> bound;
    CQvApIfAPIIF app;
    bool panelLock = false;
    bool remote = false;
    std::vector<std::string> boxes, debugLog, operationLog;
    std::vector<CQvSubMng *> subManagers;
    std::vector<bool> cursor;
    int waits = 0;
    std::function<void()> onWait;
};

const std::string kInvalidFormat = "無効なファイル形式です";
// The style as it appears in the last part of a recorded box, so expected strings can be put
// together with it.
const std::string kErrorIcon = std::to_string(MB_ICONERROR);
const std::string kWarningIcon = std::to_string(MB_ICONWARNING);

class AllSettingsFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The test name is part of the folder name, which keeps tests apart. For a parameterised
        // test that name contains a slash, so the path gains a level, and create_directories makes
        // both.
        root = fs::temp_directory_path() /
               ("harrowin_all_settings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // The reset comes first because it clears the whole object, including the pointer to the
        // manager that the next line sets.
        g_app = FakeApplication{};
        g_app.files = &files;
        host.app.ApIfApplicationInfo = FakeApplicationInfo;
        host.app.ApIfGetFileDataTypeCount = FakeTypeCount;
        host.app.ApIfGetFileDataTypeInfo = FakeTypeInfo;
        host.app.ApIfFileSave = FakeFileSave;
        host.app.ApIfFileOpen = FakeFileOpen;
        // The file manager is itself one of the visited sub-managers. It adds no bytes of its own
        // to the index file: the expected 436 bytes end with the four of `block`.
        host.subManagers = {&files, &block};
        files.SetHost(&host);
    }
    void TearDown() override { fs::remove_all(root); }

    // Main frame "Orvelin" with a module in slot number 1 (one channel) and,
    // with `twoSlots`, one in slot number 3 with two options.
    void Compose(bool twoSlots)
    {
        QVUNITINF *unit = parts.AddUnit("Orvelin");
        parts.AddSlot(unit, 1, "MOD40GE", {kChannelA});
        host.bound = {kChannelA};
        if (twoSlots) {
            // The zero in the middle is an unused option position. The saved entry must hold two
            // option ids, 0x11 and 0x22, next to each other, with the gap left out.
            parts.AddSlot(unit, 3, "MODOTU4", {kChannelB}, {0x0011, 0, 0x0022});
            host.bound.push_back(kChannelB);
        }
        host.composition = parts.Info();
        host.parts = &parts;
    }
    std::string Path(const std::string &name) const { return (root / name).string(); }
    Bytes ReadAll(const std::string &name) const
    {
        std::ifstream in(root / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteAll(const std::string &name, const Bytes &bytes) const
    {
        std::ofstream out(root / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Drops what a save or an earlier open recorded, so the following open is judged by itself. It
    // leaves host.waits, host.cursor, block.saved and the scripted results alone; a test that
    // counts waits again has to set that counter back to 0 itself.
    void Forget()
    {
        g_app.restored.clear();
        g_app.calls.clear();
        host.boxes.clear();
        host.operationLog.clear();
        host.debugLog.clear();
        block.loaded.clear();
        block.mask = 0;
    }

    fs::path root;
    Composition parts;
    // `host` is declared before `files` and is therefore destroyed after it, so the manager's host
    // outlives the manager.
    FakeHost host;
    CQvFlFileMng files;
    BlockSubManager block;
};

// Overwrites in place and writes no terminator. The buffer must already reach past the end of the
// text, and the zero filling around it ends the string.
void PutText(Bytes &bytes, std::size_t offset, const std::string &text)
{
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}
// Stores the value with its lowest byte first, whatever the machine's own order: 129 becomes 81 00
// 00 00 and 0x7FFFFFFF becomes FF FF FF 7F.
void PutU32(Bytes &bytes, std::size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The one-slot file as the format lays it out, field by field at its offset.
Bytes OneSlotIndex(uint32_t applicationId)
{
    // 436 bytes are a 128-byte header, a 4-byte entry count, an entry of 300 bytes and the 4-byte
    // block. The entry is 12 bytes of head, a channel record of 284 (4 + 4 + 10 + 2 + 4 + 260) and
    // the 4-byte extra count.
    Bytes b(436, 0);
    PutText(b, 0, "Velmora;");
    PutText(b, 16, "Orvelin;");
    PutText(b, 32, "ALL_CND;");
    PutText(b, 48, "BIN;");
    PutText(b, 56, "01.00;");
    PutText(b, 64, ";");
    PutU32(b, 128, 1); // entry count
    PutU32(b, 132, 1); // slot number
    PutU32(b, 136, 1); // channel count
    PutU32(b, 140, applicationId);
    PutU32(b, 144, 1);                    // slot id
    PutU32(b, 148, 1);                    // channel id
    PutText(b, 152, "MOD40GE");           // 10 bytes, then 2 reserved
    PutU32(b, 164, 0);                    // option count
    // The first two digits after the U follow the slot number and not the slot id: slot number 3
    // gives U030101 although its slot id is 2.
    PutText(b, 168, "Setup1_U010101.E4"); // 260 bytes
    PutU32(b, 428, 0);                    // extra count
    b[432] = 0x01;                        // the sub-manager block
    b[433] = 0x02;
    b[434] = 0x03;
    b[435] = 0x04;
    return b;
}

TEST_F(AllSettingsFixture, OneSlotIndexFileHoldsTheDocumentedBytes)
{
    Compose(false);
    // The name has no extension, so the manager adds .CND. The same base name without it starts
    // the names of the channel files.
    ASSERT_EQ(files.SaveAllFile(Path("Setup1").c_str()), 0);

    EXPECT_EQ(ReadAll("Setup1.CND"), OneSlotIndex(g_app.applicationId));
    EXPECT_EQ(block.saved, (std::vector<std::pair<uint32_t, uint32_t>>{{1, qvfl::kIndexVersionValue}}));
    EXPECT_EQ(g_app.calls, std::vector<std::string>{"save 257 Setup1_U010101.E4 40001 binary"});
    const Bytes channelFile = ReadAll("Setup1_U010101.E4");
    ASSERT_FALSE(channelFile.empty());
    // Skips the length byte that FakeFileSave puts before the text.
    EXPECT_EQ(std::string(channelFile.begin() + 1, channelFile.end()), Payload(kChannelA));
    EXPECT_EQ(host.boxes, std::vector<std::string>{});
    // The wait cursor has to go on once and off once; a missing `false` would mean it stays on
    // after the save.
    EXPECT_EQ(host.cursor, (std::vector<bool>{true, false}));
}

TEST_F(AllSettingsFixture, TwoSlotFileRestoresBothChannels)
{
    Compose(true);
    // A bound channel of a second unit, in a slot of the same number as the
    // first unit's: only unit 1 is recorded.
    const HQVCHANNEL other = Handle<HQVCHANNEL>(0x901);
    parts.AddSlot(parts.AddUnit("Orvelin"), 1, "MOD40GE", {other});
    host.bound.push_back(other);
    // A name that already carries the extension keeps it as given.
    ASSERT_EQ(files.SaveAllFile(Path("Bench.cnd").c_str()), 0);
    ASSERT_FALSE(fs::exists(root / "Bench.cnd.CND"));

    const Bytes index = ReadAll("Bench.cnd");
    // Header, count, slot 1 (300 bytes), slot 3 with two option ids (304
    // bytes), the sub-manager block.
    ASSERT_EQ(index.size(), 128u + 4 + 300 + 304 + 4);
    // The second entry starts after the header, the count and the first entry: 128 + 4 + 300 =
    // 432.
    const std::size_t second = 132 + 300;
    Bytes expectedSecond(304, 0);
    PutU32(expectedSecond, 0, 3);
    PutU32(expectedSecond, 4, 1);
    PutU32(expectedSecond, 8, g_app.applicationId);
    PutU32(expectedSecond, 12, 2); // slot id
    PutU32(expectedSecond, 16, 1); // channel id
    PutText(expectedSecond, 20, "MODOTU4");
    // Offset 32 is the 12-byte head plus 20 bytes of the channel record. The ids take two bytes
    // each from 36, which moves the file name to 40; without options it would follow the count at
    // 36. That makes this entry 304 bytes long and not 300.
    PutU32(expectedSecond, 32, 2); // two option ids, packed to the front
    expectedSecond[36] = 0x11;
    expectedSecond[38] = 0x22;
    PutText(expectedSecond, 40, "Bench_U030101.E4");
    EXPECT_EQ(Bytes(index.begin() + second, index.begin() + second + 304), expectedSecond);

    Forget();
    ASSERT_EQ(files.OpenAllFile(Path("Bench.cnd").c_str()), 0);
    EXPECT_EQ(g_app.restored, (std::map<HQVCHANNEL, std::string>{{kChannelA, Payload(kChannelA)},
                                                                 {kChannelB, Payload(kChannelB)}}));
    EXPECT_EQ(g_app.calls, (std::vector<std::string>{"open 257 Bench_U010101.E4 40001 binary",
                                                     "open 769 Bench_U030101.E4 40001 binary"}));
    // Slots 1 and 3 unchanged; every slot number without an entry counts as changed.
    EXPECT_EQ(block.mask, 0xFFFAu);
    // The block is loaded with the same pair it was saved with, flag 1 and the index version, so a
    // sub-manager can tell by it which layout it has to read.
    EXPECT_EQ(block.loaded, (std::vector<std::pair<uint32_t, uint32_t>>{{1, qvfl::kIndexVersionValue}}));
    EXPECT_EQ(Bytes(block.block, block.block + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(host.boxes, std::vector<std::string>{});
    EXPECT_EQ(host.operationLog, std::vector<std::string>{});
}

TEST_F(AllSettingsFixture, ChangedCompositionIsReportedAndItsSlotsSkipped)
{
    Compose(true);
    ASSERT_EQ(files.SaveAllFile(Path("Setup1").c_str()), 0);
    std::error_code ec;
    // Copies the index file alone. The entries inside still name the Setup1 channel files, which
    // the second half of the test depends on.
    fs::copy_file(root / "Setup1.CND", root / "Setup2.CND", ec);
    ASSERT_FALSE(ec);

    // A further option in slot 3's module changes its channel record.
    Forget();
    // Channel() hands out const pointers, but the module lives in a non-const deque of the
    // fixture, so it may be changed through the cast.
    QVMODULEINFO *module = const_cast<QVMODULEINFO *>(parts.Channel(kChannelB)->lpSlotInfo->lpModuleInfo);
    // The record built from the live composition now has three option ids, 0x11, 0x22 and 0x33,
    // against two in the file, so slot 3 no longer matches. The open still returns 0 and warns
    // instead of refusing.
    module->aOptionInfo[5].nOptionNumber = 0x33;
    ASSERT_EQ(files.OpenAllFile(Path("Setup1").c_str()), 0);
    EXPECT_EQ(host.boxes,
              std::vector<std::string>{"Open|Module composition has changed.\nUnit 3|" + kWarningIcon});
    // Slot number n uses bit n - 1. With both slots unchanged the mask is 0xFFFA, bits 0 and 2
    // clear; slot 3 now counts as changed, and adding its bit 4 gives 0xFFFE.
    EXPECT_EQ(block.mask, 0xFFFEu);
    EXPECT_EQ(g_app.restored, (std::map<HQVCHANNEL, std::string>{{kChannelA, Payload(kChannelA)}}));

    // A renamed index file names other channel files: every slot changed,
    // no channel file loaded, the sub-manager blocks still are.
    Forget();
    // Takes the extra option back, so that the file name is the one difference left in the next
    // open.
    module->aOptionInfo[5].nOptionNumber = 0;
    ASSERT_EQ(files.OpenAllFile(Path("Setup2").c_str()), 0);
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Open|Module composition has changed.\nUnit 1\nUnit 3|" +
                                                   kWarningIcon});
    EXPECT_EQ(block.mask, 0xFFFFu);
    EXPECT_EQ(g_app.calls, std::vector<std::string>{});
    EXPECT_EQ(block.loaded.size(), 1u);

    // With the panel locked the same open shows nothing.
    Forget();
    // The lock suppresses the box but not the open itself, which still returns 0.
    host.panelLock = true;
    ASSERT_EQ(files.OpenAllFile(Path("Setup2").c_str()), 0);
    EXPECT_EQ(host.boxes, std::vector<std::string>{});
}

struct HeaderCase {
    // Also used as the end of the test's name, so it must be unique within the list and consist of
    // letters and digits.
    const char *name;
    std::size_t offset;
    const char *text; // written over the field, zero-padded to `width`
    std::size_t width;
    int32_t result;
    const char *box; // "" for none
    // Whether the invalid-format line goes to the operation log. A wrong version shows a box
    // without being logged, so this cannot be derived from `box`.
    bool logged;
};

// GoogleTest finds this function through the argument's type and uses it to print the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const HeaderCase &c, std::ostream *os)
{
    *os << c.name;
}

class HeaderCheck : public AllSettingsFixture, public ::testing::WithParamInterface<HeaderCase>
{
};

TEST_P(HeaderCheck, RefusesWhatIsNotThisSystemsAllSettingsFile)
{
    const HeaderCase &c = GetParam();
    Compose(false);
    ASSERT_EQ(files.SaveAllFile(Path("Setup1").c_str()), 0);
    Bytes bytes = ReadAll("Setup1.CND");
    // Clears the field before writing, since a shorter text would leave the end of the old one:
    // "Sorvel;" over "Orvelin;" would read "Sorvel;;".
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(c.offset), c.width, 0);
    PutText(bytes, c.offset, c.text);
    WriteAll("Setup1.CND", bytes);

    Forget();
    EXPECT_EQ(files.OpenAllFile(Path("Setup1.CND").c_str()), c.result);
    const std::vector<std::string> boxes =
        *c.box != '\0' ? std::vector<std::string>{std::string("Open|") + c.box + "|" + kErrorIcon}
                       : std::vector<std::string>{};
    EXPECT_EQ(host.boxes, boxes);
    EXPECT_EQ(host.operationLog,
              c.logged ? std::vector<std::string>{kInvalidFormat} : std::vector<std::string>{});
    // The blocks and the channel file are reached after the header has been accepted, so a refused
    // header must leave both counts at 0.
    EXPECT_EQ(block.loaded.size(), c.result == 0 ? 1u : 0u);
    EXPECT_EQ(g_app.restored.size(), c.result == 0 ? 1u : 0u);
}

const char *const kWrongType = "Error in opening file. Please check file type.";

// The company name is compared without regard to case, and the separator belongs to the field:
// "Orvelin" without its semicolon is refused. The two rows with result 0 show that a valid file
// still loads completely after the edit.
INSTANTIATE_TEST_SUITE_P(
    Fields, HeaderCheck,
    ::testing::Values(HeaderCase{"Company", 0, "Velmorb;", 16, 216, kWrongType, true},
                      HeaderCase{"CompanyInOtherCase", 0, "VELMORA;", 16, 0, "", false},
                      HeaderCase{"OtherMainFrame", 16, "Sorvel;", 16, 216, kWrongType, true},
                      HeaderCase{"ModelWithoutSeparator", 16, "Orvelin", 16, 216, kWrongType, true},
                      HeaderCase{"FileType", 32, "ONE_CND;", 16, 216, kWrongType, true},
                      HeaderCase{"Format", 48, "TXT;", 8, 216, kWrongType, true},
                      HeaderCase{"Version", 56, "01.01;", 8, 216, "Invalid version.", false},
                      HeaderCase{"CommentIsNotChecked", 64, "any text at all", 64, 0, "", false}),
    [](const ::testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.name); });

// Damaged entries: counts past the tables' sizes, a file name without its
// zero, a file that ends early, and entries that do not match.
struct DamageCase {
    const char *name;
    // Changes the saved bytes in place and may also shorten them, as the two rows for files that
    // end early do.
    std::function<void(Bytes &)> damage;
    const char *box;
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

class DamagedIndex : public AllSettingsFixture, public ::testing::WithParamInterface<DamageCase>
{
};

// The damage is done to a file the manager has just saved, so the one changed spot is the reason
// for the refusal. No application entry point and no sub-manager may be called, because the
// entries are checked before their contents are applied.
TEST_P(DamagedIndex, IsRefusedWithoutReadingPastTheTables)
{
    const DamageCase &c = GetParam();
    Compose(false);
    ASSERT_EQ(files.SaveAllFile(Path("Setup1").c_str()), 0);
    Bytes bytes = ReadAll("Setup1.CND");
    c.damage(bytes);
    WriteAll("Setup1.CND", bytes);

    Forget();
    EXPECT_EQ(files.OpenAllFile(Path("Setup1").c_str()), 216);
    EXPECT_EQ(host.boxes, std::vector<std::string>{std::string("Open|") + c.box + "|" + kErrorIcon});
    EXPECT_EQ(host.operationLog, std::vector<std::string>{kInvalidFormat});
    EXPECT_EQ(block.loaded.size(), 0u);
    EXPECT_EQ(g_app.calls, std::vector<std::string>{});
}

// The offsets are those of OneSlotIndex. Counts that would overrun a table give "File error.",
// while an entry count that differs from the composition gives "File unit mismatch.", however
// large it is. The two cuts fall inside the file name (300 lies between 168 and 428) and after two
// of the four count bytes.
INSTANTIATE_TEST_SUITE_P(
    Entries, DamagedIndex,
    ::testing::Values(
        DamageCase{"ChannelCount129", [](Bytes &b) { PutU32(b, 136, 129); }, "File error."},
        DamageCase{"ChannelCountHuge", [](Bytes &b) { PutU32(b, 136, 0xFFFFFFFF); }, "File error."},
        DamageCase{"OptionCount11", [](Bytes &b) { PutU32(b, 164, 11); }, "File error."},
        DamageCase{"FileNameWithoutZero", [](Bytes &b) { std::fill_n(b.begin() + 168, 260, 'A'); },
                   "File error."},
        DamageCase{"ExtraCount9", [](Bytes &b) { PutU32(b, 428, 9); }, "File error."},
        // One extra record whose pair count (the sub-manager block's place) is 9.
        DamageCase{"PairCount9",
                   [](Bytes &b) {
                       PutU32(b, 428, 1);
                       PutU32(b, 432, 9);
                   },
                   "File error."},
        DamageCase{"EndsInsideTheEntry", [](Bytes &b) { b.resize(300); }, "File error."},
        DamageCase{"EndsInsideTheCount", [](Bytes &b) { b.resize(130); }, "File error."},
        DamageCase{"EntryCount", [](Bytes &b) { PutU32(b, 128, 2); }, "File unit mismatch."},
        DamageCase{"EntryCountHuge", [](Bytes &b) { PutU32(b, 128, 0x7FFFFFFF); }, "File unit mismatch."},
        DamageCase{"SlotNumber", [](Bytes &b) { PutU32(b, 132, 2); }, "File unit mismatch."},
        DamageCase{"ApplicationId", [](Bytes &b) { PutU32(b, 140, 7); }, "Application mismatch."}),
    [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

TEST(IndexEntryReader, StopsAtTheFirstCountPastItsTable)
{
    // Reads from memory and counts what was taken: nothing past the count
    // that is refused.
    struct Case {
        Bytes bytes;
        int32_t result;
        std::size_t taken;
    };
    // Builds the start of an entry: 12 bytes of head (slot number, channel count, application id),
    // then 24 of the channel record (two ids, 12 bytes for the name and its reserve, the option
    // count). It stops before the option ids and the file name.
    auto entryWith = [](uint32_t channels, uint32_t options) {
        Bytes b;
        qvfl::AppendU32(b, 4);
        qvfl::AppendU32(b, channels);
        qvfl::AppendU32(b, 9);
        qvfl::AppendU32(b, 1);
        qvfl::AppendU32(b, 1);
        b.insert(b.end(), 12, 0);
        qvfl::AppendU32(b, options);
        return b;
    };
    // `taken` shows where reading ended. 129 channels are refused right after the 12-byte head; 11
    // options after 12 + 24 = 36 bytes. The last row has valid counts, so the reader goes on and
    // passes back the 215 of the short read.
    const Case cases[] = {
        {entryWith(129, 0), 216, 12},
        {entryWith(1, 11), 216, 12 + 24},
        {entryWith(1, 0), 215, 12 + 24}, // the file name is missing
    };
    for (const Case &c : cases) {
        std::size_t at = 0;
        // Copies what is left and reports 215 if that is less than asked for. `at` moves by the
        // bytes really copied, so it shows how far the reader got, and the source vector is not
        // overrun.
        auto read = [&](void *buffer, unsigned length) -> int32_t {
            const std::size_t n = std::min<std::size_t>(length, c.bytes.size() - at);
            std::memcpy(buffer, c.bytes.data() + at, n);
            at += n;
            return n == length ? 0 : 215;
        };
        QvFlSlotTableEntry entry;
        EXPECT_EQ(qvfl::ReadSlotEntry(read, entry), c.result);
        EXPECT_EQ(at, c.taken);
    }
}

TEST(IndexEntryReader, ReadsBackWhatTheWriterWrote)
{
    QvFlSlotTableEntry entry{};
    entry.slotNumber = 7;
    entry.channelCount = 2;
    entry.applicationId = 0x12345678;
    entry.channels[0].slotId = 3;
    entry.channels[0].channelId = 1;
    // Ten characters fill the name field of the file completely, so this covers a name that has no
    // zero after it there.
    std::memcpy(entry.channels[0].moduleName, "ABCDEFGHIJ", 10);
    entry.channels[0].optionCount = 10;
    for (uint16_t i = 0; i < 10; ++i)
        entry.channels[0].optionIds[i] = static_cast<uint16_t>(0x100 + i);
    std::strcpy(entry.channels[0].fileName, "a.E4");
    // The second channel has no options, so the two records differ in length, 304 and 284 bytes,
    // and a reader that assumed a fixed size would lose its place.
    entry.channels[1].channelId = 2;
    entry.extraCount = 8;
    // Extra record e gets e + 1 pairs, from 1 up to 8, with values that differ by position, so a
    // pair read into the wrong place changes the comparison.
    for (uint32_t e = 0; e < 8; ++e) {
        entry.extras[e].pairCount = e + 1;
        for (uint32_t p = 0; p <= e; ++p) {
            entry.extras[e].pairs[p][0] = e * 100 + p;
            entry.extras[e].pairs[p][1] = 0xFFFFFFFF - p;
        }
    }
    Bytes bytes;
    qvfl::AppendSlotEntry(bytes, entry);
    // The sum is 924 bytes: the head, a channel record with ten 2-byte ids, one without, the extra
    // count, eight pair counts, and 1 + 2 + ... + 8 = 36 pairs of 8 bytes.
    ASSERT_EQ(bytes.size(), 12u + (284 + 20) + 284 + 4 + 8 * 4 + 36 * 8);

    std::size_t at = 0;
    auto read = [&](void *buffer, unsigned length) -> int32_t {
        if (bytes.size() - at < length)
            return 215;
        std::memcpy(buffer, bytes.data() + at, length);
        at += length;
        return 0;
    };
    QvFlSlotTableEntry back;
    ASSERT_EQ(qvfl::ReadSlotEntry(read, back), 0);
    EXPECT_EQ(at, bytes.size());
    EXPECT_TRUE(CQvFlFileMng::IsSameSlotEntry(entry, back));
    EXPECT_EQ(back.channelCount, 2u);
    EXPECT_EQ(back.applicationId, 0x12345678u);
    // Flips one bit in the very last pair, so the comparison has to run to the end of the last
    // extra record to notice it.
    back.extras[7].pairs[7][1] ^= 1;
    EXPECT_FALSE(CQvFlFileMng::IsSameSlotEntry(entry, back));
}

// The set is replaced as a whole: a channel file that fails fails the save
// and leaves the set stored before exactly as it was (or, over nothing,
// nothing), with no file of the attempt left beside it.
TEST_F(AllSettingsFixture, FailedChannelFileFailsTheSaveAndKeepsTheOldSet)
{
    Compose(true);
    ASSERT_EQ(files.SaveAllFile(Path("Setup1").c_str()), 0);
    // Maps each file name in the folder to its content, so one comparison finds a changed file, a
    // missing one and a leftover of the failed attempt.
    const auto folderFiles = [&] {
        std::map<std::string, std::string> found;
        for (const fs::directory_entry &e : fs::directory_iterator(root)) {
            std::ifstream in(e.path(), std::ios::binary);
            found[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return found;
    };
    // Marked, so that a replacement could not pass for the old set.
    std::map<std::string, std::string> old = folderFiles();
    ASSERT_EQ(old.size(), 3u);
    // `bytes` refers into the map, so the expected content and the file on disk are marked
    // together.
    for (auto &[name, bytes] : old) {
        bytes = "old " + name;
        std::ofstream(root / name, std::ios::binary | std::ios::trunc) << bytes;
    }

    // Channel A comes first and saves without error before B fails with 7. That makes the test
    // meaningful: a finished new file for A already exists and must not replace the old one. The
    // application's own code is passed on as the result.
    g_app.saveResult[kChannelB] = 7;
    EXPECT_EQ(files.SaveAllFile(Path("Setup1").c_str()), 7);
    EXPECT_EQ(folderFiles(), old);
    EXPECT_EQ(host.debugLog,
              std::vector<std::string>{"アプリケーション用ファイルの保存に失敗しました [U01S03C01]"});

    host.debugLog.clear();
    // Nothing is stored under this name yet, so the failed save must not leave even one file of a
    // new set behind.
    EXPECT_EQ(files.SaveAllFile(Path("Setup2").c_str()), 7);
    EXPECT_EQ(folderFiles(), old);

    // An application without the save entry point fails with 8.
    host.debugLog.clear();
    g_app.saveResult.clear();
    host.app.ApIfFileSave = nullptr;
    EXPECT_EQ(files.SaveAllFile(Path("Setup1").c_str()), 8);
    EXPECT_EQ(folderFiles(), old);
    // Two lines for two channels: after the first has failed, the save still goes on to the
    // second.
    EXPECT_EQ(host.debugLog.size(), 2u);
}

TEST_F(AllSettingsFixture, IndexFileThatCannotBeMadeIsReportedAndNothingIsWritten)
{
    Compose(false);
    // The folder does not exist. The empty call lists below show that the index file is opened
    // before an application or a sub-manager is asked to write.
    EXPECT_EQ(files.SaveAllFile(Path("missing/Setup1").c_str()), 204); // bad path
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error|Error in opening file.|" + kErrorIcon});
    EXPECT_EQ(g_app.calls, std::vector<std::string>{});
    EXPECT_EQ(block.saved.size(), 0u);

    EXPECT_EQ(files.OpenAllFile(Path("Absent").c_str()), 203);
    EXPECT_EQ(host.boxes.back(), "Open|Error in opening file.|" + kErrorIcon);

    host.boxes.clear();
    // A null path is turned down with a code alone, without a box.
    EXPECT_EQ(files.SaveAllFile(nullptr), 3);
    EXPECT_EQ(files.OpenAllFile(nullptr), 3);
    EXPECT_EQ(host.boxes, std::vector<std::string>{});
}

TEST_F(AllSettingsFixture, WithoutCompositionOrMainFrameNothingIsDone)
{
    // Without a composition the two directions answer differently, 2 for saving and 5 for opening.
    // Once there is a unit that has no main-frame module, saving gives 5 as well.
    EXPECT_EQ(files.SaveAllFile(Path("Setup1").c_str()), 2);
    EXPECT_EQ(files.OpenAllFile(Path("Setup1").c_str()), 5);
    QVUNITINF *unit = parts.AddUnit(nullptr);
    parts.AddSlot(unit, 1, "MOD40GE", {kChannelA});
    host.composition = parts.Info();
    host.parts = &parts;
    EXPECT_EQ(files.SaveAllFile(Path("Setup1").c_str()), 5);
    EXPECT_FALSE(fs::exists(root / "Setup1.CND"));
    EXPECT_EQ(host.boxes, std::vector<std::string>{});
}

// Every channel file is tried; the first one that was not restored gives
// the result (after its retries), the sub-manager blocks are loaded all the same.
TEST_F(AllSettingsFixture, ChannelFilesAreRetriedWhileHeldAndMissingOnesReported)
{
    Compose(true);
    ASSERT_EQ(files.SaveAllFile(Path("Setup1").c_str()), 0);

    // Slot 1's file held by another opener for the whole time: ten attempts,
    // nine waits, then the mismatch box; slot 3's file missing.
    Forget();
    // A second opener in the same process. While it holds the file for reading, the manager's own
    // open fails with 212, the code that is retried.
    CQvFlFile holder;
    ASSERT_EQ(holder.OpenForRead(Path("Setup1_U010101.E4").c_str()), 0);
    fs::remove(root / "Setup1_U030101.E4");
    // Slot 1 fails with 212 and slot 3 with 203. The result is the 212, since the first failure
    // wins and later ones do not overwrite it.
    EXPECT_EQ(files.OpenAllFile(Path("Setup1").c_str()), 212);
    EXPECT_EQ(block.loaded.size(), 1u);
    EXPECT_EQ(host.waits, 9);
    EXPECT_EQ(host.boxes, (std::vector<std::string>{"Open|File unit mismatch.|" + kWarningIcon,
                                                    "Open|File open error.|" + kWarningIcon}));
    const std::string slot1 = "アプリケーション用ファイルの読込みに失敗しました [U01S01C01]";
    const std::string slot3 = "アプリケーション用ファイルの読込みに失敗しました [U01S03C01]";
    std::vector<std::string> expectedLog;
    // Each attempt logs the slot and the code in hexadecimal: 212 is D4 and 203 is CB. Ten
    // attempts for slot 1 give 20 lines; slot 3 adds one pair, because a missing file is not
    // retried. The debug log gets the slot line without the code, 11 in total.
    for (int i = 0; i < 10; ++i)
        expectedLog.insert(expectedLog.end(), {slot1, "ErrorCode = D4"});
    expectedLog.insert(expectedLog.end(), {slot3, "ErrorCode = CB"});
    EXPECT_EQ(host.operationLog, expectedLog);
    std::vector<std::string> expectedDebug(10, slot1);
    expectedDebug.push_back(slot3);
    EXPECT_EQ(host.debugLog, expectedDebug);
    EXPECT_EQ(g_app.restored.size(), 0u);

    // Released after the third attempt: the fourth loads it.
    holder.Close();
    ASSERT_EQ(holder.OpenForRead(Path("Setup1_U010101.E4").c_str()), 0);
    Forget();
    host.waits = 0;
    // Lets go of the file during the third wait, so attempts one to three fail and the fourth
    // succeeds.
    host.onWait = [&] {
        if (host.waits == 3)
            holder.Close();
    };
    // (Slot 3's file is still missing.)
    EXPECT_EQ(files.OpenAllFile(Path("Setup1").c_str()), 203);
    // Three waits belong to slot 1; the missing file adds none. With slot 1 restored in the end,
    // the 203 of slot 3 is the first failure left and becomes the result.
    EXPECT_EQ(host.waits, 3);
    EXPECT_EQ(g_app.restored, (std::map<HQVCHANNEL, std::string>{{kChannelA, Payload(kChannelA)}}));

    // The application itself meeting a lock violation is retried silently;
    // any other failure is not retried.
    Forget();
    host.waits = 0;
    host.onWait = nullptr;
    // Slot 3 needs a file again, so that its open reaches the application. The copied content does
    // not matter, because both channels have scripted results and read nothing.
    ASSERT_TRUE(fs::copy_file(root / "Setup1_U010101.E4", root / "Setup1_U030101.E4"));
    g_app.openResult = {{kChannelA, 213}, {kChannelB, 9}};
    EXPECT_EQ(files.OpenAllFile(Path("Setup1").c_str()), 213);
    EXPECT_EQ(host.waits, 9);
    // Counting the logged calls shows that the application itself is called again on each attempt:
    // ten times for the channel that returns 213, once for the one that returns 9.
    EXPECT_EQ(std::count(g_app.calls.begin(), g_app.calls.end(), "open 257 Setup1_U010101.E4 40001 binary"),
              10);
    EXPECT_EQ(std::count(g_app.calls.begin(), g_app.calls.end(), "open 769 Setup1_U030101.E4 40001 binary"),
              1);
    EXPECT_EQ(host.boxes, std::vector<std::string>{});

    // Only the later channel refused: the earlier one is restored, the
    // refusal is the result.
    Forget();
    g_app.openResult = {{kChannelB, 9}};
    EXPECT_EQ(files.OpenAllFile(Path("Setup1").c_str()), 9);
    EXPECT_EQ(g_app.restored, (std::map<HQVCHANNEL, std::string>{{kChannelA, Payload(kChannelA)}}));
    EXPECT_EQ(block.loaded.size(), 1u);
    EXPECT_EQ(host.boxes, std::vector<std::string>{});
}

TEST_F(AllSettingsFixture, SubManagerBlockThatEndsEarlyIsAFileError)
{
    Compose(false);
    ASSERT_EQ(files.SaveAllFile(Path("Setup1").c_str()), 0);
    Bytes bytes = ReadAll("Setup1.CND");
    // Cuts the four-byte block in half; the entry before it, which ends at 432, stays whole and
    // passes its checks.
    bytes.resize(bytes.size() - 2);
    WriteAll("Setup1.CND", bytes);

    Forget();
    EXPECT_EQ(files.OpenAllFile(Path("Setup1").c_str()), 216);
    EXPECT_EQ(block.loaded.size(), 1u);
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Open|File error.|" + kErrorIcon});
    // No channel file was opened, so the blocks are loaded before the channel files, and a block
    // that fails ends the open there.
    EXPECT_EQ(g_app.calls, std::vector<std::string>{});
}

// The fake plug-in, loaded and bound by the module-application manager,
// writes and reads its channels' settings through the file channel of the
// manager's own file sub-manager (its AmIf* file exports lead there).
using PluginHost = fakes::FakeAppModuleHost;

class PluginRoundTrip : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        root =
            fs::temp_directory_path() / ("harrowin_all_settings_plugin_" +
                                         std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(root);
        fs::create_directories(root);
        // The environment is set before the manager connects, so the plug-in finds its log path,
        // and a script setting from outside cannot influence the test.
        setenv("ORVELIN_FAKE_PLUGIN_LOG", (root / "calls.txt").c_str(), 1);
        unsetenv("ORVELIN_FAKE_PLUGIN_SCRIPT");
        // Ties the module name FAKEMOD, used for both slots below, to the plug-in's library. The
        // temporary stream is closed at the end of this statement, so the file is complete when
        // VDbLoadFile reads it.
        std::ofstream(root / "Ver.txt") << "FAKEMOD,INFO,TestFakeModuleApp.dll,Fake module\n";
        ASSERT_EQ(VDbLoadFile((root / "Ver.txt").c_str()), 0u);

        QVUNITINF *unit = parts.AddUnit("Orvelin");
        parts.AddSlot(unit, 1, "FAKEMOD", {kChannelA});
        parts.AddSlot(unit, 2, "FAKEMOD", {kChannelB});
        pluginHost.composition = parts.Info();
        ASSERT_EQ(modules.OnConnect(Handle<HWND>(0x5678)), 0);
        ASSERT_EQ(modules.GetChannels(), (std::vector<HQVCHANNEL>{kChannelA, kChannelB}));

        host.composition = parts.Info();
        host.parts = &parts;
        host.modules = &modules;
        // QvAmHarrowin() outlives the test, so its host has to be remembered and put back. Its own
        // Files member is used here and not a local manager, since the plug-in's file calls arrive
        // there.
        previousHost = CQvFlFile::GetHost();
        QvAmHarrowin().Files.SetHost(&host);
    }
    void TearDown() override
    {
        // Puts the old host back before this fixture's host is destroyed; otherwise the manager
        // would keep a pointer to a dead object.
        QvAmHarrowin().Files.SetHost(previousHost);
        modules.OnDisconnect();
        unsetenv("ORVELIN_FAKE_PLUGIN_LOG");
        fs::remove_all(root);
    }
    // Picks the read lines out of the plug-in's log. rfind with position 0 can match at the start
    // of the line alone, so it serves as a prefix test.
    std::vector<std::string> Reads() const
    {
        std::vector<std::string> reads;
        for (const std::string &line : fakes::ReadCalls((root / "calls.txt").string()))
            if (line.rfind("FileOpenRead", 0) == 0)
                reads.push_back(line);
        return reads;
    }

    fs::path root;
    Composition parts;
    // Must stay ahead of `modules`, whose initialiser takes its address and which has to be
    // destroyed first.
    PluginHost pluginHost;
    CQvApAppModuleMng modules{&pluginHost};
    FakeHost host;
    IQvFlFileHost *previousHost = nullptr;
};

TEST_F(PluginRoundTrip, OpenRestoresEveryChannelThePluginSaved)
{
    CQvFlFileMng &files = QvAmHarrowin().Files;
    ASSERT_EQ(files.SaveAllFile((root / "Bench").c_str()), 0);
    auto text = [this](const char *name) {
        std::ifstream in(root / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(text("Bench_U010101.dat"), "Fake settings " + fakes::Hex(kChannelA));
    EXPECT_EQ(text("Bench_U020101.dat"), "Fake settings " + fakes::Hex(kChannelB));

    ASSERT_EQ(files.OpenAllFile((root / "Bench.CND").c_str()), 0);
    // The first handle in a line is the channel the plug-in was called for, the second comes from
    // the file's content. They agree when a channel gets back the file it wrote, and the order is
    // that of the slots.
    EXPECT_EQ(Reads(),
              (std::vector<std::string>{
                  "FileOpenRead " + fakes::Hex(kChannelA) + " Fake settings " + fakes::Hex(kChannelA),
                  "FileOpenRead " + fakes::Hex(kChannelB) + " Fake settings " + fakes::Hex(kChannelB)}));
    EXPECT_EQ(host.boxes, std::vector<std::string>{});
}

} // namespace
