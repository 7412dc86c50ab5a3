// The flow counting dialogs on the offscreen platform, over a channel window
// of the 100GbE build whose setting packets reach an emulated Ethernet
// module: the bit rules, the flow table reset for a new field or new counted
// bits, the duplicate question that blocks OK, the keypads of the flow
// selection, the value formats, the column layout, the field selection's
// frame format button, and the window the dialog reads its fields and
// streams from (given by the Test Frames sheet, or none).
#include "ModuleOverEmulator.h"
#include "app/EthernetParams.h"
#include "emulator/ethernet_module.h"
#include "emulator/module_personality.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/MeasData.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "port/numfmt.h"
#include "port/ui/message_pump.h"
#include "ui/DlgFrameFormat.h"
#include "ui/FrmMain.h"
#include "ui/MorveltMain.h"
#include "ui/Multiflow.h"
#include "ui/ResultFrames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace ethernet;
using moduletest::Module;
using moduletest::Popups;
// The keypads opened (title, bounds, base, starting value).
using KeypadCall = moduletest::TKeypadShown;
using Values = std::vector<std::int64_t>;

// Bits count from the most significant bit of the first byte, and a run may cross a byte border:
// offset 4, length 8 over 0x12 0x34 takes the low nibble 2 and the high nibble 3, giving 0x23. The
// pattern has 24 bits, so 20+4 still fits while 21+4 ends at 25 and is refused, as are a negative
// offset and a zero length.
TEST(MultiflowRules, PatternBits)
{
    const std::vector<std::uint8_t> pattern = {0x12, 0x34, 0xF0};
    struct Case {
        int offset, length;
        bool ok;
        std::int64_t value;
    };
    const std::vector<Case> cases = {
        {0, 8, true, 0x12}, {0, 16, true, 0x1234}, {4, 8, true, 0x23}, {16, 4, true, 0xF},
        {20, 4, true, 0x0}, {7, 1, true, 0},       {21, 4, false, -1}, {0, 24, true, 0x1234F0},
        {-1, 4, false, -1}, {0, 0, false, -1},
    };
    for (const Case &c : cases) {
        // The output starts at -1 and must still be -1 after a refusal, so a refused read may not
        // touch the caller's value.
        std::int64_t v = -1;
        EXPECT_EQ(PatternBits(pattern, c.offset, c.length, v), c.ok) << c.offset << "+" << c.length;
        EXPECT_EQ(v, c.ok ? c.value : -1) << c.offset << "+" << c.length;
    }
}

// Row 0 is the starting value and stays as it is. Each later row below the count is the one before
// plus one, going back to 0 after the maximum: from 2 with maximum 3 the column runs 2, 3, 0, 1,
// 2.
TEST(MultiflowRules, PresetSequentialWraps)
{
    struct Case {
        std::int64_t first, maximum;
        int count;
        Values expect; // rows 0..4
    };
    const std::vector<Case> cases = {
        {0xFFFF, 0xFFFF, 16, {0xFFFF, 0, 1, 2, 3}},
        {2, 3, 16, {2, 3, 0, 1, 2}},
        {7, 0xFFFF, 3, {7, 8, 9, 99, 99}}, // rows from the count on keep their value
    };
    for (const Case &c : cases) {
        std::array<std::int64_t, kMultiflowCount> column{};
        // 99 is a filler that the counting doesn't produce in these cases, so a row that still
        // shows it was not written.
        column.fill(99);
        column[0] = c.first;
        PresetSequential(column, c.count, c.maximum);
        EXPECT_EQ(Values(column.begin(), column.begin() + 5), c.expect) << c.first;
    }
}

class Multiflow : public moduletest::TModuleWindow
{
  protected:
    Multiflow() : TModuleWindow({.NumberFormat = true}) {}
    void TearDown() override
    {
        // The dialog was built over the window and its parameters, so it is destroyed before the
        // base class takes them down. The tests that call TearDown and SetUp in a loop depend on
        // this order too.
        dlg.reset();
        TModuleWindow::TearDown();
    }
    void Open() { Open(&Form()); }
    // The dialog on the channel window; `window` the Ethernet window it is
    // given (none: as on any other window).
    void Open(TForm_100GMain *window)
    {
        // The dialog sits on the channel window in either case; only the second argument, the
        // window for its fields and streams, may be null. A repeated call replaces the dialog of
        // the call before.
        dlg = std::make_unique<TForm_MultiflowField>(Form(), window);
        dlg->SetButtonID(SETID_FLOW);
        dlg->SetCommControl(&Form().Ethernet().CommControl());
        dlg->SetParameters(Params());
        // Stands in for the flow selection, so pressing the button or answering the duplicate
        // question opens no modal window and only raises the counter. A test that needs the
        // selection puts its own function here, or null to have the real window open.
        dlg->RunSelect = [this](TForm_MultiflowSelect &) {
            ++selectRuns;
            return 0;
        };
    }
    // Runs `script` once the next modal window is open.
    static void WhenModal(std::function<void(QWidget &)> script)
    {
        // The timer can't fire before an event loop runs, and the next one is that of the modal
        // window. So this must be called before the click that opens the window, and the script
        // has to close the window or that click does not return. Variables the script captures by
        // reference must live until then.
        QTimer::singleShot(0, [script] {
            QWidget *w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            script(*w);
        });
    }
    static void PressEnter(QWidget &w, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, modifiers);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and the widget needs no focus.
        QApplication::sendEvent(&w, &press);
    }
    static std::vector<std::string> FieldButtons(const TForm_FieldSel &sel)
    {
        std::vector<std::string> ids;
        for (const TSelectButton *b : sel.SelectButtons())
            ids.push_back(b->FieldID + "=" + b->text().toStdString());
        return ids;
    }
    // Returns null when the list has no such field. The empty id is a valid key: it finds the "Top
    // of Frame" button of a custom header.
    static TSelectButton *FieldButton(const TForm_FieldSel &sel, const std::string &id)
    {
        for (TSelectButton *b : sel.SelectButtons())
            if (b->FieldID == id)
                return b;
        return nullptr;
    }
    std::unique_ptr<TForm_MultiflowField> dlg;
    int selectRuns = 0;
};

// Two counted bits can tell apart 2^2 = 4 flows, so the count drops from 16 to 4 and the value
// table is refilled with the row number modulo 4, also in the rows past the count.
TEST_F(Multiflow, ATwoBitFieldLimitsTheFlowsAndResetsTheValues)
{
    Params().SetIntValue(ID_FLOW_COUNT_TYPE, 1);
    Open();
    EXPECT_EQ(dlg->FlowSettings().FlowCount, 16);
    dlg->SetFieldBits(3, 2);
    const TMultiflowSetting &s = dlg->FlowSettings();
    EXPECT_EQ(s.FlowCount, 4);
    EXPECT_EQ(Values(s.FieldValues.begin(), s.FieldValues.begin() + 8), (Values{0, 1, 2, 3, 0, 1, 2, 3}));
    // The flow selection then offers 0..3: the increment wraps after 3.
    TForm_MultiflowSelect select(dlg.get());
    // The width given here sets the largest value a cell accepts: 2 bits give 3. The increment
    // below wraps at it, so a start of 2 yields 2, 3, 0, 1.
    select.SetField("", 2);
    select.SetData(s);
    select.SetValue(0, TForm_MultiflowSelect::eiUValue, 2);
    select.BtnPresetSequentialClick();
    EXPECT_EQ(select.GetValue(1, TForm_MultiflowSelect::eiUValue), 3);
    EXPECT_EQ(select.GetValue(2, TForm_MultiflowSelect::eiUValue), 0);
    EXPECT_EQ(select.GetValue(3, TForm_MultiflowSelect::eiUValue), 1);
    // A value that is too large is limited to the maximum, not masked: 9 becomes 3, whereas its
    // two low bits would give 1.
    select.SetValue(5, TForm_MultiflowSelect::eiUValue, 9);
    EXPECT_EQ(select.GetValue(5, TForm_MultiflowSelect::eiUValue), 3);
    // Rows 0 to 3 belong to the four flows and can be edited; row 4 is the first one past the
    // count.
    EXPECT_TRUE(select.FEdits[0][3]->isEnabled());
    EXPECT_FALSE(select.FEdits[0][4]->isEnabled());
    EXPECT_EQ(select.EditFlowCount->text(), QStringLiteral("4"));

    // OK stores the counted bits and sends group 51.
    dlg->CmdOKClick();
    EXPECT_EQ(ModuleGroups(), std::set<std::uint32_t>{SETID_FLOW});
    EXPECT_EQ(ModuleValue(SETID_FLOW, ID_FLOW_FIELD_LENGTH), 2);
    // The module gets the absolute position of the counted bits: the Type field starts after two
    // addresses of 6 bytes, 12 * 8 = 96, and the counted bits start 3 bits into it. The parameter
    // checked last keeps the field's own start, 96.
    EXPECT_EQ(ModuleValue(SETID_FLOW, ID_FLOW_FIELD_OFFSET), 96 + 3);
    // One bit stands for each flow that is counted, from the lowest up: four flows give 0xF.
    EXPECT_EQ(ModuleValue(SETID_FLOW, 2819), 0xF);
    // Row 5 is 5 modulo 4 = 1 from the dialog's own table. The 3 put into row 5 of the selection
    // above is not sent, since that window was never confirmed into the dialog.
    EXPECT_EQ(ModuleValue(SETID_FLOW, 2836 + 5), 1);
    EXPECT_EQ(Params().GetIntValue(ID_FLOW_FIELD_ABS_OFFSET, -1), 96);
}

// What makes two flows equal depends on the count type: type 0 compares the flow ids, type 1 the
// field values, type 2 the pair of both. With equal ids and different values only type 0 finds a
// duplicate.
TEST_F(Multiflow, DuplicatedFlowsBlockOk)
{
    struct Case {
        int type;
        bool blocked;
    };
    // Flows 1 and 2 share flow id 7 but differ in their values.
    for (const Case &c : {Case{0, true}, Case{2, false}, Case{1, false}}) {
        SCOPED_TRACE(c.type);
        // Each case needs a fresh window, module and popup record, so the fixture is taken down
        // and set up again inside the test. The selection counter is a member that SetUp leaves
        // alone, hence its own reset.
        TearDown();
        SetUp();
        selectRuns = 0;
        Params().SetIntValue(ID_FLOW_COUNT_TYPE, c.type);
        // 2820 and 2821 are the flow ids of the first two rows. They are set before Open, which
        // hands the parameters to the dialog.
        Params().SetIntValue(2820, 7);
        Params().SetIntValue(2821, 7);
        Open();
        dlg->show();
        dlg->CmdOKClick();
        QApplication::processEvents();
        if (c.blocked) {
            EXPECT_EQ(Popups.boxes,
                      std::vector<std::string>{"The identification of the flow is duplicated. Check the "
                                               "Selection of flow configuration"});
            EXPECT_EQ(ModuleGroups(), std::set<std::uint32_t>{});
            EXPECT_EQ(selectRuns, 1); // OK on the question opens the flow selection
            EXPECT_TRUE(dlg->isVisible());
        } else {
            EXPECT_EQ(Popups.boxes, std::vector<std::string>{});
            EXPECT_EQ(ModuleGroups(), std::set<std::uint32_t>{SETID_FLOW});
            EXPECT_EQ(ModuleValue(SETID_FLOW, ID_FLOW_COUNT_TYPE), c.type);
        }
    }
    // Cancel on the question: still nothing sent and no selection.
    TearDown();
    SetUp();
    selectRuns = 0;
    moduletest::Options.DefaultAnswer = 2; // every box from here on
    // The count type is not set here, so this part relies on the default type comparing flow ids
    // alone; with type 1 or 2 the same ids would raise no question.
    Params().SetIntValue(2820, 7);
    Params().SetIntValue(2821, 7);
    Open();
    dlg->CmdOKClick();
    EXPECT_EQ(Popups.boxes.size(), 1u);
    EXPECT_EQ(selectRuns, 0);
    EXPECT_EQ(ModuleGroups(), std::set<std::uint32_t>{});
}

// The cells hold numbers and the format only changes how they are written: decimal with a
// thousands separator, or upper case hexadecimal without prefix or padding. Switching there and
// back must give the same numbers.
TEST_F(Multiflow, FormatSwitchRewritesEveryCell)
{
    Open();
    TForm_MultiflowSelect select(dlg.get());
    select.SetField("", 16);
    select.SetValue(0, TForm_MultiflowSelect::eiUValue, 255);
    select.SetValue(3, TForm_MultiflowSelect::eiFlowID, 255);
    select.SetValue(4, TForm_MultiflowSelect::eiFlowID, 4096);
    EXPECT_EQ(select.FEdits[0][0]->text(), QStringLiteral("255"));
    EXPECT_EQ(select.FEdits[1][4]->text(), QStringLiteral("4,096"));
    select.BtnFormatClick();
    EXPECT_EQ(select.ValueFormat(), 1);
    EXPECT_EQ(select.FEdits[0][0]->text(), QStringLiteral("FF"));
    EXPECT_EQ(select.FEdits[1][3]->text(), QStringLiteral("FF"));
    EXPECT_EQ(select.FEdits[1][4]->text(), QStringLiteral("1000"));
    // Row 10 was never set, so it shows the starting flow id, which equals the row number: 10 is
    // A.
    EXPECT_EQ(select.FEdits[1][10]->text(), QStringLiteral("A"));
    select.BtnFormatClick();
    EXPECT_EQ(select.FEdits[1][3]->text(), QStringLiteral("255"));
    EXPECT_EQ(select.GetValue(4, TForm_MultiflowSelect::eiFlowID), 4096);
}

TEST_F(Multiflow, ImportFromStreamReadsOnlyWhatThePatternHolds)
{
    struct Case {
        const char *field;
        int offset, length;
        Values values; // rows 0..2 after the import
    };
    // In the first case the 8 bits from bit 4 of AB CD are BC, and those of 00 10 are 01. In the
    // second they start at bit 108 and would end at 116, past the 112 bits of a 14 byte pattern,
    // so the cells keep 99.
    const std::vector<Case> cases = {
        {"", 4, 8, {0xBC, 0x01, 99}},          // 4 bits into the destination address
        {"", 8 * 14 - 4, 8, {99, 99, 99}},     // past the pattern's end: kept
        {"NO_SUCH_FIELD", 0, 8, {99, 99, 99}}, // a field the streams lack: kept
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // The stream data is given the address of these parameters, so they are declared first and
        // outlive it.
        const TStreamParams sp(Params(), StreamParamID, StreamModifierParamID);
        TStreamData streams(Form().Ethernet().StartupMode(), Form().Ethernet().FrameDef(), &sp);
        streams.Entry(0).FlowID = 0x1234;
        // Custom patterns of 14 bytes: the two addresses and an EtherType.
        const std::vector<std::uint8_t> p0 = {0xAB, 0xCD, 0xEF, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0x88, 0xB5};
        const std::vector<std::uint8_t> p1 = {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x00};
        ASSERT_TRUE(streams.Entry(0).ImportPatternData(p0, true));
        ASSERT_TRUE(streams.Entry(1).ImportPatternData(p1, true));
        streams.Entry(1).FlowID = 77;
        // Built without a dialog, so the streams are passed to ImportStreams directly instead of
        // through the import button.
        TForm_MultiflowSelect select(nullptr);
        TMultiflowSetting s;
        s.SetType = 2;
        s.FlowCount = 16;
        s.FieldValues.fill(99);
        select.SetData(s);
        // The width and the position are set by separate calls: this one gives the number of
        // counted bits, the next one the field and the bit offset inside it. The import needs
        // both.
        select.SetField("", c.length);
        select.SetFieldBits(c.field, c.offset);
        select.ImportStreams(streams);
        // The flow ids are taken over in all three cases, also where the field values can't be
        // read and are kept.
        EXPECT_EQ(select.GetValue(0, TForm_MultiflowSelect::eiFlowID), 0x1234);
        EXPECT_EQ(select.GetValue(1, TForm_MultiflowSelect::eiFlowID), 77);
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(select.GetValue(r, TForm_MultiflowSelect::eiUValue),
                      c.values[static_cast<std::size_t>(r)])
                << r;
    }
}

// Type 0 counts by flow id and needs neither the value column nor the field group, type 1 counts
// by field value and hides the ids, type 2 shows both.
TEST_F(Multiflow, TypeHidesColumnsAndFieldGroup)
{
    struct Case {
        int type;
        bool values, ids, field;
    };
    for (const Case &c :
         {Case{0, false, true, false}, Case{1, true, false, true}, Case{2, true, true, true}}) {
        Params().SetIntValue(ID_FLOW_COUNT_TYPE, c.type);
        Open();
        // The dialog is never shown here, so isVisible would be false throughout. isVisibleTo
        // tells whether the group would appear together with its dialog.
        EXPECT_EQ(dlg->GrpField->isVisibleTo(dlg.get()), c.field) << c.type;
        TForm_MultiflowSelect select(dlg.get());
        TMultiflowSetting s = dlg->FlowSettings();
        s.SetType = c.type;
        select.SetField("ETH_TYPE", 16);
        select.SetData(s);
        // Called after SetData because the count type in the settings decides which columns are
        // laid out.
        select.Arrange();
        EXPECT_EQ(select.FEdits[0][9]->isVisibleTo(&select), c.values) << c.type;
        EXPECT_EQ(select.FEdits[1][9]->isVisibleTo(&select), c.ids) << c.type;
        EXPECT_EQ(select.LblValueCol->text(), QStringLiteral("Value (ETH_TYPE)"));
        // Row 9 stands in the second block, second line.
        EXPECT_GT(select.FEdits[c.values ? 0 : 1][9]->x(), select.FEdits[c.values ? 0 : 1][1]->x());
        EXPECT_EQ(select.FEdits[c.values ? 0 : 1][9]->y(), select.FEdits[c.values ? 0 : 1][1]->y());
    }
}

TEST_F(Multiflow, OffsetAndLengthOnScreenResetTheTableAndOkSendsTheCountedBits)
{
    Params().SetIntValue(ID_FLOW_COUNT_TYPE, 1);
    // 2836 + 1 is the field value of row 1. The 9 differs from what a refill gives there, so the 1
    // found at the end proves the reset.
    Params().SetIntValue(2836 + 1, 9); // replaced by the reset
    Open();
    TFrame_ModifierSetting &frame = *dlg->GrpModifierSetting;
    EXPECT_TRUE(frame.isVisibleTo(dlg.get()));
    EXPECT_FALSE(frame.GrpRange()->isVisibleTo(&frame));
    EXPECT_EQ(dlg->BtnField->text().toStdString(), "Ethernet - Type (16 bits)");
    EXPECT_EQ(frame.EditOffset()->text(), QStringLiteral("0"));
    EXPECT_EQ(frame.EditLength()->text(), QStringLiteral("16"));

    // The keypad list holds the answers for the keypads opened next. Length is opened with a click
    // and offset with Enter, so both ways are covered.
    Popups.keypad = {2};
    ui_test::Click(*frame.EditLength());
    Popups.keypad = {3};
    PressEnter(*frame.EditOffset());
    // The bounds come from the 16 bit field: a length of 1 to 16 and an offset of 0 to 15. The
    // offset's upper bound stays 15 even though the length is already 2 by then.
    EXPECT_EQ(Popups.keypadShown, (std::vector<KeypadCall>{{"Length", 1, 16, QVKEYPAD_DECIMAL, 16},
                                                           {"Offset", 0, 15, QVKEYPAD_DECIMAL, 0}}));
    EXPECT_EQ(frame.EditOffset()->text(), QStringLiteral("3"));
    EXPECT_EQ(frame.EditLength()->text(), QStringLiteral("2"));
    // A reference to the dialog's live settings, not a copy: the later check for 3 flows reads the
    // result of the selection through it.
    const TMultiflowSetting &s = dlg->FlowSettings();
    EXPECT_EQ(s.FlowCount, 4);
    EXPECT_EQ(Values(s.FieldValues.begin(), s.FieldValues.begin() + 8), (Values{0, 1, 2, 3, 0, 1, 2, 3}));

    // The flow selection (shown for real) offers 1 to 4 flows: 5 is
    // refused, 3 taken.
    Popups.keypadShown.clear();
    // Without a function here the dialog opens the real flow selection as a modal window, which
    // the script below then operates.
    dlg->RunSelect = nullptr;
    bool shown = false;
    WhenModal([&shown](QWidget &w) {
        auto &select = dynamic_cast<TForm_MultiflowSelect &>(w);
        shown = true;
        // The click gets 5 and Enter gets 3. The second keypad must again start at 4, which shows
        // that the refused 5 left the count unchanged.
        Popups.keypad = {5, 3};
        ui_test::Click(*select.EditFlowCount);
        PressEnter(*select.EditFlowCount);
        ui_test::Click(*select.CmdOK());
    });
    // Returns only after the script has clicked OK in the selection, so the captured flag and the
    // new count can be read right after it.
    dlg->BtnSelectClick();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Popups.keypadShown, (std::vector<KeypadCall>{{"Number of Flows", 1, 4, QVKEYPAD_DECIMAL, 4},
                                                           {"Number of Flows", 1, 4, QVKEYPAD_DECIMAL, 4}}));
    EXPECT_EQ(s.FlowCount, 3);

    dlg->CmdOKClick();
    EXPECT_EQ(ModuleGroups(), std::set<std::uint32_t>{SETID_FLOW});
    EXPECT_EQ(ModuleValue(SETID_FLOW, ID_FLOW_FIELD_OFFSET), 96 + 3);
    EXPECT_EQ(ModuleValue(SETID_FLOW, ID_FLOW_FIELD_LENGTH), 2);
    // Three flows give the three lowest bits, 0x7. Lowering the count does not refill the table:
    // row 4 still goes out as 4 modulo 4 = 0.
    EXPECT_EQ(ModuleValue(SETID_FLOW, 2819), 0x7);
    EXPECT_EQ(ModuleValue(SETID_FLOW, 2836 + 1), 1);
    EXPECT_EQ(ModuleValue(SETID_FLOW, 2836 + 4), 0);
}

TEST_F(Multiflow, CellKeypadsTakeTheColumnsRangeAndTheValueFormat)
{
    Open();
    TForm_MultiflowSelect select(dlg.get());
    // Four counted bits give the value column a maximum of 15, while the flow id column has its
    // fixed range up to 0xFFFF.
    select.SetField("", 4);
    TMultiflowSetting s;
    s.SetType = 2;
    s.FlowCount = 6;
    for (int r = 0; r < kMultiflowCount; ++r) {
        s.FieldValues[static_cast<std::size_t>(r)] = r;
        s.FlowIDs[static_cast<std::size_t>(r)] = r;
    }
    s.FlowIDs[3] = 255;
    select.SetData(s);
    struct Case {
        int format, column, row;
        bool enter; // else a click
        std::int64_t typed;
        KeypadCall opened;
        const char *shown;
    };
    // The cases run in order on one window and build on each other: the first puts 15 into row 2,
    // so the second keypad starts at 15 and still shows 15 after 16 is refused. The format sets
    // the keypad's base as well as the text of the cell.
    const std::vector<Case> cases = {
        {0, 0, 2, false, 15, {"Field Value", 0, 15, QVKEYPAD_DECIMAL, 2}, "15"},
        {0, 0, 2, true, 16, {"Field Value", 0, 15, QVKEYPAD_DECIMAL, 15}, "15"}, // refused: kept
        {0, 1, 5, true, 65535, {"Flow ID", 0, 0xFFFF, QVKEYPAD_DECIMAL, 5}, "65,535"},
        {1, 1, 3, false, 0xABC, {"Flow ID", 0, 0xFFFF, QVKEYPAD_HEX, 255}, "ABC"},
        {1, 0, 1, true, 0xE, {"Field Value", 0, 15, QVKEYPAD_HEX, 1}, "E"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        select.SetValueFormat(c.format);
        Popups.keypadShown.clear();
        Popups.keypad = {c.typed};
        QLineEdit &cell = *select.FEdits[static_cast<std::size_t>(c.column)][static_cast<std::size_t>(c.row)];
        if (c.enter)
            PressEnter(cell);
        else
            ui_test::Click(cell);
        EXPECT_EQ(Popups.keypadShown, std::vector<KeypadCall>{c.opened});
        EXPECT_EQ(cell.text().toStdString(), c.shown);
    }
    EXPECT_EQ(select.GetValue(3, TForm_MultiflowSelect::eiFlowID), 0xABC);
    // Shift+Enter and a row past the flow count open nothing.
    Popups.keypadShown.clear();
    PressEnter(*select.FEdits[1][0], Qt::ShiftModifier);
    ui_test::Click(*select.FEdits[0][6]);
    PressEnter(*select.FEdits[1][6]);
    EXPECT_EQ(Popups.keypadShown, std::vector<KeypadCall>{});
}

// "Select Flow Numbers" hands the selection the window the dialog was given:
// "Import from Stream" there takes the flow ids of the channel's streams.
// Without a window the field is the top of the frame and the import keeps
// the flow ids.
TEST_F(Multiflow, TheSelectionImportsTheStreamsOfTheWindowTheDialogWasGiven)
{
    struct Case {
        bool window;
        const char *field_text;
        Values ids; // rows 0 and 1 after the import
    };
    const std::vector<Case> cases = {
        {true, "Ethernet - Type (16 bits)", {0x1234, 77}},
        {false, "Top of Frame", {5, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        TearDown();
        SetUp();
        Params().SetIntValue(ID_FLOW_COUNT_TYPE, 0);
        Params().SetIntValue(2820, 5);
        Params().SetIntValue(2821, 6);
        {
            // The streams are written to the channel's parameters and the objects are gone before
            // the dialog opens, so the import can find the ids only through the window it is
            // given.
            TStreamParams sp(Params(), StreamParamID, StreamModifierParamID);
            TStreamData streams(Form().Ethernet().StartupMode(), Form().Ethernet().FrameDef(), &sp);
            streams.Entry(0).FlowID = 0x1234;
            streams.Entry(1).FlowID = 77;
            streams.ExportParams(sp);
        }
        Open(c.window ? &Form() : nullptr);
        // Filled inside the replaced selection function, which runs while BtnSelectClick is still
        // on the stack, so capturing them by reference holds. The first reading shows that the
        // dialog passed on its own ids 5 and 6 before the import changed them.
        Values before, after;
        dlg->RunSelect = [&](TForm_MultiflowSelect &select) {
            const auto ids = [&select] {
                return Values{select.GetValue(0, TForm_MultiflowSelect::eiFlowID),
                              select.GetValue(1, TForm_MultiflowSelect::eiFlowID)};
            };
            before = ids();
            select.BtnImportClick();
            after = ids();
            return 0;
        };
        dlg->BtnSelectClick();
        EXPECT_EQ(dlg->BtnField->text().toStdString(), c.field_text);
        EXPECT_EQ(before, (Values{5, 6}));
        EXPECT_EQ(after, c.ids);
    }
}

// The Test Frames sheet's "Setup" opens the dialog over its window's frame
// definition: the counted field is named.
TEST_F(Multiflow, TheTestFramesSetupOpensTheDialogOverTheWindowsFields)
{
    Params().SetIntValue(ID_FLOW_COUNT_TYPE, 1);
    auto *sheet = dynamic_cast<TFrame_ResultFrames *>(Form().SheetById(kSheetTestFrames));
    ASSERT_NE(sheet, nullptr);
    bool shown = false;
    std::string field;
    WhenModal([&](QWidget &w) {
        auto *d = dynamic_cast<TForm_MultiflowField *>(&w);
        ASSERT_NE(d, nullptr);
        shown = true;
        // The caption is copied out while the dialog is open, because it can't be relied on to
        // exist once the setup call has returned. Cancel then ends the modal loop and must leave
        // the module without any settings sent.
        field = d->BtnField->text().toStdString();
        ui_test::Click(*d->CmdCancel());
    });
    sheet->BtnSetupClick();
    EXPECT_TRUE(shown);
    EXPECT_EQ(field, "Ethernet - Type (16 bits)");
    EXPECT_EQ(ModuleGroups(), std::set<std::uint32_t>{});
}

TEST_F(Multiflow, FrameFormatButtonNamesTheHeaders)
{
    using Texts = std::vector<std::string>;
    struct Case {
        const char *headers;
        const char *text;
        int point_size;
        std::size_t buttons;
        Texts fields; // id=caption, when listed whole
    };
    // The entry NONE alone reads as Ethernet, the other headers are joined with a plus sign, and
    // an empty list means a custom pattern that offers just the top of the frame. A button count
    // of 0 or an empty field list means that this part is not compared.
    const std::vector<Case> cases = {
        {"NONE", "Ethernet", 12, 3, {"ETH_DA=Destination Address", "ETH_SA=Source Address", "ETH_TYPE=Type"}},
        {"VLAN1,IPV4", "VLAN(1) + IPv4", 12, 19, {}},
        // 66 characters: one point smaller.
        {"MPLS_TP2,B_TAG,VLAN2,MPLS3,IPV6,ICMPV6_NA",
         "MPLS-TP (2) + PBB (B-Tag) + VLAN(2) + MPLS(3) + IPv6 + ICMPv6 (NA)",
         11,
         0,
         {}},
        {"", "Custom Header Pattern", 12, 1, {"=Top of Frame"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.headers);
        TForm_CounterFieldSel sel(Form().Widget());
        sel.SetData(*Form().Ethernet().FrameDef(), c.headers, "");
        EXPECT_EQ(sel.BtnFrameFormat->text().toStdString(), c.text);
        EXPECT_EQ(sel.BtnFrameFormat->font().pointSize(), c.point_size);
        const Texts fields = FieldButtons(sel);
        if (c.buttons != 0) {
            EXPECT_EQ(fields.size(), c.buttons);
        }
        if (!c.fields.empty()) {
            EXPECT_EQ(fields, c.fields);
        }
    }
}

TEST_F(Multiflow, AnotherFrameFormatChangesTheFieldList)
{
    struct Case {
        const char *palette; // clicked in the frame format dialog
        const char *format_text;
        const char *field; // chosen from the new list
        const char *field_text;
        std::int64_t offset, length, field_offset;
        const char *recent0, *recent1;
    };
    // The IPv4 TTL lies 14 bytes of Ethernet header plus 8 bytes into the frame, 22 * 8 = 176. A
    // new format goes to the front of the recent ones and pushes NONE to second place. For the top
    // of the frame the field starts at 0 and the counted bits at 96, limited to 32.
    const std::vector<Case> cases = {
        {"BtnIPv4", "Ethernet + IPv4", "IPV4_TTL", "IPv4 - TTL (8 bits)", 176, 8, 176, "NONE,IPV4", "NONE"},
        // The custom header leaves only the frame start; an empty format is no recent one.
        {"BtnCustomHeader", "Custom Header Pattern", "", "Top of Frame", 96, 32, 0, "NONE", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.palette);
        TearDown();
        SetUp();
        Params().SetIntValue(ID_FLOW_COUNT_TYPE, 1);
        Open();
        // The flags start with the values that fail, so a script that never ran can't pass the
        // checks below.
        bool customOffered = false;
        bool hadField = true;
        std::string formatText;
        std::vector<std::string> list;
        // Two modal windows are nested: this script runs in the field selection and arms a second
        // one for the frame format dialog just before clicking the button that opens it. Armed any
        // earlier, the second script would meet the wrong window.
        WhenModal([&](QWidget &w) {
            auto &sel = dynamic_cast<TForm_CounterFieldSel &>(w);
            hadField = FieldButton(sel, c.field) != nullptr;
            WhenModal([&](QWidget &f) {
                auto &format = dynamic_cast<TForm_DlgFrameFormat &>(f);
                auto *custom = format.findChild<framework::ui::TQvPanelButton *>("BtnCustomHeader");
                customOffered = custom != nullptr && custom->isVisibleTo(&format);
                ui_test::Click(*format.findChild<framework::ui::TQvPanelButton *>(c.palette));
                ui_test::Click(*format.CmdOK());
            });
            ui_test::Click(*sel.BtnFrameFormat);
            formatText = sel.BtnFrameFormat->text().toStdString();
            list = FieldButtons(sel);
            // Looked up only after the format dialog has closed, since the list is then that of
            // the new format. If the field is missing, Cancel still closes the window, so the test
            // fails at its checks instead of waiting for input.
            TSelectButton *chosen = FieldButton(sel, c.field);
            if (chosen != nullptr)
                ui_test::Click(*chosen);
            else
                ui_test::Click(*sel.CmdCancel());
        });
        dlg->BtnFieldClick();
        EXPECT_TRUE(customOffered);
        EXPECT_FALSE(hadField);
        EXPECT_EQ(formatText, c.format_text);
        EXPECT_EQ(dlg->FFieldID, c.field);
        EXPECT_EQ(dlg->BtnField->text().toStdString(), c.field_text);
        EXPECT_EQ(Params().FindFromID(3845)->GetDisplayValue(), c.recent0);
        EXPECT_EQ(Params().FindFromID(3846)->GetDisplayValue(), c.recent1);
        // The whole field (as far as it fits 32 bits) is counted anew.
        const TMultiflowSetting &s = dlg->FlowSettings();
        // The count is limited to 16 rows even though 8 bits could tell 256 flows apart, so the
        // refilled values simply run up from 0.
        EXPECT_EQ(s.FlowCount, 16);
        EXPECT_EQ(Values(s.FieldValues.begin(), s.FieldValues.begin() + 3), (Values{0, 1, 2}));
        dlg->CmdOKClick();
        EXPECT_EQ(ModuleValue(SETID_FLOW, ID_FLOW_FIELD_OFFSET), c.offset);
        EXPECT_EQ(ModuleValue(SETID_FLOW, ID_FLOW_FIELD_LENGTH), c.length);
        EXPECT_EQ(Params().GetIntValue(ID_FLOW_FIELD_ABS_OFFSET, -1), c.field_offset);
        EXPECT_EQ(Params().FindFromID(ID_FLOW_FIELD_NAME)->GetDisplayValue(), c.field);
    }
}

} // namespace
