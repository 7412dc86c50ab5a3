// The "Stream" setting dialog on the offscreen platform, opened from the
// 100GbE channel window's button, over stand-ins of the manager's exports
// (ModuleOverEmulator.h; the files and the operation log here): setting
// packets go into an emulated module, which keeps the items it decoded and
// journals the groups in order; message boxes are recorded and questions
// answered from a script; the select window answers a scripted position;
// files go to a test home folder.
#include "FakeFileChannel.h"
#include "ModuleOverEmulator.h"
#include "app/EthernetParams.h"
#include "emulator/module_personality.h"
#include "engine/ArpData.h"
#include "engine/StreamData.h"
#include "engine/StreamFiles.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/MeasControl.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ResultPopup.h"
#include "framework/ui/SelectDialogs.h"
#include "ui/FrmMain.h"
#include "ui/MorveltMain.h"
#include "ui/StreamEntry.h"
#include "ui/StreamFlowID.h"
#include "ui/StreamSetting.h"

#include "port/numfmt.h"
#include "port/paths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

// A manager file handle: the shared fake's bytes, with the path it was
// opened on.
struct File : fakes::FakeFile {
    std::string path;
    bool save = false;
};

File *FileOf(void *handle)
{
    return static_cast<File *>(static_cast<fakes::FakeFile *>(handle));
}

} // namespace

extern "C" {

int32_t AmIfIsOpelogEnabled(void)
{
    return 1;
}

int32_t AmIfNotifyOpelogCommand(void *, const char *)
{
    moduletest::Module->journal.emplace_back("opelog");
    return 0;
}

int32_t AmIfWriteOpelogComment(const char *, int32_t)
{
    return 0;
}

// Files: saved to and read from the disk under the test's home folder.
int32_t AmIfBeginSaveFile(const char *path, void **file)
{
    auto *f = new File;
    f->path = path;
    f->save = true;
    *file = static_cast<fakes::FakeFile *>(f);
    return 0;
}

int32_t AmIfBeginOpenFile(const char *path, void **file)
{
    std::ifstream in(port::nativePath(path), std::ios::binary);
    if (!in)
        return 2;
    auto *f = new File;
    f->path = path;
    f->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    *file = static_cast<fakes::FakeFile *>(f);
    return 0;
}

int32_t AmIfEndFile(void *file)
{
    File *f = FileOf(file);
    if (f->save) {
        const std::filesystem::path native(port::nativePath(f->path));
        std::filesystem::create_directories(native.parent_path());
        std::ofstream(native, std::ios::binary)
            .write(reinterpret_cast<const char *>(f->bytes.data()),
                   static_cast<std::streamsize>(f->bytes.size()));
    }
    delete f;
    return 0;
}

} // extern "C"

namespace
{

using ethernet::TForm_StreamSetting;
using ethernet::TStreamEntry;
using moduletest::kChannel;
using moduletest::Module;
using moduletest::Popups;
using Lines = std::vector<std::string>;
namespace item = ethernet::stream_item;

const char *const kQuestion = "Some stream control settings will be modified. Continue?";

// Runs `script` once the next modal window is open (from inside its loop).
void WhenModal(std::function<void(QWidget &)> script)
{
    QTimer::singleShot(0, [script] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        script(*w);
    });
}

// The toggles of the multi-selection dialog set as listed, then OK.
void AnswerMulti(const std::set<int> &on)
{
    WhenModal([on](QWidget &w) {
        auto *d = dynamic_cast<framework::TForm_MultiSel *>(&w);
        ASSERT_NE(d, nullptr);
        for (int i = 0; i < static_cast<int>(d->Buttons().size()); ++i)
            if (d->Buttons()[static_cast<std::size_t>(i)]->Checked() != (on.count(i) != 0))
                d->Buttons()[static_cast<std::size_t>(i)]->Click();
        d->CmdOK()->Click();
    });
}

// The file selection holds exactly one file: it is chosen, then OK.
void AnswerOnlyFile()
{
    WhenModal([](QWidget &w) {
        auto *sel = dynamic_cast<framework::TForm_FileSel *>(&w);
        ASSERT_NE(sel, nullptr);
        auto *list = sel->findChild<QListWidget *>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        list->setCurrentRow(0);
        sel->findChild<framework::ui::TQvPanelButton *>("CmdOK")->Click();
    });
}

class StreamSetting : public moduletest::TModuleWindow
{
  protected:
    // Questions answered Yes (6) when the script has no answer left.
    StreamSetting()
        : TModuleWindow({.AnswerQuestionsOnly = true, .DefaultAnswer = 6, .PacketsMustDecode = true})
    {
    }
    void SetUp() override
    {
        FHome = std::filesystem::temp_directory_path() / ("stream_setting_" + std::to_string(::getpid()));
        std::filesystem::remove_all(FHome);
        std::filesystem::create_directories(FHome);
        if (const char *home = std::getenv("HOME"))
            FOldHome = home;
        ::setenv("HOME", FHome.c_str(), 1);
        TModuleWindow::SetUp();
    }
    void TearDown() override
    {
        TModuleWindow::TearDown();
        if (FOldHome)
            ::setenv("HOME", FOldHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        std::filesystem::remove_all(FHome);
    }

    // The dialog the "Stream" button opens.
    TForm_StreamSetting &Open()
    {
        Form().SettingButtonClick(0);
        auto *dlg = dynamic_cast<TForm_StreamSetting *>(Form().GetActiveDialog());
        EXPECT_NE(dlg, nullptr);
        QApplication::processEvents();
        Module->journal.clear();
        return *dlg;
    }

    // The channel's streams as the parameters hold them, changed by `edit`.
    void EditParams(const std::function<void(ethernet::TStreamData &)> &edit)
    {
        ethernet::TStreamParams sp(Params(), ethernet::StreamParamID, ethernet::StreamModifierParamID);
        ethernet::TStreamData data(Form().Ethernet().StartupMode(), Form().Ethernet().FrameDef(), &sp);
        edit(data);
        data.Update();
        data.ExportParams(sp);
    }
    std::int64_t StreamItem(int stream, int it)
    {
        return Params().GetIntValue(ethernet::StreamParamID(stream, it), -1);
    }
    // The module's copy of a stream item, as a big-endian number; -1 when
    // it holds none.
    std::int64_t ModuleItem(int stream, int it)
    {
        return TModuleWindow::ModuleItem(ethernet::StreamParamID(stream, it));
    }
    // Every item the module holds of a group is the channel's parameter.
    bool ModuleGroupIsTheChannels(std::uint32_t group)
    {
        const std::map<std::uint16_t, emulator::SettingItem> items = Module->personality.settingGroup(group);
        if (items.empty())
            return false;
        for (const auto &[id, v] : items) {
            framework::TMemoryStream stream;
            Params().FindFromID(id)->WriteBinary(stream);
            if (stream.Bytes() != v.value) {
                ADD_FAILURE() << "item " << id;
                return false;
            }
        }
        return true;
    }

    // Opens the entry editor on the selected stream and edits it there.
    static void EditEntry(TForm_StreamSetting &dlg, int stream_no,
                          const std::function<void(TStreamEntry &)> &edit, bool ok = true)
    {
        dlg.SelectStream(stream_no);
        WhenModal([edit, ok](QWidget &w) {
            auto *editor = dynamic_cast<ethernet::TForm_StreamEntry *>(&w);
            ASSERT_NE(editor, nullptr);
            edit(*editor->Entry());
            if (ok)
                editor->CmdOKClick();
            else
                editor->CmdCancelClick();
        });
        dlg.Button("BtnEditEntry")->Click();
    }

    std::filesystem::path FHome;
    std::optional<std::string> FOldHome;
};

TEST_F(StreamSetting, EditedStreamReachesTheModuleAsGroups44_50_52Then1)
{
    TForm_StreamSetting &dlg = Open();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Stream");
    AnswerMulti({0, 2});
    dlg.Button("BtnEnable")->Click();
    EditEntry(dlg, 2, [](TStreamEntry &e) {
        e.FrameSizeValue = 256;
        e.GapInputValue = 40;
    });
    // Only the working copy has changed: the grid shows it, the parameters
    // and the module do not.
    EXPECT_EQ(dlg.GridStream()->item(3, 0)->text().toStdString(), "On");
    EXPECT_EQ(dlg.GridStream()->item(3, 2)->text().toStdString(), "256");
    EXPECT_EQ(StreamItem(2, item::kEnable), 0);
    EXPECT_EQ(StreamItem(2, item::kFrameSizeValue), 64);
    EXPECT_TRUE(Module->journal.empty());

    dlg.CmdOK()->Click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(Popups.boxes.empty());
    EXPECT_EQ(StreamItem(2, item::kEnable), 1);
    EXPECT_EQ(StreamItem(2, item::kFrameSizeValue), 256);
    EXPECT_EQ(StreamItem(2, item::kEffectiveSizeValue), 256);
    EXPECT_EQ(StreamItem(2, item::kGapByteInt), 40);
    // The operation log of group 49 first, then the groups in order, each
    // packet with its operation-log line.
    EXPECT_EQ(Sent(), (Lines{"set 44", "set 50", "set 52", "set 1"}));
    ASSERT_FALSE(Module->journal.empty());
    EXPECT_EQ(Module->journal.front(), "opelog");
    // The module holds the edited stream.
    EXPECT_EQ(ModuleItem(2, item::kEnable), 1);
    EXPECT_EQ(ModuleItem(2, item::kEffectiveSizeValue), 256);
    EXPECT_EQ(ModuleItem(2, item::kGapByteInt), 40);
}

TEST_F(StreamSetting, InvalidGapIsRefusedAndNothingIsSent)
{
    TForm_StreamSetting &dlg = Open();
    EditEntry(dlg, 0, [](TStreamEntry &e) { e.GapInputValue = 1; });
    EXPECT_EQ(dlg.CellTextColor(0, 3), TForm_StreamSetting::ErrorTextColor());
    for (const char *button : {"CmdApply", "CmdOK", "BtnSave"}) {
        Popups.boxes.clear();
        if (std::string(button) == "BtnSave")
            dlg.Button(button)->Click();
        else
            dlg.findChild<framework::ui::TQvPanelButton *>(button)->Click();
        EXPECT_EQ(Popups.boxes, (Lines{"The stream control value is out of range"})) << button;
        EXPECT_TRUE(Module->journal.empty()) << button;
        EXPECT_TRUE(dlg.isVisible()) << button;
    }
    EXPECT_EQ(StreamItem(0, item::kGapByteInt), 12);
    // The refused OK did not count as closing with OK: Cancel still sends
    // the backup.
    dlg.CmdCancel()->Click();
    EXPECT_EQ(Sent(), Lines{"set 52"});
    EXPECT_EQ(StreamItem(0, item::kGapByteInt), 12);
}

TEST_F(StreamSetting, ControlUnitQuestionWithSeveralEnabledStreams)
{
    struct Case {
        std::set<int> enabled;
        int answer; // 7 No, 6 Yes
        bool asked;
        ethernet::TGapUnit unit;
        const char *caption;
    } cases[] = {
        {{0, 1}, 7, true, ethernet::gtByte, "Gap Size (byte)"},
        {{0, 1}, 6, true, ethernet::gtPerc, "Rate (%)"},
        {{0}, 7, false, ethernet::gtPerc, "Rate (%)"},
    };
    for (const Case &c : cases) {
        EditParams([&c](ethernet::TStreamData &d) {
            for (int i = 0; i < 16; ++i)
                d.Entry(i).Enabled = c.enabled.count(i) != 0;
        });
        TForm_StreamSetting &dlg = Open();
        Popups.boxes.clear();
        Popups.answers = {c.answer};
        Popups.select = {1}; // "Rate (%)"
        dlg.BtnGapUnit()->Click();
        EXPECT_EQ(Popups.boxes, c.asked ? Lines{kQuestion} : Lines{}) << c.answer;
        EXPECT_EQ(dlg.Data().Setting.GapUnit, c.unit);
        EXPECT_EQ(dlg.BtnGapUnit()->text().toStdString(), c.caption);
        EXPECT_EQ(dlg.GridStream()->item(0, 3)->text().toStdString(), c.caption);
        // The total is shown only while several streams share a rate unit.
        EXPECT_EQ(dlg.TxtTotalRate()->isVisibleTo(&dlg), c.unit == ethernet::gtPerc && c.enabled.size() > 1);
        dlg.CmdCancel()->Click();
        Form().Ethernet().UpdateTimerTimer();
    }
}

TEST_F(StreamSetting, EnablingSeveralStreamsUnderARateUnitAsks)
{
    Params().SetIntValue(ethernet::ID_CONTROL_UNIT, 1);
    TForm_StreamSetting &dlg = Open();
    Popups.answers = {7};
    AnswerMulti({0, 3});
    dlg.Button("BtnEnable")->Click();
    EXPECT_EQ(Popups.boxes, Lines{kQuestion});
    EXPECT_FALSE(dlg.Data().Entry(3).Enabled);
    Popups.answers = {6};
    AnswerMulti({0, 3});
    dlg.Button("BtnEnable")->Click();
    EXPECT_TRUE(dlg.Data().Entry(3).Enabled);
    EXPECT_TRUE(dlg.TxtTotalRate()->isVisibleTo(&dlg));
    dlg.CmdCancel()->Click();
}

TEST_F(StreamSetting, MacResolveWhilePingRunsIsRefused)
{
    EditParams([](ethernet::TStreamData &d) { d.Entry(0).SetHeaderFormat("NONE,IPV4"); });
    TForm_StreamSetting &dlg = Open();
    ASSERT_TRUE(dlg.Button("BtnArpResolve")->isEnabled());
    Form().Ethernet().MeasControl().ModifyState(framework::mfPing, true);
    dlg.Button("BtnArpResolve")->Click();
    EXPECT_EQ(Popups.boxes, (Lines{"Cannot execute \"MAC Resolve\", during \"Protocol Ping\" executing"}));
    EXPECT_TRUE(Module->journal.empty());
    Form().Ethernet().MeasControl().ModifyState(framework::mfPing, false);
    dlg.CmdCancel()->Click();
}

TEST_F(StreamSetting, MacResolveNeedsAStreamThatCanResolve)
{
    TForm_StreamSetting &dlg = Open(); // plain Ethernet only
    EXPECT_FALSE(dlg.Button("BtnArpResolve")->isEnabled());
    dlg.CmdCancel()->Click();
}

TEST_F(StreamSetting, CancelAfterAResolveSends52FromTheBackup)
{
    EditParams([](ethernet::TStreamData &d) { d.Entry(0).SetHeaderFormat("NONE,IPV4"); });
    TForm_StreamSetting &dlg = Open();
    EditEntry(dlg, 0, [](TStreamEntry &e) { e.SetHeaderFormat("NONE,IPV6"); });
    WhenModal([](QWidget &w) {
        EXPECT_NE(dynamic_cast<framework::TForm_ResultPopup *>(&w), nullptr);
        static_cast<QDialog &>(w).done(0);
    });
    dlg.Button("BtnArpResolve")->Click();
    // The resolve went out with the edited stream's headers.
    EXPECT_EQ(Sent(), Lines{"set 52"});
    const std::map<std::uint16_t, emulator::SettingItem> resolved = Module->personality.settingGroup(52);
    EXPECT_TRUE(ModuleGroupIsTheChannels(52));
    Module->journal.clear();
    dlg.CmdCancel()->Click();
    // Cancel withdraws it: the module and the channel hold the headers of
    // the open again.
    EXPECT_EQ(Sent(), Lines{"set 52"});
    EXPECT_NE(Module->personality.settingGroup(52), resolved);
    EXPECT_TRUE(ModuleGroupIsTheChannels(52));
    ethernet::TStreamParams sp(Params(), ethernet::StreamParamID, ethernet::StreamModifierParamID);
    ethernet::TStreamData now(Form().Ethernet().StartupMode(), Form().Ethernet().FrameDef(), &sp);
    EXPECT_EQ(now.Entry(0).HeaderPattern.IsArpValidStreamPre(true, 0, ethernet::asIPv4), true);
    EXPECT_EQ(now.Entry(0).HeaderPattern.IsArpValidStreamPre(true, 0, ethernet::asIPv6), false);
}

TEST_F(StreamSetting, CancelWithoutAResolveStillSendsTheBackup)
{
    TForm_StreamSetting &dlg = Open();
    EditEntry(dlg, 0, [](TStreamEntry &e) { e.SetHeaderFormat("NONE,IPV6"); });
    dlg.CmdCancel()->Click();
    EXPECT_EQ(Sent(), Lines{"set 52"});
    EXPECT_TRUE(ModuleGroupIsTheChannels(52));
    EXPECT_FALSE(dlg.Data().Entry(0).HeaderPattern.IsArpValidStreamPre(true, 0, ethernet::asIPv6));
}

TEST_F(StreamSetting, EntryEditorCancelPutsTheStreamBack)
{
    TForm_StreamSetting &dlg = Open();
    EditEntry(
        dlg, 4, [](TStreamEntry &e) { e.FrameSizeValue = 999; }, false);
    EXPECT_EQ(dlg.Data().Entry(4).FrameSizeValue, 64);
    EXPECT_EQ(dlg.GridStream()->item(5, 2)->text().toStdString(), "64");
    dlg.CmdCancel()->Click();
}

TEST_F(StreamSetting, SaveThenLoadThroughTheSettingFolder)
{
    TForm_StreamSetting &dlg = Open();
    AnswerMulti({0, 5});
    dlg.Button("BtnEnable")->Click();
    AnswerMulti({5});
    dlg.Button("BtnErrorIns")->Click();
    WhenModal([](QWidget &w) {
        auto *box = dynamic_cast<framework::TForm_InputBox *>(&w);
        ASSERT_NE(box, nullptr);
        box->SetText("streams");
        box->findChild<framework::ui::TQvPanelButton *>("CmdOK")->Click();
    });
    dlg.Button("BtnSave")->Click();
    EXPECT_TRUE(Popups.boxes.empty());
    // Saving applied the settings.
    EXPECT_EQ(StreamItem(5, item::kEnable), 1);
    EXPECT_EQ(StreamItem(5, item::kErrorInsertion), 1);
    const std::filesystem::path file(port::nativePath(ethernet::SettingFolder() + "streams.E10"));
    ASSERT_TRUE(std::filesystem::exists(file));
    // What was saved was applied: Cancel keeps it in the channel and sends
    // it as the backup.
    Module->journal.clear();
    dlg.CmdCancel()->Click();
    EXPECT_EQ(Sent(), Lines{"set 52"});
    EXPECT_EQ(StreamItem(5, item::kEnable), 1);
    EXPECT_EQ(StreamItem(5, item::kErrorInsertion), 1);
    EXPECT_TRUE(ModuleGroupIsTheChannels(1));
    Form().Ethernet().UpdateTimerTimer();

    // Stream 6 off again in the channel, then the file loaded.
    EditParams([](ethernet::TStreamData &d) {
        d.Entry(5).Enabled = false;
        d.Entry(5).ErrorInsertion = 0;
    });
    TForm_StreamSetting &again = Open();
    EXPECT_FALSE(again.Data().Entry(5).Enabled);
    AnswerOnlyFile();
    again.Button("BtnLoad")->Click();
    EXPECT_TRUE(Popups.boxes.empty());
    EXPECT_TRUE(again.Data().Entry(5).Enabled);
    EXPECT_EQ(again.Data().Entry(5).ErrorInsertion, 1);
    EXPECT_EQ(again.GridStream()->item(6, 5)->text().toStdString(), "FCS");
    // The channel changes only when the dialog stores its values.
    EXPECT_EQ(StreamItem(5, item::kEnable), 0);
    again.CmdOK()->Click();
    EXPECT_EQ(StreamItem(5, item::kEnable), 1);
    EXPECT_EQ(ModuleItem(5, item::kErrorInsertion), 1);
}

TEST_F(StreamSetting, FileSavedWithFrameBertIsRefused)
{
    // A settings file of the channel with Frame BERT on.
    Params().SetIntValue(98, 1);
    EditParams([](ethernet::TStreamData &d) { d.Entry(7).Enabled = true; });
    void *file = nullptr;
    const std::string path = ethernet::SettingFolder() + "bert.E10";
    ASSERT_EQ(AmIfBeginSaveFile(path.c_str(), &file), 0);
    ASSERT_TRUE(framework::AppInstance->DoSave(kChannel, file, path, framework::kFileTypeSettings));
    AmIfEndFile(file);
    Params().SetIntValue(98, 0);
    EditParams([](ethernet::TStreamData &d) { d.Entry(7).Enabled = false; });

    TForm_StreamSetting &dlg = Open();
    const std::string unitBefore = dlg.BtnGapUnit()->text().toStdString();
    WhenModal([](QWidget &w) {
        auto *sel = dynamic_cast<framework::TForm_FileSel *>(&w);
        ASSERT_NE(sel, nullptr);
        sel->findChild<QListWidget *>()->setCurrentRow(0);
        sel->findChild<framework::ui::TQvPanelButton *>("CmdOK")->Click();
    });
    dlg.Button("BtnLoad")->Click();
    EXPECT_EQ(Popups.boxes, Lines{"Incompatible data file"});
    EXPECT_FALSE(dlg.Data().Entry(7).Enabled);
    EXPECT_EQ(dlg.GridStream()->item(8, 0)->text().toStdString(), "Off");
    EXPECT_EQ(dlg.BtnGapUnit()->text().toStdString(), unitBefore);
    EXPECT_EQ(StreamItem(7, item::kEnable), 0);
    dlg.CmdCancel()->Click();
}

// A settings file whose stream header stack the catalogue cannot build (a
// layer twice, two tags of one layer, an unknown id) is refused whole by
// the channel's settings open and by the dialog's Load: the message, the
// channel's parameters and the dialog's streams as they were, nothing
// sent; afterwards the Stream button and the stream commands still work.
TEST_F(StreamSetting, AHeaderStackThatDoesNotBuildRefusesTheFile)
{
    const std::string path = ethernet::SettingFolder() + "hostile.E10";
    const std::uint16_t format = ethernet::StreamParamID(2, ethernet::pattern_item::kFrameFormat);
    const std::uint16_t enable = ethernet::StreamParamID(9, item::kEnable);
    for (const char *ids : {"IPV4,IPV4", "VLAN1,VLAN2", "XYZ"}) {
        SCOPED_TRACE(ids);
        // The file: stream 10 enabled and stream 3 with the stack.
        Params().SetIntValue(enable, 1);
        ethernet::TStreamParams sp(Params(), ethernet::StreamParamID, ethernet::StreamModifierParamID);
        sp.SetString(format, ids);
        void *file = nullptr;
        ASSERT_EQ(AmIfBeginSaveFile(path.c_str(), &file), 0);
        ASSERT_TRUE(framework::AppInstance->DoSave(kChannel, file, path, framework::kFileTypeSettings));
        AmIfEndFile(file);
        sp.SetString(format, "NONE");
        Params().SetIntValue(enable, 0);

        // The channel's settings open.
        Module->journal.clear();
        Popups.boxes.clear();
        ASSERT_EQ(AmIfBeginOpenFile(path.c_str(), &file), 0);
        EXPECT_FALSE(framework::AppInstance->DoLoad(kChannel, file, path, framework::kFileTypeSettings));
        AmIfEndFile(file);
        EXPECT_EQ(Popups.boxes, Lines{"Error on decoding frame data"});
        EXPECT_EQ(sp.String(format), "NONE");
        EXPECT_EQ(StreamItem(9, item::kEnable), 0);
        EXPECT_EQ(Sent(), Lines{});

        // The dialog's Load.
        TForm_StreamSetting &dlg = Open();
        Popups.boxes.clear();
        AnswerOnlyFile();
        dlg.Button("BtnLoad")->Click();
        EXPECT_EQ(Popups.boxes, Lines{"Error on decoding frame data"});
        EXPECT_FALSE(dlg.Data().Entry(9).Enabled);
        EXPECT_EQ(dlg.Data().Entry(2).GetHeaderFormat(), "NONE");
        dlg.CmdCancel()->Click();
    }
    // The channel works on: its dialog opens and takes a change, and the
    // stream commands answer and send.
    TForm_StreamSetting &dlg = Open();
    EditEntry(dlg, 2, [](TStreamEntry &e) { e.FrameSizeValue = 128; });
    dlg.CmdOK()->Click();
    EXPECT_EQ(StreamItem(2, item::kFrameSizeValue), 128);
    std::string reply;
    EXPECT_EQ(Form().Ethernet().RemoteCommand(":SOUR:STR:ID 3", reply), 0);
    EXPECT_EQ(Form().Ethernet().RemoteCommand(":SOUR:STR:FSIZ:VAL?", reply), 0);
    EXPECT_EQ(reply, "128");
    Module->journal.clear();
    EXPECT_EQ(Form().Ethernet().RemoteCommand(":SOUR:STR:FSIZ:VAL 256", reply), 0);
    EXPECT_EQ(ModuleItem(2, 2), 256); // the frame size the module uses
}

TEST(StreamSettingLabels, TotalRateAndDurationFormats)
{
    port::setNumberFormat({'.', ","});
    struct Rate {
        double value;
        ethernet::TGapUnit unit;
        const char *text;
    } rates[] = {
        {100.0, ethernet::gtPerc, "Total: 100.0 %"},
        {12.34, ethernet::gtGbps, "Total: 12.340 Gbit/s"},
        {1234567.5, ethernet::gtFps, "Total: 1,234,567.50 fps"},
        {12, ethernet::gtByte, "Total: 12.0 byte"},
        {0.000012, ethernet::gtSec, "Total: 0.0000120 s"},
        {99.123456789, ethernet::gtPerc, "Total: 99.123456789 %"},
    };
    for (const Rate &r : rates)
        EXPECT_EQ(ethernet::FormatTotalRate(r.value, r.unit), r.text);
    struct Duration {
        double seconds, frames;
        const char *text;
    } durations[] = {
        {12.34, 1000, "Total 12.340s, 1,000 frames"}, {1234.5, 2, "Total 1,234.500s, 2 frames"},
        {0.5, 1, "Total 500.000ms, 1 frame"},         {0.0000005, 0, "Total 500.000ns, 0 frame"},
        {0.000002, 3, "Total 2.000us, 3 frames"},     {2e-12, 1, "Total 0.002ns, 1 frame"},
    };
    for (const Duration &d : durations)
        EXPECT_EQ(ethernet::FormatTotalDuration(d.seconds, d.frames), d.text);
}

TEST_F(StreamSetting, DurationControlsFollowTheDurationType)
{
    struct Case {
        int type;
        bool count, time;
        const char *unit;
    } cases[] = {{0, false, false, ""}, {1, false, true, "s"}, {2, true, false, "count"}};
    for (const Case &c : cases) {
        Params().SetIntValue(ethernet::ID_DURATION_TYPE_UI, c.type);
        TForm_StreamSetting &dlg = Open();
        EXPECT_EQ(dlg.EditDurationCount()->isVisibleTo(&dlg), c.count) << c.type;
        EXPECT_EQ(dlg.EditDurationTime()->isVisibleTo(&dlg), c.time) << c.type;
        EXPECT_EQ(dlg.LblDurationUnit()->text().toStdString(), c.unit) << c.type;
        const std::string total = dlg.TxtTotalDuration()->text().toStdString();
        EXPECT_EQ(total.empty(), c.type == 0) << total;
        if (c.type != 0) {
            EXPECT_EQ(total, ethernet::FormatTotalDuration(dlg.Data().Total.ActualDuration,
                                                           dlg.Data().Total.ActualFrames));
        }
        dlg.CmdCancel()->Click();
        Form().Ethernet().UpdateTimerTimer();
    }
}

TEST_F(StreamSetting, GridColoursGreyRedAndSelection)
{
    EditParams([](ethernet::TStreamData &d) {
        d.Entry(1).Enabled = false;
        d.Entry(2).Enabled = true;
    });
    TForm_StreamSetting &dlg = Open();
    // Stream 2 disabled, stream 3 enabled, both with a size and a gap the
    // module cannot send.
    for (int n : {1, 2}) {
        dlg.Data().Entry(n).FrameSizeValue = 20;
        dlg.Data().Entry(n).GapInputValue = 1;
    }
    dlg.DataChanged();
    const QColor grey = TForm_StreamSetting::GrayTextColor();
    const QColor red = TForm_StreamSetting::ErrorTextColor();
    const QColor text = dlg.WindowTextColor();
    for (int c = 0; c < TForm_StreamSetting::kColumnCount; ++c) {
        EXPECT_EQ(dlg.GridStream()->item(2, c)->foreground().color(), grey) << c;
        EXPECT_EQ(dlg.GridStream()->item(3, c)->foreground().color(), c == 2 || c == 3 ? red : text) << c;
    }
    // The selected row: highlight behind, highlight text for plain cells,
    // red kept.
    dlg.SelectStream(2);
    EXPECT_EQ(dlg.SelectedStreamNo(), 2);
    EXPECT_EQ(dlg.GridStream()->item(3, 0)->background().color(), dlg.HighlightColor());
    EXPECT_EQ(dlg.GridStream()->item(3, 0)->foreground().color(), dlg.HighlightTextColor());
    EXPECT_EQ(dlg.GridStream()->item(3, 2)->foreground().color(), red);
    EXPECT_EQ(dlg.GridStream()->item(1, 0)->background().color(), dlg.GridColor());
    // Up and down move it; outside the grid nothing changes.
    dlg.Button("BtnSelectionUp")->Click();
    EXPECT_EQ(dlg.SelectedStreamNo(), 1);
    dlg.SelectStream(16);
    EXPECT_EQ(dlg.SelectedStreamNo(), 1);
    dlg.SelectStream(0);
    dlg.Button("BtnSelectionUp")->Click();
    EXPECT_EQ(dlg.SelectedStreamNo(), 0);
    dlg.CmdCancel()->Click();
}

TEST_F(StreamSetting, CopyAndMove)
{
    TForm_StreamSetting &dlg = Open();
    EditEntry(dlg, 0, [](TStreamEntry &e) { e.FrameSizeValue = 300; });
    // Onto streams 3 and 4 (and itself, which is left out); they keep their
    // own enabled state.
    AnswerMulti({0, 2, 3});
    dlg.Button("BtnCopy")->Click();
    for (int n : {2, 3}) {
        EXPECT_EQ(dlg.Data().Entry(n).FrameSizeValue, 300) << n;
        EXPECT_FALSE(dlg.Data().Entry(n).Enabled) << n;
    }
    EXPECT_EQ(dlg.Data().Entry(1).FrameSizeValue, 64);
    // Stream 1 moved to number 6: the rows between move up.
    dlg.SelectStream(0);
    Popups.select = {5};
    dlg.Button("BtnMove")->Click();
    EXPECT_EQ(Popups.selectTitles.back(), "Move to");
    EXPECT_EQ(dlg.SelectedStreamNo(), 5);
    EXPECT_TRUE(dlg.Data().Entry(5).Enabled);
    EXPECT_EQ(dlg.Data().Entry(5).FrameSizeValue, 300);
    EXPECT_EQ(dlg.Data().Entry(1).FrameSizeValue, 300); // was stream 3
    EXPECT_EQ(dlg.GridStream()->item(6, 1)->text().toStdString(), "6");
    dlg.CmdCancel()->Click();
}

TEST_F(StreamSetting, TestFrameWindowEditsFlagsAndFlowIds)
{
    TForm_StreamSetting &dlg = Open();
    for (bool ok : {false, true}) {
        WhenModal([ok](QWidget &w) {
            auto *flow = dynamic_cast<ethernet::TForm_StreamFlowID *>(&w);
            ASSERT_NE(flow, nullptr);
            EXPECT_TRUE(flow->GetTestFrame(3));
            EXPECT_EQ(flow->GetFlowID(3), 3u);
            flow->BtnAllClick(0);
            flow->SetTestFrame(4, true);
            flow->SetFlowID(4, 777);
            if (ok)
                flow->CmdOKClick();
            else
                flow->CmdCancelClick();
        });
        dlg.Button("BtnTestFrame")->Click();
        EXPECT_FALSE(dlg.Busy());
        EXPECT_EQ(dlg.GridStream()->item(4, 6)->text().toStdString(), ok ? "-" : "3") << ok;
        EXPECT_EQ(dlg.GridStream()->item(5, 6)->text().toStdString(), ok ? "777" : "4") << ok;
    }
    EXPECT_FALSE(dlg.Data().Entry(0).TestFrame);
    EXPECT_EQ(dlg.Data().Entry(4).FlowID, 777);
    dlg.CmdCancel()->Click();
}

TEST_F(StreamSetting, ScreenshotOfTheDialog)
{
    TForm_StreamSetting &dlg = Open();
    QApplication::processEvents();
    const QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.size(), QSize(1010, 572));
    ASSERT_TRUE(
        shot.save(QString::fromStdString((std::filesystem::current_path() / "stream_setting.png").string())));
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8u);
    // The grid is drawn: its rows hold text of the window colour.
    const QRect grid = dlg.GridStream()->geometry();
    std::set<QRgb> inGrid;
    for (int y = grid.top(); y < grid.bottom(); ++y)
        for (int x = grid.left(); x < grid.right(); ++x)
            inGrid.insert(shot.pixel(x, y));
    EXPECT_GT(inGrid.size(), 2u);
    dlg.CmdCancel()->Click();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    port::setNumberFormat({'.', ","});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
