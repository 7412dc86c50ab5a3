/*
 * Shows the last delay record in three grids: two with the times of PM and TCM1 to TCM6, one with
 * the trigger counts. The constructor creates only the condition labels and empty grids; the base
 * calls BuildGrids at the first show, which makes the cells, places the grids and writes
 * placeholders. UpdateData then writes each record into those cells. The setting dialog, its
 * button id and the log are handed to the base, whose buttons work with them.
 */
#include "otn/ui/FrmResultDelay.h"

#include "otn/app/OtnParams.h"
#include "otn/engine/MeasLog.h"
#include "otn/ui/DlgDelaySetting.h"
#include "otn/ui/FrmMain.h"

#include "framework/MeasTypes.h"

#include <algorithm>

namespace otn
{

namespace
{

constexpr int kDelayRowHeight = 26;
constexpr const char *kFrmResultDelayNoValue = "--------";

// Row order on the sheet. kTimeIndex follows it position by position, so a row moved or added here
// needs the same change there and in the nine-row loop of UpdateData.
const std::vector<const char *> kTimeRows = {"Current",   "Max",       "Min",       "Average",  "History 1",
                                             "History 2", "History 3", "History 4", "History 5"};
// The record's index of each row: current, max, min, average, history 1-5.
constexpr int kTimeIndex[9] = {3, 0, 1, 2, 4, 5, 6, 7, 8};

} // namespace

TFrame_ResultDelay::TFrame_ResultDelay(framework::TForm_App &owner)
    : TFrame_ResultMeasRun(owner, framework::mfDelay)
{
    setObjectName(QStringLiteral("Frame_ResultDelay"));
    // Rows 0 and 1 of the condition pane. They are added before BuildGrids runs, so that GridTop
    // leaves room for both.
    txtMode = AddCondition("Mode", "Mode", 0);
    txtPeriod = AddCondition("Period", "Period", 1);
    GridDelay1 = new framework::TResultGrid(this);
    GridDelay1->setObjectName(QStringLiteral("GridDelay1"));
    GridDelay2 = new framework::TResultGrid(this);
    GridDelay2->setObjectName(QStringLiteral("GridDelay2"));
    GridDelay3 = new framework::TResultGrid(this);
    GridDelay3->setObjectName(QStringLiteral("GridDelay3"));
}

std::unique_ptr<framework::IFormDialog> TFrame_ResultDelay::MakeSettingDialog(framework::TForm_App &owner)
{
    return std::make_unique<TForm_DelaySetting>(owner);
}

std::uint32_t TFrame_ResultDelay::SettingButtonId() const
{
    return SETID_DELAY;
}

TMeasLogControl *TFrame_ResultDelay::Log() const
{
    // Null until the base's OnShow has found the main form; the base then keeps Export disabled.
    // The caller does not own the log.
    return FMainForm != nullptr ? &FMainForm->Otn().DelayLog() : nullptr;
}

void TFrame_ResultDelay::SetupDelayGrid(framework::TResultGrid *grid, const QString &caption,
                                        const std::vector<COLINFO> &columns,
                                        const std::vector<const char *> &rows)
{
    // A caption takes a title row of its own above the column titles.
    const int titleRows = caption.isEmpty() ? 1 : 2;
    const int colCount = static_cast<int>(columns.size());
    grid->SetColCount(colCount);
    grid->SetRowCount(titleRows + static_cast<int>(rows.size()));
    grid->SetDefaultRowHeight(kDelayRowHeight);
    SetupGrid(grid, true);
    int width = 0;
    for (int c = 0; c < colCount; ++c) {
        grid->SetColWidth(c, columns[static_cast<std::size_t>(c)].width);
        width += columns[static_cast<std::size_t>(c)].width;
    }
    for (int r = 0; r < grid->RowCount(); ++r)
        grid->SetRowHeight(r, kDelayRowHeight);
    if (titleRows == 2) {
        // The corner cell spans both title rows, so a captioned grid does not draw the title of
        // column 0 and the column titles start at column 1.
        AddColumnHeader(QString(), grid, 0, 0, 1, 2, Qt::AlignCenter);
        AddColumnHeader(caption, grid, 1, 0, colCount - 1, 1, Qt::AlignCenter);
        for (int c = 1; c < colCount; ++c)
            AddColumnHeader(QString::fromLatin1(columns[static_cast<std::size_t>(c)].name), grid, c, 1, 1, 1,
                            Qt::AlignCenter);
    } else {
        for (int c = 0; c < colCount; ++c)
            AddColumnHeader(QString::fromLatin1(columns[static_cast<std::size_t>(c)].name), grid, c, 0, 1, 1,
                            Qt::AlignCenter);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The first data row is 2 with a caption and 1 without. ResultClear and UpdateData rely on
        // these offsets.
        const int row = titleRows + static_cast<int>(r);
        AddRowHeader(QString::fromLatin1(rows[r]), grid, 0, row, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
        for (int c = 1; c < colCount; ++c)
            AddValueLabel(grid, c, row, Qt::AlignRight | Qt::AlignVCenter, false);
    }
    // All rows are equally high, so row 0 stands for the rest: 11 rows of 26 make GridDelay1 286
    // pixels high. BuildGrids places the next grid by this size.
    grid->resize(width, grid->RowCount() * grid->RowHeight(0));
    framework::StripeGridRows(grid, 1, titleRows);
}

void TFrame_ResultDelay::BuildGrids()
{
    const QString caption = QStringLiteral("Delay Time (us)");
    SetupDelayGrid(GridDelay1, caption, {{"", 100}, {"PM", 150}, {"TCM1", 150}, {"TCM2", 150}, {"TCM3", 150}},
                   kTimeRows);
    SetupDelayGrid(GridDelay2, caption, {{"", 100}, {"TCM4", 150}, {"TCM5", 150}, {"TCM6", 150}}, kTimeRows);
    // No caption, so one title row. The row titles must keep the order of TriggerCount, which is
    // written by position: element 0 goes to "Tx Delay Frame", element 1 to PM.
    SetupDelayGrid(GridDelay3, QString(), {{"Trigger", 200}, {"Count", 150}},
                   {"Tx Delay Frame", "Rx Delay Frame (PM)", "Rx Delay Frame (TCM1)", "Rx Delay Frame (TCM2)",
                    "Rx Delay Frame (TCM3)", "Rx Delay Frame (TCM4)", "Rx Delay Frame (TCM5)",
                    "Rx Delay Frame (TCM6)"});
    // The trigger counts beside the second time grid (beside the first
    // they would run off the sheet's width); the sheet is as high as its
    // grids and scrolls in a lower page.
    GridDelay1->move(8, GridTop());
    // The grids must have been sized by now. Two condition rows put GridTop at 142, so this grid
    // starts at 142 + 286 + 12 = 440.
    GridDelay2->move(8, GridTop() + GridDelay1->height() + 12);
    GridDelay3->move(8 + GridDelay2->width() + 16, GridDelay2->y());
    // QRect::bottom() is the last pixel row inside the grid, here 725, hence the 1; with the
    // margin of 8 the height is 734. GridDelay3 has two rows fewer and ends higher.
    setMinimumHeight(GridDelay2->geometry().bottom() + 1 + 8);
    ResultClear();
}

void TFrame_ResultDelay::ResultClear()
{
    txtMode->setText(QStringLiteral("-"));
    txtPeriod->setText(QStringLiteral("-"));
    // Starts at row 2 and column 1 to spare the titles; GridDelay3 below has one title row and
    // starts at row 1.
    for (framework::TResultGrid *grid : {GridDelay1, GridDelay2})
        for (int r = 2; r < grid->RowCount(); ++r)
            for (int c = 1; c < grid->ColCount(); ++c)
                UpdateCell(grid, c, r, QString::fromLatin1(kFrmResultDelayNoValue));
    for (int r = 1; r < GridDelay3->RowCount(); ++r)
        UpdateCell(GridDelay3, 1, r, QString::fromLatin1(kFrmResultDelayNoValue));
}

void TFrame_ResultDelay::UpdateData(const TMeasDataOTN &measData)
{
    // Before the first show there are no cells to write to, so a record arriving then is skipped.
    if (GridDelay1->RowCount() == 0)
        return;
    const TDelayData &delay = measData.Delay;
    txtMode->setText(QString::fromStdString(delay.Condition.Mode));
    txtPeriod->setText(QString::fromStdString(delay.Condition.Period));
    // Delay 1 is PM, 2..7 TCM1..TCM6: four columns in the first grid, three in the second.
    for (std::size_t i = 1; i <= 7; ++i) {
        // Delay 4 is TCM3 in column 4 of the first grid; delay 5 gives 5 - 4 = 1, the TCM4 column
        // of the second. Element 0 of Time is not shown.
        framework::TResultGrid *grid = i <= 4 ? GridDelay1 : GridDelay2;
        const int col = i <= 4 ? static_cast<int>(i) : static_cast<int>(i) - 4;
        for (int r = 0; r < 9; ++r)
            UpdateCell(grid, col, r + 2,
                       QString::fromStdString(measData.FormatDelayTimeValue(
                           delay.Time[i][static_cast<std::size_t>(kTimeIndex[r])])));
    }
    for (std::size_t r = 0; r < delay.TriggerCount.size(); ++r)
        ShowCounterValue(GridDelay3, 1, static_cast<int>(r) + 1, kTriggerCountItem, delay.TriggerCount[r]);
}

} // namespace otn
