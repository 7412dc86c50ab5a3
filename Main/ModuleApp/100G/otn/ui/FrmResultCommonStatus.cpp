/*
 * Builds and feeds the status pane at the bottom right of an OTN result sheet, and ranks LED
 * states so that the most serious one wins when two are merged. Both constructors call Build,
 * which creates the labels and the empty grids. OnShow then gives the clock and frequency grids
 * their rows and cells and sets FShown. UpdateResult writes into those cells, so until FShown is
 * set it refreshes only the elapsed time.
 */
#include "otn/ui/FrmResultCommonStatus.h"

#include "framework/MeasControl.h"

namespace otn
{

using namespace framework;

namespace
{

constexpr int kFrmResultCommonStatusRowHeight = 20;
constexpr int kFrmResultCommonStatusLedWidth = 30;
constexpr int kFrequencyRowHeight = 30;
constexpr int kFrequencyCaptionWidth = 150;

// The order of the states: 0, 1, 3, 2.
int Rank(int led)
{
    // The LED codes do not rise with severity: history is 3 and a present error 2, so comparing
    // the codes themselves would let an old error hide a present one.
    switch (led) {
    case kLedNormal:
        return 1;
    case kLedHistory:
        return 2;
    case kLedError:
        return 3;
    default:
        return 0;
    }
}

} // namespace

int MergeLedState(int state, int led)
{
    // A tie keeps the state. With state 3 and led 2 the ranks are 2 and 3, so 2 is returned; with
    // state 2 and led 1 the state stays 2.
    const int merged = Rank(led) > Rank(state) ? led : state;
    // Two unranked codes leave an unranked one in merged; it becomes kLedNoData, so a stray code
    // is not passed on.
    return Rank(merged) == 0 ? kLedNoData : merged;
}

QString ItemName(std::string_view name)
{
    // A string_view need not end in a zero byte, so the length goes along with the pointer.
    return QString::fromLatin1(name.data(), static_cast<int>(name.size()));
}

TFrame_ResultCommonStatus::TFrame_ResultCommonStatus(TForm_App &owner) : TFrame_ResultBase(owner)
{
    Build();
}

TFrame_ResultCommonStatus::TFrame_ResultCommonStatus(QWidget *parent) : TFrame_ResultBase(parent)
{
    Build();
}

void TFrame_ResultCommonStatus::Build()
{
    PanelStatus = new QWidget(this);
    PanelStatus->setObjectName(QStringLiteral("PanelStatus"));
    // Placed from the sheet's size at construction, 4 pixels in from the right and bottom edges.
    // The children's coordinates count from the pane's own corner.
    PanelStatus->setGeometry(width() - kPanelWidth - 4, height() - kPanelHeight - 4, kPanelWidth,
                             kPanelHeight);

    LblClockStatus = new QLabel(QStringLiteral("Clock Status"), PanelStatus);
    LblClockStatus->setObjectName(QStringLiteral("LblClockStatus"));
    LblClockStatus->setGeometry(0, 0, kPanelWidth, kFrmResultCommonStatusRowHeight);
    GridClockStatus = new TResultGrid(PanelStatus);
    GridClockStatus->setObjectName(QStringLiteral("GridClockStatus"));
    GridClockStatus->setGeometry(0, kFrmResultCommonStatusRowHeight + 1, kPanelWidth,
                                 2 * kFrmResultCommonStatusRowHeight);

    LblFrequency = new QLabel(QStringLiteral("Frequency"), PanelStatus);
    LblFrequency->setObjectName(QStringLiteral("LblFrequency"));
    // Stacked from the top: the clock grid ends at 61, this label starts at 65 and the frequency
    // grid runs from 86 to 146.
    LblFrequency->setGeometry(0, 3 * kFrmResultCommonStatusRowHeight + 5, kPanelWidth,
                              kFrmResultCommonStatusRowHeight);
    GridFrequency = new TResultGrid(PanelStatus);
    GridFrequency->setObjectName(QStringLiteral("GridFrequency"));
    GridFrequency->setGeometry(0, 4 * kFrmResultCommonStatusRowHeight + 6, kPanelWidth,
                               2 * kFrequencyRowHeight);

    LblOthers = new QLabel(QStringLiteral("Others"), PanelStatus);
    LblOthers->setObjectName(QStringLiteral("LblOthers"));
    // Placed from the bottom instead: 190 - 40 - 1 puts the label at 149, 3 pixels below the
    // frequency grid. Changed row heights or a changed kPanelHeight must keep the two from
    // overlapping.
    LblOthers->setGeometry(0, kPanelHeight - 2 * kFrmResultCommonStatusRowHeight - 1, kPanelWidth,
                           kFrmResultCommonStatusRowHeight);
    LblOthers->setVisible(false);
    GridOthers = new TResultGrid(PanelStatus);
    GridOthers->setObjectName(QStringLiteral("GridOthers"));
    GridOthers->setGeometry(0, kPanelHeight - kFrmResultCommonStatusRowHeight, kPanelWidth,
                            kFrmResultCommonStatusRowHeight);
    GridOthers->setVisible(false); // until a sheet gives it its row
}

void TFrame_ResultCommonStatus::OnShow()
{
    // The two common statuses with their LEDs.
    GridClockStatus->SetColCount(2);
    GridClockStatus->SetRowCount(2);
    GridClockStatus->SetDefaultRowHeight(kFrmResultCommonStatusRowHeight);
    SetupGrid(GridClockStatus, false);
    GridClockStatus->SetColWidth(0, kPanelWidth - kFrmResultCommonStatusLedWidth);
    GridClockStatus->SetColWidth(1, kFrmResultCommonStatusLedWidth);
    // The array order sets the rows. UpdateResult repeats it, and both must change together or
    // values land beside the wrong caption; the same holds for the monitors.
    const TStatusIndex_Common clocks[] = {siClockLoss, siCdrUnlock};
    for (int r = 0; r < 2; ++r) {
        AddRowHeader(ItemName(kCommonStatusItems[clocks[r]].Name), GridClockStatus, 0, r, 1, 1,
                     Qt::AlignLeft | Qt::AlignVCenter);
        AddLedLabel(GridClockStatus, 1, r);
        GridClockStatus->SetRowHeight(r, kFrmResultCommonStatusRowHeight);
    }
    // The two common monitors, one value column.
    GridFrequency->SetColCount(2);
    GridFrequency->SetRowCount(2);
    GridFrequency->SetDefaultRowHeight(kFrequencyRowHeight);
    SetupGrid(GridFrequency, true);
    GridFrequency->SetColWidth(0, kFrequencyCaptionWidth);
    GridFrequency->SetColWidth(1, kPanelWidth - kFrequencyCaptionWidth);
    const TMonitorIndex_Common monitors[] = {miFrequency, miFrequencyDiff};
    for (int r = 0; r < 2; ++r) {
        AddRowHeader(ItemName(kCommonMonitorItems[monitors[r]].Name), GridFrequency, 0, r, 1, 1,
                     Qt::AlignLeft | Qt::AlignVCenter);
        AddValueLabel(GridFrequency, 1, r, Qt::AlignRight | Qt::AlignVCenter, false);
        GridFrequency->SetRowHeight(r, kFrequencyRowHeight);
    }
    // Set last, because UpdateResult takes it as the sign that the cells exist.
    FShown = true;
}

void TFrame_ResultCommonStatus::UpdateResult(TMeasDataProvider *measData, TMeasControl &measCtrl)
{
    ShowCounterElapsed(measCtrl);
    if (!FShown || measData == nullptr)
        return;
    // Cleared before the clock statuses are accumulated below, so nothing carries over from the
    // previous call. A derived sheet must add its own statuses after this method, or they are
    // wiped here.
    ClearTabLed();
    const TMonitorIndex_Common monitors[] = {miFrequency, miFrequencyDiff};
    for (int r = 0; r < 2; ++r)
        ShowCounterValue(GridFrequency, 1, r, kCommonMonitorItems[monitors[r]],
                         measData->GetCommonMonitorValue(monitors[r], 0, 0, false));
    const TStatusIndex_Common clocks[] = {siClockLoss, siCdrUnlock};
    for (int r = 0; r < 2; ++r) {
        const TStatusValue v = measData->GetCommonStatusValue(clocks[r], 0, 0, false);
        ShowStatusValue(GridClockStatus, 1, r, kCommonStatusItems[clocks[r]], v);
        AccumulateErrorStatus(kCommonStatusItems[clocks[r]], v);
    }
}

} // namespace otn
