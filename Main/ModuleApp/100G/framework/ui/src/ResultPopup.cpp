/*
 * Gives result windows a shared frame and a small set of grid helpers. Both constructors run
 * Build, which leaves Close as the visible one of the three base buttons. The helpers address
 * cells by column and row: headings and headers carry captions, value labels are added without
 * one, and UpdateCell and the two colour methods change cells afterwards.
 */
#include "framework/ui/ResultPopup.h"

#include <QPushButton>

namespace framework
{

TForm_ResultPopup::TForm_ResultPopup(TForm_App &owner) : TForm_DialogBase(owner)
{
    Build();
}

TForm_ResultPopup::TForm_ResultPopup(QWidget *owner) : TForm_DialogBase(owner)
{
    Build();
}

void TForm_ResultPopup::Build()
{
    setObjectName(QStringLiteral("Form_ResultPopup"));
    CmdOK()->hide();
    CmdApply()->hide();
    // Apply is moved although it is hidden, so a window that shows it again finds it level with
    // Close.
    CmdApply()->move(CmdApply()->x(), 16);
    CmdCancel()->move(CmdCancel()->x(), 16);
    CmdCancel()->setText(QStringLiteral("Close"));
}

void TForm_ResultPopup::SetupGrid(TResultGrid *grid)
{
    SetupResultGrid(grid, palette().color(QPalette::Window));
}

// The heading call also sets up the grid, handing on this window's background colour; the header
// and value helpers do not.
void TForm_ResultPopup::AddTableHeading(const QString &caption, TResultGrid *grid, int col, int row,
                                        int colSpan, Qt::Alignment alignment)
{
    SetupGrid(grid);
    AddGridHeading(caption, grid, col, row, colSpan, alignment);
}

void TForm_ResultPopup::AddColumnHeader(const QString &caption, TResultGrid *grid, int col, int row,
                                        int colSpan, int rowSpan, Qt::Alignment alignment)
{
    AddGridHeader(caption, grid, col, row, colSpan, rowSpan, alignment, true);
}

void TForm_ResultPopup::AddRowHeader(const QString &caption, TResultGrid *grid, int col, int row, int colSpan,
                                     int rowSpan, Qt::Alignment alignment)
{
    AddGridHeader(caption, grid, col, row, colSpan, rowSpan, alignment, false);
}

void TForm_ResultPopup::AddValueLabel(TResultGrid *grid, int col, int row, Qt::Alignment alignment,
                                      bool fixedFont)
{
    AddGridValue(grid, col, row, alignment, fixedFont);
}

void TForm_ResultPopup::UpdateCell(TResultGrid *grid, int col, int row, const QString &s)
{
    UpdateGridCell(grid, col, row, s);
}

// Passing false restores the normal value colour, so a cell that has recovered needs this call
// too.
void TForm_ResultPopup::SetCellError(TResultGrid *grid, int col, int row, bool isError)
{
    SetGridCellTextColor(grid, col, row, isError ? ResultColor::Error : ResultColor::ValueText);
}

void TForm_ResultPopup::SetCellColor(TResultGrid *grid, int col, int row, const QColor &color, bool isOn)
{
    SetGridCellTextColor(grid, col, row, isOn ? color : ResultColor::ValueText);
}

} // namespace framework
