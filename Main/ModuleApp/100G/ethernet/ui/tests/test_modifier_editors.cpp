// The field modifier frames and dialogs on the offscreen platform, over the
// streams of a real 100GbE channel window, with stand-ins of the manager's
// cursor keypad, select window and message box (defined here).
#include "AmIf.h"
#include "QtTestSupport.h"
#include "app/EthernetParams.h"
#include "engine/FieldModifier.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/ParamConv.h"
#include "framework/ui/FormInterfaces.h"
#include "ui/FrmMain.h"
#include "ui/ModifierDialogs.h"
#include "ui/ModifierFrames.h"
#include "ui/MorveltMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// An invented handle that is not null. SetUp registers the channel under it and Form() finds the
// window by it, so both must use this same value; the tests do not dereference it.
HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

struct KeypadCall {
    std::string title;
    std::int64_t min, max, value;
    std::uint32_t type;
};

struct SelectCall {
    std::string title;
    std::vector<std::string> items;
    std::int64_t current;
};

struct Manager {
    std::vector<std::string> boxes;
    std::vector<KeypadCall> keypad;
    std::optional<std::int64_t> keypadAnswer; // none: cancelled
    std::vector<SelectCall> select;
    // Index of the chosen list line, or none for cancelled. In the type list the index equals the
    // type constant, which is why tests can assign ctIncrement or ctFixed here directly.
    std::optional<std::int64_t> selectAnswer;
} g_manager;

} // namespace

// Answers at once instead of waiting for a user. A cancel returns 0 without calling back;
// otherwise the value is delivered through the caller's own notify function before this returns,
// so the edit has already changed when the click that opened the keypad is over.
extern "C" int32_t AmIfShowCursorKeypadWindow(void *request)
{
    auto *info = static_cast<QVCURSORKEYPADINFO *>(request);
    g_manager.keypad.push_back(
        {info->lpszTitle, info->llMinimum, info->llMaximum, info->llValue, info->dwValueType});
    if (!g_manager.keypadAnswer)
        return 0;
    // The answer is passed on without a check against the requested minimum and maximum, so a test
    // has to choose a value in range. The notice lives on this stack frame and is valid only
    // during the callback.
    QVCURSORKEYPADNOTICE notice{info->dwParamID, 0, *g_manager.keypadAnswer};
    // A callback result of 0 means the value was accepted and is turned into 1, the opposite of
    // the 0 returned for a cancel.
    return info->lpfnNotify(&notice, info->lpUserData) == 0 ? 1 : 0;
}

// Unlike the keypad there is no callback: the choice is written to the result structure and 1 is
// returned. On a cancel the result is left untouched and 0 is returned.
extern "C" int32_t AmIfShowSelectWindow(void *request, void *result)
{
    auto *info = static_cast<QVSELECTWINDOWINFO *>(request);
    SelectCall call{info->lpszTitle, {}, info->llCurrentIndex};
    // The texts are copied one by one up to the item count, as the array belongs to the caller.
    for (int i = 0; i < info->nItemCount; ++i)
        call.items.emplace_back(info->lplpszItems[i]);
    g_manager.select.push_back(call);
    if (!g_manager.selectAnswer)
        return 0;
    static_cast<QVSELECTWINDOWRESULT *>(result)->llSelectedIndex = *g_manager.selectAnswer;
    return 1;
}

// Records the text and answers 1 immediately, so an error path does not block the run. Caption and
// flags are dropped; a test that expects a message compares the boxes list.
extern "C" int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    g_manager.boxes.emplace_back(text);
    return 1;
}

namespace
{

using namespace ethernet;
using Texts = std::vector<std::string>;

// Turns Qt text into a std::string, which compares with literals and which gtest can print when a
// check fails.
std::string Str(const QString &s)
{
    return s.toStdString();
}

// Gives each test a new application with one channel window, plus stream data of its own built
// over that window's parameters and frame definitions. A test usually takes a Stream(), makes a
// modifier with Bound() or Counter(), hands it to a frame or dialog, acts through clicks and reads
// the modifier back.
class ModifierEditors : public ::testing::Test
{
  protected:
    // Qt widgets need an application object, so it has to be there before the first SetUp creates
    // the window.
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }
    void SetUp() override
    {
        framework::SetNeedSwap(true);
        CreateEthernetApplication(0x400, "100GbE", 0, "E10");
        // Form() works only from here on, and the stream objects below depend on it.
        framework::AppInstance->AddChannel(nullptr, kChannel);
        // Reset after the window exists, so a call recorded while it was being created cannot
        // count in a test; answers left by the previous test go too.
        g_manager = Manager();
        params = std::make_unique<TStreamParams>(Form().Ethernet().Parameters(), StreamParamID,
                                                 StreamModifierParamID);
        // The stream data gets a raw pointer to params and does not own it, so params must be
        // created first and outlive it.
        streams = std::make_unique<TStreamData>(Form().Ethernet().StartupMode(), Form().Ethernet().FrameDef(),
                                                params.get());
    }
    // Takes things down in the reverse order of SetUp: the streams point to params, and both were
    // built on objects of the window, which goes with the application. Deleting the application
    // first would leave them with dangling references.
    void TearDown() override
    {
        streams.reset();
        params.reset();
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
    }

    // The cast is to a reference, so a view of another class throws std::bad_cast and fails the
    // test rather than yielding a null pointer. The channel itself is not checked, so this may be
    // called only between SetUp and TearDown.
    TForm_100GMain &Form()
    {
        return dynamic_cast<TForm_100GMain &>(*framework::AppInstance->FindChannel(kChannel)->View());
    }
    QWidget *Owner() { return Form().Widget(); }

    // Stream n with an Ethernet and IPv4 header (or the ids given).
    TStreamEntry &Stream(int n, const char *headers = "NONE,IPV4")
    {
        // Repeated calls with the same n return the same entry with its header format set again.
        // The loops below rely on this to reuse one stream in each case.
        TStreamEntry &entry = streams->Entry(n);
        entry.SetHeaderFormat(headers);
        return entry;
    }
    TFrameData &Frame(TStreamEntry &entry) { return *entry.HeaderPattern.FrameData(); }

    // An active modifier of the entry bound to a field of its frame.
    static TFieldModifier Bound(TStreamEntry &entry, const char *field_id, int type)
    {
        TFieldModifier m;
        m.Initialize(0, false);
        // Binding takes the id, size and position from the field and leaves the modifier over its
        // full width. Tests that then set only MinValue and MaxValue count on that: IPV4_TTL stays
        // at 8 bits.
        m.SetField(entry.FindField(field_id));
        m.SetType = type;
        return m;
    }

    // A counter of `length` bytes from `offset` on the address given.
    static TMacSetting Counter(int type, int offset, int length, std::int64_t count,
                               const framework::TMacAddress &value = {})
    {
        // The values are stored as given, with no check that offset and length fit the six bytes
        // of an address. Offset 0 is the first byte, so offset 5 with length 1 varies only the
        // last one.
        TMacSetting mac;
        mac.SetType = type;
        mac.Value = value;
        mac.Offset = offset;
        mac.Length = length;
        mac.Count = count;
        return mac;
    }

    // Shows the dialog modally and runs the script inside its event loop, then returns the modal
    // result. The script must close the dialog, for example by clicking OK or Cancel, or ShowModal
    // does not return. Local variables may be captured by reference because this call blocks until
    // then.
    template <class D> static int RunModal(D &dialog, const std::function<void()> &script)
    {
        // Has to be queued before ShowModal blocks; a zero timer fires once the event loop runs.
        // With the dialog as context, the script is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &dialog, script);
        return dialog.ShowModal();
    }

    // Declared before streams so that members, destroyed in reverse order, also go in the right
    // order if TearDown has not released them.
    std::unique_ptr<TStreamParams> params;
    std::unique_ptr<TStreamData> streams;
};

// ------------------------------------------------------------------ MAC modifier

TEST_F(ModifierEditors, MacCountIsShownAndSavedOnlyUpToFourBytes)
{
    // Each case ends at the last byte of the address (2+4, 1+5, 0+6), so only the length decides.
    // Four bytes still allow an edited count; with five or six the box shows a dash and the count
    // is not taken from it.
    const struct {
        int offset, length;
        const char *shown;
        bool enabled;
        std::int64_t saved; // the edit reads 9 when enabled
    } cases[] = {
        {2, 4, "7", true, 7},
        {1, 5, "-", false, 7},
        {0, 6, "-", false, 7},
    };
    for (const auto &c : cases) {
        TStreamEntry &entry = Stream(2);
        entry.DA = Counter(ctIncrement, c.offset, c.length, 7);
        TForm_StreamModifierMac dialog(Owner(), &Form());
        // Number 0 stands for the DA and 1 for the SA.
        dialog.SetField(0, "Ethernet");
        dialog.SetData(entry.DA);
        TFrame_ModifierMac &frame = *dialog.GrpMac();
        EXPECT_EQ(Str(frame.EditCount()->text()), c.shown) << c.length;
        // Asks about the edit relative to the frame, so the result does not depend on the state of
        // the widgets around the frame.
        EXPECT_EQ(frame.EditCount()->isEnabledTo(&frame), c.enabled) << c.length;
        EXPECT_EQ(Str(frame.EditOffset()->text()), std::to_string(c.offset));
        EXPECT_EQ(Str(frame.EditLength()->text()), std::to_string(c.length));
        // Written straight into the edit, past the keypad, even where it is disabled. SaveSettings
        // must then take the 9 for length 4 but ignore it for lengths 5 and 6.
        frame.EditCount()->setText(QStringLiteral("9"));
        TMacSetting out = entry.DA;
        // A known count different from the 9 in the edit, so the check below can tell a kept value
        // from a stored one.
        out.Count = 7;
        frame.SaveSettings(out);
        EXPECT_EQ(out.Count, c.enabled ? 9 : c.saved) << c.length;
        EXPECT_EQ(out.Offset, c.offset);
        EXPECT_EQ(out.Length, c.length);
        EXPECT_EQ(out.SetType, ctIncrement);
    }
}

// Checks the texts made from the modifier number and header name, and the range text: varying
// bytes read XX, followed by the first and last value.
TEST_F(ModifierEditors, MacDialogTextsAndRange)
{
    TStreamEntry &entry = Stream(0);
    // Sixteen values downwards from 0x55 end at 0x55 - 15 = 0x46, which is the range expected
    // below.
    entry.SA = Counter(ctDecrement, 5, 1, 16, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    TForm_StreamModifierMac dialog(Owner(), &Form());
    dialog.SetField(1, "PBB");
    dialog.SetData(entry.SA);
    EXPECT_EQ(Str(dialog.windowTitle()), "Modifier");
    EXPECT_EQ(Str(dialog.TxtModifierNo()->text()), "#2");
    EXPECT_EQ(Str(dialog.TxtFieldInfo()->text()), "PBB SA");
    EXPECT_EQ(Str(dialog.GrpMac()->LblName()->text()), "Field 2");
    EXPECT_EQ(Str(dialog.GrpMac()->TxtField()->text()), "(PBB SA)");
    EXPECT_EQ(Str(dialog.GrpMac()->BtnType()->text()), "Decrement");
    // The dialog has not been shown, so isVisible() would be false for every child; isHidden()
    // tells whether the widget itself was hidden.
    EXPECT_FALSE(dialog.GrpMac()->TxtRange()->isHidden());
    EXPECT_EQ(Str(dialog.GrpMac()->TxtRange()->text()), "00-11-22-33-44-XX (0x55 - 0x46)");

    // Other numbers change nothing; an empty header name reads "Ethernet".
    dialog.SetField(2, "IPv4");
    // Number 2 is neither DA nor SA, so the call is ignored and the earlier text remains.
    EXPECT_EQ(Str(dialog.TxtFieldInfo()->text()), "PBB SA");
    TFrame_ModifierMac frame;
    frame.SetPartName("DA");
    EXPECT_EQ(Str(frame.TxtField()->text()), "(Ethernet DA)");
    EXPECT_EQ(Str(frame.LblName()->text()), "Field 1");
    EXPECT_TRUE(frame.TxtRange()->isHidden()) << "hidden on the stream entry page";

    // "Off" hides the settings.
    entry.SA.SetType = ctFixed;
    dialog.SetData(entry.SA);
    EXPECT_TRUE(dialog.GrpMac()->GrpSettings()->isHidden());
    // With no byte varying, the range is the plain address without XX or limits.
    EXPECT_EQ(Str(dialog.GrpMac()->TxtRange()->text()), "00-11-22-33-44-55");
}

// The offset may be 0 to 5 whatever the length. The length goes up to 6 minus the offset, so
// offset 4 allows 2 and offset 5 only 1. The count goes up to 256 to the power of the length: 256
// for one byte, 2^32 for four.
TEST_F(ModifierEditors, MacKeypadRangesFollowTheOtherEdits)
{
    const struct {
        int which; // 0 offset, 1 length, 2 count
        int offset, length;
        const char *title;
        std::int64_t min, max;
    } cases[] = {
        {0, 3, 1, "Ethernet DA Offset", 0, 5},  {1, 0, 1, "Ethernet DA Length", 1, 6},
        {1, 4, 1, "Ethernet DA Length", 1, 2},  {1, 5, 1, "Ethernet DA Length", 1, 1},
        {2, 0, 1, "Ethernet DA Count", 1, 256}, {2, 0, 4, "Ethernet DA Count", 1, std::int64_t{1} << 32},
    };
    for (const auto &c : cases) {
        g_manager.keypad.clear();
        // The minimum is a valid answer in every case, and it lets the same loop check that the
        // edit takes over the answer.
        g_manager.keypadAnswer = c.min;
        const TMacSetting mac = Counter(ctIncrement, c.offset, c.length, 1);
        TFrame_ModifierMac frame;
        frame.SetPartName("DA");
        int changes = 0;
        frame.SetOnChange([&changes] { ++changes; });
        frame.ShowSettings(mac);
        // The order must match the meaning of `which` in the table.
        QLineEdit *edits[] = {frame.EditOffset(), frame.EditLength(), frame.EditCount()};
        ui_test::Click(*edits[c.which]);
        ASSERT_EQ(g_manager.keypad.size(), 1u) << c.title;
        EXPECT_EQ(g_manager.keypad[0].title, c.title);
        EXPECT_EQ(g_manager.keypad[0].min, c.min) << c.title << " " << c.offset;
        EXPECT_EQ(g_manager.keypad[0].max, c.max) << c.title << " " << c.offset;
        // Only the confirmed keypad counts as a change; filling the frame with ShowSettings, after
        // the callback was set, must not.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(Str(edits[c.which]->text()), std::to_string(c.min));
    }

    // Enter opens the keypad too; a cancelled keypad changes nothing.
    g_manager.keypad.clear();
    // The answer of the last case is still set and would otherwise confirm the next keypad.
    g_manager.keypadAnswer.reset();
    TFrame_ModifierMac frame;
    frame.ShowSettings(Counter(ctIncrement, 4, 1, 1));
    int changes = 0;
    frame.SetOnChange([&changes] { ++changes; });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Delivered directly to the edit and handled before the call returns, so the frame needs
    // neither to be shown nor to have the focus.
    QApplication::sendEvent(frame.EditOffset(), &enter);
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    QApplication::sendEvent(frame.EditOffset(), &shifted);
    EXPECT_EQ(g_manager.keypad.size(), 1u) << "Enter with Shift opens nothing";
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Str(frame.EditOffset()->text()), "4");
}

// Follows two changes made one after the other in the same dialog, reading the result with GetData
// after each, so the second starts from the corrected state of the first.
TEST_F(ModifierEditors, MacDialogFixesEachChange)
{
    TStreamEntry &entry = Stream(0);
    entry.DA = Counter(ctIncrement, 1, 2, 100);
    TForm_StreamModifierMac dialog(Owner(), &Form());
    dialog.SetField(0, "Ethernet");
    dialog.SetData(entry.DA);
    // Length 5 from offset 1: the count runs through all 2^40 values and is
    // no longer editable.
    g_manager.keypadAnswer = 5;
    // The old count of 100 is not kept: five bytes give 256^5 = 2^40 values, which GetData returns
    // although the edit shows only a dash.
    ui_test::Click(*dialog.GrpMac()->EditLength());
    EXPECT_EQ(Str(dialog.GrpMac()->EditCount()->text()), "-");
    TMacSetting out;
    dialog.GetData(out);
    EXPECT_EQ(out.Length, 5);
    EXPECT_EQ(out.Count, std::int64_t{1} << 40);

    // The type from the select window.
    g_manager.selectAnswer = 2;
    ui_test::Click(*dialog.GrpMac()->BtnType());
    ASSERT_EQ(g_manager.select.size(), 1u);
    EXPECT_EQ(g_manager.select[0].items, (Texts{"Off", "Increment", "Random", "Decrement"}));
    // The list opens on the present type, Increment, before the answer 2 moves it to Random.
    EXPECT_EQ(g_manager.select[0].current, 1);
    EXPECT_EQ(Str(dialog.GrpMac()->BtnType()->text()), "Random");
    dialog.GetData(out);
    EXPECT_EQ(out.SetType, ctRandom);
}

// ------------------------------------------------------------------ setting frame

TEST_F(ModifierEditors, SettingFramePadsEachBase)
{
    // The digits follow the modifier length, not the field size. Binary has one digit per bit and
    // hex one per started group of four: 13 bits give 4 digits, 9 bits give 3, so 300 reads 12C,
    // and 3 bits give 1. Decimal is not padded. The field decides the main base, and the two
    // labels show the other two.
    const struct {
        const char *field;
        int offset, length;
        std::int64_t from, to;
        const char *base, *shownFrom, *shownTo, *alt1, *alt2;
    } cases[] = {
        {"ETH_TYPE", 0, 16, 0x800, 0xFFF, "hex", "0800", "0FFF", "dec 2048 to 4095",
         "bin 0000100000000000 to 0000111111111111"},
        {"ETH_TYPE", 3, 13, 5, 6, "hex", "0005", "0006", "dec 5 to 6", "bin 0000000000101 to 0000000000110"},
        {"IPV4_TOS", 0, 8, 5, 200, "bin", "00000101", "11001000", "dec 5 to 200", "hex 05 to C8"},
        {"IPV4_TOS", 5, 3, 1, 6, "bin", "001", "110", "dec 1 to 6", "hex 1 to 6"},
        {"IPV4_TTL", 0, 8, 5, 200, "dec", "5", "200", "hex 05 to C8", "bin 00000101 to 11001000"},
        {"IPV4_DA", 0, 9, 1, 300, "hex", "001", "12C", "dec 1 to 300", "bin 000000001 to 100101100"},
    };
    for (const auto &c : cases) {
        TStreamEntry &entry = Stream(1);
        TFieldModifier m = Bound(entry, c.field, ctIncrement);
        m.Offset = c.offset;
        m.Length = c.length;
        m.MinValue = c.from;
        m.MaxValue = c.to;
        m.StepValue = 1;
        TFrame_ModifierSetting frame(nullptr, true);
        // The field comes before the modifier: it sets the size and the base in which the
        // modifier's values are then written.
        frame.SetField(&Frame(entry), c.field, 0, false);
        frame.SetModifierInfo(m);
        EXPECT_EQ(Str(frame.LblRangeBase()->text()), c.base) << c.field;
        EXPECT_EQ(Str(frame.EditRangeFrom()->text()), c.shownFrom) << c.field << " " << c.length;
        EXPECT_EQ(Str(frame.EditRangeTo()->text()), c.shownTo) << c.field << " " << c.length;
        EXPECT_EQ(Str(frame.TxtRangeAlt1()->text()), c.alt1) << c.field << " " << c.length;
        EXPECT_EQ(Str(frame.TxtRangeAlt2()->text()), c.alt2) << c.field << " " << c.length;
        EXPECT_EQ(Str(frame.EditOffset()->text()), std::to_string(c.offset));
        EXPECT_EQ(Str(frame.EditLength()->text()), std::to_string(c.length));
        EXPECT_FALSE(frame.PicField()->isHidden()) << "a field with the figure on";
    }
}

TEST_F(ModifierEditors, AlternativeLabelsShrinkToSevenPoints)
{
    // A 32-bit field gives the longest binary text here, two numbers of 32 digits, while its
    // decimal text stays short. One frame therefore shows both a label that fits and one that has
    // to shrink.
    TStreamEntry &entry = Stream(1);
    TFieldModifier m = Bound(entry, "IPV4_DA", ctIncrement);
    m.Length = 32;
    m.MinValue = 0;
    m.MaxValue = 0xFFFFFFFF;
    TFrame_ModifierSetting frame(nullptr, true);
    QFont font = frame.font();
    // A fixed start size well above the limit of 7 keeps the test independent of the platform's
    // default font and leaves room to shrink.
    font.setPointSize(12);
    frame.setFont(font);
    frame.SetField(&Frame(entry), "IPV4_DA", 0, false);
    frame.SetModifierInfo(m);
    const int base_size = frame.LblRangeBase()->font().pointSize();
    ASSERT_EQ(base_size, 12);
    // Measures the label's text at another point size without touching the label, so the test can
    // check both the chosen size and the next larger one.
    auto width_at = [](const QLabel *label, int size) {
        QFont f = label->font();
        f.setPointSize(size);
        return QFontMetrics(f).horizontalAdvance(label->text());
    };
    const QLabel *dec = frame.TxtRangeAlt1();
    const QLabel *bin = frame.TxtRangeAlt2();
    const int group = frame.GrpRange()->width();
    EXPECT_EQ(Str(bin->text()), "bin " + std::string(32, '0') + " to " + std::string(32, '1'));
    // "dec 0 to 4294967295" fits as it is, right of the base label's left
    // edge when there is room.
    EXPECT_EQ(dec->font().pointSize(), base_size);
    // The label lines up with the base label, or moves left just far enough for its right edge to
    // stay inside the group.
    EXPECT_EQ(dec->x(), std::min(frame.LblRangeBase()->x(), group - dec->width()));
    // 32 binary digits twice shrink a point at a time until they fit.
    const int size = bin->font().pointSize();
    EXPECT_LT(size, base_size);
    EXPECT_LE(width_at(bin, size), group);
    // One point more would not fit, so the chosen size is the largest that does and the shrinking
    // did not go too far.
    EXPECT_GT(width_at(bin, size + 1), group);
    EXPECT_EQ(bin->width(), width_at(bin, size));
    EXPECT_EQ(bin->x(), group - bin->width()) << "moved left to fit";

    // In a narrower group they stop at 7 points, at the left edge.
    frame.GrpRange()->resize(200, frame.GrpRange()->height());
    // Setting the same modifier again makes the frame lay out the labels for the new group width.
    frame.SetModifierInfo(m);
    EXPECT_EQ(bin->font().pointSize(), 7);
    EXPECT_GT(bin->width(), 200);
    // The text is still wider than the group, so group minus width would be negative; the position
    // stops at 0 and the start of the text stays readable.
    EXPECT_EQ(bin->x(), 0);
}

// Random draws from a range but has no step, while Increment and Decrement need both. A fixed type
// hides the whole range group.
TEST_F(ModifierEditors, TypeDecidesRangeAndStep)
{
    const struct {
        int type;
        bool range, step;
    } cases[] = {
        {ctFixed, false, false},
        {ctIncrement, true, true},
        {ctRandom, true, false},
        {ctDecrement, true, true},
    };
    for (const auto &c : cases) {
        TStreamEntry &entry = Stream(1);
        TFrame_ModifierSetting frame(nullptr, true);
        frame.SetField(&Frame(entry), "IPV4_TTL", 0, false);
        frame.SetModifierInfo(Bound(entry, "IPV4_TTL", c.type));
        EXPECT_EQ(!frame.GrpRange()->isHidden(), c.range) << c.type;
        EXPECT_EQ(!frame.EditRangeStep()->isHidden(), c.step) << c.type;
        EXPECT_EQ(!frame.LblRangeStep()->isHidden(), c.step) << c.type;
    }
}

// The cases run in order on one frame, and each limit comes from the answers before it. The step
// may be at most the span: 20 - 10 = 10 first, then 100 - 10 = 90 after the upper value became
// 100. Offset 4 in an 8-bit field then limits the length to 4.
TEST_F(ModifierEditors, SettingKeypadsUseTheModifierLimitsAndFixValues)
{
    TStreamEntry &entry = Stream(1);
    TFieldModifier m = Bound(entry, "IPV4_TTL", ctIncrement); // 8 bits, 0..255
    m.MinValue = 10;
    m.MaxValue = 20;
    TFrame_ModifierSetting frame(nullptr, true);
    frame.SetField(&Frame(entry), "IPV4_TTL", 0, false);
    frame.SetModifierInfo(m);
    int changes = 0;
    frame.SetOnChange([&changes] { ++changes; });
    const struct {
        QLineEdit *edit;
        const char *title;
        std::int64_t min, max, answer;
    } cases[] = {
        {frame.EditRangeStep(), "Step", 1, 10, 4},  {frame.EditRangeTo(), "Value to", 0, 255, 100},
        {frame.EditRangeStep(), "Step", 1, 90, 90}, {frame.EditOffset(), "Offset", 0, 7, 4},
        {frame.EditLength(), "Length", 1, 4, 4},
    };
    for (const auto &c : cases) {
        g_manager.keypad.clear();
        g_manager.keypadAnswer = c.answer;
        ui_test::Click(*c.edit);
        ASSERT_EQ(g_manager.keypad.size(), 1u) << c.title;
        EXPECT_EQ(g_manager.keypad[0].title, c.title);
        EXPECT_EQ(g_manager.keypad[0].min, c.min) << c.title;
        EXPECT_EQ(g_manager.keypad[0].max, c.max) << c.title;
    }
    // One change for each confirmed keypad.
    EXPECT_EQ(changes, 5);
    // The offset moved to 4 leaves 4 bits: the values are clamped into 0..15
    // and the step into the span.
    TFieldModifier out;
    frame.GetModifierInfo(out);
    EXPECT_EQ(out.Offset, 4);
    EXPECT_EQ(out.Length, 4);
    EXPECT_EQ(out.MinValue, 10);
    // Four bits hold at most 15, so the 100 is cut to 15 while the 10 still fits; the step of 90
    // then falls to the new span, 15 - 10 = 5.
    EXPECT_EQ(out.MaxValue, 15);
    EXPECT_EQ(out.StepValue, 5);
    EXPECT_EQ(Str(frame.EditRangeTo()->text()), "15");
}

TEST_F(ModifierEditors, SettingFrameWithoutFieldCountsTheHeader)
{
    TFrame_ModifierSetting frame(nullptr, true);
    // Without a field the modifier covers the header area, whose size is given in bytes: 20 bytes
    // become 160 bits, starting at bit 0.
    frame.SetField(nullptr, "", 20, true);
    EXPECT_EQ(frame.Info().FieldID, "");
    EXPECT_EQ(frame.Info().FieldSize, 160);
    EXPECT_EQ(frame.Info().FieldOffset, 0);
    EXPECT_EQ(Str(frame.LblRangeBase()->text()), "hex");
    // The constructor asked for the figure, but it stays hidden when there is no field to draw.
    EXPECT_TRUE(frame.PicField()->isHidden());
}

// ------------------------------------------------------------------ bit figure

TEST_F(ModifierEditors, BitFigureOfASixteenBitField)
{
    TStreamEntry &entry = Stream(1);
    TFieldModifier m = Bound(entry, "ETH_TYPE", ctIncrement);
    m.Offset = 4;
    m.Length = 8;
    TFrame_ModifierSetting frame(nullptr, true);
    frame.SetField(&Frame(entry), "ETH_TYPE", 0, false);
    frame.SetModifierInfo(m);
    TModifierBitFigure &figure = *frame.PicField();
    ASSERT_EQ(figure.FieldSize(), 16);

    const auto labels = figure.Labels();
    ASSERT_EQ(labels.size(), 3u);
    const int w = figure.CellWidth();
    EXPECT_EQ(w, 16) << "the widest cell";
    EXPECT_EQ(Str(labels[0].Text), "15");
    EXPECT_EQ(labels[0].Alignment, Qt::AlignLeft);
    EXPECT_EQ(labels[0].Rect.left(), 0);
    EXPECT_EQ(Str(labels[1].Text), "8");
    EXPECT_EQ(labels[1].Alignment, Qt::AlignHCenter);
    // Cell index 7 from the left carries label 15 - 7 = 8.
    EXPECT_EQ(labels[1].Rect.center().x() / w, 7) << "over the eighth cell";
    EXPECT_EQ(Str(labels[2].Text), "0");
    EXPECT_EQ(labels[2].Alignment, Qt::AlignRight);
    // QRect::right() is the last pixel inside the rectangle, hence 16 * 16 - 1 = 255 for the whole
    // row.
    EXPECT_EQ(labels[2].Rect.right(), 16 * w - 1);

    // The frame is shown and its events are processed first, so that the layout is settled before
    // the figure is grabbed.
    frame.show();
    QApplication::processEvents();
    const QImage shot = figure.grab().toImage();
    ASSERT_TRUE(ui_test::SaveScreenshot(shot, "tests", "modifier_bit_figure.png"));
    // The picture must have the widget's own size, since the pixel checks below use widget
    // coordinates directly.
    EXPECT_EQ(shot.width(), figure.width());
    EXPECT_EQ(shot.height(), figure.height());
    EXPECT_GE(ui_test::CountColours(shot), 4) << "background, borders, fill, text";

    const QRgb shadow = framework::ui::SysColor::BtnShadow.rgb();
    const QRgb face = framework::ui::SysColor::BtnFace.rgb();
    const QRgb highlight = figure.palette().color(QPalette::Highlight).rgb();
    // Samples along the middle of the cells, away from their top and bottom borders.
    const int y = figure.CellRect(0).center().y();
    // A double line between bits 8 and 7, shared borders elsewhere.
    EXPECT_EQ(shot.pixel(8 * w - 1, y), shadow);
    // With cells 16 wide, pixels 127 and 128 are both border here, and 126 already belongs to the
    // filled cell 7. At the ordinary border below only pixel 48 is drawn and 47 is cell
    // background.
    EXPECT_EQ(shot.pixel(8 * w, y), shadow);
    EXPECT_EQ(shot.pixel(8 * w - 2, y), highlight);
    EXPECT_EQ(shot.pixel(3 * w, y), shadow);
    EXPECT_EQ(shot.pixel(3 * w - 1, y), face) << "bit 3 is not counted";
    // One pixel inside the cell, because its first pixel column is the border.
    EXPECT_EQ(shot.pixel(4 * w + 1, y), highlight) << "bits 4..11 are counted";
    EXPECT_EQ(shot.pixel(11 * w + 1, y), highlight);
    EXPECT_EQ(shot.pixel(12 * w + 1, y), face);
}

// ------------------------------------------------------------------ custom frame

TEST_F(ModifierEditors, CustomFrameShowsTheField)
{
    TStreamEntry &entry = Stream(4);
    TFrame_ModifierCustom frame;
    // Custom parts count from 0 and follow the two address fields, so part 1 is titled "Field 4"
    // and part 2 "Field 5".
    frame.SetPartNo(1);
    EXPECT_EQ(Str(frame.LblName()->text()), "Field 4");

    frame.ShowSettings(Bound(entry, "IPV4_TTL", ctRandom), &Frame(entry), entry.GetHeaderSize());
    EXPECT_EQ(Str(frame.BtnType()->text()), "Random");
    EXPECT_EQ(Str(frame.BtnField()->text()), "IPv4 - TTL (8 bits)");
    EXPECT_TRUE(frame.BtnField()->isEnabled());
    EXPECT_FALSE(frame.GrpSettings()->isHidden());
    EXPECT_TRUE(frame.GrpSettings()->PicField()->isHidden()) << "no figure on the Modifiers tab";

    // An inactive modifier leaves nothing to choose: both the field button and the settings must
    // go.
    TFieldModifier off;
    off.Initialize(1, false);
    frame.ShowSettings(off, &Frame(entry), entry.GetHeaderSize());
    EXPECT_TRUE(frame.BtnField()->isHidden());
    EXPECT_TRUE(frame.GrpSettings()->isHidden());

    TFieldModifier custom;
    // Binding to no field makes a modifier on the top of the frame. Its button shows the text but
    // cannot be clicked, and the area is the header size given, 30 bytes or 240 bits.
    custom.SetField(nullptr);
    custom.SetType = ctIncrement;
    frame.ShowSettings(custom, nullptr, 30);
    EXPECT_EQ(Str(frame.BtnField()->text()), "Top of Frame");
    EXPECT_FALSE(frame.BtnField()->isEnabled());
    EXPECT_EQ(frame.GrpSettings()->Info().FieldSize, 240);
}

// Choosing another field binds the modifier to it anew over its full width: offset and range of
// the old field are dropped and only the type is kept.
TEST_F(ModifierEditors, CustomFrameFieldChoiceRebindsOnSave)
{
    TStreamEntry &entry = Stream(4);
    TFieldModifier m = Bound(entry, "IPV4_TTL", ctIncrement);
    m.MinValue = 3;
    m.MaxValue = 9;
    TFrame_ModifierCustom frame;
    frame.SetPartNo(2);
    int changes = 0;
    frame.SetOnChange([&changes] { ++changes; });
    std::vector<std::string> asked;
    // The handler receives the part number and the current field id by reference; writing to the
    // id is how it returns the choice.
    frame.SetOnFieldClick([&asked](TFrame_ModifierCustom &, int mod_no, std::string &field_id) {
        asked.push_back(std::to_string(mod_no) + " " + field_id);
        field_id = "ETH_TYPE";
    });
    frame.ShowSettings(m, &Frame(entry), entry.GetHeaderSize());
    ui_test::Click(*frame.BtnField());
    EXPECT_EQ(asked, (Texts{"2 IPV4_TTL"}));
    EXPECT_EQ(changes, 1);
    // Starts as a copy of the old modifier, so the checks show that SaveSettings replaces the
    // range 3 to 9 of the old field.
    TFieldModifier out = m;
    frame.SaveSettings(out);
    EXPECT_EQ(out.FieldID, "ETH_TYPE");
    EXPECT_EQ(out.FieldSize, 16);
    // Compared with the offset the frame itself reports, so the check does not repeat the header
    // layout.
    EXPECT_EQ(out.FieldOffset, Frame(entry).FieldOffsetBits("ETH_TYPE"));
    EXPECT_EQ(out.Offset, 0);
    EXPECT_EQ(out.Length, 16);
    EXPECT_EQ(out.MinValue, 0);
    EXPECT_EQ(out.MaxValue, 0xFFFF);
    EXPECT_EQ(out.SetType, ctIncrement);

    // The same field again: nothing changes.
    frame.ShowSettings(out, &Frame(entry), entry.GetHeaderSize());
    ui_test::Click(*frame.BtnField());
    // The handler answered ETH_TYPE again, which is already the field, so the change callback must
    // not run.
    EXPECT_EQ(changes, 1);

    // The type list is titled after the frame.
    g_manager.selectAnswer = 3;
    ui_test::Click(*frame.BtnType());
    ASSERT_EQ(g_manager.select.size(), 1u);
    EXPECT_EQ(g_manager.select[0].title.find("Field 5 Type") != std::string::npos, true)
        << g_manager.select[0].title;
    frame.SaveSettings(out);
    EXPECT_EQ(out.SetType, ctDecrement);
    EXPECT_EQ(changes, 2);
}

TEST_F(ModifierEditors, ErrorsOfAnActionReachTheMessageBox)
{
    TStreamEntry &entry = Stream(4);
    TFrame_ModifierCustom frame;
    frame.SetMainForm(&Form());
    int changes = 0;
    frame.SetOnChange([&changes] { ++changes; });
    // The id is overwritten before the throw, so the test shows that a failed choice is discarded
    // as a whole: the text goes to the message box, no change is reported and the old field stays.
    frame.SetOnFieldClick([](TFrame_ModifierCustom &, int, std::string &field_id) {
        field_id = "IPV4_TOS";
        throw std::runtime_error("Field ID IPV4_TOS is not found in the selected frame format");
    });
    frame.ShowSettings(Bound(entry, "IPV4_TTL", ctIncrement), &Frame(entry), entry.GetHeaderSize());
    ui_test::Click(*frame.BtnField());
    EXPECT_EQ(g_manager.boxes, (Texts{"Field ID IPV4_TOS is not found in the selected frame format"}));
    EXPECT_EQ(changes, 0);
    TFieldModifier out = Bound(entry, "IPV4_TTL", ctIncrement);
    frame.SaveSettings(out);
    EXPECT_EQ(out.FieldID, "IPV4_TTL") << "the field stays";
}

// ------------------------------------------------------------------ custom dialog

struct SlotCase {
    const char *name;
    // Null leaves the slot free, while an empty string is an active modifier without a field; the
    // two must not be treated alike.
    std::array<const char *, 3> used; // field ids of active slots, null for free
    Texts items;
    std::int64_t preselected;
};

// The three custom slots appear as #3 to #5, since #1 and #2 are the address modifiers. The first
// free slot is preselected; when none is free, the first one is offered for replacement.
TEST_F(ModifierEditors, NewModifierListsTheSlotsAndPreselectsTheFirstFree)
{
    const std::vector<SlotCase> cases = {
        {"all free",
         {nullptr, nullptr, nullptr},
         {"Add #3 (unused)", "Add #4 (unused)", "Add #5 (unused)"},
         0},
        {"the second free",
         {"ETH_TYPE", nullptr, "IPV4_TOS"},
         {"Replace #3 (Ethernet - Type)", "Add #4 (unused)", "Replace #5 (IPv4 - ToS)"},
         1},
        {"all used",
         {"ETH_TYPE", "IPV4_TOS", "IPV4_DA"},
         {"Replace #3 (Ethernet - Type)", "Replace #4 (IPv4 - ToS)",
          "Replace #5 (IPv4 - Destination Address)"},
         0},
        // An active modifier on the top of the frame (no field id) still
        // holds its slot.
        {"a custom-area modifier",
         {"", nullptr, nullptr},
         {"Replace #3 (Top of Frame)", "Add #4 (unused)", "Add #5 (unused)"},
         1},
    };
    for (const auto &c : cases) {
        TStreamEntry &entry = Stream(5);
        TFrameData &fd = Frame(entry);
        const Texts &items = c.items;
        TForm_StreamModifierCustom dialog(Owner(), &Form());
        // Number -1 asks for a new modifier, so the slot is chosen with a button instead of shown
        // as fixed text. The field is the one the new modifier will act on.
        dialog.SetField(-1, "IPV4_TTL", &fd);
        for (int slot = 0; slot < 3; ++slot) {
            const char *id = c.used[static_cast<std::size_t>(slot)];
            // SetData is called for free slots too, with a default modifier, which the list shows
            // as unused.
            dialog.SetData(slot, id != nullptr ? Bound(entry, id, ctIncrement) : TFieldModifier{});
        }
        g_manager.select.clear();
        // With no answer the select window counts as cancelled, so the button must keep the
        // preselected line.
        g_manager.selectAnswer.reset();
        const int result = RunModal(dialog, [&] {
            ui_test::Click(*dialog.BtnModifierNo());
            dialog.CmdCancel()->Click();
        });
        EXPECT_EQ(result, framework::kModalCancel);
        EXPECT_FALSE(dialog.BtnModifierNo()->isHidden()) << c.name;
        EXPECT_TRUE(dialog.TxtModifierNo()->isHidden()) << c.name;
        ASSERT_EQ(g_manager.select.size(), 1u) << c.name;
        EXPECT_EQ(g_manager.select[0].items, items) << c.name;
        EXPECT_EQ(g_manager.select[0].current, c.preselected) << c.name;
        EXPECT_EQ(Str(dialog.BtnModifierNo()->text()), items[static_cast<std::size_t>(c.preselected)])
            << c.name;
        EXPECT_EQ(Str(dialog.TxtFieldInfo()->text()), "IPv4 - TTL (8 bits)");
    }
}

// A new modifier left Off adds nothing, so OK ends with the cancel result. The dialog still
// returns the slot number and the data that were set.
TEST_F(ModifierEditors, NewModifierOkStoresTypeAndSlotButOffClosesAsCancel)
{
    const struct {
        std::int64_t type;
        int result;
    } cases[] = {{ctIncrement, framework::kModalOk}, {ctFixed, framework::kModalCancel}};
    for (const auto &c : cases) {
        TStreamEntry &entry = Stream(5);
        TForm_StreamModifierCustom dialog(Owner(), &Form());
        dialog.SetField(-1, "IPV4_TTL", &Frame(entry));
        dialog.SetData(0, Bound(entry, "ETH_TYPE", ctRandom));
        dialog.SetData(1, TFieldModifier{});
        dialog.SetData(2, TFieldModifier{});
        const int result = RunModal(dialog, [&] {
            EXPECT_TRUE(dialog.GrpModifierSetting()->isHidden()) << "a new modifier starts Off";
            // Type first (Increment, then the case's), then slot #5.
            g_manager.selectAnswer = ctIncrement;
            // Leaving Off must bring up the settings group at once, before the type under test is
            // chosen.
            ui_test::Click(*dialog.BtnType());
            EXPECT_FALSE(dialog.GrpModifierSetting()->isHidden());
            EXPECT_FALSE(dialog.GrpModifierSetting()->PicField()->isHidden())
                << "the dialog shows the figure";
            g_manager.selectAnswer = c.type;
            ui_test::Click(*dialog.BtnType());
            g_manager.selectAnswer = 2;
            // The answer 2 is now a line of the slot list, so it means #5; slot #4, the first free
            // one, was preselected.
            ui_test::Click(*dialog.BtnModifierNo());
            dialog.CmdOK()->Click();
        });
        EXPECT_EQ(result, c.result) << c.type;
        EXPECT_EQ(dialog.GetNewNumber(), 2);
        TFieldModifier out;
        dialog.GetData(out);
        EXPECT_EQ(out.SetType, c.type);
        EXPECT_EQ(out.FieldID, "IPV4_TTL");
        EXPECT_EQ(out.Length, 8);
        // The new modifier was never given a range here: its 8 bits and upper limit of 255 come
        // from the field.
        EXPECT_EQ(out.MaxValue, 255);
    }
}

// Number 3 is an existing modifier, so its slot is shown as text and cannot be changed. Switching
// it Off is a real change here and OK must return the OK result, unlike for a new modifier.
TEST_F(ModifierEditors, ExistingModifierKeepsItsSlot)
{
    TStreamEntry &entry = Stream(6);
    TFieldModifier m = Bound(entry, "IPV4_TTL", ctRandom);
    m.MinValue = 7;
    m.MaxValue = 70;
    TForm_StreamModifierCustom dialog(Owner(), &Form());
    dialog.SetField(3, "IPV4_TTL", &Frame(entry)); // button #4 = slot 1
    dialog.SetData(0, Bound(entry, "ETH_TYPE", ctIncrement));
    dialog.SetData(1, m);
    dialog.SetData(2, TFieldModifier{});
    const int result = RunModal(dialog, [&] {
        EXPECT_TRUE(dialog.BtnModifierNo()->isHidden());
        EXPECT_EQ(Str(dialog.TxtModifierNo()->text()), "#4");
        EXPECT_EQ(Str(dialog.BtnType()->text()), "Random");
        // Only slot 1 was given the value 7, so this shows that the dialog loaded the right one of
        // the three.
        EXPECT_EQ(Str(dialog.GrpModifierSetting()->EditRangeFrom()->text()), "7");
        EXPECT_TRUE(dialog.GrpModifierSetting()->EditRangeStep()->isHidden());
        // To "Off": an existing modifier is switched off with OK.
        g_manager.selectAnswer = ctFixed;
        ui_test::Click(*dialog.BtnType());
        EXPECT_TRUE(dialog.GrpModifierSetting()->isHidden());
        dialog.CmdOK()->Click();
    });
    EXPECT_EQ(result, framework::kModalOk);
    EXPECT_EQ(dialog.GetNewNumber(), 1);
    TFieldModifier out;
    dialog.GetData(out);
    EXPECT_EQ(out.SetType, ctFixed);
    // Switching off changes only the type; the range survives and is there if the modifier is
    // switched on again.
    EXPECT_EQ(out.MinValue, 7);
    EXPECT_EQ(out.MaxValue, 70);
}

} // namespace
