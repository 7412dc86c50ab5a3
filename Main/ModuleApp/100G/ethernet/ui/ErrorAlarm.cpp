/*
 * Builds the error and alarm insertion dialog and keeps its dependent controls consistent while
 * the operator edits. FormCreate lays out the widgets without values. InitControls then links them
 * to parameters, shows the values and runs each handler once. Later edits arrive in ParamChange,
 * which picks a handler by link ID, and the handlers for a type go on to refresh timing and rate.
 * Two values, the alternate normal length and the rate mantissa, are edited through private
 * parameters whose ranges follow the PCS type. StoreValues copies those two and the lane buttons
 * back to the shared parameters.
 */
#include "ui/ErrorAlarm.h"

#include "app/ErrorAlarmRules.h"
#include "ui/DialogControls.h"

#include "app/EthernetParams.h"
#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/RelativeSkew.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace ethernet
{

using dialog::NewButton;
using dialog::NewLabel;
using framework::ui::BuildLaneButtons;
using framework::ui::SetLaneButtons;
using framework::ui::TParamLink_List;
using framework::ui::TQvButtonBase;
using framework::ui::TQvPanelButton;

namespace
{

constexpr int kControlHeight = 35;
constexpr int kPagesTop = 60;
constexpr int kPagesWidth = 600;
constexpr int kLaneGap = 16;
// Leaves room for the timing panel above, which covers 44 to 124 on the PCS page.
constexpr int kLanePanelTop = 130;

// Ethernet error types and timings.
constexpr int kPrbsBitError = 0;
// These numbers serve both as item indices for SetItemEnabled and as values compared with
// GetIntValue, so they must keep to the order of the parameter's list.
constexpr int kFrameTimingSingle = 0;
constexpr int kFrameTimingRate = 1;
constexpr int kFrameTimingAll = 2;

QLineEdit *ErrorAlarmNewEdit(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

} // namespace

// The three minimums describe one smallest rate. With a largest exponent of 9, index 9 starts at
// 100 (1.00E-9), index 8 at 10 (0.10E-8) and index 7 at 1 (0.01E-7), all the same rate. Below that
// the minimum stays at 1, as hundredths have no finer step.
TRateFracRange PcsRateFracRange(int pcs_type, int exponent)
{
    const int largest = PcsRateExponents(pcs_type).Max;
    const int min = exponent >= largest ? 100 : exponent == largest - 1 ? 10 : 1;
    return {min, PcsRateFracLimit(pcs_type, exponent)};
}

// Both limits are needed: the first depends on the PCS type and startup mode, the second on what
// the parameter can hold when StoreValues writes the value back.
std::int64_t AlternateNormalMaximum(int pcs_type, int startup_mode, std::int64_t param_max)
{
    return std::min(AlternateNormalLimit(pcs_type, startup_mode), param_max);
}

// ------------------------------------------------------------------ the dialog

TForm_ErrorAlarm::TForm_ErrorAlarm(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

// The private parameters are members of this class and are destroyed before the base class part,
// which holds the links. Without the Clear the links would outlive the parameters they refer to.
TForm_ErrorAlarm::~TForm_ErrorAlarm()
{
    // The links leave the private copies before they go.
    ParamLinks().Clear();
}

// Creates every control once, with no parameter values. The object names matter, because Control
// finds widgets by them.
void TForm_ErrorAlarm::FormCreate()
{
    setObjectName(QStringLiteral("Form_ErrorAlarm"));
    setWindowTitle(QStringLiteral("Error/Alarm"));
    NewLabel(this, "LblMode", QStringLiteral("Mode"), QRect(16, 16, 80, kControlHeight));
    FBtnMode = NewButton(this, "BtnMode", QString(), QRect(100, 16, 220, kControlHeight));
    FBtnMode->SetStyle(framework::ui::btSelect);

    // ModeChanged uses the mode value as the page index, so the pages must be added in the order
    // of the modes: Ethernet frame 0, PCS error 1, PCS alarm 2.
    FModePages = new QStackedWidget(this);
    FModePages->setObjectName(QStringLiteral("ModePages"));
    FModePages->setGeometry(0, kPagesTop, kPagesWidth, 140);

    // Ethernet Frame.
    auto *ether = new QWidget;
    ether->setObjectName(QStringLiteral("PageEtherFrame"));
    NewLabel(ether, "LblFrameErrType", QStringLiteral("Type"), QRect(16, 0, 80, kControlHeight));
    FBtnFrameErrType = NewButton(ether, "BtnFrameErrType", QString(), QRect(100, 0, 220, kControlHeight));
    FBtnFrameErrType->SetStyle(framework::ui::btSelect);
    FGrpFrameErrTiming = dialog::NewPanel(ether, "GrpFrameErrTiming", QRect(0, 44, kPagesWidth, 40));
    NewLabel(FGrpFrameErrTiming, "LblFrameErrTiming", QStringLiteral("Timing"),
             QRect(16, 0, 80, kControlHeight));
    FBtnFrameErrTiming =
        NewButton(FGrpFrameErrTiming, "BtnFrameErrTiming", QString(), QRect(100, 0, 140, kControlHeight));
    FBtnFrameErrTiming->SetStyle(framework::ui::btSelect);
    FBtnFrameErrRate =
        NewButton(FGrpFrameErrTiming, "BtnFrameErrRate", QString(), QRect(250, 0, 140, kControlHeight));
    FBtnFrameErrRate->SetStyle(framework::ui::btSelect);
    // Takes the same rectangle as GrpFrameErrTiming; FrameErrTypeChanged shows exactly one of the
    // two.
    FGrpMiiErrTiming = dialog::NewPanel(ether, "GrpMiiErrTiming", QRect(0, 44, kPagesWidth, 40));
    NewLabel(FGrpMiiErrTiming, "LblMiiErrTiming", QStringLiteral("Timing"), QRect(16, 0, 80, kControlHeight));
    NewLabel(FGrpMiiErrTiming, "TxtMiiErrTiming", QStringLiteral("All"), QRect(100, 0, 140, kControlHeight));
    FModePages->addWidget(ether);

    // PCS Error.
    auto *pcs = new QWidget;
    pcs->setObjectName(QStringLiteral("PagePcsError"));
    NewLabel(pcs, "LblPcsErrType", QStringLiteral("Pattern"), QRect(16, 0, 80, kControlHeight));
    FBtnPcsErrType = NewButton(pcs, "BtnPcsErrType", QString(), QRect(100, 0, 260, kControlHeight));
    FBtnPcsErrType->SetStyle(framework::ui::btSelect);
    FGrpPcsErrBurst = dialog::NewPanel(pcs, "GrpPcsErrBurst", QRect(0, 44, kPagesWidth, 80));
    NewLabel(FGrpPcsErrBurst, "LblPcsErrTiming", QStringLiteral("Timing"), QRect(16, 0, 80, kControlHeight));
    FBtnPcsErrTiming =
        NewButton(FGrpPcsErrBurst, "BtnPcsErrTiming", QString(), QRect(100, 0, 140, kControlHeight));
    FBtnPcsErrTiming->SetStyle(framework::ui::btSelect);
    // Lies in the same place as BtnPcsErrTiming and stands in for it when the PCS error type
    // leaves no timing to choose.
    FTxtTiming =
        NewLabel(FGrpPcsErrBurst, "TxtTiming", QStringLiteral("Single"), QRect(100, 0, 140, kControlHeight));
    FEditPcsErrCount =
        ErrorAlarmNewEdit(FGrpPcsErrBurst, "EditPcsErrCount", QRect(250, 0, 110, kControlHeight));
    FLblPcsErrCount = NewLabel(FGrpPcsErrBurst, "LblPcsErrCount", QStringLiteral("count"),
                               QRect(366, 0, 60, kControlHeight));
    // Rate and alternate lengths take the place of the count.
    const QPoint countPlace = FEditPcsErrCount->pos();
    FGrpPcsErrRate = dialog::NewPanel(FGrpPcsErrBurst, "GrpPcsErrRate", QRect(countPlace, QSize(200, 40)));
    FEditErrRateFrac = ErrorAlarmNewEdit(FGrpPcsErrRate, "EditErrRateFrac", QRect(0, 0, 80, kControlHeight));
    FBtnErrRateExp = NewButton(FGrpPcsErrRate, "BtnErrRateExp", QString(), QRect(86, 0, 80, kControlHeight));
    FBtnErrRateExp->SetStyle(framework::ui::btSelect);
    FGrpPcsErrAlt = dialog::NewPanel(FGrpPcsErrBurst, "GrpPcsErrAlt", QRect(countPlace, QSize(340, 80)));
    NewLabel(FGrpPcsErrAlt, "LblErrAltErr", QStringLiteral("Alternate Error"),
             QRect(0, 0, 150, kControlHeight));
    FEditErrAltErr = ErrorAlarmNewEdit(FGrpPcsErrAlt, "EditErrAltErr", QRect(154, 0, 150, kControlHeight));
    NewLabel(FGrpPcsErrAlt, "LblErrAltNormal", QStringLiteral("Alternate Normal"),
             QRect(0, 40, 150, kControlHeight));
    FEditErrAltNormal =
        ErrorAlarmNewEdit(FGrpPcsErrAlt, "EditErrAltNormal", QRect(154, 40, 150, kControlHeight));
    FGrpPcsErrLane = dialog::NewPanel(pcs, "GrpPcsErrLane", QRect(0, kLanePanelTop, kPagesWidth, 100));
    NewLabel(FGrpPcsErrLane, "LblPcsErrLane", QStringLiteral("Lane"), QRect(16, 0, 80, 24));
    // Only lane 0 is made here, because the lane count is not known until InitControls.
    // BuildLaneButtons gets this button as its starting point, along with the All On and All Off
    // buttons.
    FBtnPcsErrLane0 = NewButton(FGrpPcsErrLane, "BtnPcsErrLane0", QStringLiteral("Lane 0"),
                                QRect(16, 30, 96, kControlHeight));
    FBtnAllLanesOn = NewButton(FGrpPcsErrLane, "BtnAllLanesOn", QStringLiteral("All On"),
                               QRect(16, 80, 96, kControlHeight));
    FBtnAllLanesOff = NewButton(FGrpPcsErrLane, "BtnAllLanesOff", QStringLiteral("All Off"),
                                QRect(128, 80, 96, kControlHeight));
    connect(FBtnAllLanesOn, &TQvButtonBase::OnClick, this, [this] { BtnAllLanesOnClick(); });
    connect(FBtnAllLanesOff, &TQvButtonBase::OnClick, this, [this] { BtnAllLanesOffClick(); });
    FModePages->addWidget(pcs);

    // PCS Alarm.
    auto *alarm = new QWidget;
    alarm->setObjectName(QStringLiteral("PagePcsAlarm"));
    NewLabel(alarm, "LblPcsAlarmType", QStringLiteral("Type"), QRect(16, 0, 80, kControlHeight));
    NewLabel(alarm, "TxtPcsAlarmType", QStringLiteral("High BER"), QRect(100, 0, 220, kControlHeight));
    NewLabel(alarm, "LblPcsAlarmTiming", QStringLiteral("Timing"), QRect(16, 44, 80, kControlHeight));
    NewLabel(alarm, "TxtPcsAlarmTiming", QStringLiteral("All"), QRect(100, 44, 140, kControlHeight));
    FModePages->addWidget(alarm);
}

// The search goes through all nested pages and panels and gives null for an unknown name.
QWidget *TForm_ErrorAlarm::Control(const char *name) const
{
    return findChild<QWidget *>(QString::fromLatin1(name));
}

// at() throws for a lane out of range, which is any lane before InitControls has built the
// buttons. A negative lane turns into a huge index and throws too.
TQvPanelButton *TForm_ErrorAlarm::LaneButton(int lane) const
{
    return FLaneNoButtons.at(static_cast<std::size_t>(lane));
}

// Gives null both when no link has this ID and when the link is of another kind, so callers test
// the result.
TParamLink_List *TForm_ErrorAlarm::ListLink(std::uint16_t id) const
{
    return dynamic_cast<TParamLink_List *>(ParamLinks().FindFromID(id));
}

// Asks the links and not the shared parameters, since the handlers must follow edits that
// StoreValues has not saved yet.
int TForm_ErrorAlarm::PcsType() const
{
    return static_cast<int>(ParamLinks().GetIntValue(ID_PCS_ERROR_TYPE));
}

// The order matters: look up the parameters, link them, build the lanes, size the dialog, show the
// values and only then install the change handler.
void TForm_ErrorAlarm::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    FStartupMode = StartupMode();
    FLaneCount = framework::GetLaneCount(FStartupMode);
    FLaneNoParam = dynamic_cast<framework::TLaneNoParameter *>(params.FindFromID(ID_ERROR_LANE));
    auto *etherType = dynamic_cast<framework::TListParameter *>(params.FindFromID(ID_ETHERNET_ERROR_TYPE));
    auto *etherTiming =
        dynamic_cast<framework::TListParameter *>(params.FindFromID(ID_ETHERNET_ERROR_TIMING));
    auto *altNormal = dynamic_cast<framework::TIntParameter *>(params.FindFromID(ID_ALTERNATE_NORMAL));
    auto *rateFrac = dynamic_cast<framework::TIntParameter *>(params.FindFromID(ID_ERROR_RATE_FRAC));
    // Leaving here keeps FAltNorParam null, which StoreValues reads as a sign that there is
    // nothing to save.
    if (FLaneNoParam == nullptr || etherType == nullptr || etherTiming == nullptr || altNormal == nullptr ||
        rateFrac == nullptr)
        return;

    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.AddLink(*params.FindFromID(ID_ERROR_ALARM_TYPE), *FBtnMode);
    // "PRBS Bit Error" needs Frame BERT.
    etherType->SetItemEnabled(kPrbsBitError, params.GetIntValue(ID_FRAME_BERT, 0) != 0);
    links.Add(std::make_unique<TParamLink_List>(*etherType, *FBtnFrameErrType, 0, true));
    links.Add(std::make_unique<TParamLink_List>(*etherTiming, *FBtnFrameErrTiming, 0, true));
    links.AddLink(*params.FindFromID(ID_ETHERNET_ERROR_RATE), *FBtnFrameErrRate);
    links.AddLink(*params.FindFromID(ID_PCS_ERROR_TYPE), *FBtnPcsErrType);
    links.AddLink(*params.FindFromID(ID_PCS_ERROR_TIMING), *FBtnPcsErrTiming);
    links.AddLink(*params.FindFromID(ID_PCS_ERROR_BURST), *FEditPcsErrCount);
    links.AddLink(*params.FindFromID(ID_ALTERNATE_ERROR), *FEditErrAltErr);
    // The link edits a clone so that PcsErrTypeChanged can adjust the range per PCS type while the
    // shared parameter keeps its own maximum. The static_cast is valid because altNormal was
    // already found to be a TIntParameter.
    FAltNorParam.reset(static_cast<framework::TIntParameter *>(altNormal->Clone().release()));
    links.AddLink(*FAltNorParam, *FEditErrAltNormal);
    // The shared parameter counts whole hundredths, while the operator types a real number with
    // two decimals: a stored 250 appears as 2.50. This private parameter has ID 0, and
    // RateExpChanged finds its link by that ID, so no other link here may use 0.
    FErrRateFracParam = std::make_unique<framework::TRealParameter>(
        0, rateFrac->Title(), rateFrac->DefaultValue() / 100.0, rateFrac->MinValue() / 100.0,
        rateFrac->MaxValue() / 100.0, 2, 0);
    FErrRateFracParam->SetValue(rateFrac->Value() / 100.0);
    links.AddLink(*FErrRateFracParam, *FEditErrRateFrac);
    links.AddLink(*params.FindFromID(ID_ERROR_RATE_EXP), *FBtnErrRateExp);

    // The buttons are built only once; a repeated call keeps them and just sets their checks
    // again.
    if (FLaneNoButtons.empty())
        FLaneNoButtons = BuildLaneButtons(*FBtnPcsErrLane0, FLaneCount, *FBtnAllLanesOn, *FBtnAllLanesOff);
    for (int i = 0; i < FLaneCount; ++i)
        FLaneNoButtons[static_cast<std::size_t>(i)]->SetChecked(FLaneNoParam->LaneSelected(i));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. If the button sits at
    // 80 with a height of 35, bottom() is 114 and the panel becomes 115 + 16 = 131 high.
    const int laneBottom = FBtnAllLanesOn->geometry().bottom() + 1 + kLaneGap;
    FGrpPcsErrLane->resize(FGrpPcsErrLane->width(), laneBottom);
    // The sizes build on each other, from lane panel to pages to dialog, so this order must stay.
    // The dialog may grow here but its height is never reduced.
    FModePages->resize(FModePages->width(), FGrpPcsErrLane->geometry().bottom() + 1);
    setFixedSize(width(), std::max(height(), FModePages->geometry().bottom() + 1 + 4 * dialog::kEdgeSize));

    // The values are shown before the handler is installed, so filling the controls does not run
    // ParamChange while the set-up is unfinished. The direct calls below make up for it and bring
    // visibility, enabled items and ranges in line with the first values.
    links.ShowValues();
    links.SetOnChange([this](framework::ui::TParamLink &link) { ParamChange(link); });
    ModeChanged();
    FrameErrTypeChanged();
    FrameErrTimingChanged();
    PcsErrTypeChanged();
    PcsErrTimingChanged();
    RateExpChanged();
}

// Called for each linked control that changes. IDs without a case, such as the burst count or the
// alternate lengths, have no other control depending on them.
void TForm_ErrorAlarm::ParamChange(framework::ui::TParamLink &link)
{
    switch (link.ID()) {
    case ID_ERROR_ALARM_TYPE:
        ModeChanged();
        break;
    case ID_ETHERNET_ERROR_TYPE:
        FrameErrTypeChanged();
        break;
    case ID_ETHERNET_ERROR_TIMING:
        FrameErrTimingChanged();
        break;
    case ID_PCS_ERROR_TYPE:
        PcsErrTypeChanged();
        break;
    case ID_PCS_ERROR_TIMING:
        PcsErrTimingChanged();
        break;
    case ID_ERROR_RATE_EXP:
        RateExpChanged();
        break;
    default:
        break;
    }
}

void TForm_ErrorAlarm::ModeChanged()
{
    // The clamp keeps the index on an existing page: with three pages a value of 5 shows page 2
    // and a negative one page 0.
    if (TParamLink_List *mode = ListLink(ID_ERROR_ALARM_TYPE))
        FModePages->setCurrentIndex(std::clamp(mode->CurrentValue(), 0, FModePages->count() - 1));
}

// PRBS bit errors can be timed as Single or Rate, the other types only as All, so the enabled
// items and the visible panel change together.
void TForm_ErrorAlarm::FrameErrTypeChanged()
{
    const bool prbs = ParamLinks().GetIntValue(ID_ETHERNET_ERROR_TYPE) == kPrbsBitError;
    FGrpFrameErrTiming->setVisible(prbs);
    FGrpMiiErrTiming->setVisible(!prbs);
    TParamLink_List *timing = ListLink(ID_ETHERNET_ERROR_TIMING);
    if (timing == nullptr)
        return;
    auto &items = static_cast<framework::TListParameter &>(timing->Parameter());
    items.SetItemEnabled(kFrameTimingSingle, prbs);
    items.SetItemEnabled(kFrameTimingRate, prbs);
    items.SetItemEnabled(kFrameTimingAll, !prbs);
    // When the adjustment reports a change, the rate button is refreshed as well. Otherwise it
    // could stay visible for a Rate timing that is no longer selected.
    if (timing->AdjustSelection(-1))
        FrameErrTimingChanged();
}

void TForm_ErrorAlarm::FrameErrTimingChanged()
{
    FBtnFrameErrRate->setVisible(ParamLinks().GetIntValue(ID_ETHERNET_ERROR_TIMING) == kFrameTimingRate);
}

// The PCS type decides the lanes, the allowed timings, the exponents and the alternate normal
// limit, so all of them are brought up to date here.
void TForm_ErrorAlarm::PcsErrTypeChanged()
{
    const int type = PcsType();
    // A type that does not allow burst timing is treated as a block type: the lane panel is hidden
    // and the timing is a fixed text instead of a button.
    const bool blockType = !PcsTimingAllowed(type, ptBurst);
    FGrpPcsErrLane->setVisible(!blockType);
    FBtnPcsErrTiming->setVisible(!blockType);
    FTxtTiming->setVisible(blockType);
    if (TParamLink_List *timing = ListLink(ID_PCS_ERROR_TIMING)) {
        auto &items = static_cast<framework::TListParameter &>(timing->Parameter());
        // Uses the timing values as item indices, so the pt constants must be consecutive and
        // match the order of the list.
        for (int t = ptSingle; t <= ptAll; ++t)
            items.SetItemEnabled(t, PcsTimingAllowed(type, t));
        timing->AdjustSelection(ptSingle);
    }
    const TPcsRateExponents exponents = PcsRateExponents(type);
    if (TParamLink_List *exp = ListLink(ID_ERROR_RATE_EXP)) {
        auto &items = static_cast<framework::TListParameter &>(exp->Parameter());
        // Both ends are included: with Min 3 and Max 9 the items 3 to 9 can be chosen and the
        // others are disabled.
        for (int e = 0; e < items.ListCount(); ++e)
            items.SetItemEnabled(e, e >= exponents.Min && e <= exponents.Max);
        items.SetDefaultIndex(exponents.Preferred);
        exp->AdjustSelection(exponents.Preferred);
    }
    if (auto *alt =
            dynamic_cast<framework::ui::TParamLink_Int *>(ParamLinks().FindFromID(ID_ALTERNATE_NORMAL))) {
        // The maximum comes from the shared parameter, not from the clone, whose range this
        // handler adjusts. Reading the clone would let one type's low limit carry over to the next
        // type.
        const auto *own =
            dynamic_cast<const framework::TIntParameter *>(Parameters()->FindFromID(ID_ALTERNATE_NORMAL));
        alt->AdjustRange(1, AlternateNormalMaximum(type, FStartupMode, own->MaxValue()));
    }
    // Both run even if no selection moved, because the mantissa range depends on the type as well
    // as on the exponent.
    PcsErrTimingChanged();
    RateExpChanged();
}

// Count, rate and alternate lengths share one place in the panel, so at most one of them is
// visible; any other timing shows none. The count is visible for Single too, but it can be edited
// only for Burst.
void TForm_ErrorAlarm::PcsErrTimingChanged()
{
    const std::int64_t timing = ParamLinks().GetIntValue(ID_PCS_ERROR_TIMING);
    const bool burst = timing == ptBurst;
    if (framework::ui::TParamLink *count = ParamLinks().FindFromID(ID_PCS_ERROR_BURST))
        count->SetEnabled(burst);
    FEditPcsErrCount->setVisible(timing == ptSingle || burst);
    FLblPcsErrCount->setVisible(timing == ptSingle || burst);
    FGrpPcsErrAlt->setVisible(timing == ptAlternate);
    FGrpPcsErrRate->setVisible(timing == ptRate);
}

void TForm_ErrorAlarm::RateExpChanged()
{
    // ID 0 is the private mantissa parameter made in InitControls.
    auto *frac = dynamic_cast<framework::ui::TParamLink_Real *>(ParamLinks().FindFromID(0));
    if (frac == nullptr)
        return;
    const TRateFracRange range =
        PcsRateFracRange(PcsType(), static_cast<int>(ParamLinks().GetIntValue(ID_ERROR_RATE_EXP)));
    const double min = range.Min / 100.0;
    const double max = range.Max / 100.0;
    // The range is set first and the current value then pulled into it. If the operator moves to
    // the type's largest exponent, the minimum rises to 1.00 and a mantissa of 0.50 becomes 1.00.
    FErrRateFracParam->SetRange(min, max);
    frac->SetCurrentValue(std::clamp(frac->CurrentValue(), min, max));
    frac->Update();
}

// Changes the buttons only; the lane parameter is written in StoreValues.
void TForm_ErrorAlarm::BtnAllLanesOnClick()
{
    SetLaneButtons(FLaneNoButtons, true);
}

void TForm_ErrorAlarm::BtnAllLanesOffClick()
{
    SetLaneButtons(FLaneNoButtons, false);
}

bool TForm_ErrorAlarm::StoreValues()
{
    if (FAltNorParam == nullptr)
        return true;
    // This has to come first: it moves the edited values into the two private parameters, which
    // are read below.
    ParamLinks().SaveValues();
    for (int i = 0; i < FLaneCount; ++i)
        FLaneNoParam->SetLaneSelected(i, FLaneNoButtons[static_cast<std::size_t>(i)]->Checked());
    framework::TParamMgr &params = *Parameters();
    params.SetIntValue(ID_ALTERNATE_NORMAL, FAltNorParam->Value());
    // Rounding is needed because 0.29 * 100.0 gives slightly less than 29 in floating point, and
    // cutting it off would store 28.
    params.SetIntValue(ID_ERROR_RATE_FRAC, std::llround(FErrRateFracParam->Value() * 100.0));
    return true;
}

} // namespace ethernet
