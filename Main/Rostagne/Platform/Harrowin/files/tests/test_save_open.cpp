// The Save and Open commands through scripted dialogs and an in-process
// plug-in: target and data-type choice, the steps back on cancel, the path
// rules and texts, and the single-module saves.
#include "CQvFlFileMng.h"
#include "QvFlDialogs.h"
#include "RecordingFileHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using files_test::Box;

namespace
{

// The dialogs as a script: each window takes the next answer of its kind
// (none left: cancel) and writes what it was shown to the host's trace.
class ScriptedDialogs : public IQvFlDialogs
{
  public:
    // The trace vector belongs to the host and is held by reference, so lines from the dialogs and
    // lines from the host form one sequence and a test can check the order between them.
    explicit ScriptedDialogs(std::vector<std::string> &trace) : m_trace(trace) {}

    // Returns 1 with `chosen` set to the scripted index, or 0 for cancel with `chosen` left as it
    // was. The window is traced before the answer is taken, so a cancelled window shows up in the
    // trace too.
    int32_t ShowSelectWindow(const QVFLSELECTREQUEST &request, int32_t *chosen) override
    {
        std::string line = "select \"" + std::string(request.lpszTitle) + "\"";
        // The first item opens the bracket and later ones are joined by a bar: two items with one
        // column give ` [Setting|Result] 1`.
        for (int32_t i = 0; i < request.nItemCount; ++i)
            line += (i == 0 ? " [" : "|") + Flat(request.lpszItems[i]);
        line += "] " + std::to_string(request.nColumnCount);
        m_trace.push_back(line);
        // These values are the same for target windows and data-type windows, so they are checked
        // here once instead of in each test.
        EXPECT_EQ(request.nInitialSelection, 0);
        EXPECT_EQ(request.nLayout1, 15);
        EXPECT_EQ(request.nLayout2, 768);
        // A negative entry is a scripted cancel and has to be removed, or the next window would be
        // cancelled by it as well. An empty script also cancels, but pop_front on an empty deque
        // is undefined, hence the inner test.
        if (selects.empty() || selects.front() < 0) {
            if (!selects.empty())
                selects.pop_front();
            return 0;
        }
        *chosen = selects.front();
        selects.pop_front();
        return 1;
    }
    // `name` comes in holding the proposed name and goes out holding the entered one. On cancel
    // the proposal stays in it.
    int RunFileNameInput(const std::string &title, const std::string &folder, std::string &name) override
    {
        // Kept before Answer overwrites `name`, and with its real time stamp, which the trace line
        // replaces by a placeholder.
        presets.push_back(name);
        m_trace.push_back("input " + title + " " + Relative(folder) + " " + Stamped(name));
        return Answer(names, name);
    }
    // Takes its answers from `listed`, not `names`, so a test can script the save and open windows
    // separately.
    int RunFileNameSelect(const std::string &title, const std::string &folder, const std::string &extension,
                          std::string &name) override
    {
        m_trace.push_back("list " + title + " " + Relative(folder) + " " + extension);
        return Answer(listed, name);
    }
    // The returned object writes to the same trace, and its destructor adds "progress closed". The
    // place of that line therefore shows when the caller let go of the window.
    std::unique_ptr<IQvFlProgress> CreateProgress(HWND) override
    {
        m_trace.push_back("progress");
        return std::make_unique<Progress>(m_trace);
    }
    int RunSaveDialog(void *) override { return IDCANCEL; }
    int RunOpenDialog(void *, CQvFlFileMng::Location &) override { return IDCANCEL; }

    // Paths below the user data folder, stamps replaced: what the trace shows.
    static std::string Relative(const std::string &path)
    {
        // HOME is read on each call, so the result follows the directory that SetUp installs. The
        // root ends in a slash, which turns a full path into "Setting/Mine.E4". A path that does
        // not start with the root, such as a bare file name, is returned unchanged.
        const std::string root =
            (fs::path(std::getenv("HOME")) / "Documents/Velmora/Orvelin/UserData/").string();
        return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
    }
    static std::string Stamped(const std::string &text)
    {
        // A stamp is eight digits, a T and nine digits. Replacing it keeps the expected lines
        // independent of the clock.
        return std::regex_replace(text, std::regex("[0-9]{8}T[0-9]{9}"), "<stamp>");
    }
    static std::string Flat(std::string text)
    {
        // Item texts can span two lines; the slash keeps a trace entry on one line, as in "Port
        // A/(Unit 03)".
        for (char &c : text)
            if (c == '\n')
                c = '/';
        return text;
    }

    std::deque<int32_t> selects;                   // -1: cancel
    std::deque<std::optional<std::string>> names;  // nullopt: cancel
    std::deque<std::optional<std::string>> listed; // nullopt: cancel
    // The names proposed by the input window, in the order the windows were shown.
    std::vector<std::string> presets;

  private:
    class Progress : public IQvFlProgress
    {
      public:
        explicit Progress(std::vector<std::string> &trace) : m_trace(trace) {}
        ~Progress() override { m_trace.push_back("progress closed"); }
        void SetRange(int32_t count) override
        {
            m_trace.push_back("progress range " + std::to_string(count));
        }
        void SetPos(int32_t position) override
        {
            m_trace.push_back("progress pos " + std::to_string(position));
        }
        void Hide() override { m_trace.push_back("progress hidden"); }

      private:
        std::vector<std::string> &m_trace;
    };
    // An exhausted script and a nullopt entry both cancel, but only the entry is consumed. `name`
    // changes only together with IDOK.
    static int Answer(std::deque<std::optional<std::string>> &script, std::string &name)
    {
        if (script.empty())
            return IDCANCEL;
        std::optional<std::string> next = script.front();
        script.pop_front();
        if (!next)
            return IDCANCEL;
        name = *next;
        return IDOK;
    }
    std::vector<std::string> &m_trace;
};

// The plug-in: its data types, its answers, and what it writes and reads.
struct FakePlugin {
    // TypeInfo hands out pointers into these vectors, so a test replaces a list only between
    // commands, not while one is running.
    std::map<HQVCHANNEL, std::vector<QVFILEDATATYPEINFO>> types;
    // What FileSave returns for a channel. A channel without an entry returns 0, which the file
    // manager takes as success.
    std::map<HQVCHANNEL, int32_t> saveResult;
    std::map<HQVCHANNEL, QVWINDOWINFO> windows;
};

// Offered in the type window as "Setting". The plug-in receives an open file for it and sees the
// flags 100, which is binary only.
const QVFILEDATATYPEINFO kSettingType{40002, "Module setting data", -1, 0, 0, "E4", nullptr, nullptr, -1, -1,
                                      -1};
// Offered as "Result". The plug-in receives a path without extension and no file for it, and sees
// the flags 010, which is text only, although two of the flags are set here.
const QVFILEDATATYPEINFO kResultType{40003, "Report data", 0, -1, -1, nullptr, "csv", "csv", -1, 0, -1};

class SaveOpen;
// The plug-in functions are plain function pointers without a context argument, so they find the
// running test through this pointer. It is valid from SetUp to TearDown.
SaveOpen *g_test = nullptr;

// Gives the channel handle as it appears in traces and file contents, for example 0x301 for the
// first channel of slot 3. The expected contents of the module save cases spell out that value.
std::string Hex(HQVCHANNEL channel)
{
    char text[32];
    std::snprintf(text, sizeof text, "%#lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(channel)));
    return text;
}

// Each test gets its own HOME below the temporary directory, a recording host, scripted dialogs
// and a plug-in table whose functions lead back to the fixture. A test fills the scripts, runs a
// command and compares the trace, the message boxes and the files on disk.
class SaveOpen : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_test = this;
        // The process number and the test name keep parallel runs apart. A parameterised test has
        // a slash in its name, so its home lies one directory deeper, which create_directories
        // below also handles.
        home = fs::temp_directory_path() /
               ("harrowin_save_open_" + std::to_string(::getpid()) + "_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(home);
        userData = home / "Documents" / "Velmora" / "Orvelin" / "UserData";
        fs::create_directories(userData / "Setting");
        fs::create_directories(userData / "Result");
        const char *old = std::getenv("HOME");
        // Copied at once, because setenv may invalidate the string that getenv returned.
        oldHome = old != nullptr ? old : "";
        setenv("HOME", home.c_str(), 1);
        // The manager works with the fixture's host and dialogs from here on, so both must be set
        // before a test calls a command.
        files.SetHost(&host);
        files.SetDialogs(&dialogs);

        // The slots keep a pointer to this one table, so a test that changes an entry changes it
        // for all modules it added.
        app.ApIfGetWindowInfo = &WindowInfo;
        app.ApIfGetFileDataTypeCount = &TypeCount;
        app.ApIfGetFileDataTypeInfo = &TypeInfo;
        app.ApIfFileSave = &FileSave;
        app.ApIfFileOpen = &FileOpen;
        app.ApIfUseFunction = &UseFunction;
    }
    void TearDown() override
    {
        // HOME goes back to its earlier value before the directory it pointed to is deleted.
        setenv("HOME", oldHome.c_str(), 1);
        fs::remove_all(home);
        g_test = nullptr;
    }

    // A module in slot `slotNumber` whose channels the plug-in serves with
    // both data types.
    std::vector<HQVCHANNEL> AddModule(int32_t slotNumber, int channels = 1)
    {
        // The channels come back in channel order. All get the same window title, so items in the
        // target window differ only in the unit number, and two channels of one slot look
        // identical there.
        std::vector<HQVCHANNEL> added = host.AddSlot(slotNumber, channels, &app);
        for (HQVCHANNEL channel : added) {
            plugin.types[channel] = {kSettingType, kResultType};
            plugin.windows[channel] = QVWINDOWINFO{nullptr, 1, "Port A", 0};
        }
        return added;
    }
    // A missing file reads as an empty string. Where absence matters, the tests use fs::exists or
    // Listing instead.
    std::string Read(const fs::path &path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Listing(const char *folder) const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(userData / folder))
            names.push_back(entry.path().filename().string());
        // The order of a directory iterator is unspecified, so the names are sorted before they
        // are compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Matches the text anywhere in a line and keeps the order of the trace. "ApIf" therefore
    // selects the save, open and function calls of the plug-in together.
    std::vector<std::string> TraceWith(const std::string &part) const
    {
        std::vector<std::string> lines;
        for (const std::string &line : host.trace)
            if (line.find(part) != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    static QVWINDOWINFO *WindowInfo(HQVCHANNEL channel)
    {
        auto it = g_test->plugin.windows.find(channel);
        // A channel without an entry has no window information and yields null.
        return it != g_test->plugin.windows.end() ? &it->second : nullptr;
    }
    static int32_t TypeCount(HQVCHANNEL channel)
    {
        // The index operator adds an empty list for an unknown channel, so such a channel counts
        // zero types.
        return static_cast<int32_t>(g_test->plugin.types[channel].size());
    }
    // The pointer leads into the channel's list and stays valid until that list is changed. An
    // index outside the list gives null.
    static QVFILEDATATYPEINFO *TypeInfo(HQVCHANNEL channel, int32_t index)
    {
        std::vector<QVFILEDATATYPEINFO> &types = g_test->plugin.types[channel];
        return index >= 0 && index < static_cast<int32_t>(types.size())
                   ? &types[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    // Stands in for both ways of saving. With a file it writes through the manager's WriteFile;
    // without one it creates its own file and adds ".csv" to the path, so a path that still
    // carried an extension would end up with two.
    static int32_t FileSave(HQVCHANNEL channel, void *file, const char *path, QVFILEDATATYPEINFO *type)
    {
        SaveOpen &t = *g_test;
        // The three digits at the end are the binary, text and CSV flags as the plug-in received
        // them, so 100 means binary and 010 text.
        t.host.trace.push_back("ApIfFileSave " + Hex(channel) + (file != nullptr ? " file " : " none ") +
                               ScriptedDialogs::Relative(path) + " " + std::to_string(type->dwDataTypeID) +
                               " " + std::to_string(type->bBinaryFileType) +
                               std::to_string(type->bTextFileType) + std::to_string(type->bCSVFileType));
        const std::string content = "settings of " + Hex(channel);
        if (file != nullptr)
            t.files.WriteFile(file, content.data(), static_cast<uint32_t>(content.size()));
        else
            std::ofstream(std::string(path) + ".csv") << "report of " << Hex(channel);
        // The scripted result is returned after the content has been written. A failing save thus
        // leaves a file behind, which the test of failed module settings needs to see it removed.
        auto it = t.plugin.saveResult.find(channel);
        return it != t.plugin.saveResult.end() ? it->second : 0;
    }
    static int32_t FileOpen(HQVCHANNEL channel, void *file, const char *path, QVFILEDATATYPEINFO *type)
    {
        SaveOpen &t = *g_test;
        // The buffer is zeroed and one byte is held back from the read, so the text is terminated
        // even if the file fills the other 63 bytes.
        char buffer[64] = {};
        t.files.ReadFile(file, buffer, sizeof buffer - 1);
        t.host.trace.push_back("ApIfFileOpen " + Hex(channel) + " " + ScriptedDialogs::Relative(path) + " " +
                               std::to_string(type->dwDataTypeID) + " open " +
                               std::to_string(type->bOpenEnable) + " read \"" + buffer + "\"");
        return 0;
    }
    // Records the code, whether a parameter was passed, and the value. Opening all modules sends
    // these calls around the file opens.
    static int32_t UseFunction(HQVCHANNEL channel, uint32_t code, void *param, uint32_t value)
    {
        g_test->host.trace.push_back("ApIfUseFunction " + Hex(channel) + " " + std::to_string(code) +
                                     (param == nullptr ? " null " : " param ") + std::to_string(value));
        return 0;
    }

    fs::path home, userData;
    std::string oldHome;
    files_test::RecordingFileHost host;
    // Binds to the trace of `host`, so `host` has to be declared above this member.
    ScriptedDialogs dialogs{host.trace};
    CQvApIfAPIIF app;
    FakePlugin plugin;
    // Declared last and so destroyed first, while the host and the dialogs it was given still
    // exist.
    CQvFlFileMng files;
};

// Gives a braced list a type. The conditional expressions in the tests need this, since a bare
// braced list cannot be an operand of `?:`.
std::vector<Box> Boxes(std::initializer_list<Box> boxes)
{
    return boxes;
}
// This box is expected with an owner window, while the two below have none. Box comparison would
// fail if the owner were mixed up.
const Box kTooLongBox{reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242)), "File name is too long.", "",
                      MB_OK | MB_ICONERROR};
const Box kOpenErrorBox{nullptr, "Error in opening file.", "Error", MB_OK | MB_ICONERROR};
const Box kCannotSaveBox{nullptr, "File cannot be saved.", "Error", MB_OK | MB_ICONERROR};

// The proposal for the first channel of slot 3: the first two digits after U are the slot and the
// last two the channel. Slot 5 gives _U050101, and the second channel of slot 3 gives _U030102.
const std::string kDefaultModuleName = "<stamp>_U030101.E4";

// With one bound channel there is nothing to choose, so the target window is left out and the type
// window comes first, its title naming the module.
TEST_F(SaveOpen, OneBoundChannelGoesStraightToItsDataTypes)
{
    const HQVCHANNEL channel = AddModule(3).front();
    dialogs.selects = {0};
    dialogs.names = {"Mine"};
    files.OnSave();

    // The full trace is compared, which fixes the order as well: the wait state and the progress
    // window surround the plug-in call, and both end after it. The entered "Mine" reaches the
    // plug-in as Mine.E4.
    const std::vector<std::string> saved = {
        "select \"Save Port A (Unit 03)\" [Setting|Result] 1",
        "input File Name \"Module\" Setting/ " + kDefaultModuleName,
        "repaint main",
        "wait",
        "progress",
        "progress range 1",
        "progress pos 1",
        "ApIfFileSave " + Hex(channel) + " file Setting/Mine.E4 40002 100",
        "progress closed",
        "unwait",
    };
    EXPECT_EQ(host.trace, saved);
    EXPECT_EQ(Read(userData / "Setting" / "Mine.E4"), "settings of " + Hex(channel));
    EXPECT_TRUE(host.boxes.empty());

    host.trace.clear();
    // Opening shows no type window, since the list offers only settings files with the extension
    // E4.
    dialogs.listed = {"Mine.E4"};
    files.OnOpen();
    // A single module is opened with type ID 0 and the open flag 1, unlike the opening of all
    // modules, which passes 40001 and 0.
    const std::vector<std::string> opened = {
        "list Module Setting/ E4",
        "ApIfFileOpen " + Hex(channel) + " Setting/Mine.E4 0 open 1 read \"settings of " + Hex(channel) +
            "\"",
    };
    EXPECT_EQ(host.trace, opened);
}

TEST_F(SaveOpen, TheTargetWindowOffersAllAndEveryModuleOfUnitOne)
{
    AddModule(3);
    const HQVCHANNEL second = AddModule(5).front();
    host.AddSlot(7, 1, nullptr); // not bound: not offered
    // Item 0 is All, so item 2 is the second bound channel, the one in slot 5. The 0 after it
    // picks Setting in the type window.
    dialogs.selects = {2, 0};
    dialogs.names = {"Five"};
    files.OnSave();

    EXPECT_EQ(TraceWith("select"), (std::vector<std::string>{
                                       "select \"Save\" [All|Port A/(Unit 03)|Port A/(Unit 05)] 4",
                                       "select \"Save Port A (Unit 05)\" [Setting|Result] 1",
                                   }));
    EXPECT_EQ(dialogs.presets.size(), 1u);
    // The proposal follows the chosen module, with 05 for slot 5, not the first module in the
    // list.
    EXPECT_EQ(ScriptedDialogs::Stamped(dialogs.presets.at(0)), "<stamp>_U050101.E4");
    EXPECT_EQ(TraceWith("ApIfFileSave"),
              std::vector<std::string>{"ApIfFileSave " + Hex(second) + " file Setting/Five.E4 40002 100"});
}

// One cancelled command. `names` feeds the input window when saving and the file list when `open`
// is set, and `shown` is compared with the whole trace.
struct CancelCase {
    const char *name;
    int modules;
    bool open;
    std::vector<int32_t> selects;
    std::vector<std::optional<std::string>> names;
    std::vector<std::string> shown; // the windows in order
};
// GoogleTest finds this function by argument type and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const CancelCase &c, std::ostream *os)
{
    *os << c.name;
}

class SaveOpenCancel : public SaveOpen, public ::testing::WithParamInterface<CancelCase>
{
};

// Cancel goes one window back; where no window was shown before, the command ends.
TEST_P(SaveOpenCancel, GoesBackAStep)
{
    const CancelCase &c = GetParam();
    for (int i = 0; i < c.modules; ++i)
        AddModule(3 + 2 * i);
    dialogs.selects.assign(c.selects.begin(), c.selects.end());
    if (c.open)
        dialogs.listed.assign(c.names.begin(), c.names.end());
    else
        dialogs.names.assign(c.names.begin(), c.names.end());
    c.open ? files.OnOpen() : files.OnSave();
    // Comparing the whole trace also proves that no wait state, progress window or plug-in call
    // follows a cancel. The two listings then show that no file was left.
    EXPECT_EQ(host.trace, c.shown);
    EXPECT_EQ(Listing("Setting"), std::vector<std::string>{});
    EXPECT_EQ(Listing("Result"), std::vector<std::string>{});
}

// Target windows use four columns and type windows one, however many items they hold.
const std::string kTargets = "select \"Save\" [All|Port A/(Unit 03)|Port A/(Unit 05)] 4";
const std::string kTypes3 = "select \"Save Port A (Unit 03)\" [Setting|Result] 1";
const std::string kTypesAll = "select \"Save ALL\" [Setting|Result] 1";

// In the first case 1 picks unit 03 and the next 1 picks Result. The cancelled name returns to the
// types, the first -1 to the targets, and the second -1 ends the command. Opening has no type
// step, so its cancelled list returns straight to the targets, or ends where only one channel
// exists.
INSTANTIATE_TEST_SUITE_P(
    Steps, SaveOpenCancel,
    ::testing::Values(
        CancelCase{"ResultNameThenTypesThenTargets",
                   2,
                   false,
                   {1, 1, -1, -1},
                   {std::nullopt},
                   {kTargets, kTypes3, "input File Name \"Module\" Result/ <stamp>", kTypes3, kTargets}},
        CancelCase{
            "AllNameBackToTypes",
            2,
            false,
            {0, 0, -1, -1},
            {std::nullopt},
            {kTargets, kTypesAll, "input File Name \"ALL\" Setting/ <stamp>_ALL.CND", kTypesAll, kTargets}},
        CancelCase{"OneChannelTypesEnd", 1, false, {-1}, {}, {kTypes3}},
        CancelCase{"OneChannelNameBackToTypes",
                   1,
                   false,
                   {0, -1},
                   {std::nullopt},
                   {kTypes3, "input File Name \"Module\" Setting/ " + kDefaultModuleName, kTypes3}},
        CancelCase{"OpenListBackToTargets",
                   2,
                   true,
                   {1, -1},
                   {std::nullopt},
                   {"select \"Open\" [All|Port A/(Unit 03)|Port A/(Unit 05)] 4", "list Module Setting/ E4",
                    "select \"Open\" [All|Port A/(Unit 03)|Port A/(Unit 05)] 4"}},
        CancelCase{"OpenOneChannelListEnds", 1, true, {}, {std::nullopt}, {"list Module Setting/ E4"}}),
    [](const auto &info) { return std::string(info.param.name); });

// No window answers are scripted, so a type window would be cancelled and nothing saved. The
// written file shows that the only type was taken directly.
TEST_F(SaveOpen, ADataTypeOfferedAloneIsTakenWithoutAWindow)
{
    const HQVCHANNEL channel = AddModule(3).front();
    plugin.types[channel] = {kSettingType};
    dialogs.names = {"Only"};
    files.OnSave();
    EXPECT_EQ(TraceWith("select"), std::vector<std::string>{});
    EXPECT_EQ(TraceWith("input"),
              std::vector<std::string>{"input File Name \"Module\" Setting/ " + kDefaultModuleName});
    EXPECT_EQ(Listing("Setting"), std::vector<std::string>{"Only.E4"});
}

// Both an empty type list and a list holding only the report type end the commands before a window
// appears. A report type alone is therefore not enough even for Save.
TEST_F(SaveOpen, AChannelWithoutASettingsTypeCannotBeSavedOrOpened)
{
    const HQVCHANNEL channel = AddModule(3).front();
    for (auto types : {std::vector<QVFILEDATATYPEINFO>{}, std::vector<QVFILEDATATYPEINFO>{kResultType}}) {
        plugin.types[channel] = types;
        host.trace.clear();
        // Names are scripted so that a window shown by mistake would go on to a save or an open
        // instead of ending in a cancel.
        dialogs.names = {"Never"};
        dialogs.listed = {"Never"};
        files.OnSave();
        files.OnOpen();
        EXPECT_EQ(host.trace, std::vector<std::string>{});
    }
}

// Remote control ends both commands before the target window. Two modules are present and answers
// are queued, so any window would leave a line in the trace.
TEST_F(SaveOpen, UnderRemoteControlNothingIsShown)
{
    AddModule(3);
    AddModule(5);
    host.remote = true;
    dialogs.selects = {1, 0};
    files.OnSave();
    files.OnOpen();
    EXPECT_EQ(host.trace, std::vector<std::string>{});
}

// `path` is what the plug-in receives, before it adds an extension of its own.
struct ResultNameCase {
    const char *entered;
    const char *path;
};

// The extensions csv, txt and war are cut off whatever their case, while .dat stays. The name
// "csv" has no dot and is kept whole.
TEST_F(SaveOpen, AResultNameLosesTheExtensionTheApplicationAdds)
{
    const HQVCHANNEL channel = AddModule(3).front();
    const ResultNameCase cases[] = {
        {"Report.csv", "Result/Report"}, {"Run.TXT", "Result/Run"}, {"Trace.War", "Result/Trace"},
        {"Keep.dat", "Result/Keep.dat"}, {"csv", "Result/csv"},
    };
    for (const ResultNameCase &c : cases) {
        host.trace.clear();
        dialogs.selects = {1};
        dialogs.names = {c.entered};
        files.OnSave();
        // Unlike a settings save, the main window is disabled during the plug-in call and enabled
        // after it, and the plug-in gets no file.
        const std::vector<std::string> expected = {
            kTypes3,
            "input File Name \"Module\" Result/ <stamp>",
            "repaint main",
            "wait",
            "progress",
            "progress range 1",
            "progress pos 1",
            "disable main",
            "ApIfFileSave " + Hex(channel) + " none " + c.path + " 40003 010",
            "enable main",
            "progress closed",
            "unwait",
        };
        EXPECT_EQ(host.trace, expected) << c.entered;
    }
    // "Report.csv" was cut to "Report" and the plug-in added .csv, so the extension is there once.
    EXPECT_EQ(Read(userData / "Result" / "Report.csv"), "report of " + Hex(channel));
}

// Results of all modules go to one file per module.
TEST_F(SaveOpen, ResultsOfAllModulesGoToOneFilePerModule)
{
    // Three modules with four channels in total, of which the one in slot 6 has no report type. It
    // is listed as a target but must not get a save call.
    const std::vector<HQVCHANNEL> three = AddModule(3, 2);
    const HQVCHANNEL five = AddModule(5).front();
    const HQVCHANNEL settingsOnly = AddModule(6).front();
    plugin.types[settingsOnly] = {kSettingType};
    dialogs.selects = {0, 1};
    dialogs.names = {"Run1.csv"};
    files.OnSave();

    // The range counts all four channels, including the one that is skipped. After the opening
    // position 1, the position is set to a channel's index before its turn: 0 for the first and 3
    // for slot 6, after which no plug-in call follows.
    const std::vector<std::string> expected = {
        "select \"Save\" [All|Port A/(Unit 03)|Port A/(Unit 03)|Port A/(Unit 05)|Port A/(Unit 06)] 4",
        kTypesAll,
        "input File Name \"ALL\" Result/ <stamp>",
        "repaint main",
        "wait",
        "progress",
        "progress range 4",
        "progress pos 1",
        "progress pos 0",
        "disable main",
        "ApIfFileSave " + Hex(three[0]) + " none Result/Run1_U030101 40003 010",
        "enable main",
        "progress pos 1",
        "disable main",
        "ApIfFileSave " + Hex(three[1]) + " none Result/Run1_U030102 40003 010",
        "enable main",
        "progress pos 2",
        "disable main",
        "ApIfFileSave " + Hex(five) + " none Result/Run1_U050101 40003 010",
        "enable main",
        "progress pos 3",
        "progress closed",
        "unwait",
    };
    EXPECT_EQ(host.trace, expected);
    // The module part of the name keeps the files apart: "Run1.csv" loses its extension, gets
    // _U030101 and so on, and the plug-in puts .csv back.
    EXPECT_EQ(Listing("Result"),
              (std::vector<std::string>{"Run1_U030101.csv", "Run1_U030102.csv", "Run1_U050101.csv"}));
}

// `index` is the file for the whole set, and `base` is the beginning of the names of the module
// files next to it.
struct AllNameCase {
    const char *entered;
    const char *index;
    const char *base;
};

TEST_F(SaveOpen, AllSettingsGetTheirExtensionOnce)
{
    const HQVCHANNEL three = AddModule(3).front();
    const HQVCHANNEL five = AddModule(5).front();
    // A name without the extension gets .CND. One that has it in any case keeps it as typed, and
    // it is cut off before the module part is added: "Lab.cnd" leads to Lab_U030101.E4.
    const AllNameCase cases[] = {
        {"Setup", "Setup.CND", "Setup"}, {"Lab.cnd", "Lab.cnd", "Lab"}, {"Mix.CnD", "Mix.CnD", "Mix"}};
    for (const AllNameCase &c : cases) {
        host.trace.clear();
        dialogs.selects = {0, 0};
        dialogs.names = {c.entered};
        files.OnSave();
        EXPECT_TRUE(fs::is_regular_file(userData / "Setting" / c.index)) << c.entered;
        const std::string base = c.base;
        // The plug-in gets a bare file name without folder here, and type ID 40001 instead of the
        // 40002 of a single module.
        EXPECT_EQ(TraceWith("ApIfFileSave"),
                  (std::vector<std::string>{
                      "ApIfFileSave " + Hex(three) + " file " + base + "_U030101.E4 40001 100",
                      "ApIfFileSave " + Hex(five) + " file " + base + "_U050101.E4 40001 100"}))
            << c.entered;
    }
    EXPECT_EQ(
        Listing("Setting"),
        (std::vector<std::string>{"Lab.cnd", "Lab_U030101.E4", "Lab_U050101.E4", "Mix.CnD", "Mix_U030101.E4",
                                  "Mix_U050101.E4", "Setup.CND", "Setup_U030101.E4", "Setup_U050101.E4"}));
    EXPECT_TRUE(host.boxes.empty());
}

// The limit applies to the whole path: 259 characters are saved, while 260 and 300 are refused
// with a box and no file.
TEST_F(SaveOpen, AnAllSettingsPathOf260CharactersIsRefused)
{
    AddModule(3);
    AddModule(5);
    const std::string folder = (userData / "Setting").string() + "/";
    host.panelLock = true; // the All save says so whatever the lock
    for (std::size_t length : {259u, 260u, 300u}) {
        host.trace.clear();
        host.boxes.clear();
        // The four characters taken off are those of ".CND". The check below confirms the length,
        // which depends on the temporary directory.
        const std::string name = std::string(length - folder.size() - 4, 'n') + ".CND";
        ASSERT_EQ((folder + name).size(), length);
        dialogs.selects = {0, 0};
        dialogs.names = {name};
        files.OnSave();
        const bool refused = length >= 260;
        EXPECT_EQ(host.boxes, refused ? Boxes({kTooLongBox}) : Boxes({})) << length;
        EXPECT_EQ(TraceWith("progress hidden").size(), refused ? 1u : 0u) << length;
        EXPECT_EQ(fs::exists(folder + name), !refused) << length;
    }
}

// Three rounds on the same file: No keeps it, Yes on a read-only file keeps it too, and Yes on a
// writable file replaces it.
TEST_F(SaveOpen, AnExistingAllSettingsFileIsOverwrittenOnlyWhenTheUserSaysYes)
{
    AddModule(3);
    AddModule(5);
    const fs::path index = userData / "Setting" / "Old.CND";
    std::ofstream(index) << "old";
    const std::string question = "File " + index.string() + " already exists.\nDo you want to overwrite it?";
    const Box asked{nullptr, question, "Save", MB_YESNO | MB_ICONQUESTION};

    host.answers = {IDNO};
    dialogs.selects = {0, 0};
    dialogs.names = {"Old"};
    files.OnSave();
    EXPECT_EQ(host.boxes, std::vector<Box>{asked});
    EXPECT_EQ(Read(index), "old");

    host.boxes.clear();
    // All write permissions are removed. The question still comes first and the read-only warning
    // only after Yes, so the order of the boxes matters.
    fs::permissions(index, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    host.answers = {IDYES};
    dialogs.selects = {0, 0};
    dialogs.names = {"Old"};
    files.OnSave();
    EXPECT_EQ(host.boxes, (std::vector<Box>{asked, Box{nullptr, "The file is read-only.", "Save",
                                                       MB_OK | MB_ICONWARNING}}));
    EXPECT_EQ(Read(index), "old");

    host.boxes.clear();
    fs::permissions(index, fs::perms::owner_write, fs::perm_options::add);
    host.answers = {IDYES};
    dialogs.selects = {0, 0};
    dialogs.names = {"Old"};
    files.OnSave();
    EXPECT_EQ(host.boxes, std::vector<Box>{asked});
    // Only the change is checked, since the content of this file is not the subject here.
    EXPECT_NE(Read(index), "old");
}

TEST_F(SaveOpen, OpeningAllTellsEveryChannelBeforeAndAfter)
{
    const HQVCHANNEL three = AddModule(3).front();
    const HQVCHANNEL five = AddModule(5).front();
    // The files are made by a direct save, and the trace is cleared after it, so only the calls of
    // the open command remain.
    ASSERT_EQ(files.SaveAllFile((userData / "Setting" / "Setup.CND").string().c_str()), 0);
    host.trace.clear();
    dialogs.selects = {0};
    dialogs.listed = {"Setup.CND"};
    files.OnOpen();

    EXPECT_EQ(TraceWith("select"),
              std::vector<std::string>{"select \"Open\" [All|Port A/(Unit 03)|Port A/(Unit 05)] 4"});
    EXPECT_EQ(TraceWith("list"), std::vector<std::string>{"list All Setups Setting/ CND"});
    // All channels get code 30032 before the first file is opened and 30033 after the last. A loop
    // that finished one channel before starting the next would fail here.
    const std::vector<std::string> expected = {
        "ApIfUseFunction " + Hex(three) + " 30032 null 1",
        "ApIfUseFunction " + Hex(five) + " 30032 null 1",
        "ApIfFileOpen " + Hex(three) + " Setup_U030101.E4 40001 open 0 read \"settings of " + Hex(three) +
            "\"",
        "ApIfFileOpen " + Hex(five) + " Setup_U050101.E4 40001 open 0 read \"settings of " + Hex(five) + "\"",
        "ApIfUseFunction " + Hex(three) + " 30033 null 1",
        "ApIfUseFunction " + Hex(five) + " 30033 null 1",
    };
    EXPECT_EQ(TraceWith("ApIf"), expected);
}

// The plug-in is not called in either case. The panel lock only suppresses the box.
TEST_F(SaveOpen, OpeningAMissingModuleFileSaysSoUnlessThePanelIsLocked)
{
    AddModule(3);
    for (bool locked : {false, true}) {
        host.boxes.clear();
        host.panelLock = locked;
        dialogs.listed = {"Gone.E4"};
        files.OnOpen();
        EXPECT_EQ(host.boxes, locked ? Boxes({}) : Boxes({kOpenErrorBox}));
        EXPECT_EQ(TraceWith("ApIfFileOpen"), std::vector<std::string>{});
    }
}

// In `boxes` the text <q> stands for the overwrite question, which contains the path and so is
// known only when the test runs.
struct ModuleSaveCase {
    const char *name;
    bool exists, readOnly, locked;
    std::vector<int> answers;
    BOOL result;
    std::vector<std::string> boxes; // texts
    const char *content;            // of the file afterwards
};
void PrintTo(const ModuleSaveCase &c, std::ostream *os)
{
    *os << c.name;
}

class SaveModuleSetting : public SaveOpen, public ::testing::WithParamInterface<ModuleSaveCase>
{
};

TEST_P(SaveModuleSetting, AsksBeforeOverwritingUnlessThePanelIsLocked)
{
    const ModuleSaveCase &c = GetParam();
    const HQVCHANNEL channel = AddModule(3).front();
    const fs::path path = userData / "Setting" / "Cfg.E4";
    if (c.exists)
        std::ofstream(path) << "old";
    if (c.readOnly)
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    host.panelLock = c.locked;
    host.answers.assign(c.answers.begin(), c.answers.end());
    QVFILEDATATYPEINFO type = kSettingType;
    // Given without extension; the manager adds the one passed as the last argument, so the file
    // becomes Cfg.E4.
    const std::string given = (userData / "Setting" / "Cfg").string();

    EXPECT_EQ(files.SaveModuleSetting(channel, &type, given.c_str(), "E4"), c.result);
    std::vector<std::string> expected;
    for (const std::string &text : c.boxes)
        expected.push_back(text == "<q>"
                               ? "File " + path.string() + " already exists.\nDo you want to overwrite it?"
                               : text);
    // Only the texts are compared, in the order in which the boxes appeared.
    std::vector<std::string> texts;
    for (const Box &box : host.boxes)
        texts.push_back(box.text);
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(Read(path), c.content);
}

// The panel lock takes away the question and not the save: a locked panel overwrites without
// asking. Read-only is reported after Yes and leaves the old content.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveModuleSetting,
    ::testing::Values(
        ModuleSaveCase{"New", false, false, false, {}, TRUE, {}, "settings of 0x301"},
        ModuleSaveCase{"ExistingYes", true, false, false, {IDYES}, TRUE, {"<q>"}, "settings of 0x301"},
        ModuleSaveCase{"ExistingNo", true, false, false, {IDNO}, FALSE, {"<q>"}, "old"},
        ModuleSaveCase{
            "ReadOnly", true, true, false, {IDYES}, FALSE, {"<q>", "The file is read-only."}, "old"},
        ModuleSaveCase{"LockedOverwrites", true, false, true, {}, TRUE, {}, "settings of 0x301"}),
    [](const auto &info) { return std::string(info.param.name); });

// The plug-in writes its content and then returns 202, so there is a file to remove. The failure
// goes to the debug log alone, although the panel is not locked.
TEST_F(SaveOpen, AModuleSettingThatFailsIsRemovedAndLogged)
{
    const HQVCHANNEL channel = AddModule(3).front();
    plugin.saveResult[channel] = 202;
    QVFILEDATATYPEINFO type = kSettingType;
    const std::string path = (userData / "Setting" / "Bad.e4").string();
    EXPECT_EQ(files.SaveModuleSetting(channel, &type, path.c_str(), "E4"), FALSE);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(host.debugLines,
              std::vector<std::string>{"アプリケーション用ファイルの保存に失敗しました [U01S01C01]"});
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(SaveOpen, AModuleSettingPathOf260CharactersIsRefused)
{
    const HQVCHANNEL channel = AddModule(3).front();
    QVFILEDATATYPEINFO type = kSettingType;
    const std::string folder = (userData / "Setting").string() + "/";
    const std::string path = folder + std::string(260 - folder.size() - 3, 'm'); // + ".E4" makes 260
    // Here the panel lock does suppress the box, unlike when all settings are saved. The save is
    // refused either way, before the plug-in is called.
    for (bool locked : {false, true}) {
        host.boxes.clear();
        host.panelLock = locked;
        EXPECT_EQ(files.SaveModuleSetting(channel, &type, path.c_str(), "E4"), FALSE);
        EXPECT_EQ(host.boxes, locked ? Boxes({}) : Boxes({kTooLongBox}));
    }
    EXPECT_EQ(TraceWith("ApIfFileSave"), std::vector<std::string>{});
    EXPECT_EQ(Listing("Setting"), std::vector<std::string>{});
}

// A failing plug-in and one without a save function are reported with the same box. With both
// restored, the same call succeeds.
TEST_F(SaveOpen, AResultTheApplicationCannotWriteIsReported)
{
    const HQVCHANNEL channel = AddModule(3).front();
    QVFILEDATATYPEINFO type = kResultType;
    const std::string path = (userData / "Result" / "R").string();
    plugin.saveResult[channel] = 202;
    EXPECT_EQ(files.SaveResultFile(channel, &type, path.c_str()), FALSE);
    EXPECT_EQ(host.boxes, Boxes({kCannotSaveBox}));

    host.boxes.clear();
    app.ApIfFileSave = nullptr;
    EXPECT_EQ(files.SaveResultFile(channel, &type, path.c_str()), FALSE);
    EXPECT_EQ(host.boxes, Boxes({kCannotSaveBox}));

    host.boxes.clear();
    app.ApIfFileSave = &FileSave;
    plugin.saveResult[channel] = 0;
    EXPECT_EQ(files.SaveResultFile(channel, &type, path.c_str()), TRUE);
    EXPECT_TRUE(host.boxes.empty());
}

} // namespace
