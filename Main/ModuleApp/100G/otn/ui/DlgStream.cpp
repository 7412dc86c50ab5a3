/*
 * Edits one test stream: most fields are parameter links, while the three gaps belong to the form,
 * which keeps them in bytes and converts them for display. InitControls binds the links and loads
 * the gaps, ParamChange reacts to an edited link, and StoreValues writes both back to the
 * parameters. A rate depends on the frame size, so a change of size or unit passes through
 * GapRefresh, which reads the edits in the old unit before showing them in the new one. FChanging
 * keeps the form's own text updates from being taken as input.
 */
#include "otn/ui/DlgStream.h"

#include "otn/app/OtnParams.h"

#include "ethernet/engine/Calc100G.h"
#include "ethernet/ui/GapRange.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/PanelFonts.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/SettingDialogSupport.h"

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace otn
{

namespace dialog = framework::ui::dialog;
using framework::ui::TParamLink;

namespace
{

constexpr int kDlgStreamClientWidth = 743;
constexpr int kDlgStreamClientHeight = 600;
constexpr int kDlgStreamRowHeight = 32;
constexpr int kDlgStreamLeft = 200;

constexpr int kPatternWord16 = 2;
constexpr int kSizeFixed = 0;
constexpr int kGapFixed = 0;
constexpr int kDurationFrames = 1;
constexpr const char *kGapWhat[3] = {"Fixed", "Min", "Max"};

QLabel *Label(QWidget *parent, const char *name, const char *text, const QRect &geometry)
{
    return dialog::NewLabel(parent, name, QString::fromLatin1(text), geometry);
}

} // namespace

long double StreamGapBytes(int mean_size, long double min_gap, long double max_gap, TGapUnit unit,
                           bool fractional, long double x)
{
    // The test is written as !(x > 0) so that a NaN also counts as the largest gap. In bytes a 0
    // takes the normal way and is only clamped.
    long double gap = unit != gtByte && !(x > 0) ? max_gap : GapFromUnit(mean_size, unit, x);
    // Must come before the clamp: comparisons with NaN are false, so std::clamp would hand a NaN
    // through unchanged.
    if (!std::isfinite(gap))
        gap = max_gap;
    gap = std::clamp(gap, min_gap, max_gap);
    return ethernet::RoundToMantissa20(fractional, static_cast<double>(gap));
}

TForm_Stream::TForm_Stream(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

// Creates the controls without values or button captions; those come with the links. InitControls
// finds most controls by the object names given here, so a name must be changed in both places.
void TForm_Stream::FormCreate()
{
    using framework::ui::btSelect;
    setObjectName(QStringLiteral("Form_Stream"));
    setWindowTitle(QStringLiteral("Stream"));
    setFixedSize(kDlgStreamClientWidth, kDlgStreamClientHeight);

    dialog::NewCaption(this, "LblFrameSettings", "Frame Settings", 8);
    QLabel *macDa = Label(this, "LblMacDa", "Destination MAC Address", {16, 36, 180, kDlgStreamRowHeight});
    framework::ui::FitFontToWidth(*macDa, macDa->text(), macDa->width() - 2);
    dialog::NewReadOnlyEdit(this, "EditMacDaHi", {kDlgStreamLeft, 36, 100, kDlgStreamRowHeight});
    Label(this, "LblMacDaSep", "-", {kDlgStreamLeft + 104, 36, 12, kDlgStreamRowHeight});
    dialog::NewReadOnlyEdit(this, "EditMacDaLo", {kDlgStreamLeft + 118, 36, 100, kDlgStreamRowHeight});
    Label(this, "LblMacSa", "Source MAC Address", {16, 72, 180, kDlgStreamRowHeight});
    dialog::NewReadOnlyEdit(this, "EditMacSaHi", {kDlgStreamLeft, 72, 100, kDlgStreamRowHeight});
    Label(this, "LblMacSaSep", "-", {kDlgStreamLeft + 104, 72, 12, kDlgStreamRowHeight});
    dialog::NewReadOnlyEdit(this, "EditMacSaLo", {kDlgStreamLeft + 118, 72, 100, kDlgStreamRowHeight});
    Label(this, "LblEtherType", "Ethernet Type", {16, 108, 180, kDlgStreamRowHeight});
    dialog::NewReadOnlyEdit(this, "EditEtherType", {kDlgStreamLeft, 108, 80, kDlgStreamRowHeight});
    Label(this, "LblDataField", "Test Pattern", {16, 144, 180, kDlgStreamRowHeight});
    dialog::NewStyledButton(this, "BtnDataField", QString(), {kDlgStreamLeft, 144, 150, kDlgStreamRowHeight},
                            btSelect);
    dialog::NewReadOnlyEdit(this, "EditWord16", {kDlgStreamLeft + 160, 144, 80, kDlgStreamRowHeight});
    Label(this, "LblErrorType", "Error Insertion", {16, 180, 180, kDlgStreamRowHeight});
    dialog::NewStyledButton(this, "BtnErrorType", QString(), {kDlgStreamLeft, 180, 150, kDlgStreamRowHeight},
                            btSelect);

    dialog::NewCaption(this, "LblFrameSize", "Frame Size", 220);
    dialog::NewStyledButton(this, "BtnFrameSizeType", QString(),
                            {kDlgStreamLeft, 248, 120, kDlgStreamRowHeight}, btSelect);
    dialog::NewReadOnlyEdit(this, "EditFrameSizeFixed", {kDlgStreamLeft + 130, 248, 90, kDlgStreamRowHeight});
    Label(this, "LblFrameSizeFixedUnit", "byte", {kDlgStreamLeft + 224, 248, 40, kDlgStreamRowHeight});
    Label(this, "LblFrameSizeBetween", "between", {kDlgStreamLeft + 40, 284, 80, kDlgStreamRowHeight});
    dialog::NewReadOnlyEdit(this, "EditFrameSizeMin", {kDlgStreamLeft + 130, 284, 90, kDlgStreamRowHeight});
    Label(this, "LblFrameSizeMinUnit", "byte", {kDlgStreamLeft + 224, 284, 40, kDlgStreamRowHeight});
    Label(this, "LblFrameSizeAnd", "and", {kDlgStreamLeft + 270, 284, 36, kDlgStreamRowHeight});
    dialog::NewReadOnlyEdit(this, "EditFrameSizeMax", {kDlgStreamLeft + 310, 284, 90, kDlgStreamRowHeight});
    Label(this, "LblFrameSizeMaxUnit", "byte", {kDlgStreamLeft + 404, 284, 40, kDlgStreamRowHeight});

    dialog::NewCaption(this, "LblStreamControl", "Stream Control", 324);
    Label(this, "LblGapSizeType", "Type", {16, 352, 180, kDlgStreamRowHeight});
    dialog::NewStyledButton(this, "BtnGapSizeType", QString(),
                            {kDlgStreamLeft, 352, 120, kDlgStreamRowHeight}, btSelect);
    Label(this, "LblGapSizeUnit", "Unit", {16, 388, 180, kDlgStreamRowHeight});
    dialog::NewStyledButton(this, "BtnGapSizeUnit", QString(),
                            {kDlgStreamLeft, 388, 180, kDlgStreamRowHeight}, btSelect);
    const char *const edits[3] = {"EditGapSizeFixed", "EditGapSizeMin", "EditGapSizeMax"};
    const char *const units[3] = {"LblGapSizeFixedUnit", "LblGapSizeMinUnit", "LblGapSizeMaxUnit"};
    const QRect at[3] = {{kDlgStreamLeft, 424, 180, kDlgStreamRowHeight},
                         {100, 460, 150, kDlgStreamRowHeight},
                         {346, 460, 150, kDlgStreamRowHeight}};
    Label(this, "LblGapSizeFixed", "Gap", {16, 424, 180, kDlgStreamRowHeight});
    Label(this, "LblGapSizeBetween", "between", {16, 460, 80, kDlgStreamRowHeight});
    for (std::size_t i = 0; i < 3; ++i) {
        QLineEdit *edit = dialog::NewReadOnlyEdit(this, edits[i], at[i]);
        edit->setProperty("Tag", static_cast<int>(i));
        // The edits are read-only, so a click or key reaches eventFilter, which opens the keypad
        // for them.
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this, i] {
            // The dialog's own updates raise FChanging.
            if (FChanging == 0 && i > 0)
                ReadGaps();
        });
        FEditGap[i] = edit;
        // QRect::right() is left + width - 1, so the label of the minimum starts at 100 + 150 - 1
        // + 4 = 253 and, being 50 wide, stays clear of the "and" at 306.
        FLblGapUnit[i] = Label(this, units[i], "", {at[i].right() + 4, at[i].top(), 50, kDlgStreamRowHeight});
    }
    Label(this, "LblGapSizeAnd", "and", {306, 460, 36, kDlgStreamRowHeight});

    dialog::NewCaption(this, "LblDuration", "Duration", 500);
    dialog::NewStyledButton(this, "BtnDurationType", QString(),
                            {kDlgStreamLeft, 528, 150, kDlgStreamRowHeight}, btSelect);
    dialog::NewReadOnlyEdit(this, "EditDuration", {kDlgStreamLeft + 160, 528, 150, kDlgStreamRowHeight});
    Label(this, "LblDurationUnit", "frame", {kDlgStreamLeft + 314, 528, 50, kDlgStreamRowHeight});
}

// Loads in a fixed order: the links first, since Edited() reads the unit and the sizes from them,
// then the gaps, then the refreshes that depend on both.
void TForm_Stream::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.Clear();
    // An address is one parameter spread over two edits, hence a link of its own kind. If the
    // parameter is absent or not a MAC address, the two edits stay without a link.
    const auto mac = [&](std::uint16_t id, const char *hi, const char *lo) {
        if (auto *p = dynamic_cast<framework::TMacAddressParameter *>(params.FindFromID(id)))
            links.Add(std::make_unique<framework::ui::TParamLink_Mac>(*p, *Control<QLineEdit>(hi),
                                                                      *Control<QLineEdit>(lo)));
    };
    mac(ID_DESTINATION_MAC, "EditMacDaHi", "EditMacDaLo");
    mac(ID_SOURCE_MAC, "EditMacSaHi", "EditMacSaLo");
    const std::pair<std::uint16_t, const char *> bound[] = {
        {ID_ETHERNET_TYPE, "EditEtherType"},        {ID_TEST_PATTERN, "BtnDataField"},
        {ID_TEST_PATTERN_WORD16, "EditWord16"},     {ID_STREAM_ERROR_INSERTION, "BtnErrorType"},
        {ID_FRAME_SIZE_TYPE, "BtnFrameSizeType"},   {ID_FRAME_SIZE_VALUE, "EditFrameSizeFixed"},
        {ID_FRAME_SIZE_MIN, "EditFrameSizeMin"},    {ID_FRAME_SIZE_MAX, "EditFrameSizeMax"},
        {ID_STREAM_CONTROL_TYPE, "BtnGapSizeType"}, {ID_STREAM_CONTROL_UNIT, "BtnGapSizeUnit"},
        {ID_DURATION_TYPE, "BtnDurationType"},      {ID_FRAME_COUNT, "EditDuration"},
    };
    for (const auto &[id, name] : bound)
        links.AddLink(dialog::RequireParam(params, id), *Control(name));
    links.ShowValues();
    // Set after ShowValues, so that the first filling of the controls does not run ParamChange
    // while the gaps are not loaded yet.
    links.SetOnChange([this](TParamLink &link) { ParamChange(link); });

    // The clamp keeps FGapUnit a valid index into GapUnitInfos, whatever number the parameter
    // holds.
    FGapUnit =
        static_cast<TGapUnit>(std::clamp<std::int64_t>(Edited(ID_STREAM_CONTROL_UNIT), gtByte, gtGbps));
    // The fixed gap is stored as whole bytes and a fraction in 1/65536 byte: 12 and 32768 give 12
    // + 0.5 = 12.5 bytes. StoreValues splits it the same way.
    FGapFixed = ethernet::RoundToMantissa20(
        true, static_cast<double>(params.GetIntValue(ID_GAP_INT, 12)) +
                  static_cast<double>(params.GetIntValue(ID_GAP_FRAC, 0)) / 65536.0);
    FGapMin = static_cast<std::int64_t>(
        ethernet::RoundToMantissa20(false, static_cast<double>(params.GetIntValue(ID_GAP_MIN, 12))));
    FGapMax = static_cast<std::int64_t>(
        ethernet::RoundToMantissa20(false, static_cast<double>(params.GetIntValue(ID_GAP_MAX, 12))));
    for (QLabel *label : FLblGapUnit)
        label->setText(QString::fromLatin1(GapUnitInfos[FGapUnit].UnitName));
    // Must precede GapTypeRefresh, which ends in ReadGaps: with the edits not yet filled, the gaps
    // just loaded would be overwritten.
    ShowGaps();
    PatternRefresh();
    FrameSizeTypeRefresh();
    GapTypeRefresh();
    DurationRefresh();
}

// The value held by the link, which StoreValues has not necessarily saved yet. Without a link the
// result is 0, which the callers take as a fixed size or a fixed gap.
std::int64_t TForm_Stream::Edited(std::uint16_t id) const
{
    return ParamLinks().FindFromID(id) != nullptr ? ParamLinks().GetIntValue(id) : 0;
}

// The frame size used to convert between gap and rate. For random sizes it is the middle of the
// limits, 64 and 1518 giving 791; an odd sum loses its half. The order of the two limits does not
// matter.
int TForm_Stream::MeanSize() const
{
    if (Edited(ID_FRAME_SIZE_TYPE) == kSizeFixed)
        return static_cast<int>(Edited(ID_FRAME_SIZE_VALUE));
    return static_cast<int>((Edited(ID_FRAME_SIZE_MIN) + Edited(ID_FRAME_SIZE_MAX)) / 2);
}

// Uses the larger of the two limits because the operator may have entered them in reverse; they
// are put in order only in StoreValues.
long double TForm_Stream::MinGap() const
{
    const std::int64_t size = Edited(ID_FRAME_SIZE_TYPE) == kSizeFixed
                                  ? Edited(ID_FRAME_SIZE_VALUE)
                                  : std::max(Edited(ID_FRAME_SIZE_MIN), Edited(ID_FRAME_SIZE_MAX));
    return ClientMinGapBytes(static_cast<int>(size));
}

// Works out the mean size and the limits anew on each call, so a gap read after a size change is
// held to the new smallest gap.
long double TForm_Stream::ToBytes(TGapUnit unit, bool fractional, long double x) const
{
    return StreamGapBytes(MeanSize(), MinGap(), static_cast<long double>(ClientMaxGapBytes()), unit,
                          fractional, x);
}

// The way back from ToBytes, for the unit now in FGapUnit, without clamping or rounding.
long double TForm_Stream::Shown(long double bytes) const
{
    return GapToUnit(MeanSize(), FGapUnit, bytes);
}

int TForm_Stream::KeypadDecimals(int tag) const
{
    // FGapMin and FGapMax are whole bytes, so decimals keyed for them in bytes would be lost.
    return FGapUnit == gtByte && tag > 0 ? 0 : GapUnitInfos[FGapUnit].Precision;
}

long double TForm_Stream::EditValue(int tag) const
{
    try {
        // The precision must be the one ShowGaps formats with, or the text would be read back as
        // another value.
        return framework::TRealParameter::FromDisplayValue(
            FEditGap[static_cast<std::size_t>(tag)]->text().toStdString(), GapUnitInfos[FGapUnit].Precision);
    } catch (const framework::EConvertError &) {
        // Unreadable text counts as 0, which StreamGapBytes turns into the largest gap for a rate
        // and clamps to the limits for bytes.
        return 0;
    }
}

// FGapUnit must still be the unit of the texts, while the frame sizes are the current ones. After
// a size change a shown rate is therefore kept and its bytes are worked out again.
void TForm_Stream::ReadGaps()
{
    FGapFixed = ToBytes(FGapUnit, true, EditValue(0));
    FGapMin = static_cast<std::int64_t>(ToBytes(FGapUnit, false, EditValue(1)));
    FGapMax = static_cast<std::int64_t>(ToBytes(FGapUnit, false, EditValue(2)));
}

void TForm_Stream::ShowGaps()
{
    // Without this, setting the minimum would trigger ReadGaps while the maximum still shows its
    // old text, possibly in the old unit, and FGapMax would be read wrongly.
    ++FChanging;
    const long double gaps[3] = {FGapFixed, static_cast<long double>(FGapMin),
                                 static_cast<long double>(FGapMax)};
    for (std::size_t i = 0; i < 3; ++i)
        FEditGap[i]->setText(QString::fromStdString(framework::TRealParameter::ToDisplayValue(
            static_cast<double>(Shown(gaps[i])), GapUnitInfos[FGapUnit].Precision)));
    --FChanging;
}

// When only a size has changed the unit stays the same, and this pass puts the newly clamped gaps
// back into the edits.
void TForm_Stream::GapRefresh()
{
    ReadGaps();
    FGapUnit =
        static_cast<TGapUnit>(std::clamp<std::int64_t>(Edited(ID_STREAM_CONTROL_UNIT), gtByte, gtGbps));
    for (QLabel *label : FLblGapUnit)
        label->setText(QString::fromLatin1(GapUnitInfos[FGapUnit].UnitName));
    ShowGaps();
}

void TForm_Stream::PatternRefresh()
{
    Control("EditWord16")->setVisible(Edited(ID_TEST_PATTERN) == kPatternWord16);
}

void TForm_Stream::FrameSizeTypeRefresh()
{
    const bool fixed = Edited(ID_FRAME_SIZE_TYPE) == kSizeFixed;
    framework::ui::TParamLinkMgr &links = ParamLinks();
    if (TParamLink *l = links.FindFromID(ID_FRAME_SIZE_VALUE))
        l->SetEnabled(fixed);
    for (std::uint16_t id : {ID_FRAME_SIZE_MIN, ID_FRAME_SIZE_MAX})
        if (TParamLink *l = links.FindFromID(id))
            l->SetEnabled(!fixed);
}

// Disabling an edit does not clear its gap: ReadGaps still reads all three, and StoreValues writes
// all of them whatever the type.
void TForm_Stream::GapTypeRefresh()
{
    const bool fixed = Edited(ID_STREAM_CONTROL_TYPE) == kGapFixed;
    framework::ui::EnableEdit(*FEditGap[0], fixed);
    framework::ui::EnableEdit(*FEditGap[1], !fixed);
    framework::ui::EnableEdit(*FEditGap[2], !fixed);
    ReadGaps();
}

void TForm_Stream::DurationRefresh()
{
    if (TParamLink *l = ParamLinks().FindFromID(ID_FRAME_COUNT))
        l->SetEnabled(Edited(ID_DURATION_TYPE) == kDurationFrames);
}

void TForm_Stream::ParamChange(TParamLink &link)
{
    switch (link.ID()) {
    case ID_TEST_PATTERN:
        PatternRefresh();
        break;
    // The type decides which sizes MeanSize and MinGap use, so the gaps have to follow it just as
    // they follow the sizes themselves.
    case ID_FRAME_SIZE_TYPE:
        FrameSizeTypeRefresh();
        GapRefresh();
        break;
    case ID_FRAME_SIZE_VALUE:
    case ID_FRAME_SIZE_MIN:
    case ID_FRAME_SIZE_MAX:
    case ID_STREAM_CONTROL_UNIT:
        GapRefresh();
        break;
    case ID_STREAM_CONTROL_TYPE:
        GapTypeRefresh();
        break;
    case ID_DURATION_TYPE:
        DurationRefresh();
        break;
    default:
        break;
    }
}

void TForm_Stream::EditGapSizeClick(int tag)
{
    // The range is tested first because the tag is used as an array index. The edit of the gap
    // type not chosen is disabled and opens no keypad.
    if (tag < 0 || tag > 2 || !FEditGap[static_cast<std::size_t>(tag)]->isEnabled())
        return;
    ethernet::TGapKeypadLimits limits;
    limits.Min = static_cast<double>(Shown(MinGap()));
    limits.Max = static_cast<double>(Shown(static_cast<long double>(ClientMaxGapBytes())));
    // A larger gap means a lower rate, so in a rate unit the smallest gap gives the upper limit
    // and the two must change places.
    if (limits.Min > limits.Max)
        std::swap(limits.Min, limits.Max);
    limits.Precision = KeypadDecimals(tag);
    const std::string title = std::string(GapUnitInfos[FGapUnit].Caption) + " " + kGapWhat[tag];
    const long double gaps[3] = {FGapFixed, static_cast<long double>(FGapMin),
                                 static_cast<long double>(FGapMax)};
    double value = static_cast<double>(Shown(gaps[tag]));
    const int mean = MeanSize();
    const TGapUnit unit = FGapUnit;
    // The step depends on the value keyed so far, so the keypad gets a function and not a number.
    // Mean size and unit are captured by value.
    const auto step_of = [mean, unit](double keyed, int precision) {
        return static_cast<double>(GapStep(mean, unit, precision, keyed));
    };
    // When the keypad is left without a result, the gaps and the texts stay as they were.
    if (!ethernet::EditGapKeypad(this, title, limits, step_of, value))
        return;
    // Converted with the unit the keypad was opened in, and clamped again. A minimum or maximum
    // keyed as a rate can come out with a fraction of a byte, which the truncation below drops:
    // 12.7 becomes 12.
    const long double bytes = ToBytes(FGapUnit, limits.Precision > 0, value);
    if (tag == 0)
        FGapFixed = bytes;
    else if (tag == 1)
        FGapMin = static_cast<std::int64_t>(std::trunc(bytes));
    else
        FGapMax = static_cast<std::int64_t>(std::trunc(bytes));
    // Shows the value actually kept, which may differ from the one keyed after clamping and
    // rounding.
    ShowGaps();
}

bool TForm_Stream::eventFilter(QObject *watched, QEvent *event)
{
    const auto it = std::find(FEditGap.begin(), FEditGap.end(), watched);
    if (it != FEditGap.end() && dialog::OpensEditor(**it, *event)) {
        EditGapSizeClick(static_cast<int>(it - FEditGap.begin()));
        // A key that opened the keypad is consumed here, so the edit does not handle it as well; a
        // mouse event goes on to the edit.
        return event->type() == QEvent::KeyPress;
    }
    return TForm_DialogBase::eventFilter(watched, event);
}

bool TForm_Stream::StoreValues()
{
    framework::TParamMgr &params = *Parameters();
    // Saved first, because the two size limits are then read back from the parameters to be put in
    // order: 1518 and 64 are stored as 64 and 1518.
    ParamLinks().SaveValues();
    const std::int64_t a = params.GetIntValue(ID_FRAME_SIZE_MIN, 64);
    const std::int64_t b = params.GetIntValue(ID_FRAME_SIZE_MAX, 64);
    params.SetIntValue(ID_FRAME_SIZE_MIN, std::min(a, b));
    params.SetIntValue(ID_FRAME_SIZE_MAX, std::max(a, b));
    // Takes the gaps from the texts once more, after the sizes are final. What gets stored is thus
    // the gap as shown, with the decimals of the unit.
    GapRefresh();
    const long double whole = std::trunc(FGapFixed);
    params.SetIntValue(ID_GAP_INT, static_cast<std::int64_t>(whole));
    // Truncated and not rounded, so the fraction stays below 65536 and never needs a carry into
    // the whole bytes: 12.5 is stored as 12 and 32768.
    params.SetIntValue(ID_GAP_FRAC, static_cast<std::int64_t>(std::trunc((FGapFixed - whole) * 65536)));
    // The random gap limits may have been entered in reverse too, and are ordered only on storing.
    params.SetIntValue(ID_GAP_MIN, std::min(FGapMin, FGapMax));
    params.SetIntValue(ID_GAP_MAX, std::max(FGapMin, FGapMax));
    return true;
}

} // namespace otn
