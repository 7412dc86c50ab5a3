// The "Counter" and "Port/Clock" setting dialogs on the offscreen platform
// over the shared module stand-ins with the unit emulator's OTN module: the
// TIM records kept per type, the rows a build lacks, the PLM rows, the chart
// lane; the port refresh, the GMP Cm values and the groups each apply sends.
#include "ModuleWindowFixture.h"
#include "OtnWindowFixture.h"

#include "ethernet/ui/CounterPickers.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "otn/app/OtnParams.h"
#include "otn/engine/CalcOTN.h"
#include "otn/engine/MeasDataOTN.h"
#include "otn/ui/DlgCounterSetting.h"
#include "otn/ui/DlgPortSetting.h"
#include "otn/ui/DlgPsiSelect.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using moduletest::Popups;
using namespace otn;
using namespace otnwindow;
using SettingDialogLines = std::vector<std::string>;

// Drives the two setting dialogs by clicks and compares what they show with what reaches the
// emulated module. A window test opens the build it needs, presses a button to get the dialog,
// edits it and ends with OK, Apply or Cancel. Answers for pop-ups and keypads are queued in the
// shared Popups before the click that consumes them. Sent groups are read from a shared journal,
// which has to be cleared right before the step being judged, or earlier traffic would be counted
// too. The build decides which rows are shown and which groups are expected.
class OtnSettingDialogs : public moduletest::TModuleWindowOf<TOtnApp>
{
  protected:
    // No window is opened here because the tests choose the build themselves with Open, and two of
    // them close one build and open the other halfway.
    OtnSettingDialogs() : TModuleWindowOf({.OpenWindow = false, .EmulatedModule = true}) {}

    // Throws instead of using a fatal assertion, because ASSERT macros cannot be used in a
    // function that returns a value. The test then ends before a null dialog is dereferenced.
    template <class Dialog> Dialog &OpenButton(std::int32_t id)
    {
        auto *dialog = OpenSettingDialog<Dialog>(Form(), id);
        if (dialog == nullptr)
            throw std::runtime_error("the button opened no dialog of that class");
        return *dialog;
    }
    // Reads the module's side, so an expectation on it covers the transfer and not just the stored
    // parameter. Callers pass the plain group number, such as 35; MapSetID turns it into the
    // number the module uses.
    static std::int64_t SentValue(std::uint32_t group, std::uint16_t item)
    {
        return ModuleValue(framework::MapSetID(group), item);
    }
    // isVisibleTo asks whether the control would be visible if the dialog were shown, so the
    // result does not depend on the dialog being on screen. A control inside a hidden group box
    // counts as hidden.
    template <class D> static bool Shown(D &d, const char *name) { return d.Control(name)->isVisibleTo(&d); }
    template <class D> static std::string Text(D &d, const char *name) { return WidgetText(d.Control(name)); }
};

// --- Counter ---------------------------------------------------------------------------

TEST_F(OtnSettingDialogs, CounterKeepsTheEditsOfEveryTimTypeAndSendsThemWithGroup35)
{
    Open(kDrabwell);
    auto &d = OpenButton<TForm_CounterSetting>(kButtonCounter);
    EXPECT_EQ(d.windowTitle().toStdString(), "Counter");
    EXPECT_EQ(d.TimType(), tdSM);
    EXPECT_TRUE(d.TimButton(tdSM)->Checked());
    // The default trail trace: "JPN" and the national segment in both.
    EXPECT_EQ(Text(d, "TxtDapiIs"), "JPN");

    ui_test::Click(*d.TimButton(tdTCM3));
    EXPECT_EQ(d.TimType(), tdTCM3);
    EXPECT_FALSE(d.TimButton(tdSM)->Checked());
    // Cells take hexadecimal bytes: 4B, 4F and 52 are the ASCII codes of K, O and R. The country
    // text is derived from cells 17 to 19, so all three edits are needed before it reads KOR.
    ASSERT_TRUE(d.GridTTI()->EditCell(17, "4B"));
    ASSERT_TRUE(d.GridTTI()->EditCell(18, "4F"));
    ASSERT_TRUE(d.GridTTI()->EditCell(19, "52"));
    EXPECT_EQ(Text(d, "TxtDapiIs"), "KOR");
    ui_test::Click(*d.Control("BtnTimMeas"));
    EXPECT_EQ(Text(d, "BtnTimMeas"), "On");
    // Position 2 in the pop-up is DAPI, and the same 2 is expected below as the sent detection
    // mode.
    Popups.select = {2};
    ui_test::Click(*d.Control("BtnTimDetect"));
    EXPECT_EQ(Text(d, "BtnTimDetect"), "DAPI");

    // SM shows its own record; TCM3's edits come back.
    ui_test::Click(*d.TimButton(tdSM));
    // 4A is the J of JPN. Had the types shared one record, the 4B typed for TCM3 would show here.
    EXPECT_EQ(d.GridTTI()->CellText(17), "4A");
    EXPECT_EQ(Text(d, "TxtDapiIs"), "JPN");
    EXPECT_EQ(Text(d, "BtnTimMeas"), "Off");
    ui_test::Click(*d.TimButton(tdTCM3));
    EXPECT_EQ(d.GridTTI()->CellText(17), "4B");
    EXPECT_EQ(Text(d, "TxtDapiIs"), "KOR");
    EXPECT_EQ(Text(d, "BtnTimDetect"), "DAPI");

    moduletest::Current->journal.clear();
    d.CmdOKClick();
    EXPECT_EQ(Sent(), (SettingDialogLines{"set 9", "set 35"}));
    // The record's items are addressed relative to this id: +0 is measurement on or off, +1 the
    // detection mode, +4 the first DAPI word. In that word cell 17 is the second lowest byte, so
    // 00 4B 4F 52 reads as 0x524F4B00.
    const std::uint16_t tcm3 = TimParamId(tdTCM3);
    EXPECT_EQ(SentValue(35, tcm3), 1);
    EXPECT_EQ(SentValue(35, static_cast<std::uint16_t>(tcm3 + 1)), 2);
    // DAPI [0]: byte 0 then the country code, least significant first.
    EXPECT_EQ(SentValue(35, static_cast<std::uint16_t>(tcm3 + 4)) & 0xFFFFFFFF, 0x524F4B00);
    // SM was only looked at, so its measurement must still be off. The fallback of -1 keeps a
    // missing parameter from passing as 0.
    EXPECT_EQ(Params().GetIntValue(TimParamId(tdSM), -1), 0);
    EXPECT_TRUE(Popups.boxes.empty());
}

TEST_F(OtnSettingDialogs, CounterRowsFollowTheBuildsLayersAndClient)
{
    // Quillan: no low-order layer, no Ethernet client; nothing is written
    // through the low-order ids it lacks.
    Open(kQuillan);
    // Precondition for the check after OK: the ids must be absent beforehand, so that finding one
    // later would mean the dialog had created it.
    for (std::uint16_t id : {ID_LO_PM_TIM, ID_LO_PLM_DETECTION, ID_LO_PLM_PATTERN})
        ASSERT_EQ(Params().FindFromID(id), nullptr) << id;
    {
        // The block ends the life of this reference before Close, after which the dialog must not
        // be used through it.
        auto &d = OpenButton<TForm_CounterSetting>(kButtonCounter);
        EXPECT_FALSE(d.TimButton(tdLoPM)->isVisibleTo(&d));
        EXPECT_FALSE(Shown(d, "GrpPlmLo"));
        EXPECT_TRUE(Shown(d, "GrpPlmHo"));
        EXPECT_FALSE(Shown(d, "GrpClientEther"));
        moduletest::Current->journal.clear();
        d.CmdOKClick();
        // Group 9 holds only the oversize of the Ethernet builds.
        EXPECT_EQ(Sent(), (SettingDialogLines{"set 35"}));
        EXPECT_EQ(Params().FindFromID(ID_LO_PLM_PATTERN), nullptr);
        EXPECT_TRUE(Popups.boxes.empty());
    }
    Close();

    Open(kDrabwell);
    auto &d = OpenButton<TForm_CounterSetting>(kButtonCounter);
    EXPECT_TRUE(d.TimButton(tdLoPM)->isVisibleTo(&d));
    EXPECT_EQ(Text(d, "BtnTimLoODU"), "PM (L)");
    EXPECT_TRUE(Shown(d, "GrpPlmLo"));
    std::string lo;
    GetLayerName(mlOduL, lo);
    EXPECT_EQ(Text(d, "LblPlmLo"), lo);
    EXPECT_TRUE(Shown(d, "GrpClientEther"));
    EXPECT_EQ(Text(d, "TxtUndersize"), "64");
    EXPECT_EQ(Text(d, "EditOversize"), "1518");
}

TEST_F(OtnSettingDialogs, PlmAutoShowsTheLayersDefaultAndManualTheStoredPattern)
{
    Open(kDrabwell);
    // Stored before the dialog opens, so that the dialog starts with a manual pattern it must not
    // show while detection is automatic.
    Params().SetIntValue(ID_HO_PLM_PATTERN, 0x05);
    auto &d = OpenButton<TForm_CounterSetting>(kButtonCounter);
    const std::uint8_t def = GetDefaultPsi0Value(mlOtuH);
    // If the default were also 05, the switch from automatic to manual would change nothing
    // visible and the test would prove nothing.
    ASSERT_NE(def, 0x05);
    auto *value = d.Control<framework::ui::TQvPanelButton>("BtnPlmHoValue");
    EXPECT_FALSE(value->isEnabled());
    EXPECT_EQ(WidgetText(value),
              QStringLiteral("%1").arg(def, 2, 16, QLatin1Char('0')).toUpper().toStdString());

    Popups.select = {1};
    ui_test::Click(*d.Control("BtnPlmHoType"));
    EXPECT_TRUE(value->isEnabled());
    EXPECT_EQ(WidgetText(value), "05");
    std::string text;
    PayloadTypeText(0x05, true, text);
    EXPECT_EQ(Text(d, "TxtPlmHo"), text);

    // The picker starts at the stored pattern; its choice is stored on OK.
    OnModal<TForm_PsiSelect>([](TForm_PsiSelect &p) {
        // The picker must start from the stored 05, not from the layer's default that was shown
        // before the switch to manual.
        EXPECT_EQ(p.PsiValue, 0x05);
        Popups.keypad = {0x20};
        p.EditValueClick();
        p.CmdOKClick();
    });
    // The picker is modal, so this call returns only after it has closed; the handler above
    // therefore has to be registered first. Argument 0 selects the high-order row.
    d.BtnPlmClick(0);
    EXPECT_EQ(WidgetText(value), "20");
    d.CmdOKClick();
    EXPECT_EQ(SentValue(35, ID_HO_PLM_DETECTION), 1);
    EXPECT_EQ(SentValue(35, ID_HO_PLM_PATTERN), 0x20);
}

TEST_F(OtnSettingDialogs, ChartLaneShowsOnlyForACounterOfSeveralLanes)
{
    Open(kQuillan);
    std::vector<framework::TItemQueryInfo> counters;
    TMeasDataOTN::EnumCounterInfo(counters);
    // The counters are taken from the enumeration instead of fixed ids: the first with several
    // values and the first with one. -1 marks "not found yet" here, while in the cases below it is
    // the id of "None".
    std::int32_t lanes = -1, single = -1;
    for (const auto &c : counters) {
        // Counters that cannot be charted are passed over, since they would not be valid values
        // for the chart item.
        if (c.Flags.Contains(framework::ciNoChart))
            continue;
        if (c.DataCount > 1 && lanes < 0)
            lanes = c.ID;
        if (c.DataCount == 1 && single < 0)
            single = c.ID;
    }
    ASSERT_GE(lanes, 0);
    ASSERT_GE(single, 0);
    const struct {
        std::int32_t Item;
        bool Shown;
    } cases[] = {{lanes, true}, {single, false}, {-1, false}};
    for (const auto &c : cases) {
        // The item is set before the dialog is built, so each round tests the initial state.
        // Cancel then closes the dialog without applying anything.
        Params().SetIntValue(ID_CHART_ITEM, c.Item);
        auto &d = OpenButton<TForm_CounterSetting>(kButtonCounter);
        EXPECT_EQ(Shown(d, "BtnChartLane"), c.Shown) << c.Item;
        d.CmdCancelClick();
    }

    // Choosing "None" in the picker (five columns) hides it.
    Params().SetIntValue(ID_CHART_ITEM, lanes);
    auto &d = OpenButton<TForm_CounterSetting>(kButtonCounter);
    OnModal<ethernet::TForm_CategorySelection>([](ethernet::TForm_CategorySelection &s) {
        EXPECT_EQ(s.ButtonsPerRow(), 5);
        // The button is found by its id, not its position, so the order of counters may change.
        // Returning right after the click leaves the buttons alone once a choice is made and skips
        // the failure below.
        for (auto *b : s.Buttons())
            if (b->Id == -1) {
                ui_test::Click(*b);
                return;
            }
        ADD_FAILURE() << "no None button";
    });
    ui_test::Click(*d.Control("BtnChartItem"));
    EXPECT_EQ(Text(d, "BtnChartItem"), "None");
    EXPECT_FALSE(Shown(d, "BtnChartLane"));
}

// --- Port/Clock --------------------------------------------------------------------------

TEST(GmpValueText, FourDecimalsOrADash)
{
    // The value is rounded, not cut: .123456 becomes .1235. The flag alone decides on the dash, so
    // a valid 0 prints as 0.0000 while an invalid 12 prints as a dash.
    EXPECT_EQ(GmpValueText(true, 15230.123456L).toStdString(), "15230.1235");
    EXPECT_EQ(GmpValueText(true, 0).toStdString(), "0.0000");
    EXPECT_EQ(GmpValueText(false, 12).toStdString(), "-");
}

TEST_F(OtnSettingDialogs, EveryNamedPortPictureIsDrawnAndAnyOtherIsNone)
{
    for (const char *name : {"BM_NORMAL", "BM_LOOPBACK", "BM_THROUGH_TRANSPARENT", "BM_THROUGH_OVERWRITE",
                             "BM_THROUGH_ANALYZED"})
        EXPECT_FALSE(PortModePicture(QString::fromLatin1(name)).isNull()) << name;
    EXPECT_TRUE(PortModePicture(QStringLiteral("BM_OTHER")).isNull());
}

TEST_F(OtnSettingDialogs, PortRefreshFollowsTheModeAndTheThroughCondition)
{
    Open(kDrabwell);
    // 1 is Received, the source that loopback does not offer, so the first step has something to
    // replace.
    Params().SetIntValue(framework::ID_CLOCK_SOURCE, 1);
    auto &d = OpenButton<TForm_PortSetting>(kButtonPortClock);
    EXPECT_EQ(d.windowTitle().toStdString(), "Port/Clock");
    // The positions of the pop-ups: Normal, OTU-Through, Loopback; Transparent,
    // Analyzed, OH Overwrite.
    enum TStep { Loopback, Through, Normal, ThroughTransparent, ThroughAnalyzed, ThroughOverwrite };
    // The steps build on each other: every row starts from the state the previous one left. Normal
    // shows Received only because the Through step before it forced that source, so rows cannot be
    // reordered or removed on their own.
    const struct {
        TStep Step;
        std::deque<std::int64_t> Select;
        std::string Clock;
        bool ClockEnabled;
        bool Encoder; // shown
        std::string EncoderText, DecoderText, Picture;
    } steps[] = {
        // Received is not offered in loopback: the next enabled source.
        {Loopback, {2}, "Internal", true, true, "On", "On", "BM_LOOPBACK"},
        // OTU-Through forces Received and locks it; leaving it unlocks it unchanged.
        {Through, {1}, "Received", false, false, "On", "Off", "BM_THROUGH_TRANSPARENT"},
        {Normal, {0}, "Received", true, true, "On", "On", "BM_NORMAL"},
        // Transparent hides the encoder and turns the decoder off.
        {ThroughTransparent, {1}, "Received", false, false, "On", "Off", "BM_THROUGH_TRANSPARENT"},
        // Analyzed shows the encoder off.
        {ThroughAnalyzed, {1}, "Received", false, true, "Off", "Off", "BM_THROUGH_ANALYZED"},
        // OH Overwrite turns both on.
        {ThroughOverwrite, {2}, "Received", false, true, "On", "On", "BM_THROUGH_OVERWRITE"},
    };
    for (const auto &s : steps) {
        Popups.select = s.Select;
        // Just the last two steps use the type button. ThroughTransparent goes through the mode
        // button, because entering OTU-Through from Normal finds the type still at Transparent.
        const bool type = s.Step == ThroughAnalyzed || s.Step == ThroughOverwrite;
        ui_test::Click(*d.Control(type ? "BtnThroughType" : "BtnMode"));
        EXPECT_EQ(Text(d, "BtnClockSource"), s.Clock) << s.Step;
        EXPECT_EQ(d.Control("BtnClockSource")->isEnabled(), s.ClockEnabled) << s.Step;
        EXPECT_EQ(Shown(d, "BtnGFEC"), s.Encoder) << s.Step;
        // The text is checked even when the encoder button is hidden: in Transparent it still
        // reads On, which is why visibility has its own column.
        EXPECT_EQ(Text(d, "BtnGFEC"), s.EncoderText) << s.Step;
        EXPECT_EQ(Text(d, "BtnRxGFEC"), s.DecoderText) << s.Step;
        EXPECT_EQ(d.PictureName().toStdString(), s.Picture) << s.Step;
        EXPECT_EQ(Shown(d, "GrpThrough"), s.Step != Loopback && s.Step != Normal) << s.Step;
        EXPECT_EQ(Shown(d, "GrpPayloadOffset"), s.Step == Loopback || s.Step == Normal) << s.Step;
    }
    EXPECT_TRUE(Shown(d, "BtnOverwriteType"));
    EXPECT_FALSE(Shown(d, "BtnOverwritePosition"));
    SaveScreenshot(d, "otn_port_clock_through.png");
}

TEST_F(OtnSettingDialogs, PortAppliesGroup5With41And6AndANewClockSourceResendsAll)
{
    Open(kQuillan);
    {
        auto &d = OpenButton<TForm_PortSetting>(kButtonPortClock);
        EXPECT_FALSE(Shown(d, "GrpPayloadOffset"));
        moduletest::Current->journal.clear();
        d.CmdOKClick();
        // Group 41 is missing because this build does not show the payload offsets.
        EXPECT_EQ(Sent(), (SettingDialogLines{"set 5", "set 6"}));
    }
    Close();

    Open(kDrabwell);
    auto &d = OpenButton<TForm_PortSetting>(kButtonPortClock);
    ASSERT_TRUE(Shown(d, "GrpPayloadOffset"));
    moduletest::Current->journal.clear();
    d.CmdApplyClick();
    EXPECT_EQ(Sent(), (SettingDialogLines{"set 5", "set 41", "set 6"}));
    // The clock source has not changed, so no operation may be sent and the running functions are
    // not restarted.
    EXPECT_TRUE(Ops().empty());

    // 10 MHz Input: the clock group first, then 5, 41, 6 and the rest in order;
    // the functions start anew as at start-up (operation 9).
    moduletest::Current->journal.clear();
    // The answer is a position in the pop-up, not the source's value: position 1 ends up as clock
    // source 2 below.
    Popups.select = {1};
    ui_test::Click(*d.Control("BtnClockSource"));
    d.CmdApplyClick();
    const SettingDialogLines sent = Sent();
    // Guards the iterator arithmetic that follows and requires more groups than the four checked
    // by name.
    ASSERT_GT(sent.size(), 6u);
    EXPECT_EQ(SettingDialogLines(sent.begin(), sent.begin() + 4),
              (SettingDialogLines{"set 42", "set 5", "set 41", "set 6"}));
    std::vector<int> rest;
    // Drops the four characters of "set " and compares numbers, since as text "set 10" would sort
    // before "set 9".
    for (auto it = sent.begin() + 4; it != sent.end(); ++it)
        rest.push_back(std::stoi(it->substr(4)));
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
    EXPECT_NE(std::find(rest.begin(), rest.end(), SETID_TIM_PLM), rest.end());
    const auto ops = Ops();
    EXPECT_NE(std::find(ops.begin(), ops.end(), 9u), ops.end());
    // An apply that succeeds makes the chosen source the current one. The next apply compares
    // against it and so sends just the dialog's own groups.
    EXPECT_EQ(d.CurrentClockSource(), 2);

    // The same source again: only the dialog's groups.
    moduletest::Current->journal.clear();
    d.CmdApplyClick();
    EXPECT_EQ(Sent(), (SettingDialogLines{"set 5", "set 41", "set 6"}));
    EXPECT_TRUE(Popups.boxes.empty());
}

TEST_F(OtnSettingDialogs, PortResendsEveryGroupAfterAnApplyTheModuleRefused)
{
    Open(kDrabwell);
    auto &d = OpenButton<TForm_PortSetting>(kButtonPortClock);
    Popups.select = {2};
    ui_test::Click(*d.Control("BtnClockSource"));
    // Refuses a group outside the dialog's own set, so the failure occurs in the full resend
    // caused by the new clock source.
    moduletest::Current->app.refusedGroups = {framework::MapSetID(SETID_TIM_PLM)};
    d.CmdApplyClick();
    EXPECT_EQ(Popups.boxes.size(), 1u);
    // The current source stays at the old value after a failure. This is what makes the next apply
    // see a change again and repeat the full resend, without a new choice by the user.
    EXPECT_EQ(d.CurrentClockSource(), 0);

    moduletest::Current->app.refusedGroups.clear();
    moduletest::Current->journal.clear();
    d.CmdApplyClick();
    const SettingDialogLines sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "set 42");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "set 35"), sent.end());
    EXPECT_EQ(d.CurrentClockSource(), 3);
}

TEST_F(OtnSettingDialogs, PortShowsAndStoresTheCmOfTheOffsetsTheClockSourceCounts)
{
    Open(kDrabwell);
    auto &d = OpenButton<TForm_PortSetting>(kButtonPortClock);
    Popups.keypad = {20};
    ui_test::Click(*d.Control("EditOffset"));
    Popups.keypad = {10};
    ui_test::Click(*d.Control("EditPayloadOffsetH"));
    // The expected values come from the same calculation the program offers, so this test checks
    // which offsets enter it, not the arithmetic. The first offset is the clock's, 20 or 0, and
    // the second is the high-order payload's 10.
    const auto cm = [](int offset) {
        TGmpCmResult r;
        r.Ppm = {offset, 10, 0};
        CalcGmpCm(r);
        return r;
    };
    const TGmpCmResult internal = cm(20);
    const TGmpCmResult external = cm(0);
    ASSERT_TRUE(internal.Valid[0]);
    // The two results must differ within the four decimals shown, or the text could not tell
    // whether the clock offset was counted.
    ASSERT_NE(GmpValueText(true, internal.Cm[0]), GmpValueText(true, external.Cm[0]));
    EXPECT_EQ(Text(d, "TxtCmValueH"), GmpValueText(true, internal.Cm[0]).toStdString());
    EXPECT_EQ(Text(d, "TxtCndValueH"), GmpValueText(true, internal.CnFraction[0]).toStdString());
    const auto whole = [](long double v) { return static_cast<std::int64_t>(std::trunc(v)); };
    // The fraction is stored in units of 1/65536 and cut, not rounded: 15230.5 gives 15230 as the
    // whole part and 32768 here.
    const auto fraction = [](long double v) {
        return static_cast<std::int64_t>(std::trunc((v - std::trunc(v)) * 65536));
    };
    d.CmdApplyClick();
    EXPECT_EQ(SentValue(41, ID_HO_CM_INT), whole(internal.Cm[0]));
    EXPECT_EQ(SentValue(41, ID_HO_CM_FRAC), fraction(internal.Cm[0]));

    // An external clock: the offset is disabled and counts neither shown nor stored.
    Popups.select = {1};
    ui_test::Click(*d.Control("BtnClockSource"));
    EXPECT_FALSE(d.Control("EditOffset")->isEnabled());
    // Disabling the field keeps its text, so the 20 is still displayed although the calculation
    // now uses 0.
    EXPECT_EQ(Text(d, "EditOffset"), "20");
    EXPECT_EQ(Text(d, "TxtCmValueH"), GmpValueText(true, external.Cm[0]).toStdString());
    d.CmdOKClick();
    EXPECT_EQ(SentValue(41, ID_HO_CM_INT), whole(external.Cm[0]));
    EXPECT_EQ(SentValue(41, ID_HO_CM_FRAC), fraction(external.Cm[0]));
    // The offset itself also survives in the parameters; the external clock affects just the Cm
    // values derived from it.
    EXPECT_EQ(Params().GetIntValue(framework::ID_FREQUENCY_OFFSET, -1), 20);
}

} // namespace
