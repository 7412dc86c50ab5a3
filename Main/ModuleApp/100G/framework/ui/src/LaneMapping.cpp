/*
 * Lets the user assign a lane marker to each transmit lane, one by one, by preset or by rotation.
 * The free functions at the top take a marker list and return a changed copy, without touching any
 * widget. The dialog keeps a working list in FLaneMarker: InitControls fills it from the
 * parameters, each click replaces it and calls ShowMarkers, and StoreValues writes it back.
 * InitControls must run before any other use of the lanes, because it sets the lane count and
 * creates the buttons.
 */
#include "framework/ui/LaneMapping.h"

#include "framework/AppBase.h"
#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"

#include <QFont>
#include <QLabel>
#include <QStyle>

#include <algorithm>
#include <random>
#include <string>

namespace framework::ui
{

using dialog::NewButton;
using dialog::NewLabel;

namespace
{

constexpr int kLanesLeft = 16;
constexpr int kLanesTop = 40;
constexpr int kControlHeight = 35;
constexpr int kGrpLanesWidth = kLanesLeft + 2 * TForm_LaneMapping::kCellWidth + 8;
constexpr int kGrpControlWidth = 200;

} // namespace

// Any preset other than descent, odd/even and random gives marker i on lane i. For four lanes,
// descent gives 3, 2, 1, 0 and odd/even gives 1, 0, 3, 2; for five lanes, odd/even gives 1, 0, 3,
// 2, 4. Markers are stored in 8 bits, which limits the useful lane count to 256.
TLaneMarkers LanePreset(int preset, int lanes, const TLaneDraw &draw)
{
    TLaneMarkers markers(static_cast<std::size_t>(std::max(lanes, 0)));
    for (int i = 0; i < lanes; ++i) {
        int m = i;
        if (preset == lpDescent)
            m = lanes - 1 - i;
        else if (preset == lpOddEven)
            m = (i ^ 1) < lanes ? i ^ 1 : i; // an odd lane count keeps its last lane
        markers[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m);
    }
    // Random starts from the ascending list and only swaps entries, so each marker still appears
    // exactly once. Without a draw function the list stays ascending. The clamp keeps an
    // out-of-range draw from indexing past the list.
    if (preset == lpRandom && draw)
        for (int i = 0; i < lanes; ++i) {
            const int j = std::clamp(draw(lanes), 0, lanes - 1);
            std::swap(markers[static_cast<std::size_t>(i)], markers[static_cast<std::size_t>(j)]);
        }
    return markers;
}

// Only the sign of the tag counts, and the step is one lane. A negative tag turns 0, 1, 2, 3 into
// 1, 2, 3, 0; a positive one turns it into 3, 0, 1, 2; zero leaves it alone. The empty list
// returns early because begin() + 1 would lie past its end.
TLaneMarkers RotateLanes(const TLaneMarkers &markers, int tag)
{
    TLaneMarkers rotated = markers;
    if (markers.empty())
        return rotated;
    if (tag < 0)
        std::rotate(rotated.begin(), rotated.begin() + 1, rotated.end());
    else if (tag > 0)
        std::rotate(rotated.rbegin(), rotated.rbegin() + 1, rotated.rend());
    return rotated;
}

// When overlap is not allowed, the lane that holds the wanted marker gets this lane's old one in
// exchange. Choosing marker 2 for lane 0 in 0, 1, 2, 3 gives 2, 1, 0, 3, so a list without
// duplicates stays without them. An unknown lane returns the list unchanged.
TLaneMarkers ChooseLaneMarker(const TLaneMarkers &markers, int lane, std::uint8_t marker, bool allow_overlap)
{
    TLaneMarkers chosen = markers;
    if (lane < 0 || lane >= static_cast<int>(chosen.size()))
        return chosen;
    const std::uint8_t old = chosen[static_cast<std::size_t>(lane)];
    if (!allow_overlap && marker != old) {
        const auto first = std::find(chosen.begin(), chosen.end(), marker);
        if (first != chosen.end())
            *first = old;
    }
    chosen[static_cast<std::size_t>(lane)] = marker;
    return chosen;
}

bool HasOverlappingMarkers(const TLaneMarkers &markers)
{
    // Sorting a copy puts equal markers side by side and leaves the lane order of the caller's
    // list intact: 2, 0, 2, 1 becomes 0, 1, 2, 2, where the pair of 2s is found.
    TLaneMarkers sorted = markers;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// ------------------------------------------------------------------ the dialog

TForm_LaneMapping::TForm_LaneMapping(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

void TForm_LaneMapping::FormCreate()
{
    setObjectName(QStringLiteral("Form_LaneMapping"));
    setWindowTitle(QStringLiteral("Lane Mapping"));

    FGrpLanes = new QWidget(this);
    FGrpLanes->setObjectName(QStringLiteral("GrpLanes"));
    // Stays behind the first label and button and serves as a measure: InitControls reads the cell
    // size and the top of the grid from it.
    FPlaceholder = new QWidget(FGrpLanes);
    FPlaceholder->setObjectName(QStringLiteral("placeholder"));
    FPlaceholder->setGeometry(kLanesLeft, kLanesTop, kCellWidth, kCellHeight);
    FPlaceholder->lower();
    // The column headings in a smaller face, so that each fits over its column.
    QFont headingFont = font();
    headingFont.setPixelSize(12);
    for (int column = 0; column < 2; ++column) {
        const int left = kLanesLeft + column * kCellWidth;
        QLabel *tx = NewLabel(FGrpLanes, column == 0 ? "LblTxLeft" : "LblTxRight", QStringLiteral("Tx Lane"),
                              QRect(left, 8, 58, 24));
        QLabel *marker = NewLabel(FGrpLanes, column == 0 ? "LblMarkerLeft" : "LblMarkerRight", QString(),
                                  QRect(left + 62, 8, 122, 24));
        tx->setFont(headingFont);
        marker->setFont(headingFont);
        (column == 0 ? FLblMarkerLeft : FLblMarkerRight) = marker;
    }
    FLblTxLane = NewLabel(FGrpLanes, "LblTxLane", QStringLiteral("0"), QRect(kLanesLeft, kLanesTop, 50, 35));
    FLblTxLane->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FBtnLaneMarker = NewButton(FGrpLanes, "BtnLaneMarker", QStringLiteral("Lane 0"),
                               QRect(kLanesLeft + 62, kLanesTop, 110, kControlHeight));
    FBtnLaneMarker->SetStyle(framework::ui::btSelect);

    FGrpControl = new QWidget(this);
    FGrpControl->setObjectName(QStringLiteral("GrpControl"));
    FGrpControl->setGeometry(kGrpLanesWidth, 0, kGrpControlWidth, 213);
    NewLabel(FGrpControl, "LblPreset", QStringLiteral("Preset"), QRect(0, 8, 190, 24));
    struct PresetRow {
        const char *name;
        const char *caption;
        int tag;
    };
    constexpr PresetRow kPresets[] = {{"BtnPresetAscend", "Ascent", lpAscent},
                                      {"BtnPresetDescend", "Descent", lpDescent},
                                      {"BtnPresetRandom", "Random", lpRandom},
                                      {"BtnPresetAlternative", "Odd/Even", lpOddEven}};
    for (const PresetRow &row : kPresets) {
        // The tag picks both the preset and the place in a two-column grid: tag 3 goes to x = 96,
        // y = 32 + 38 = 70. Changing the preset values therefore moves the buttons.
        TQvPanelButton *b = NewButton(FGrpControl, row.name, QString::fromLatin1(row.caption),
                                      QRect((row.tag % 2) * 96, 32 + (row.tag / 2) * 38, 90, kControlHeight));
        b->setProperty("tag", row.tag);
        // Copied so that the click handler holds the value itself and not a reference into the
        // loop.
        const int tag = row.tag;
        connect(b, &TQvButtonBase::OnClick, this, [this, tag] { BtnPresetClick(tag); });
    }
    NewLabel(FGrpControl, "LblRotation", QStringLiteral("Rotation"), QRect(0, 108, 190, 22));
    TQvPanelButton *up =
        NewButton(FGrpControl, "BtnRotateUp", QString(QChar(0x25B2)), QRect(0, 132, 90, kControlHeight));
    up->setProperty("tag", -1);
    connect(up, &TQvButtonBase::OnClick, this, [this] { BtnRotateClick(-1); });
    TQvPanelButton *down =
        NewButton(FGrpControl, "BtnRotateDown", QString(QChar(0x25BC)), QRect(96, 132, 90, kControlHeight));
    down->setProperty("tag", 1);
    connect(down, &TQvButtonBase::OnClick, this, [this] { BtnRotateClick(1); });
    FBtnAllowOverlap = NewButton(FGrpControl, "BtnAllowOverlap", QStringLiteral("Allow to Overlap"),
                                 QRect(0, 174, 186, kControlHeight));
    FBtnAllowOverlap->SetStyle(framework::ui::btToggle);
    connect(FBtnAllowOverlap, &TQvButtonBase::OnClick, this, [this] { BtnAllowOverlapClick(); });
}

TQvPanelButton *TForm_LaneMapping::LaneButton(int lane) const
{
    return FLaneButtons.at(static_cast<std::size_t>(lane));
}

QLabel *TForm_LaneMapping::LaneLabel(int lane) const
{
    return FLaneLabels.at(static_cast<std::size_t>(lane));
}

// Creates the cells the current mode needs, then loads the markers and the overlap switch from the
// parameters. Parameters() must not return null here.
void TForm_LaneMapping::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    const int mode = StartupMode();
    const QString column =
        mode == 0 || mode == 4 ? QStringLiteral("PCS Lane Marker") : QStringLiteral("Logical Lane Marker");
    FLblMarkerLeft->setText(column);
    FLblMarkerRight->setText(column);
    FLaneCount = framework::GetLaneCount(mode);

    // Cell 0 is the form's label and button; each further cell copies them.
    const int rows = std::max(FLaneCount / 2, 1);
    QWidget *previous = FBtnLaneMarker;
    // Starts at the number of existing buttons, so a repeated call adds only the cells still
    // lacking and connects no button twice.
    for (int i = static_cast<int>(FLaneButtons.size()); i < FLaneCount; ++i) {
        const QPoint offset((i / rows) * FPlaceholder->width(), (i % rows) * FPlaceholder->height());
        QLabel *label = FLblTxLane;
        TQvPanelButton *button = FBtnLaneMarker;
        if (i > 0) {
            label = new QLabel(FGrpLanes);
            label->setFont(FLblTxLane->font());
            label->setAlignment(FLblTxLane->alignment());
            label->setGeometry(FLblTxLane->geometry().translated(offset));
            label->show();
            button = new TQvPanelButton(FGrpLanes);
            button->SetStyle(FBtnLaneMarker->Style());
            button->setGeometry(FBtnLaneMarker->geometry().translated(offset));
            button->show();
            setTabOrder(previous, button);
            previous = button;
        }
        label->setText(QString::number(i));
        button->setProperty("tag", i);
        connect(button, &TQvButtonBase::OnClick, this, [this, i] { BtnLaneMarkerClick(i); });
        FLaneLabels.push_back(label);
        FLaneButtons.push_back(button);
    }
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room for all rows plus a horizontal scroll bar. The dialog only grows to this height and is
    // not shrunk when fewer rows are needed.
    const int needed = FPlaceholder->y() + rows * FPlaceholder->height() + scrollBar;
    FGrpLanes->setGeometry(0, 0, kGrpLanesWidth, std::max(needed, height()));
    if (height() < needed)
        setFixedSize(width(), needed);

    // Each lane has its own parameter, ID_LANE_MARKER plus the lane number; StoreValues must write
    // to the same ids.
    FLaneMarker.assign(static_cast<std::size_t>(FLaneCount), 0);
    for (int i = 0; i < FLaneCount; ++i)
        FLaneMarker[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
            params.GetIntValue(static_cast<std::uint16_t>(framework::ID_LANE_MARKER + i), i));
    ShowMarkers();
    FBtnAllowOverlap->SetChecked(params.GetIntValue(framework::ID_ALLOW_OVERLAP, 0) != 0);
}

// Call it after every change of FLaneMarker, as the captions do not follow the list by themselves.
// Both the list and the buttons must cover FLaneCount entries.
void TForm_LaneMapping::ShowMarkers()
{
    for (int i = 0; i < FLaneCount; ++i)
        FLaneButtons[static_cast<std::size_t>(i)]->setText(
            QStringLiteral("Lane %1").arg(FLaneMarker[static_cast<std::size_t>(i)]));
}

void TForm_LaneMapping::BtnLaneMarkerClick(int lane)
{
    if (lane < 0 || lane >= FLaneCount)
        return;
    // Row n of the list reads "Lane n", so the chosen row number is the marker itself and needs no
    // translation.
    std::vector<std::string> items;
    for (int n = 0; n < FLaneCount; ++n)
        items.push_back("Lane " + std::to_string(n));
    framework::TListParameter list(0, "Marker", items, 0, 1, 0);
    int index = FLaneMarker[static_cast<std::size_t>(lane)];
    // A cancelled edit or a row outside the lanes leaves the mapping as it was.
    if (!framework::ui::EditListParameter(this, list, index, false, 0) || index < 0 || index >= FLaneCount)
        return;
    FLaneMarker =
        ChooseLaneMarker(FLaneMarker, lane, static_cast<std::uint8_t>(index), FBtnAllowOverlap->Checked());
    ShowMarkers();
}

// Switching overlap off while two lanes share a marker needs a decision: yes resets to the
// ascending mapping, no turns the switch back on. Either way, the dialog does not end up with
// duplicates while overlap is off.
void TForm_LaneMapping::BtnAllowOverlapClick()
{
    // The toggle has flipped already.
    if (FBtnAllowOverlap->Checked() || !HasOverlappingMarkers(FLaneMarker))
        return;
    // Without an application object nobody can be asked, which counts as no and keeps the user's
    // mapping.
    const bool yes =
        framework::AppInstance != nullptr &&
        framework::AppInstance->ShowQuestion(framework::ChannelOf(OwnerForm()),
                                             "There are overlapping lane markers. Initialize them?");
    if (yes) {
        FLaneMarker = LanePreset(lpAscent, FLaneCount, nullptr);
        ShowMarkers();
    } else {
        FBtnAllowOverlap->SetChecked(true);
    }
}

void TForm_LaneMapping::BtnPresetClick(int tag)
{
    // Seeded once and kept for later clicks, so repeated random presets continue one sequence.
    static std::mt19937 generator{std::random_device{}()};
    FLaneMarker = LanePreset(tag, FLaneCount, [](int n) {
        // The upper bound must not fall below the lower one, hence the minimum of 0 for an empty
        // range.
        return std::uniform_int_distribution<int>(0, std::max(n - 1, 0))(generator);
    });
    ShowMarkers();
}

void TForm_LaneMapping::BtnRotateClick(int tag)
{
    // Rotation only moves markers between lanes, so it can neither create nor remove an overlap.
    FLaneMarker = RotateLanes(FLaneMarker, tag);
    ShowMarkers();
}

// Until this runs, changes live only in FLaneMarker and the toggle.
bool TForm_LaneMapping::StoreValues()
{
    framework::TParamMgr &params = *Parameters();
    for (int i = 0; i < FLaneCount; ++i)
        params.SetIntValue(static_cast<std::uint16_t>(framework::ID_LANE_MARKER + i),
                           FLaneMarker[static_cast<std::size_t>(i)]);
    params.SetIntValue(framework::ID_ALLOW_OVERLAP, FBtnAllowOverlap->Checked() ? 1 : 0);
    return true;
}

} // namespace framework::ui
