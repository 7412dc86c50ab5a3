/*
 * Shows the APS switching-time results: five condition labels and a two-column grid with a heading
 * and nine values. The constructor creates the labels and the empty grid, and BuildGrids later
 * gives the grid its size, its headings and its value cells, then clears them to dashes.
 * UpdateData writes each measurement into those same cells and does nothing while the grid has no
 * rows.
 */
#include "otn/ui/FrmResultAps.h"

#include "otn/app/OtnParams.h"
#include "otn/engine/MeasLog.h"
#include "otn/ui/DlgApsSetting.h"
#include "otn/ui/FrmMain.h"

namespace otn
{

namespace
{
constexpr int kApsRowHeight = 26;
constexpr const char *kNoValue = "--------";
// The order must match the pointer table in UpdateData: entry i names grid row i + 1, so "Max"
// (entry 1) stands in row 2.
constexpr const char *kRows[9] = {"Current",   "Max",       "Min",       "Average",  "History 1",
                                  "History 2", "History 3", "History 4", "History 5"};
} // namespace

TFrame_ResultAPS::TFrame_ResultAPS(framework::TForm_App &owner)
    : TFrame_ResultMeasRun(owner, framework::mfAPS)
{
    setObjectName(QStringLiteral("Frame_ResultAPS"));
    txtStartTrigger = AddCondition("StartTrigger", "Start Trigger", 0);
    txtStopTrigger = AddCondition("StopTrigger", "Stop Trigger", 1);
    txtErrorFreePeriod = AddCondition("ErrorFreePeriod", "Error Free Period", 2);
    txtThreshold = AddCondition("Threshold", "Threshold", 3);
    txtCount = AddCondition("Count", "Count", 4);
    GridAPS = new framework::TResultGrid(this);
    GridAPS->setObjectName(QStringLiteral("GridAPS"));
}

std::unique_ptr<framework::IFormDialog> TFrame_ResultAPS::MakeSettingDialog(framework::TForm_App &owner)
{
    return std::make_unique<TForm_ApsSetting>(owner);
}

std::uint32_t TFrame_ResultAPS::SettingButtonId() const
{
    return SETID_APS;
}

// Returns null as long as FMainForm is not set.
TMeasLogControl *TFrame_ResultAPS::Log() const
{
    return FMainForm != nullptr ? &FMainForm->Otn().ApsLog() : nullptr;
}

void TFrame_ResultAPS::BuildGrids()
{
    GridAPS->SetColCount(2);
    GridAPS->SetRowCount(10);
    GridAPS->SetDefaultRowHeight(kApsRowHeight);
    SetupGrid(GridAPS, true);
    GridAPS->SetColWidth(0, 140);
    GridAPS->SetColWidth(1, 200);
    for (int r = 0; r < 10; ++r)
        GridAPS->SetRowHeight(r, kApsRowHeight);
    AddColumnHeader(QString(), GridAPS, 0, 0, 1, 1, Qt::AlignCenter);
    AddColumnHeader(QStringLiteral("Switching Time (ms)"), GridAPS, 1, 0, 1, 1, Qt::AlignCenter);
    for (int r = 1; r < 10; ++r) {
        AddRowHeader(QString::fromLatin1(kRows[r - 1]), GridAPS, 0, r, 1, 1,
                     Qt::AlignLeft | Qt::AlignVCenter);
        AddValueLabel(GridAPS, 1, r, Qt::AlignRight | Qt::AlignVCenter, false);
    }
    GridAPS->setGeometry(8, GridTop(), 340, 10 * kApsRowHeight);
    framework::StripeGridRows(GridAPS, 1, 1);
    // The value cells exist from here on, so the dashes can go in before the first data.
    ResultClear();
}

void TFrame_ResultAPS::ResultClear()
{
    for (QLabel *l : {txtStartTrigger, txtStopTrigger, txtErrorFreePeriod, txtThreshold, txtCount})
        l->setText(QStringLiteral("-"));
    // Row 0 is the heading, so clearing starts at row 1. The error mark is taken off too, or a
    // failed value would leave its mark on the dashes.
    for (int r = 1; r < GridAPS->RowCount(); ++r) {
        UpdateCell(GridAPS, 1, r, QString::fromLatin1(kNoValue));
        SetCellError(GridAPS, 1, r, false);
    }
}

void TFrame_ResultAPS::UpdateData(const TMeasDataOTN &measData)
{
    // Without rows BuildGrids has not run yet and there is no cell to write to, so the data is
    // dropped.
    if (GridAPS->RowCount() == 0)
        return;
    const TApsData &aps = measData.APS;
    txtStartTrigger->setText(QString::fromStdString(aps.Condition.Triggers[0]));
    txtStopTrigger->setText(QString::fromStdString(aps.Condition.Triggers[1]));
    txtErrorFreePeriod->setText(QString::fromStdString(aps.Condition.ErrorFreePeriod));
    txtThreshold->setText(QString::fromStdString(aps.Condition.Threshold));
    txtCount->setText(QString::number(aps.MeasCount));
    // Time.Value[0] is the current time and Value[1] to Value[5] are the history, so the current
    // value leads and the history follows the three statistics. The pointers reach into measData
    // and hold only during this call.
    const TApsValue *rows[9] = {&aps.Time.Value[0], &aps.Time.Max,      &aps.Time.Min,
                                &aps.Time.Ave,      &aps.Time.Value[1], &aps.Time.Value[2],
                                &aps.Time.Value[3], &aps.Time.Value[4], &aps.Time.Value[5]};
    for (int r = 0; r < 9; ++r) {
        const TApsValue &v = *rows[r];
        UpdateCell(GridAPS, 1, r + 1, QString::fromStdString(measData.FormatApsTimeValue(v.Value)));
        // A cell is marked only when its counter is valid and its judgement failed; Judge is not
        // looked at for an invalid value.
        SetCellError(GridAPS, 1, r + 1, framework::IsValidCounter(v.Value) && !v.Judge);
    }
}

} // namespace otn
