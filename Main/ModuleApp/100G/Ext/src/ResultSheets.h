// The result sheets a script puts on the add-on window's pages: the common
// base (its caption is the page's text), the text log and the table.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QAction;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;

namespace corbane
{

class TResultSheet : public QWidget
{
    Q_OBJECT
  public:
    explicit TResultSheet(QWidget *parent = nullptr);

    // The text of the page the sheet lies on (empty while on none).
    QString Caption() const;
    void SetCaption(const QString &caption);
    // The registry reference of the sheet's object table (LUA_NOREF: none).
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

  private:
    QTabWidget *Pages() const;
    int FTag;
};

class TResultSheet_Log : public TResultSheet
{
    Q_OBJECT
  public:
    static constexpr int kMaxLineCount = 65535;

    explicit TResultSheet_Log(QWidget *parent = nullptr);

    // Appends the text's lines while fewer than the maximum are held.
    void AddLine(const QString &text);
    // Line `index` from 0; an empty text outside the lines.
    QString GetLine(int index) const;
    // Replaces line `index` from 0; nothing outside the lines.
    void SetLine(int index, const QString &text);
    void ClearLines();
    int LineCount() const { return FLineCount; }
    int MaxLineCount() const { return FMaxLineCount; }

    QPlainTextEdit *Memo() const { return FMemo; }

  private:
    QPlainTextEdit *FMemo;
    std::vector<QString> FLines;
    int FLineCount = 0;
    int FMaxLineCount = kMaxLineCount;
};

class TResultSheet_Table : public TResultSheet
{
    Q_OBJECT
  public:
    explicit TResultSheet_Table(QWidget *parent = nullptr);

    // False, and nothing changed, for sizes the grid cannot take.
    bool SetSize(int cols, int rows, int fixedCols, int fixedRows);
    // Text and alignment of a cell inside the grid; the column only grows.
    void SetText(int col, int row, const std::string &formats, const QString &text);
    void SetTextColor(int col, int row, const QColor &color);
    void AdjustColumnWidth(int col);
    // Empties every cell (from the first non-fixed one unless the headers
    // go too) and resets the text colours.
    void ClearCells(bool clearHeaders);
    void MenuCopySelClick();
    void MenuCopyAllClick();

    int ColCount() const;
    int RowCount() const;
    int FixedCols() const { return FFixedCols; }
    int FixedRows() const { return FFixedRows; }
    bool IsFixed(int col, int row) const { return col < FFixedCols || row < FFixedRows; }
    QString Text(int col, int row) const;
    Qt::Alignment Alignment(int col, int row) const;
    QColor TextColor(int col, int row) const;
    QFont CellFont(int col, int row) const;

    QTableWidget *Grid() const { return FGrid; }
    QMenu *PopupGrid() const { return FPopupGrid; }
    QAction *MenuCopySel() const { return FMenuCopySel; }
    QAction *MenuCopyAll() const { return FMenuCopyAll; }

  private:
    void StyleCells();
    void ClearCell(int col, int row);
    QString CellsText(int left, int top, int right, int bottom) const;
    void FixedCellClicked(int row, int col);

    QTableWidget *FGrid;
    QMenu *FPopupGrid;
    QAction *FMenuCopySel;
    QAction *FMenuCopyAll;
    QFont FGridFont;
    QFont FFixedFont;
    int FFixedCols = 1;
    int FFixedRows = 1;
};

} // namespace corbane
