/*
 * Edits the 256 PSI bytes in a 16 by 16 hex grid. While the dialog is open the grid holds the
 * current values; Data is brought up to date by StoreValues and by the Default button, so the text
 * of PSI[0] is taken from the cell. Layer decides which cells are locked and what the default of
 * PSI[0] is, and is set with Data before ShowModal.
 */
#include "otn/ui/DlgOhPSI.h"

#include "otn/ui/DlgPsiSelect.h"
#include "otn/ui/OhFields.h"

#include "framework/ui/DialogControls.h"

#include <QHeaderView>
#include <QLabel>

namespace otn
{

namespace
{

constexpr int kDlgOhPSIClientWidth = 816;
constexpr int kDlgOhPSIClientHeight = 666;
constexpr int kDlgOhPSICellWidth = 36;
constexpr int kDlgOhPSICellHeight = 34;

} // namespace

bool HasMultiplexStructure(TMappingLayer layer)
{
    return layer == mlOtuH && IsLayerValid(mlOdtu);
}

TForm_OhPSISetting::TForm_OhPSISetting(QWidget *owner) : TForm_DialogBase(owner)
{
    namespace dialog = framework::ui::dialog;
    setObjectName("Form_OhPSISetting");
    setWindowTitle(QStringLiteral("OH Preset - PSI"));
    setFixedSize(kDlgOhPSIClientWidth, kDlgOhPSIClientHeight);
    PlaceEditorButtons(*this, kDlgOhPSIClientWidth);
    dialog::NewLabel(this, "LblPsi0", QStringLiteral("PSI[0]"), QRect(16, 16, 64, 35));
    FTxtPsi0 = dialog::NewLabel(this, "TxtPsi0", QString(), QRect(88, 16, 480, 35));
    FTxtPsi0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FTxtPsi0->setTextFormat(Qt::PlainText);
    FBtnPtSelect = dialog::NewButton(this, "BtnPtSelect", QStringLiteral("PSI[0]"), QRect(576, 16, 92, 35));
    connect(FBtnPtSelect, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnPtSelectClick(); });
    FGrid = new THexGrid(16, 16, this);
    FGrid->setObjectName("GridPSI");
    FGrid->move(16, 64);
    // Asks at the time of each query, so a Layer set after construction still counts.
    FGrid->CanEditCell = [this](int index) { return CanEditCell(index); };
    FGrid->OnEditDone = [this](int index) {
        if (index == 0)
            ShowText();
    };
    FBtnDefault = dialog::NewButton(this, "BtnDefault", QStringLiteral("Default"),
                                    QRect(kDlgOhPSIClientWidth - 107, kDlgOhPSIClientHeight - 51, 91, 35));
    connect(FBtnDefault, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnDefaultClick(); });
}

bool TForm_OhPSISetting::CanEditCell(int index) const
{
    // Both ends belong to the locked range, 81 - 2 + 1 = 80 bytes.
    return !(HasMultiplexStructure(Layer) && index >= kMsiFirst && index <= kMsiLast);
}

int TForm_OhPSISetting::ShowModal()
{
    QStringList columns, rows;
    for (int c = 0; c < 16; ++c)
        columns << QStringLiteral("+%1").arg(c);
    // Row headings give the first index of the row, to which the column heading is added: PSI[37]
    // stands at "32" and "+5".
    for (int r = 0; r < 16; ++r)
        rows << QString::number(16 * r);
    FGrid->setHorizontalHeaderLabels(columns);
    FGrid->setVerticalHeaderLabels(rows);
    FGrid->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FGrid->verticalHeader()->setFixedWidth(48);
    FGrid->SizeCells(kDlgOhPSICellWidth, kDlgOhPSICellHeight);
    // Must precede ShowText, which reads cell 0.
    FGrid->SetBytes(Data);
    ShowText();
    return TForm_DialogBase::ShowModal();
}

void TForm_OhPSISetting::ShowText()
{
    std::string text;
    PayloadTypeText(ReadHexCell(FGrid->CellText(0)), true, text);
    FTxtPsi0->setText(QString::fromStdString(text));
}

void TForm_OhPSISetting::BtnPtSelectClick()
{
    TForm_PsiSelect picker(this);
    picker.PsiValue = ReadHexCell(FGrid->CellText(0));
    if (picker.ShowModal() != framework::kModalOk)
        return;
    // Only the cell changes here; Data gets the value with the next ReadBytes.
    FGrid->item(0, 0)->setText(QString::fromStdString(HexCellText(picker.PsiValue)));
    ShowText();
}

void TForm_OhPSISetting::BtnDefaultClick()
{
    // Brings Data level with the grid, then clears the editable bytes, so the locked multiplex
    // bytes keep their values.
    FGrid->ReadBytes(Data);
    for (int i = 0; i < 256; ++i)
        if (CanEditCell(i))
            Data[static_cast<std::size_t>(i)] = 0;
    // Comes after the loop, which has just cleared PSI[0].
    Data[0] = GetDefaultPsi0Value(static_cast<std::uint8_t>(Layer));
    FGrid->SetBytes(Data);
    ShowText();
}

bool TForm_OhPSISetting::StoreValues()
{
    FGrid->ReadBytes(Data);
    return true;
}

} // namespace otn
