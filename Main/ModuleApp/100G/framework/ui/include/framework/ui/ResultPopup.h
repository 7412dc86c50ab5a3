// The base of the small windows that show results of their own rather than
// on a result sheet: a setting dialog with a single "Close" button (Esc
// closes it too) and the result sheets' grid helpers, without their LEDs,
// copy menu and tab LED.
#pragma once

#include "framework/ui/AppSettingDialog.h"
#include "framework/ui/ResultBase.h"

#include <QColor>
#include <QString>

namespace framework
{

class TForm_ResultPopup : public TForm_DialogBase
{
  public:
    explicit TForm_ResultPopup(TForm_App &owner);
    explicit TForm_ResultPopup(QWidget *owner);

    // The result look in the window's colour; no copy support.
    void SetupGrid(TResultGrid *grid);
    void AddTableHeading(const QString &caption, TResultGrid *grid, int col, int row, int colSpan,
                         Qt::Alignment alignment);
    void AddColumnHeader(const QString &caption, TResultGrid *grid, int col, int row, int colSpan,
                         int rowSpan, Qt::Alignment alignment);
    void AddRowHeader(const QString &caption, TResultGrid *grid, int col, int row, int colSpan, int rowSpan,
                      Qt::Alignment alignment);
    void AddValueLabel(TResultGrid *grid, int col, int row, Qt::Alignment alignment, bool fixedFont);

    static void UpdateCell(TResultGrid *grid, int col, int row, const QString &s);
    // The text colour of the (merged) cell's base cell: red or black.
    static void SetCellError(TResultGrid *grid, int col, int row, bool isError);
    // The text colour of the base cell: `color` when `isOn`, else black.
    static void SetCellColor(TResultGrid *grid, int col, int row, const QColor &color, bool isOn);

  private:
    void Build();
};

} // namespace framework
