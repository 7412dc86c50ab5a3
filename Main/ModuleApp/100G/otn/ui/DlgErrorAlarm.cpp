/*
 * Builds the controls once in the constructor, binds them to parameters in InitControls, and keeps
 * what is visible in step with the chosen alarm or error type. A type change goes through
 * ModeRefresh into AlarmRefresh or ErrorRefresh, which narrow the timings, adjust the value ranges
 * and then pick the timing page; a timing change enters at the page step alone. FMode, FAlarmType
 * and FErrorType hold the pending choice for all these steps. StoreValues writes that choice, the
 * button states and the edited copies back to the parameters.
 */
#include "otn/ui/DlgErrorAlarm.h"

#include "otn/app/OtnParams.h"
#include "otn/ui/DlgErrorAlarmTypeSel.h"

#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/RelativeSkew.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace otn
{

namespace dialog = framework::ui::dialog;
using framework::ui::TParamLink_Int;
using framework::ui::TParamLink_List;
using framework::ui::TQvButtonBase;
using framework::ui::TQvPanelButton;

namespace
{

constexpr int kDlgErrorAlarmClientWidth = 788;
constexpr int kDlgErrorAlarmClientHeight = 574;
constexpr int kDlgErrorAlarmRowHeight = 35;
constexpr int kPagesTop = 150;
constexpr int kPagesHeight = 130;
constexpr int kLanePanelTop = 290;
// This is the grid pitch, not the button size: the buttons are made 6 smaller both ways, 50 by 38,
// which leaves the gap between neighbours.
constexpr QSize kBitCell{56, 44};
constexpr QPoint kBitOrigin{200, 8};

// Alarm timings (162) and error timings (164) by value.
constexpr int kAlarmAlternate = 1;
constexpr int kAlarmBurst = 2;
constexpr int kErrSingle = 0;
constexpr int kErrRate = 1;
constexpr int kErrAlternate = 2;
constexpr int kErrRandom = 3;
constexpr int kErrBurst = 4;

// Qt reads a single ampersand in a button caption as a shortcut mark; a doubled one appears as a
// plain character.
QString DlgErrorAlarmAmp(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// "BtnBitPos" and the position in two hexadecimal digits.
QString BitPosName(int bit)
{
    // FormCreate and InitControls both go through this name, so they meet at the same buttons; bit
    // 10 gives BtnBitPos0A.
    return QStringLiteral("BtnBitPos%1").arg(QString::number(bit, 16).toUpper(), 2, QLatin1Char('0'));
}

std::string DlgErrorAlarmItemText(const framework::TListParameter *list, int value)
{
    if (list == nullptr)
        return {};
    // The lookup is by item value, not position; a value that no item carries gives an empty text.
    const int index = list->IndexOfValue(value);
    return index >= 0 ? list->ListItem(index) : std::string{};
}

std::string Thousands(std::int64_t n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    // Working from the right keeps the positions still to come valid, because an insert shifts
    // just the digits behind it: 1234567 gets a comma at 4, then at 1, and becomes 1,234,567.
    // Stopping above 0 keeps 123 free of a leading comma.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return n < 0 ? "-" + digits : digits;
}

} // namespace

std::string DurationText(long double rate, int lane_factor, std::int64_t count)
{
    // Without a positive rate there is no frame period, and a zero would end up as a divisor
    // below.
    if (rate <= 0)
        return "(0 us)";
    const long double period = lane_factor / rate;
    // Adding a half before truncating rounds to the nearest microsecond for counts from zero up.
    // At 8000 frames a second and factor 1, 12 frames give 12 * 125 = 1500, shown as "(1,500 us)";
    // factor 4 gives "(6,000 us)".
    const auto us = static_cast<std::int64_t>(std::trunc(count * period * 1000000.0L + 0.5L));
    return "(" + Thousands(us) + " us)";
}

TBitCell LinearBitCell(int count, int bit)
{
    if (bit < 0 || bit >= count)
        return {false, 0, 0, bit};
    const int rows = (count + 7) / 8;
    // Taking the column from the right end of the count packs a short row to the left: with 5
    // bits, bit 4 lands in column 0 and bit 0 in column 4. With 16 bits, bit 10 gives column (15 -
    // 2) % 8 = 5 in row 0, above bit 2.
    return {true, (count - 1 - bit % 8) % 8, rows - 1 - bit / 8, bit};
}

TBitCell JcBitCell(bool jc1_first, bool upper_titled, bool lower_titled, int bit)
{
    int row = bit / 8;
    // The swap moves whole rows; column and caption depend on the bit within its byte alone. Bit
    // 10 sits in row 1 without the swap and in row 0 with it, at column 5 with caption 2 both
    // times.
    if (jc1_first)
        row = 1 - row;
    // The row tested is the one after the swap, so each title governs the row displayed beside it.
    // Bits outside 0 to 15 come back hidden.
    const bool shown = bit >= 0 && bit < 16 && (row == 0 ? upper_titled : lower_titled);
    return {shown, 7 - bit % 8, row, bit % 8};
}

TForm_ErrorAlarm::TForm_ErrorAlarm(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

// Members are destroyed before the base class, so the links have to be cleared in this body, while
// the copies they refer to still exist.
TForm_ErrorAlarm::~TForm_ErrorAlarm()
{
    // The links leave the owned copies before they go.
    ParamLinks().Clear();
}

// Controls get object names because later code finds them through Control() by name instead of
// through fields. A name changed here must change in those lookups too, as they use the result
// directly.
void TForm_ErrorAlarm::FormCreate()
{
    setObjectName(QStringLiteral("Form_ErrorAlarm"));
    setWindowTitle(QStringLiteral("Error/Alarm"));
    dialog::NewLabel(this, "LblType", QStringLiteral("Type"), QRect(16, 16, 100, kDlgErrorAlarmRowHeight));
    TQvPanelButton *type = dialog::NewStyledButton(
        this, "BtnType", QString(), QRect(120, 16, 400, kDlgErrorAlarmRowHeight), framework::ui::btSelect);
    connect(type, &TQvButtonBase::OnClick, this, [this] { BtnTypeClick(); });
    dialog::NewLabel(this, "LblTiming", QStringLiteral("Timing"),
                     QRect(16, 60, 100, kDlgErrorAlarmRowHeight));
    // Both timing buttons and TxtTiming share one rectangle. ModeRefresh and TimingRefresh decide
    // which of them is visible, so the overlap does not show.
    dialog::NewStyledButton(this, "BtnAlarmTiming", QString(), QRect(120, 60, 180, kDlgErrorAlarmRowHeight),
                            framework::ui::btSelect);
    dialog::NewStyledButton(this, "BtnErrTiming", QString(), QRect(120, 60, 180, kDlgErrorAlarmRowHeight),
                            framework::ui::btSelect);
    dialog::NewLabel(this, "TxtTiming", QString(), QRect(120, 60, 180, kDlgErrorAlarmRowHeight));
    QWidget *rate = dialog::NewPanel(this, "GrpErrTiming", QRect(310, 60, 300, 40));
    dialog::NewStyledButton(rate, "BtnErrRate", QString(), QRect(0, 0, 130, kDlgErrorAlarmRowHeight),
                            framework::ui::btSelect);
    // This edit overlaps BtnErrRate on purpose of layout: ErrorTimingPage shows one for the rate
    // timing and the other for the random timing.
    dialog::NewEdit(rate, "EditErrRateFrac", QRect(0, 0, 70, kDlgErrorAlarmRowHeight));
    dialog::NewStyledButton(rate, "BtnErrRateExp", QString(), QRect(76, 0, 80, kDlgErrorAlarmRowHeight),
                            framework::ui::btSelect);
    QWidget *fas = dialog::NewPanel(this, "GrpExcludeFas", QRect(16, 104, 500, 40));
    dialog::NewLabel(fas, "LblExcludeFas", QStringLiteral("Exclude FAS"),
                     QRect(0, 0, 100, kDlgErrorAlarmRowHeight));
    dialog::NewLabel(fas, "LblExcludeFasRate", QStringLiteral("(>2.0E-3) "),
                     QRect(104, 0, 90, kDlgErrorAlarmRowHeight));
    dialog::NewStyledButton(fas, "BtnExcludeFas", QString(), QRect(200, 0, 100, kDlgErrorAlarmRowHeight),
                            framework::ui::btSelect);

    // The pages are created without a parent because addWidget hands them to the stack. PageNone
    // goes in first and is therefore the current page until ShowPage selects another.
    auto *pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("TimingPages"));
    pages->setGeometry(0, kPagesTop, kDlgErrorAlarmClientWidth, kPagesHeight);
    auto *none = new QWidget;
    none->setObjectName(QStringLiteral("PageNone"));
    pages->addWidget(none);

    auto *alt = new QWidget;
    alt->setObjectName(QStringLiteral("PageAlternate"));
    dialog::NewLabel(alt, "LblErrAltErr", QStringLiteral("Alternate Error"),
                     QRect(16, 0, 150, kDlgErrorAlarmRowHeight));
    dialog::NewEdit(alt, "EditErrAltErr", QRect(170, 0, 150, kDlgErrorAlarmRowHeight));
    dialog::NewLabel(alt, "LblErrAltErrUnit", QStringLiteral("frame"),
                     QRect(326, 0, 60, kDlgErrorAlarmRowHeight));
    dialog::NewLabel(alt, "TxtAltErrUs", QStringLiteral("(0 us)"),
                     QRect(390, 0, 160, kDlgErrorAlarmRowHeight));
    dialog::NewLabel(alt, "LblErrAltNormal", QStringLiteral("Alternate Normal"),
                     QRect(16, 44, 150, kDlgErrorAlarmRowHeight));
    dialog::NewEdit(alt, "EditErrAltNormal", QRect(170, 44, 150, kDlgErrorAlarmRowHeight));
    dialog::NewLabel(alt, "LblErrAltNormalUnit", QStringLiteral("frame"),
                     QRect(326, 44, 60, kDlgErrorAlarmRowHeight));
    dialog::NewLabel(alt, "TxtAltNormalUs", QStringLiteral("(0 us)"),
                     QRect(390, 44, 160, kDlgErrorAlarmRowHeight));
    pages->addWidget(alt);

    auto *burst = new QWidget;
    burst->setObjectName(QStringLiteral("PageBurst"));
    dialog::NewLabel(burst, "LblBurst", QStringLiteral("Burst"), QRect(16, 0, 150, kDlgErrorAlarmRowHeight));
    dialog::NewEdit(burst, "EditBurst", QRect(170, 0, 150, kDlgErrorAlarmRowHeight));
    dialog::NewLabel(burst, "LblBurstUnit", QString(), QRect(326, 0, 60, kDlgErrorAlarmRowHeight));
    dialog::NewLabel(burst, "TxtBurstUnit", QStringLiteral("(0 us)"),
                     QRect(390, 0, 160, kDlgErrorAlarmRowHeight));
    pages->addWidget(burst);

    auto *bits = new QWidget;
    bits->setObjectName(QStringLiteral("PageBitpos"));
    dialog::NewLabel(bits, "LblBitPosH", QString(), QRect(16, kBitOrigin.y(), 180, kBitCell.height()));
    dialog::NewLabel(bits, "LblBitPosL", QString(),
                     QRect(16, kBitOrigin.y() + kBitCell.height(), 180, kBitCell.height()));
    // All sixteen buttons start stacked at the grid origin; LinearBits or JcBits spreads them out
    // once the error type is known.
    for (int i = 0; i < 16; ++i) {
        const QByteArray name = BitPosName(i).toLatin1();
        dialog::NewStyledButton(bits, name.constData(), QString::number(i),
                                QRect(kBitOrigin, kBitCell - QSize(6, 6)), framework::ui::btToggle);
    }
    TQvPanelButton *allOn = dialog::NewButton(bits, "BtnAllBitsOn", QStringLiteral("All On"),
                                              QRect(660, 8, 100, kDlgErrorAlarmRowHeight));
    allOn->setProperty("Tag", 1);
    TQvPanelButton *allOff = dialog::NewButton(bits, "BtnAllBitsOff", QStringLiteral("All Off"),
                                               QRect(660, 52, 100, kDlgErrorAlarmRowHeight));
    allOff->setProperty("Tag", 0);
    connect(allOn, &TQvButtonBase::OnClick, this, [this] { BtnAllBitsClick(1); });
    connect(allOff, &TQvButtonBase::OnClick, this, [this] { BtnAllBitsClick(0); });
    pages->addWidget(bits);

    auto *subrow = new QWidget;
    subrow->setObjectName(QStringLiteral("PageSubrow"));
    dialog::NewLabel(subrow, "LblSubrow", QStringLiteral("Sub-row #"),
                     QRect(16, 0, 150, kDlgErrorAlarmRowHeight));
    dialog::NewEdit(subrow, "EditSubrow", QRect(170, 0, 100, kDlgErrorAlarmRowHeight));
    pages->addWidget(subrow);

    // The height of 200 is provisional: InitControls resizes the panel after the lane buttons have
    // been laid out.
    QWidget *lanes =
        dialog::NewPanel(this, "GrpLaneNo", QRect(0, kLanePanelTop, kDlgErrorAlarmClientWidth, 200));
    dialog::NewLabel(lanes, "LblLaneNo", QStringLiteral("Tx Lane"), QRect(16, 0, 100, 24));
    TQvPanelButton *lane0 =
        dialog::NewStyledButton(lanes, "BtnLane0", QStringLiteral("Lane 0"),
                                QRect(120, 0, 96, kDlgErrorAlarmRowHeight), framework::ui::btToggle);
    lane0->setProperty("Tag", 0);
    TQvPanelButton *lanesOn = dialog::NewButton(lanes, "BtnAllLanesOn", QStringLiteral("All On"),
                                                QRect(120, 50, 96, kDlgErrorAlarmRowHeight));
    lanesOn->setProperty("Tag", 1);
    TQvPanelButton *lanesOff = dialog::NewButton(lanes, "BtnAllLanesOff", QStringLiteral("All Off"),
                                                 QRect(232, 50, 96, kDlgErrorAlarmRowHeight));
    lanesOff->setProperty("Tag", 0);
    connect(lanesOn, &TQvButtonBase::OnClick, this, [this] { BtnAllLanesClick(1); });
    connect(lanesOff, &TQvButtonBase::OnClick, this, [this] { BtnAllLanesClick(0); });
    setFixedSize(kDlgErrorAlarmClientWidth, kDlgErrorAlarmClientHeight);
}

TParamLink_List *TForm_ErrorAlarm::ListLink(std::uint16_t id) const
{
    // The result is null both when no link has this id and when the link is of another kind.
    return dynamic_cast<TParamLink_List *>(ParamLinks().FindFromID(id));
}

// Written so that it can run again on the same dialog: links, extra lane buttons and owned copies
// from an earlier run are replaced. The refresh methods depend on the links and button arrays
// filled here.
void TForm_ErrorAlarm::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    FLaneCount = framework::GetLaneCount(StartupMode());
    // A dynamic_cast of null yields null, so a missing parameter and one of the wrong kind both
    // end at the single check below.
    FModeParam = dynamic_cast<framework::TListParameter *>(params.FindFromID(ID_ERROR_ALARM_TYPE));
    FAlarmTypeParam = dynamic_cast<framework::TListParameter *>(params.FindFromID(ID_ALARM_TYPE));
    FErrorTypeParam = dynamic_cast<framework::TListParameter *>(params.FindFromID(ID_ERROR_TYPE));
    FLaneNoParam = dynamic_cast<framework::TLaneNoParameter *>(params.FindFromID(ID_ERROR_LANE));
    FSubRowBitParam = dynamic_cast<framework::TBitParameter *>(params.FindFromID(ID_SUB_ROW));
    FErrorBitParam = dynamic_cast<framework::TBitParameter *>(params.FindFromID(ID_ERROR_POSITION));
    auto *alarmTiming = dynamic_cast<framework::TListParameter *>(params.FindFromID(ID_ALARM_TIMING));
    auto *errTiming = dynamic_cast<framework::TListParameter *>(params.FindFromID(ID_ERROR_TIMING));
    auto *errRate = dynamic_cast<framework::TListParameter *>(params.FindFromID(ID_ERROR_RATE));
    auto *altErr = dynamic_cast<framework::TIntParameter *>(params.FindFromID(ID_TIMING_ALT_ERROR));
    auto *altNormal = dynamic_cast<framework::TIntParameter *>(params.FindFromID(ID_TIMING_ALT_NORMAL));
    auto *burst = dynamic_cast<framework::TIntParameter *>(params.FindFromID(ID_TIMING_BURST));
    auto *frac = dynamic_cast<framework::TIntParameter *>(params.FindFromID(ID_RANDOM_RATE_FRAC));
    framework::TParameter *exp = params.FindFromID(ID_RANDOM_RATE_EXP);
    framework::TParameter *fas = params.FindFromID(ID_EXCLUDE_FAS);
    // A build without the insertion parameters has nothing to show.
    if (FModeParam == nullptr || FAlarmTypeParam == nullptr || FErrorTypeParam == nullptr ||
        FLaneNoParam == nullptr || FSubRowBitParam == nullptr || FErrorBitParam == nullptr ||
        alarmTiming == nullptr || errTiming == nullptr || errRate == nullptr || altErr == nullptr ||
        altNormal == nullptr || burst == nullptr || frac == nullptr || exp == nullptr || fas == nullptr)
        return;

    framework::ui::TParamLinkMgr &links = ParamLinks();
    // The old links must go before the resets below destroy the copies they are bound to.
    links.Clear();
    links.Add(std::make_unique<TParamLink_List>(*alarmTiming, *Control<QAbstractButton>("BtnAlarmTiming"), 0,
                                                true));
    links.Add(
        std::make_unique<TParamLink_List>(*errTiming, *Control<QAbstractButton>("BtnErrTiming"), 0, true));
    links.Add(std::make_unique<TParamLink_List>(*errRate, *Control<QAbstractButton>("BtnErrRate"), 0, true));
    // From here on the dialog works on these three values; the parameters behind them change in
    // StoreValues.
    FMode = FModeParam->SelectedValue();
    FAlarmType = FAlarmTypeParam->SelectedValue();
    FErrorType = FErrorTypeParam->SelectedValue();

    auto *lane0 = Control<TQvPanelButton>("BtnLane0");
    auto *lanesOn = Control<TQvPanelButton>("BtnAllLanesOn");
    auto *lanesOff = Control<TQvPanelButton>("BtnAllLanesOff");
    // Entry 0 is spared because BtnLane0 comes from FormCreate and is needed again for the
    // rebuild. On the first run the vector is empty and nothing is deleted.
    for (std::size_t i = 1; i < FLaneNoButtons.size(); ++i)
        delete FLaneNoButtons[i];
    FLaneNoButtons = framework::ui::BuildLaneButtons(*lane0, FLaneCount, *lanesOn, *lanesOff);
    QWidget *lanePanel = Control("GrpLaneNo");
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the height used.
    // Either the last lane button or the All Off button may reach lowest.
    const int laneBottom =
        std::max(FLaneNoButtons.back()->geometry().bottom(), lanesOff->geometry().bottom()) + 1;
    lanePanel->resize(lanePanel->width(), laneBottom + 16);
    // The form keeps its 574 height unless the lanes need more. With its top at 290 and a margin
    // of 16, the panel ends at laneBottom + 306, to which the edge allowance is added.
    setFixedSize(
        kDlgErrorAlarmClientWidth,
        std::max(kDlgErrorAlarmClientHeight, lanePanel->geometry().bottom() + 1 + 4 * dialog::kEdgeSize));
    for (int i = 0; i < FLaneCount; ++i)
        FLaneNoButtons[static_cast<std::size_t>(i)]->SetChecked(FLaneNoParam->LaneSelected(i));

    // The three lengths are edited on clones, which leaves the real parameters alone until
    // StoreValues copies the values over. The downcast relies on Clone keeping the type that the
    // dynamic_cast above has established.
    FAltErrParam.reset(static_cast<framework::TIntParameter *>(altErr->Clone().release()));
    FAltNormalParam.reset(static_cast<framework::TIntParameter *>(altNormal->Clone().release()));
    FAlmBurstParam.reset(static_cast<framework::TIntParameter *>(burst->Clone().release()));
    links.AddLink(*FAltErrParam, *Control("EditErrAltErr"));
    links.AddLink(*FAltNormalParam, *Control("EditErrAltNormal"));
    links.AddLink(*FAlmBurstParam, *Control("EditBurst"));

    // The sub-row is kept as a bit set but edited as one number counted from 1, taken from the
    // lowest set bit: bit 2 shows as 3. With no bit set the search stops at rows and the edit
    // starts at 1.
    const int rows = FSubRowBitParam->BitCount();
    int lowest = 0;
    while (lowest < rows && !FSubRowBitParam->Bit(lowest))
        ++lowest;
    FSubRowNoParam = std::make_unique<framework::TIntParameter>(ID_SUB_ROW, FSubRowBitParam->Title(), 1, 1,
                                                                rows, framework::fpDecimal, 1, 0);
    FSubRowNoParam->SetValue(lowest < rows ? lowest + 1 : 1);
    links.AddLink(*FSubRowNoParam, *Control("EditSubrow"));

    for (int i = 0; i < 16; ++i) {
        auto *b = findChild<TQvPanelButton *>(BitPosName(i));
        b->setProperty("Tag", i);
        b->SetChecked(FErrorBitParam->Bit(i));
        FBitPosButtons[static_cast<std::size_t>(i)] = b;
    }

    // The stored fraction counts tenths, so value, default and limits are divided by 10 for
    // editing: 25 appears as 2.5. Keeping the parameter's id lets the link be found under it.
    FErrRateFracParam = std::make_unique<framework::TRealParameter>(
        ID_RANDOM_RATE_FRAC, frac->Title(), frac->DefaultValue() / 10.0, frac->MinValue() / 10.0,
        frac->MaxValue() / 10.0, 1, 0);
    // The clamp brings a stored value outside the parameter's own limits into the range the edit
    // accepts.
    FErrRateFracParam->SetValue(
        std::clamp(frac->Value() / 10.0, frac->MinValue() / 10.0, frac->MaxValue() / 10.0));
    links.AddLink(*FErrRateFracParam, *Control("EditErrRateFrac"));
    links.AddLink(*exp, *Control("BtnErrRateExp"));
    links.AddLink(*fas, *Control("BtnExcludeFas"));

    links.ShowValues();
    // The callback is attached after the controls have been filled, so the layout is settled by
    // the one full pass in ModeRefresh instead of piecemeal during the fill.
    links.SetOnChange([this](framework::ui::TParamLink &link) { ParamChange(link); });
    ModeRefresh();
}

void TForm_ErrorAlarm::ParamChange(framework::ui::TParamLink &link)
{
    // Only timings and lengths influence other controls. Edits of the rate, sub-row or exponent
    // need no refresh and fall to the default.
    switch (link.ID()) {
    case ID_ALARM_TIMING:
        AlarmTimingPage();
        break;
    case ID_ERROR_TIMING:
        ErrorTimingPage();
        break;
    case ID_TIMING_ALT_ERROR:
    case ID_TIMING_ALT_NORMAL:
    case ID_TIMING_BURST:
        DurationRefresh();
        break;
    default:
        break;
    }
}

void TForm_ErrorAlarm::ModeRefresh()
{
    if (FModeParam == nullptr)
        return;
    // This coarse choice has to come first, because TimingRefresh may hide the timing button again
    // when fewer than two timings are allowed.
    Control("BtnAlarmTiming")->setVisible(FMode == 0);
    Control("BtnErrTiming")->setVisible(FMode != 0);
    Control("GrpErrTiming")->setVisible(FMode != 0);
    // The alarm path does not touch this group, so it is hidden here for both modes;
    // ErrorTimingPage brings it back for the random timing.
    Control("GrpExcludeFas")->setVisible(false);
    if (FMode == 0)
        AlarmRefresh();
    else
        ErrorRefresh();
}

int TForm_ErrorAlarm::TimingRefresh(std::uint16_t id, const TTimingSet &allowed, int kind, int code)
{
    TParamLink_List *link = ListLink(id);
    auto &items = static_cast<framework::TListParameter &>(link->Parameter());
    int enabled = 0;
    QString last;
    for (int i = 0; i < items.ListCount(); ++i) {
        const bool on = allowed.Contains(items.ItemValue(i));
        items.SetItemEnabled(i, on);
        // With exactly one allowed timing, last holds that one; TxtTiming is visible in this case
        // alone.
        if (on) {
            ++enabled;
            last = QString::fromStdString(items.ListItem(i));
        }
    }
    // The current timing survives a type change as long as the new type allows it; the default for
    // the type applies only when it has become disabled or is not in the list.
    const int index = items.IndexOfValue(link->CurrentValue());
    if (enabled > 0 && (index < 0 || !items.ItemEnabled(index)))
        link->AdjustSelection(DefaultTiming(kind, code));
    auto *text = Control<QLabel>("TxtTiming");
    text->setText(DlgErrorAlarmAmp(last));
    // Three outcomes follow: no timing hides label and pages, one is shown as plain text since
    // there is nothing to choose, and two or more show the button. ErrorTimingPage reads the flag
    // to hide the rate controls in the first case.
    FTimingShown = enabled > 0;
    Control("LblTiming")->setVisible(enabled > 0);
    Control("TimingPages")->setVisible(enabled > 0);
    Control(kind == 0 ? "BtnAlarmTiming" : "BtnErrTiming")->setVisible(enabled > 1);
    text->setVisible(enabled == 1);
    return enabled;
}

void TForm_ErrorAlarm::AlarmRefresh()
{
    std::string caption = DlgErrorAlarmItemText(FAlarmTypeParam, FAlarmType);
    // Alarm type 0 gets no layer prefix, so its caption is the bare item text.
    if (FAlarmType != 0) {
        std::string layer;
        ErrorAlarmLayerName(AlarmTypeLayer(FAlarmType), layer);
        caption = "Alarm " + layer + " - " + caption;
    }
    Control<QAbstractButton>("BtnType")->setText(DlgErrorAlarmAmp(QString::fromStdString(caption)));
    TTimingSet timings;
    GetAlarmTimings(FAlarmType, timings);
    // The page step must stay last: TimingRefresh may move the selection, and AlarmTimingPage
    // chooses the page from the selection it finds.
    TimingRefresh(ID_ALARM_TIMING, timings, 0, FAlarmType);
    RangeRefresh(0, FAlarmType);
    AlarmTimingPage();
}

void TForm_ErrorAlarm::ErrorRefresh()
{
    std::string layer;
    ErrorAlarmLayerName(ErrorTypeLayer(FErrorType), layer);
    Control<QAbstractButton>("BtnType")->setText(DlgErrorAlarmAmp(QString::fromStdString(
        "Error " + layer + " - " + DlgErrorAlarmItemText(FErrorTypeParam, FErrorType))));
    TTimingSet timings;
    GetErrorTimings(FErrorType, timings);
    TimingRefresh(ID_ERROR_TIMING, timings, 1, FErrorType);
    if (TParamLink_List *rate = ListLink(ID_ERROR_RATE)) {
        auto &items = static_cast<framework::TListParameter &>(rate->Parameter());
        // These starting values serve as the range if ErrorRateRange leaves them alone. They are
        // compared with list positions, unlike the timings above, which are matched by item value.
        int first = 0;
        int last = 7;
        ErrorRateRange(FErrorType, first, last);
        for (int i = 0; i < items.ListCount(); ++i)
            items.SetItemEnabled(i, i >= first && i <= last);
        rate->AdjustSelection(-1);
    }
    RangeRefresh(1, FErrorType);
    ErrorTimingPage();
}

void TForm_ErrorAlarm::ShowPage(QWidget *page, int kind, int code)
{
    auto *pages = Control<QStackedWidget>("TimingPages");
    // A null page means the timing needs no further values, and the empty page takes its place.
    pages->setCurrentWidget(page != nullptr ? page : Control("PageNone"));
    TQvBurstInfo info;
    GetBurstInfo(kind, code, info);
    const QString unit = QString::fromStdString(info.UnitName);
    // The unit goes to all three labels whichever page is up, so a later switch between alternate
    // and burst finds it in place.
    for (const char *name : {"LblErrAltErrUnit", "LblErrAltNormalUnit", "LblBurstUnit"})
        Control<QLabel>(name)->setText(unit);
    // DurationRefresh reads this flag, so it has to be set before the call.
    FDurationShown = info.NeedTimeConversion;
    DurationRefresh();
}

void TForm_ErrorAlarm::AlarmTimingPage()
{
    // The two timing links stay bound in both modes. This guard keeps a change of the alarm timing
    // from replacing the page of an error type.
    if (FMode != 0)
        return;
    const std::int64_t timing = ParamLinks().GetIntValue(ID_ALARM_TIMING);
    ShowPage(timing == kAlarmAlternate ? Control("PageAlternate")
             : timing == kAlarmBurst   ? Control("PageBurst")
                                       : nullptr,
             0, FAlarmType);
}

// Lays the buttons out as one field under a single title; with 16 bits, both rows belong to the
// upper label and the lower one is cleared.
void TForm_ErrorAlarm::LinearBits(int count, const QString &title)
{
    for (int i = 0; i < 16; ++i) {
        const TBitCell cell = LinearBitCell(count, i);
        TQvPanelButton *b = FBitPosButtons[static_cast<std::size_t>(i)];
        // Hiding a button leaves its checked state alone, and StoreValues still reads it.
        b->setVisible(cell.Shown);
        b->setText(QString::number(cell.Caption));
        b->move(kBitOrigin.x() + cell.Column * kBitCell.width(),
                kBitOrigin.y() + cell.Row * kBitCell.height());
    }
    Control<QLabel>("LblBitPosH")->setText(title);
    Control<QLabel>("LblBitPosL")->setText(QString());
}

// The titles double as switches: an empty one hides its row of buttons. The callers pass the flag
// so that bits 8-15 always sit beside the JC1 title and bits 0-7 beside the JC2 title.
void TForm_ErrorAlarm::JcBits(bool jc1_first, const QString &upper, const QString &lower)
{
    for (int i = 0; i < 16; ++i) {
        const TBitCell cell = JcBitCell(jc1_first, !upper.isEmpty(), !lower.isEmpty(), i);
        TQvPanelButton *b = FBitPosButtons[static_cast<std::size_t>(i)];
        b->setVisible(cell.Shown);
        b->setText(QString::number(cell.Caption));
        b->move(kBitOrigin.x() + cell.Column * kBitCell.width(),
                kBitOrigin.y() + cell.Row * kBitCell.height());
    }
    Control<QLabel>("LblBitPosH")->setText(upper);
    Control<QLabel>("LblBitPosL")->setText(lower);
}

void TForm_ErrorAlarm::ErrorTimingPage()
{
    if (FMode == 0)
        return;
    const std::int64_t timing = ParamLinks().GetIntValue(ID_ERROR_TIMING);
    QWidget *page = nullptr;
    const QString bitTitle = QStringLiteral("Error Bit");
    const QString jc1 = QStringLiteral("Invalid JC1 Error Bits");
    const QString jc2 = QStringLiteral("Invalid JC2 Error Bits");
    if (timing == kErrSingle) {
        // The bit page is the starting choice, so the cases that lay out bits leave page alone.
        // The sub-row types replace it, and types not listed reset it to null, which ends in the
        // empty page.
        page = Control("PageBitpos");
        switch (FErrorType) {
        case 6:
        case 7:
            page = Control("PageSubrow");
            break;
        case 25:
        case 30:
            LinearBits(8, bitTitle);
            break;
        case 26:
        case 31:
            LinearBits(5, bitTitle);
            break;
        case 27:
        case 32:
            // With the swap, bits 8-15 move to the upper row, the only one shown here. The JC2
            // cases below skip the swap and get bits 0-7 there instead.
            JcBits(true, jc1, QString());
            break;
        case 28:
        case 33:
            JcBits(false, jc2, QString());
            break;
        case 29:
        case 34:
            JcBits(true, jc1, jc2);
            break;
        case 101:
        case 102:
            LinearBits(16, bitTitle);
            break;
        default:
            page = nullptr;
            break;
        }
    } else if (timing == kErrAlternate) {
        page = Control("PageAlternate");
    } else if (timing == kErrBurst) {
        page = Control("PageBurst");
    }
    ShowPage(page, 1, FErrorType);
    // FTimingShown comes from TimingRefresh, so that must have run for the current type. Without
    // it, a type with no allowed timing could still show rate controls for the old selection.
    Control("BtnErrRate")->setVisible(FTimingShown && timing == kErrRate);
    for (const char *name : {"EditErrRateFrac", "BtnErrRateExp", "GrpExcludeFas"})
        Control(name)->setVisible(FTimingShown && timing == kErrRandom);
}

void TForm_ErrorAlarm::RangeRefresh(int kind, int code)
{
    auto *title = Control<QLabel>("LblErrAltErr");
    QString text = title->text();
    if (kind == 0) {
        // Only the one word is exchanged, giving "Alternate Alarm" or "Alternate Error". When the
        // title already fits, the search finds nothing and the text stays, so repeated calls do no
        // harm.
        const int at = text.indexOf(QStringLiteral("Error"));
        if (at >= 0)
            text.replace(at, 5, QStringLiteral("Alarm"));
    } else {
        const int at = text.indexOf(QStringLiteral("Alarm"));
        if (at >= 0)
            text.replace(at, 5, QStringLiteral("Error"));
    }
    title->setText(text);
    const int max = BurstMaxValue(kind, code);
    // The alternate error length may be 0, while the normal and burst lengths start at 1; all
    // three share the upper limit of the type.
    const std::pair<std::uint16_t, int> ranges[] = {
        {ID_TIMING_ALT_ERROR, 0}, {ID_TIMING_ALT_NORMAL, 1}, {ID_TIMING_BURST, 1}};
    for (const auto &[id, min] : ranges)
        if (auto *edit = dynamic_cast<TParamLink_Int *>(ParamLinks().FindFromID(id)))
            edit->AdjustRange(min, max);
    // FDurationShown may still belong to the previous type at this point. Both callers go on to a
    // page step, where ShowPage updates the flag and refreshes the labels again.
    DurationRefresh();
    Control("GrpLaneNo")->setVisible(IsLaneErrorAlarmType(kind, code));
}

void TForm_ErrorAlarm::DurationRefresh()
{
    const long double rate = FModeParam != nullptr ? BurstFrameRate(Kind(), Code()) : 0;
    // For items of the mlLld layer one counted frame spans as many frame periods as there are
    // lanes: with 4 lanes at 8000 frames a second, 12 frames last 6000 us instead of 1500.
    const int factor = ErrorAlarmTypeLayer(Kind(), Code()) == mlLld ? FLaneCount : 1;
    const std::pair<const char *, std::uint16_t> labels[] = {{"TxtAltErrUs", ID_TIMING_ALT_ERROR},
                                                             {"TxtAltNormalUs", ID_TIMING_ALT_NORMAL},
                                                             {"TxtBurstUnit", ID_TIMING_BURST}};
    for (const auto &[name, id] : labels) {
        auto *label = Control<QLabel>(name);
        // Two conditions must hold: the layer has a frame rate, and the unit of the type calls for
        // a conversion. At rate 0 the label is hidden and its old text stays.
        label->setVisible(rate > 0 && FDurationShown);
        if (rate > 0)
            label->setText(QString::fromStdString(DurationText(rate, factor, ParamLinks().GetIntValue(id))));
    }
}

void TForm_ErrorAlarm::BtnTypeClick()
{
    if (Parameters() == nullptr || FModeParam == nullptr)
        return;
    TForm_ErrorAlarmTypeSel picker(this);
    picker.SetParameters(*Parameters());
    // The picker starts from the pending choice, not the stored one, so reopening it shows the
    // last pick. Its result is taken over only on OK and still waits for StoreValues.
    picker.SetMode(FMode);
    picker.SetAlarmType(FAlarmType);
    picker.SetErrorType(FErrorType);
    if (picker.ShowModal() != framework::kModalOk)
        return;
    FMode = picker.Mode();
    FAlarmType = picker.AlarmType();
    FErrorType = picker.ErrorType();
    ModeRefresh();
}

void TForm_ErrorAlarm::BtnAllLanesClick(int tag)
{
    framework::ui::SetLaneButtons(FLaneNoButtons, tag == 1);
}

void TForm_ErrorAlarm::BtnAllBitsClick(int tag)
{
    // The loop covers hidden buttons as well: in the five-bit layout, bits 5 to 15 are set or
    // cleared along with the visible ones.
    for (TQvPanelButton *b : FBitPosButtons)
        b->SetChecked(tag == 1);
}

bool TForm_ErrorAlarm::StoreValues()
{
    // FAltErrParam stays null when InitControls found a parameter missing; no controls were bound
    // then, so there is nothing to store and the call reports success.
    if (FModeParam == nullptr || FAltErrParam == nullptr)
        return true;
    // This has to come first, because the links bring the edits into the owned copies, and the
    // lines below read those copies.
    ParamLinks().SaveValues();
    FModeParam->SelectValue(FMode);
    FAlarmTypeParam->SelectValue(FAlarmType);
    FErrorTypeParam->SelectValue(FErrorType);
    for (int i = 0; i < FLaneCount; ++i)
        FLaneNoParam->SetLaneSelected(i, FLaneNoButtons[static_cast<std::size_t>(i)]->Checked());
    framework::TParamMgr &params = *Parameters();
    params.SetIntValue(ID_TIMING_ALT_ERROR, FAltErrParam->Value());
    params.SetIntValue(ID_TIMING_ALT_NORMAL, FAltNormalParam->Value());
    params.SetIntValue(ID_TIMING_BURST, FAlmBurstParam->Value());
    // The edit counts from 1 and the bits from 0, so 3 selects bit 2. The loop clears the other
    // bits, leaving a single sub-row even if several were set before.
    const int subRow = static_cast<int>(FSubRowNoParam->Value()) - 1;
    for (int i = 0; i < FSubRowBitParam->BitCount(); ++i)
        FSubRowBitParam->SetBit(i, i == subRow);
    for (int i = 0; i < 16; ++i)
        FErrorBitParam->SetBit(i, FBitPosButtons[static_cast<std::size_t>(i)]->Checked());
    // This undoes the division by 10 in InitControls, so 2.5 is stored as 25. Rounding matters
    // because tenths such as 2.3 have no exact binary form, and truncation could lose a step.
    params.SetIntValue(ID_RANDOM_RATE_FRAC, std::llround(FErrRateFracParam->Value() * 10.0));
    return true;
}

} // namespace otn
