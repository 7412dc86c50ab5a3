/*
 * Runs the dialog that edits relative skew: the skew in bits, its length in nanoseconds, the lane
 * type and one toggle button per lane. FormCreate makes the fixed controls; InitControls then
 * fetches the parameters, builds the lane buttons and links the fields, so it must run before a
 * lane button is used. Later changes arrive through ParamChange, which refreshes limits, buttons
 * and the nanosecond text. StoreValues finally writes the edited bits and the lane choice back to
 * the parameters.
 */
#include "framework/ui/RelativeSkew.h"

#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace framework::ui
{

using dialog::NewButton;
using dialog::NewLabel;

namespace
{

constexpr int kSkewControlHeight = 35;
constexpr int kLaneGap = 16;
constexpr int kLanesPerRow = 5;

} // namespace

bool SkewLaneTypeShown(int startup_mode)
{
    return framework::Is100GFramedMode(startup_mode);
}

// Gives the largest skew in bits and the length of one bit; a mode without a skew range gets
// zeros, so SkewNs then yields 0. For a framed mode with a range of 1000 bits at 0.2 ns, a
// physical lane gets 1000 bits at 0.1 ns and a transmit lane 500 bits at 0.2 ns: both end at 100
// ns.
TSkewLimits SkewLimits(int startup_mode, bool physical_lane)
{
    const auto range = framework::GetSkewRange(startup_mode);
    if (!range)
        return {0, 0.0};
    // A physical lane of the 100 Gbit/s families carries two transmit lanes:
    // twice the bits, each half as long.
    if (!SkewLaneTypeShown(startup_mode))
        return {range->MaxBits, range->NsPerBit};
    if (physical_lane)
        return {range->MaxBits, range->NsPerBit / 2};
    return {range->MaxBits / 2, range->NsPerBit};
}

double SkewNs(int startup_mode, bool physical_lane, std::int64_t bits)
{
    return static_cast<double>(bits) * SkewLimits(startup_mode, physical_lane).NsPerBit;
}

// Uses the given button as lane 0 and adds siblings of the same size for the other lanes, five to
// a row, so lane 7 sits in row 1, column 2. The index in the returned vector is the lane number;
// the parent widget owns the new buttons, not the vector.
std::vector<TQvPanelButton *> BuildLaneButtons(TQvPanelButton &first, int count, TQvPanelButton &all_on,
                                               TQvPanelButton &all_off)
{
    std::vector<TQvPanelButton *> buttons;
    QWidget *parent = first.parentWidget();
    const QRect cell = first.geometry();
    QWidget *previous = &first;
    for (int i = 0; i < count; ++i) {
        TQvPanelButton *button = &first;
        if (i > 0) {
            button = new TQvPanelButton(parent);
            button->SetStyle(framework::ui::btToggle);
            button->setGeometry(cell.translated((i % kLanesPerRow) * (cell.width() + kLaneGap),
                                                (i / kLanesPerRow) * (cell.height() + kLaneGap)));
            button->show();
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
        button->SetStyle(framework::ui::btToggle);
        button->setText(QStringLiteral("Lane %1").arg(i));
        button->setProperty("tag", i);
        buttons.push_back(button);
    }
    // Rounds up to whole rows: 20 lanes give (20 + 4) / 5 = 4, and with lane 0 at y 104 and 35
    // high the All buttons move to 104 + 4 * 51 = 308. A count of 0 still reserves one row for the
    // first button.
    const int rows = (std::max(count, 1) + kLanesPerRow - 1) / kLanesPerRow;
    const int top = cell.y() + rows * (cell.height() + kLaneGap);
    all_on.move(all_on.x(), top);
    all_off.move(all_off.x(), top);
    return buttons;
}

void SetLaneButtons(const std::vector<TQvPanelButton *> &buttons, bool on)
{
    for (TQvPanelButton *b : buttons)
        b->SetChecked(on);
}

// ------------------------------------------------------------------ the dialog

TForm_RelativeSkew::TForm_RelativeSkew(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

TForm_RelativeSkew::~TForm_RelativeSkew()
{
    // The links leave the copy before it goes.
    ParamLinks().Clear();
}

void TForm_RelativeSkew::FormCreate()
{
    setObjectName(QStringLiteral("Form_RelativeSkew"));
    setWindowTitle(QStringLiteral("Relative Skew"));
    NewLabel(this, "LblSkew", QStringLiteral("Skew"), QRect(16, 16, 80, kSkewControlHeight));
    FEditSkewBit = new QLineEdit(this);
    FEditSkewBit->setObjectName(QStringLiteral("EditSkewBit"));
    FEditSkewBit->setGeometry(100, 16, 130, kSkewControlHeight);
    FEditSkewBit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NewLabel(this, "LblSkewBit", QStringLiteral("bit"), QRect(236, 16, 40, kSkewControlHeight));
    FTextSkewNs = NewLabel(this, "TextSkewNs", QString(), QRect(100, 56, 130, kSkewControlHeight));
    FTextSkewNs->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NewLabel(this, "LblSkewNs", QStringLiteral("ns"), QRect(236, 56, 40, kSkewControlHeight));
    FLblLaneType =
        NewLabel(this, "LblLaneType", QStringLiteral("Lane"), QRect(300, 16, 60, kSkewControlHeight));
    FBtnLaneType = NewButton(this, "BtnLaneType", QString(), QRect(360, 16, 150, kSkewControlHeight));
    FBtnLaneType->SetStyle(framework::ui::btSelect);
    FBtnLane0 = NewButton(this, "BtnLane0", QStringLiteral("Lane 0"), QRect(16, 104, 96, kSkewControlHeight));
    FBtnAllLanesOn =
        NewButton(this, "BtnAllLanesOn", QStringLiteral("All On"), QRect(16, 160, 96, kSkewControlHeight));
    FBtnAllLanesOff =
        NewButton(this, "BtnAllLanesOff", QStringLiteral("All Off"), QRect(128, 160, 96, kSkewControlHeight));
    connect(FBtnAllLanesOn, &TQvButtonBase::OnClick, this, [this] { BtnAllLanesOnClick(); });
    connect(FBtnAllLanesOff, &TQvButtonBase::OnClick, this, [this] { BtnAllLanesOffClick(); });
}

// Throws std::out_of_range for a lane without a button, a negative one included, since the cast
// turns it into a huge index.
TQvPanelButton *TForm_RelativeSkew::LaneButton(int lane) const
{
    return FLaneNoButtons.at(static_cast<std::size_t>(lane));
}

// A value of 1 in the lane type parameter has no effect in a mode that does not offer the choice.
bool TForm_RelativeSkew::PhysicalLane() const
{
    return SkewLaneTypeShown(FStartupMode) && ParamLinks().GetIntValue(framework::ID_SKEW_TYPE) == 1;
}

// Reads the edit field's link, so the nanosecond text can follow the operator before StoreValues
// runs. Without such a link the answer is 0.
std::int64_t TForm_RelativeSkew::EditedBits() const
{
    if (auto *link =
            dynamic_cast<framework::ui::TParamLink_Int *>(ParamLinks().FindFromID(framework::ID_SKEW)))
        return link->CurrentValue();
    return 0;
}

void TForm_RelativeSkew::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    FStartupMode = StartupMode();
    FLaneCount = framework::GetLaneCount(FStartupMode);
    FLaneNoParam = dynamic_cast<framework::TLaneNoParameter *>(params.FindFromID(framework::ID_SKEW_LANE));
    FSkewNsParam = dynamic_cast<framework::TRealParameter *>(params.FindFromID(framework::ID_SKEW_NS));
    auto *skew = dynamic_cast<framework::TIntParameter *>(params.FindFromID(framework::ID_SKEW));
    auto *skewType = params.FindFromID(framework::ID_SKEW_TYPE);
    if (FLaneNoParam == nullptr || FSkewNsParam == nullptr || skew == nullptr || skewType == nullptr)
        return; // a mode without skew: nothing to edit

    ParamLinks().AddLink(*skewType, *FBtnLaneType);
    const bool shown = SkewLaneTypeShown(FStartupMode);
    FBtnLaneType->setVisible(shown);
    FLblLaneType->setVisible(shown);

    if (FLaneNoButtons.empty())
        FLaneNoButtons = BuildLaneButtons(*FBtnLane0, FLaneCount, *FBtnAllLanesOn, *FBtnAllLanesOff);
    // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1. The dialog grows
    // with the lane rows but does not shrink.
    setFixedSize(width(), std::max(height(), FBtnAllLanesOn->geometry().bottom() + 1 + kLaneGap));

    // A physical-lane button shows the odd bit of its pair.
    const bool physical = PhysicalLane();
    for (int p = 0; p < FLaneCount; ++p)
        FLaneNoButtons[static_cast<std::size_t>(physical ? p / 2 : p)]->SetChecked(
            FLaneNoParam->LaneSelected(p));

    // The field edits a copy, so the real skew parameter keeps its value until StoreValues copies
    // the bits back.
    FSkewBitParam.reset(static_cast<framework::TIntParameter *>(skew->Clone().release()));
    ParamLinks().AddLink(*FSkewBitParam, *FEditSkewBit);
    ParamLinks().ShowValues();
    // Set after ShowValues, so that on the first run filling the fields cannot reach ParamChange:
    // a lane type change reported there would reset the lanes just loaded to lane 0 alone.
    ParamLinks().SetOnChange([this](framework::ui::TParamLink &link) { ParamChange(link); });
    ApplyLaneType(false);
}

void TForm_RelativeSkew::ParamChange(framework::ui::TParamLink &link)
{
    if (link.ID() == framework::ID_SKEW_TYPE)
        ApplyLaneType(true);
    else if (link.ID() == framework::ID_SKEW)
        UpdateSkewNs();
}

// Fits the dialog to the lane type: of 20 buttons, physical lanes show the first 10 and hide the
// rest. When the operator made the change, a button now stands for other lanes than before, so the
// choice starts over with lane 0 only.
void TForm_RelativeSkew::ApplyLaneType(bool changed_by_operator)
{
    const bool physical = PhysicalLane();
    const int shown = physical ? FLaneCount / 2 : FLaneCount;
    for (int i = 0; i < FLaneCount; ++i)
        FLaneNoButtons[static_cast<std::size_t>(i)]->setVisible(i < shown);
    if (auto *link =
            dynamic_cast<framework::ui::TParamLink_Int *>(ParamLinks().FindFromID(framework::ID_SKEW)))
        link->AdjustRange(0, SkewLimits(FStartupMode, physical).MaxBits);
    UpdateSkewNs();
    if (changed_by_operator)
        for (int i = 0; i < FLaneCount; ++i)
            FLaneNoButtons[static_cast<std::size_t>(i)]->SetChecked(i == 0);
}

void TForm_RelativeSkew::UpdateSkewNs()
{
    if (FSkewNsParam != nullptr)
        FTextSkewNs->setText(QString::fromStdString(
            FSkewNsParam->ToDisplayValue(SkewNs(FStartupMode, PhysicalLane(), EditedBits()))));
}

void TForm_RelativeSkew::BtnAllLanesOnClick()
{
    SetLaneButtons(FLaneNoButtons, true);
}

void TForm_RelativeSkew::BtnAllLanesOffClick()
{
    SetLaneButtons(FLaneNoButtons, false);
}

// Returns true with nothing written when InitControls found no skew parameters, as the copy was
// then never made. With physical lanes each button sets both lanes of its pair: button 3 writes
// lanes 6 and 7.
bool TForm_RelativeSkew::StoreValues()
{
    if (FSkewBitParam == nullptr)
        return true;
    const bool physical = PhysicalLane();
    ParamLinks().SaveValues();
    Parameters()->SetIntValue(framework::ID_SKEW, FSkewBitParam->Value());
    for (int p = 0; p < FLaneCount; ++p)
        FLaneNoParam->SetLaneSelected(
            p, FLaneNoButtons[static_cast<std::size_t>(physical ? p / 2 : p)]->Checked());
    return true;
}

} // namespace framework::ui
