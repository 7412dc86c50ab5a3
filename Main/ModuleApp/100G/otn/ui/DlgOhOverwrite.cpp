/*
 * Shows the 4 by 16 overhead map as buttons and lets the user pick one byte. The buttons are built
 * at the first ShowModal, because which of them are enabled depends on Layer, so Layer must be set
 * before that call. Row and Column give the initial choice and follow each accepted click at once,
 * without waiting for OK.
 */
#include "otn/ui/DlgOhOverwrite.h"

#include <QLabel>

namespace otn
{

namespace
{

constexpr int kDlgOhOverwriteClientWidth = 1154;
constexpr int kDlgOhOverwriteClientHeight = 383;
// The map's geometry: the labels' origin, the cell pitch, a label's and a
// button's size, the buttons' origin.
constexpr QPoint kLabelOrigin{16, 16};
// Column 16 ends at 16 + 15 * 64 + 60 = 1036 and row 4 at 58 + 3 * 88 + 28 = 350, both inside the
// client area.
constexpr QSize kCell{64, 88};
constexpr QSize kDlgOhOverwriteLabel{60, 40};
constexpr QPoint kButtonOrigin{16, 58};
constexpr QSize kDlgOhOverwriteButton{60, 28};

} // namespace

TForm_OhOverwrite::TForm_OhOverwrite(QWidget *owner) : TForm_DialogBase(owner)
{
    setObjectName("Form_OhOverwrite");
    setWindowTitle(QStringLiteral("OH Overwrite"));
    setFixedSize(kDlgOhOverwriteClientWidth, kDlgOhOverwriteClientHeight);
    PlaceEditorButtons(*this, kDlgOhOverwriteClientWidth);
}

TOhButton *TForm_OhOverwrite::Button(int row, int col) const
{
    if (row < 1 || row > 4 || col < 1 || col > 16)
        return nullptr;
    // Cells are stored row by row: (2,3) is index 16 + 2 = 18.
    return FButtons[static_cast<std::size_t>((row - 1) * 16 + col - 1)];
}

int TForm_OhOverwrite::ShowModal()
{
    // Builds once; a second showing reuses the buttons instead of laying new ones over them.
    if (!FBuilt) {
        FBuilt = true;
        DrawOhLabels(this, Layer, kLabelOrigin, kCell, kDlgOhOverwriteLabel);
        for (int row = 1; row <= 4; ++row)
            for (int col = 1; col <= 16; ++col) {
                auto *b = new TOhButton(this);
                b->setObjectName(QStringLiteral("BtnOh%1_%2").arg(row).arg(col));
                b->Row = row;
                b->Col = col;
                b->setGeometry(kButtonOrigin.x() + (col - 1) * kCell.width(),
                               kButtonOrigin.y() + (row - 1) * kCell.height(), kDlgOhOverwriteButton.width(),
                               kDlgOhOverwriteButton.height());
                // A position without an entry gives null and counts as not overwritable.
                const TOhByteInfo *info = GetOhByte(static_cast<std::uint8_t>(Layer), row, col);
                const bool overwrite = info != nullptr && info->Flags.Contains(ofOverwrite);
                b->SetStyle(framework::ui::btSelect);
                if (overwrite) {
                    b->setText(QStringLiteral("(%1,%2)").arg(row).arg(col));
                } else {
                    b->setText(QStringLiteral("--"));
                    b->setEnabled(false);
                }
                connect(b, &framework::ui::TQvPanelButton::OnClick, this, [this, b] { ButtonClick(*b); });
                FButtons[static_cast<std::size_t>((row - 1) * 16 + col - 1)] = b;
            }
    }
    // Runs at each showing, since Row and Column may have been set anew. All 64 pointers are
    // filled by now.
    for (TOhButton *b : FButtons)
        b->SetChecked(b->Row == Row && b->Col == Column);
    return TForm_DialogBase::ShowModal();
}

void TForm_OhOverwrite::ButtonClick(TOhButton &button)
{
    // A byte that cannot be overwritten is never chosen.
    if (!button.isEnabled())
        return;
    Column = button.Col;
    Row = button.Row;
    // Clears every other button, so the map behaves like one radio group.
    for (TOhButton *b : FButtons)
        b->SetChecked(b == &button);
}

} // namespace otn
