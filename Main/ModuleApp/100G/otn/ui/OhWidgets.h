// The controls the overhead dialogs share: the map's labels, the cell
// buttons and editors of the overhead preset, the position buttons of the
// overwrite dialog, and the grid of hexadecimal byte cells of the trail
// trace, fault message and payload identifier editors.
#pragma once

#include "otn/engine/CalcOTN.h"

#include "framework/ui/AppSettingDialog.h"
#include "framework/ui/Buttons.h"

#include <QLineEdit>
#include <QPoint>
#include <QSize>
#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class QLabel;

namespace otn
{

enum TOhTtiType { otSM, otPM, otTCM1, otTCM2, otTCM3, otTCM4, otTCM5, otTCM6 };
inline constexpr int kOhTtiTypeCount = otTCM6 + 1;

// The colour of the map's labels and the editors' side labels.
inline constexpr unsigned kOhLabelColour = 0x52565A; // red 0x52, green 0x56, blue 0x5A

// A label's caption: "&" doubled; in a label one byte wide "/" becomes "/ "
// and "&&" "&& " so that the name wraps.
std::string OhLabelCaption(const TOhLabelInfo &label);
// The labels of a layer's overhead map on `parent`: the first byte's cell
// from `origin` by `cell`, the label `label` high and as wide as its bytes
// less one cell plus `label`'s width. The labels made, in map order.
std::vector<QLabel *> DrawOhLabels(QWidget *parent, TMappingLayer layer, QPoint origin, QSize cell,
                                   QSize label);
// The side labels' look: the label colour, white text.
void PaintSideLabel(QLabel &label);
// A centred, word-wrapped side label (painted by PaintSideLabel when shown)
// and a sunken plain text, at a rectangle.
QLabel *NewSideLabel(QWidget *parent, const char *name, const QString &text, const QRect &at);
QLabel *NewSunkenText(QWidget *parent, const char *name, const QRect &at);
// The editors' buttons: Apply hidden, OK at the top right, Cancel below it.
void PlaceEditorButtons(framework::TForm_DialogBase &dialog, int clientWidth);

// A position button of the overwrite dialog.
class TOhButton : public framework::ui::TQvPanelButton
{
  public:
    using TQvPanelButton::TQvPanelButton;
    int Col = 0;
    int Row = 0;
};

// A cell button of the overhead preset: TTI, third byte, FTFL or PSI.
class TOhEditButton : public framework::ui::TQvPanelButton
{
  public:
    using TQvPanelButton::TQvPanelButton;
    int LayerIndex = 0;
    std::string LabelName;
    TOhLabelKind Kind = olOther;
    int TcmNo = 0;
    TOhTtiType TtiType = otSM;
    int Col = 0;
    int Row = 0;
    bool ShowHexValue = false;
};

// A presettable byte of the overhead preset: read-only, edited by the keypad.
class TOhEditor : public QLineEdit
{
  public:
    using QLineEdit::QLineEdit;
    int LayerIndex = 0;
    int Col = 0;
    int Row = 0;
};

// A grid of hexadecimal byte cells without a heading row or column of its
// own kind: the headings are the table's headers. Cells are filled row by
// row; a typed key that is no hex digit is dropped, a cell takes at most two
// characters in upper case and is accepted on validation only as two hex
// digits (padded); a cell reads back as 0 when it is not a number.
class THexGrid : public QTableWidget
{
  public:
    THexGrid(int columns, int rows, QWidget *parent);

    // Whether cell `index` (row-major) may be edited; all by default. A cell
    // that may not gets a silver background once SetBytes runs.
    std::function<bool(int index)> CanEditCell;
    // After a cell edit is done.
    std::function<void(int index)> OnEditDone;

    int CellCount() const { return columnCount() * rowCount(); }
    // The bytes into the first cells (the others empty).
    void SetBytes(std::span<const std::uint8_t> bytes);
    // The first cells read back into `bytes`.
    void ReadBytes(std::span<std::uint8_t> bytes) const;
    std::string CellText(int index) const;
    // Sets a cell as an edit done on it would (validation, then OnEditDone);
    // false when the text is refused.
    bool EditCell(int index, const std::string &text);
    // Columns and rows of the given size, the grid sized to them.
    void SizeCells(int columnWidth, int rowHeight);
};

} // namespace otn
