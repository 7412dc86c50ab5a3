/*
 * Converts gap sizes between byte counts and text, and runs the dialog that edits the counter and
 * capture parameters. FormCreate builds the widgets, InitControls loads the parameter values into
 * links and member copies, and StoreValues writes them back, so InitControls has to run before
 * StoreValues. Gap sizes are held in bytes whatever unit is displayed; the edit texts are
 * rewritten from those bytes and parsed back into them. A change of chart counter passes from its
 * picker through the parameter link to ParamChanged, which refreshes the lane button belonging to
 * that chart line.
 */
#include "ui/CounterSetting.h"

#include "app/EthernetParams.h"
#include "ui/CounterPickers.h"
#include "ui/DialogControls.h"
#include "ui/FrmMain.h"
#include "ui/FrmResultAll.h"

#include "engine/MeasData100G.h"
#include "framework/AppBase.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "port/numfmt.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cctype>

namespace ethernet
{

using framework::TListParameter;
using framework::ui::TParamLink;
using framework::ui::TParamLink_List;
using framework::ui::TQvPanelButton;

// ------------------------------------------------------------------ gap units

std::int64_t GapLineRate(int startup_mode)
{
    // Bits per second. Mode 4 selects 40G, and every other value, including the 0 that StartupMode
    // returns without an application, selects 100G.
    return startup_mode == 4 ? 40'000'000'000 : 100'000'000'000;
}

std::int64_t LargestGapBytes(int startup_mode)
{
    // Both limits come to slightly more than 120 seconds of line time: 600,003,575,808 x 8 / 40 x
    // 10^9 is about 120.0007 s, and 1,500,017,328,128 x 8 / 100 x 10^9 is about 120.0014 s.
    return startup_mode == 4 ? 600'003'575'808 : 1'500'017'328'128;
}

// Decimals needed to write one byte time exactly in microseconds. A byte lasts 0.0002 us at 40G,
// hence 4 decimals, and 0.00008 us at 100G, hence 5. Bytes are whole numbers and need none.
int GapPrecision(int unit, int startup_mode)
{
    if (unit != gcuMicrosecond)
        return 0;
    return startup_mode == 4 ? 4 : 5;
}

namespace
{

std::int64_t Pow10(int n)
{
    // Stays 1 for n of zero or less; an int64 holds results up to n = 18, and the callers here
    // pass 4 or 5.
    std::int64_t v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// Microseconds in steps of 10^-p for one byte: 8 x 10^p / (rate / 10^6).
std::int64_t TicksPerByte(int startup_mode)
{
    // Divides without remainder at both rates: 8 x 10^4 / 40,000 = 2 ticks at 40G and 8 x 10^5 /
    // 100,000 = 8 ticks at 100G. GapText depends on this to stay exact in integers; a new rate
    // needs a precision that keeps the division even.
    return 8 * Pow10(GapPrecision(gcuMicrosecond, startup_mode)) / (GapLineRate(startup_mode) / 1'000'000);
}

} // namespace

std::string GapText(std::int64_t bytes, int unit, int startup_mode)
{
    const port::NumberFormat &f = port::numberFormat();
    if (unit != gcuMicrosecond)
        return port::formatInteger(bytes, f.thousands_separator);
    const int p = GapPrecision(unit, startup_mode);
    const std::int64_t ticks = bytes * TicksPerByte(startup_mode);
    const std::int64_t scale = Pow10(p);
    // The remainder takes the sign of ticks, so its magnitude is used; the sign belongs to the
    // whole part.
    std::string frac = std::to_string(std::abs(ticks % scale));
    // Leading zeros keep the place value: 100 bytes at 100G leave a remainder of 800, which must
    // read 00800 and not 800.
    if (frac.size() < static_cast<std::size_t>(p))
        frac = std::string(static_cast<std::size_t>(p) - frac.size(), '0') + frac;
    std::string text = port::formatInteger(ticks / scale, f.thousands_separator);
    // Division truncates toward zero, so a value between -1 and 0 us has whole part 0 and would
    // lose its sign. -100 bytes at 100G becomes -0.00800 this way.
    if (ticks < 0 && ticks / scale == 0)
        text = "-" + text;
    return text + f.decimal_separator + frac;
}

// Inverse of GapText, using the same separators. Leading blanks, one sign, thousands separators in
// the whole part and trailing blanks are accepted; other characters make the result 0, as does
// text without digits. The unit must be the one the text was written in.
std::int64_t GapTextToBytes(const std::string &text, int unit, int startup_mode)
{
    const port::NumberFormat &f = port::numberFormat();
    std::string digits;
    std::string fraction;
    bool in_fraction = false;
    bool negative = false;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // The index moves past either sign, while only a minus sets the flag.
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            (in_fraction ? fraction : digits) += c;
        } else if (c == f.decimal_separator && !in_fraction) {
            in_fraction = true;
        } else if (!in_fraction && !f.thousands_separator.empty() &&
                   text.compare(i, f.thousands_separator.size(), f.thousands_separator) == 0) {
            // One less than the separator's length, because the loop's own increment takes the
            // last step.
            i += f.thousands_separator.size() - 1;
        } else if (c == ' ' && text.find_first_not_of(' ', i) == std::string::npos) {
            break;
        } else {
            return 0;
        }
    }
    // At most 15 whole digits are accepted, which keeps std::stoll in range and bounds the 128-bit
    // product below.
    if ((digits.empty() && fraction.empty()) || digits.size() > 15)
        return 0;
    const std::int64_t whole = digits.empty() ? 0 : std::stoll(digits);
    // A byte count has no parts, so a fraction in the text is dropped and not rounded.
    if (unit != gcuMicrosecond)
        return negative ? -whole : whole;
    // bytes = round(us / 10^6 x rate / 8), from every decimal given.
    const std::size_t q = std::min<std::size_t>(fraction.size(), 12);
    // 128 bits are needed: 15 whole digits and 12 decimals make a number below 10^27, and times
    // 10^11 bit/s it stays below 10^38, within the type's limit of about 1.7 x 10^38. Raising
    // either digit limit or the rate would break that bound.
    __int128 scaled = whole;
    __int128 scale = 1;
    for (std::size_t k = 0; k < q; ++k) {
        scaled = scaled * 10 + (fraction[k] - '0');
        scale *= 10;
    }
    // Adding half the divisor before dividing rounds to the nearest byte. For 0.00800 at 100G,
    // scaled is 800 and scale 10^5, so 800 x 10^11 / (10^5 x 8 x 10^6) = 100 bytes. The sign is
    // applied afterwards, so negative values round by magnitude too.
    const __int128 divisor = scale * 8'000'000;
    const auto bytes =
        static_cast<std::int64_t>((scaled * GapLineRate(startup_mode) + divisor / 2) / divisor);
    return negative ? -bytes : bytes;
}

double GapBytesToMicros(std::int64_t bytes, int startup_mode)
{
    // Multiplied in long double before the division, since the result feeds the keypad as a
    // double; GapText does its own exact conversion for display.
    return static_cast<double>(static_cast<long double>(bytes) * 8 * 1'000'000 /
                               static_cast<long double>(GapLineRate(startup_mode)));
}

std::int64_t GapMicrosToBytes(double micros, int startup_mode)
{
    // Rounding matters because the double seldom holds the decimal value exactly; truncation could
    // turn 0.00800 us at 100G into 99 bytes.
    return static_cast<std::int64_t>(std::llround(static_cast<long double>(micros) / 1'000'000 *
                                                  static_cast<long double>(GapLineRate(startup_mode)) / 8));
}

// ------------------------------------------------------------------ chart item link

TParamLink_CategoryList::TParamLink_CategoryList(TListParameter &param, QAbstractButton &button,
                                                 int buttons_per_row, TCounterRecords records)
    : TParamLink_List(param, button, buttons_per_row), FRecords(std::move(records))
{
}

// The link's value is an index into the parameter's list, while the picker works with counter ids.
// The id is looked up before the picker opens and turned back into an index after OK.
void TParamLink_CategoryList::OpenEditor(QObject *)
{
    auto &list = static_cast<TListParameter &>(Parameter());
    std::vector<framework::TItemQueryInfo> records;
    // A record source given to the constructor takes precedence over the counters of the
    // measurement data.
    if (FRecords)
        FRecords(records);
    else
        TMeasData100G::EnumCounterInfo(records);
    std::int32_t id = list.ItemValue(CurrentValue());
    if (!SelectCounterByCategory(OwnerWindow(), records, list, ListColumns(), true, id))
        return;
    // The picker can return an id that this parameter's list lacks; the current value is then
    // kept.
    const int index = list.IndexOfValue(id);
    if (index < 0)
        return;
    // The value has to be in place before the change is announced, because ParamChanged reads the
    // new counter from the link to rebuild the lane button.
    SetCurrentValue(index);
    Update();
    Changed();
}

// ------------------------------------------------------------------ the dialog

namespace
{

// The position in both arrays is the bit number in the trigger condition parameter, so names and
// captions must keep the same order.
constexpr const char *kTriggerNames[9] = {"BtnTriggerGood",     "BtnTriggerLF",       "BtnTriggerRF",
                                          "BtnTriggerSignal",   "BtnTriggerFCS",      "BtnTriggerUndersize",
                                          "BtnTriggerFragment", "BtnTriggerOversize", "BtnTriggerOAF"};
constexpr const char *kTriggerCaptions[9] = {"Good Frame",   "LF",        "RF",
                                             "Error Signal", "FCS Error", "Undersize",
                                             "Fragments",    "Oversize",  "Oversize & FCS"};
constexpr int kDialogWidth = 1010;
constexpr int kDialogHeight = 520;

QLineEdit *NewEdit(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    // Read-only because values are entered through an input window and not typed into the field;
    // for the gap fields, eventFilter opens it.
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

} // namespace

std::unique_ptr<framework::IFormDialog> CounterSettingDialog(TForm_100GMain &owner)
{
    // Widgets cannot be created without a QApplication, so under a plain QCoreApplication, or
    // none, the caller gets null and has to check for it.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    return std::make_unique<TForm_CounterSetting>(owner);
}

TForm_CounterSetting::TForm_CounterSetting(TForm_100GMain &owner)
    : TForm_DialogBase(owner), FEthernet(owner.Ethernet())
{
    FormCreate();
}

// Creates widgets and click handlers only; no parameter is read here, so the fields stay blank
// until InitControls.
void TForm_CounterSetting::FormCreate()
{
    using dialog::NewButton;
    using dialog::NewLabel;
    setObjectName(QStringLiteral("Form_CounterSetting"));
    setWindowTitle(QStringLiteral("Counter/Capture"));
    setFixedSize(kDialogWidth, kDialogHeight);
    CmdOK()->move(kDialogWidth - 102, CmdOK()->y());
    CmdApply()->move(kDialogWidth - 102, CmdApply()->y());
    CmdCancel()->move(kDialogWidth - 102, CmdCancel()->y());

    NewLabel(this, "LblOversize", QStringLiteral("Oversize"), {16, 16, 120, 35});
    FEditOversize = NewEdit(this, "EditOversize", {140, 16, 100, 35});
    NewLabel(this, "LblOversizeUnit", QStringLiteral("byte"), {246, 16, 50, 35});
    NewLabel(this, "LblUndersize", QStringLiteral("Undersize"), {16, 58, 120, 35});
    NewLabel(this, "TextUndersize", QStringLiteral("64"), {140, 58, 100, 35})
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NewLabel(this, "LblUndersizeUnit", QStringLiteral("byte"), {246, 58, 50, 35});
    FBtnSeqErr = NewButton(this, "BtnSeqErr", QStringLiteral("Stop Counting when Sequence Error Detected"),
                           {310, 16, 380, 35});
    FBtnSeqErr->SetStyle(framework::ui::btToggle);

    NewLabel(this, "LblGapCount", QStringLiteral("Gap Size Count"), {16, 110, 140, 35});
    FEditGapCountFrom = NewEdit(this, "EditGapCountFrom", {160, 110, 190, 35});
    FEditGapCountStep = NewEdit(this, "EditGapCountStep", {430, 110, 190, 35});
    NewLabel(this, "LblGapCountStep", QStringLiteral("Step"), {370, 110, 56, 35});
    NewLabel(this, "LblGapCountTo", QStringLiteral("to"), {630, 110, 24, 35});
    FTextGapCountTo = NewLabel(this, "TextGapCountTo", QString(), {656, 110, 190, 35});
    FBtnGapCountUnit = NewButton(this, "BtnGapCountUnit", QString(), {16, 152, 100, 35});
    // A read-only line edit has no click signal, so the dialog watches the events of both gap
    // fields to open the keypad.
    for (QLineEdit *e : {FEditGapCountFrom, FEditGapCountStep}) {
        e->setProperty("Tag", e == FEditGapCountFrom ? 0 : 1);
        e->installEventFilter(this);
    }

    NewLabel(this, "LblTrigger", QStringLiteral("Trigger Condition"), {16, 204, 200, 35});
    for (int bit = 0; bit < 9; ++bit) {
        // Five buttons to a row: bit 6 lands in column 1 of row 1, at x = 166 and y = 291.
        const QRect r(16 + (bit % 5) * 150, 246 + (bit / 5) * 45, 140, 35);
        TQvPanelButton *b = NewButton(this, kTriggerNames[bit], QString(), r);
        // Qt takes a single ampersand in a button text as a shortcut mark, so it is doubled to
        // appear in "Oversize & FCS".
        b->setText(
            QString::fromLatin1(kTriggerCaptions[bit]).replace(QLatin1Char('&'), QStringLiteral("&&")));
        b->SetStyle(framework::ui::btToggle);
        b->setProperty("Tag", bit);
        FTriggerButtons[static_cast<std::size_t>(bit)] = b;
    }
    FBtnTriggerAllOn = NewButton(this, "BtnTriggerAllOn", QStringLiteral("All On"), {766, 246, 100, 35});
    FBtnTriggerAllOff = NewButton(this, "BtnTriggerAllOff", QStringLiteral("All Off"), {766, 291, 100, 35});
    connect(FBtnTriggerAllOn, &TQvPanelButton::OnClick, this, [this] { BtnTriggerAllClick(true); });
    connect(FBtnTriggerAllOff, &TQvPanelButton::OnClick, this, [this] { BtnTriggerAllClick(false); });

    NewLabel(this, "LblChart", QStringLiteral("Chart"), {16, 346, 200, 35});
    static constexpr const char *kItemNames[3] = {"BtnChartItem1", "BtnChartItem2", "BtnChartItem3"};
    static constexpr const char *kLaneNames[3] = {"BtnChartLane1", "BtnChartLane2", "BtnChartLane3"};
    for (int i = 0; i < 3; ++i) {
        // Three in a row left of the table buttons at the dialog's right.
        const int left = 16 + i * 254;
        // The third button ends at 524 + 246 = 770, ten pixels before the table buttons at 780. No
        // click handler is connected here: InitControls hands each item button to a
        // TParamLink_CategoryList.
        FChartItemButtons[static_cast<std::size_t>(i)] =
            NewButton(this, kItemNames[i], QString(), {left, 388, 246, 35});
        FChartItemButtons[static_cast<std::size_t>(i)]->setProperty("Tag", i);
        TQvPanelButton *lane = NewButton(this, kLaneNames[i], QString(), {left, 430, 246, 35});
        lane->setProperty("Tag", i);
        connect(lane, &TQvPanelButton::OnClick, this, [this, i] { BtnChartLaneClick(i); });
        FChartLaneButtons[static_cast<std::size_t>(i)] = lane;
    }
    FBtnTableAllLanes = NewButton(this, "BtnTableAllLanes", QStringLiteral("All Lanes Table..."),
                                  {kDialogWidth - 230, 388, 210, 35});
    FBtnTableTestFrames = NewButton(this, "BtnTableTestFrames", QStringLiteral("Test Frames Table..."),
                                    {kDialogWidth - 230, 430, 210, 35});
    connect(FBtnTableAllLanes, &TQvPanelButton::OnClick, this, [this] { BtnTableAllLanesClick(); });
    connect(FBtnTableTestFrames, &TQvPanelButton::OnClick, this, [this] { BtnTableTestFramesClick(); });
}

int TForm_CounterSetting::StartupMode() const
{
    return framework::AppInstance != nullptr ? framework::AppInstance->StartupMode : 0;
}

// Fills the dialog from the parameters. Linked controls keep their pending values in the links;
// gap sizes, trigger toggles, lane choices and hidden-counter lists are held by the dialog itself,
// and StoreValues must write back both groups.
void TForm_CounterSetting::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.Clear();
    links.AddLink(*params.FindFromID(ID_OVERSIZE_THRESHOLD), *FEditOversize);
    links.AddLink(*params.FindFromID(ID_SEQUENCE_ERROR), *FBtnSeqErr);
    links.AddLink(*params.FindFromID(ID_GAP_COUNT_UNIT), *FBtnGapCountUnit);
    FGapMinParam = dynamic_cast<framework::TIntParameter *>(params.FindFromID(ID_GAP_COUNT_MIN));
    FGapStepParam = dynamic_cast<framework::TIntParameter *>(params.FindFromID(ID_GAP_COUNT_STEP));
    FGapMinByte = FGapMinParam->Value();
    FGapStepByte = FGapStepParam->Value();
    const auto *trigger = dynamic_cast<framework::TBitParameter *>(params.FindFromID(ID_TRIGGER_CONDITION));
    for (int bit = 0; bit < 9; ++bit)
        FTriggerButtons[static_cast<std::size_t>(bit)]->SetChecked(trigger->Bit(bit));
    // Relies on consecutive ids: the item and lane parameters of chart line i are ID_CHART_ITEM +
    // i and ID_CHART_ITEM_NO + i.
    for (int i = 0; i < 3; ++i) {
        auto *item =
            dynamic_cast<TListParameter *>(params.FindFromID(static_cast<std::uint16_t>(ID_CHART_ITEM + i)));
        links.Add(std::make_unique<TParamLink_CategoryList>(
            *item, *FChartItemButtons[static_cast<std::size_t>(i)], 4));
        FChartLaneParam[static_cast<std::size_t>(i)] = dynamic_cast<TListParameter *>(
            params.FindFromID(static_cast<std::uint16_t>(ID_CHART_ITEM_NO + i)));
        FChartLaneValue[static_cast<std::size_t>(i)] =
            FChartLaneParam[static_cast<std::size_t>(i)]->SelectedIndex();
    }
    // Copies, so the table windows can change the lists while the parameters keep their old text
    // until StoreValues.
    FHiddenCounters =
        dynamic_cast<framework::TStringParameter &>(*params.FindFromID(ID_COUNTER_HIDE_ALL)).Value();
    FHiddenTestFrameCounters =
        dynamic_cast<framework::TStringParameter &>(*params.FindFromID(ID_COUNTER_HIDE_TF)).Value();
    links.ShowValues();
    // The unit must be known before the gap texts are written, and before the handler is attached,
    // since ParamChanged parses the texts with it.
    FGapUnit = static_cast<int>(links.GetIntValue(ID_GAP_COUNT_UNIT));
    links.SetOnChange([this](TParamLink &link) { ParamChanged(link); });
    ShowGapTexts();
    ReadGapEdits(FGapUnit);
    for (int i = 0; i < 3; ++i)
        UpdateChartLane(i);
}

void TForm_CounterSetting::ShowGapTexts()
{
    const int mode = StartupMode();
    FEditGapCountFrom->setText(QString::fromStdString(GapText(FGapMinByte, FGapUnit, mode)));
    FEditGapCountStep->setText(QString::fromStdString(GapText(FGapStepByte, FGapUnit, mode)));
    // The end is six steps above the start: from 100 with step 20 it shows 220. It is derived for
    // display and not stored.
    FTextGapCountTo->setText(QString::fromStdString(GapText(FGapMinByte + 6 * FGapStepByte, FGapUnit, mode)));
}

// The unit passed must be the one the texts are currently shown in, which during a unit change is
// still the old one.
void TForm_CounterSetting::ReadGapEdits(int unit)
{
    const int mode = StartupMode();
    FGapMinByte = GapTextToBytes(FEditGapCountFrom->text().toStdString(), unit, mode);
    FGapStepByte = GapTextToBytes(FEditGapCountStep->text().toStdString(), unit, mode);
}

void TForm_CounterSetting::ParamChanged(TParamLink &link)
{
    if (link.ID() == ID_GAP_COUNT_UNIT) {
        // The order matters: parse with the old unit, switch, then rewrite. At 100G, 0.00800 us
        // becomes 100 bytes and is shown as 100; switching first would read the same text as 0
        // bytes.
        ReadGapEdits(FGapUnit);
        FGapUnit = static_cast<int>(link.IntValue());
        ShowGapTexts();
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (link.ID() == ID_CHART_ITEM + i)
            UpdateChartLane(i);
}

void TForm_CounterSetting::UpdateChartLane(int line)
{
    const auto l = static_cast<std::size_t>(line);
    const std::int64_t id = ParamLinks().GetIntValue(static_cast<std::uint16_t>(ID_CHART_ITEM + line));
    std::optional<std::vector<std::string>> names;
    // The range check comes before the cast because "None" has id -1, which is no counter index.
    if (id >= 0 && id < 256)
        names = FEthernet.EthernetData().EnumCounterSubItem(static_cast<TCounterIndex>(id));
    if (!names || names->empty()) {
        // Empty names also make BtnChartLaneClick return early. The lane index is left alone, so
        // it is still there if a counter with lanes is chosen next.
        FChartLaneNames[l].clear();
        FChartLaneButtons[l]->hide();
        return;
    }
    FChartLaneNames[l] = *names;
    FChartLaneButtons[l]->show();
    // The index may come from a counter with more lanes: 12 carried over to a counter with 4 names
    // falls back to 0.
    if (FChartLaneValue[l] >= static_cast<int>(names->size()) || FChartLaneValue[l] < 0)
        FChartLaneValue[l] = 0;
    FChartLaneButtons[l]->setText(
        QString::fromStdString((*names)[static_cast<std::size_t>(FChartLaneValue[l])]));
}

void TForm_CounterSetting::BtnChartLaneClick(int line)
{
    const auto l = static_cast<std::size_t>(line);
    if (FChartLaneParam[l] == nullptr || FChartLaneNames[l].empty())
        return;
    // The choices depend on the counter now selected, so a temporary list with its lane names goes
    // to the editor; the real parameter receives just the index, in StoreValues.
    TListParameter copy(FChartLaneParam[l]->ID(), FChartLaneParam[l]->Title(), FChartLaneNames[l], 0, 0, 0);
    int index = FChartLaneValue[l];
    if (!framework::ui::EditListParameter(this, copy, index, false, 0))
        return;
    FChartLaneValue[l] = index;
    FChartLaneButtons[l]->setText(
        QString::fromStdString(FChartLaneNames[l][static_cast<std::size_t>(index)]));
}

// Opens the keypad for the start (tag 0) or the step (tag 1), in the unit shown, and keeps start +
// 6 x step within a common upper end.
void TForm_CounterSetting::EditGapCountClick(int tag)
{
    if (FGapMinParam == nullptr)
        return;
    const int mode = StartupMode();
    // Six above the largest start, so that a step of 1 still fits there. With a maximum start of
    // 1,000 the end limit is 1,006: start 1,000 allows step 1, and start 400 allows (1,006 - 400)
    // / 6 = 101.
    const std::int64_t largest = FGapMinParam->MaxValue() + 6;
    const bool start = tag == 0;
    const framework::TIntParameter &param = start ? *FGapMinParam : *FGapStepParam;
    const std::int64_t min_bytes = param.MinValue();
    const std::int64_t max_bytes = start ? FGapMinParam->MaxValue() : (largest - FGapMinByte) / 6;
    const std::int64_t current = start ? FGapMinByte : FGapStepByte;
    const int p = GapPrecision(FGapUnit, mode);
    const auto in_unit = [&](std::int64_t bytes) {
        return FGapUnit == gcuMicrosecond ? GapBytesToMicros(bytes, mode) : static_cast<double>(bytes);
    };
    // The upper bound is raised to the minimum if the room left for the step is smaller, so the
    // keypad does not get a reversed range.
    framework::TRealParameter keypad(param.ID(), param.Title(), in_unit(current), in_unit(min_bytes),
                                     in_unit(std::max(min_bytes, max_bytes)), p, 0);
    // One keypad step equals one byte in either unit, for example 0.00008 us at 100G.
    keypad.SetStepValue(in_unit(1));
    double value = in_unit(current);
    if (!framework::ui::EditRealParameter(this, keypad, value))
        return;
    const std::int64_t bytes =
        FGapUnit == gcuMicrosecond ? GapMicrosToBytes(value, mode) : static_cast<std::int64_t>(value);
    if (start) {
        FGapMinByte = bytes;
        // A larger start leaves less room, so the step is cut to fit. With an end limit of 1,006
        // and step 101, raising the start to 700 reduces the step to 51, and the end is again
        // 1,006.
        FGapStepByte = std::min(FGapStepByte, (largest - FGapMinByte) / 6);
    } else {
        FGapStepByte = bytes;
    }
    ShowGapTexts();
}

bool TForm_CounterSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FEditGapCountFrom || watched == FEditGapCountStep) {
        const int tag = watched == FEditGapCountFrom ? 0 : 1;
        if (event->type() == QEvent::MouseButtonRelease) {
            EditGapCountClick(tag);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            // Shift, Ctrl and Alt are tested by mask, not by comparing with no modifiers, because
            // Qt sets a keypad modifier for Enter on the numeric pad.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
                (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
                EditGapCountClick(tag);
                // Consuming the key keeps Enter from travelling on to the dialog, where it could
                // press a default button.
                return true;
            }
        }
    }
    return TForm_DialogBase::eventFilter(watched, event);
}

void TForm_CounterSetting::BtnTriggerAllClick(bool on)
{
    // Changes the toggles alone; the trigger parameter is written from them in StoreValues.
    for (TQvPanelButton *b : FTriggerButtons)
        b->SetChecked(on);
}

void TForm_CounterSetting::BtnTableAllLanesClick()
{
    TNameIdTable table;
    TFrame_ResultAll::GetCounterSelTable(table);
    // With invert true, counters in the hidden list start unchecked and those left unchecked make
    // up the new list. "Common" heads the counters that precede the table's first category.
    EditHiddenCounters(this, table, static_cast<int>(table.size()) - 1, "Common", true, FHiddenCounters);
}

void TForm_CounterSetting::BtnTableTestFramesClick()
{
    TNameIdTable table;
    // The source is an empty function until other code assigns one; the table then has no rows,
    // and the cast before the subtraction makes the high index -1, an empty range.
    if (const auto &source = TestFramesCounterTable())
        source(table);
    EditHiddenCounters(this, table, static_cast<int>(table.size()) - 1, "Test Frames", true,
                       FHiddenTestFrameCounters);
}

TForm_CounterSetting::TCounterTableSource &TForm_CounterSetting::TestFramesCounterTable()
{
    // One source for the whole program, created on first use and returned by reference so that
    // callers can assign it.
    static TCounterTableSource source;
    return source;
}

// Writes the pending values to the parameters: first those held by links, then the ones the dialog
// keeps itself.
bool TForm_CounterSetting::StoreValues()
{
    framework::TParamMgr &params = *Parameters();
    ParamLinks().SaveValues();
    // The stored byte counts come from the texts on display, parsed in the unit they are shown in.
    ReadGapEdits(FGapUnit);
    FGapMinParam->SetValue(FGapMinByte);
    FGapStepParam->SetValue(FGapStepByte);
    auto *trigger = dynamic_cast<framework::TBitParameter *>(params.FindFromID(ID_TRIGGER_CONDITION));
    for (int bit = 0; bit < 9; ++bit)
        trigger->SetBit(bit, FTriggerButtons[static_cast<std::size_t>(bit)]->Checked());
    for (int i = 0; i < 3; ++i) {
        TListParameter *lane = FChartLaneParam[static_cast<std::size_t>(i)];
        // An index beyond the parameter's own list is not stored, and the earlier selection stays.
        if (FChartLaneValue[static_cast<std::size_t>(i)] < lane->ListCount())
            lane->SetSelectedIndex(FChartLaneValue[static_cast<std::size_t>(i)]);
    }
    dynamic_cast<framework::TStringParameter &>(*params.FindFromID(ID_COUNTER_HIDE_ALL))
        .SetValue(FHiddenCounters);
    dynamic_cast<framework::TStringParameter &>(*params.FindFromID(ID_COUNTER_HIDE_TF))
        .SetValue(FHiddenTestFrameCounters);
    return true;
}

} // namespace ethernet
