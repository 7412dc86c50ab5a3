/*
 * Lets the user choose a fixed number of tributary slots with toggle buttons. The caller sets
 * TsCount and TsValues first; ShowModal then runs Arrange, which turns those values into button
 * states. From there the buttons hold the choice, and SelectionRefresh rebuilds TsValues, the
 * count, the number row and the OK state from them. TsValues therefore changes while the dialog is
 * open, even if it is cancelled later, so use it only after OK. Slots count from 0 in the code and
 * from 1 on screen.
 */
#include "otn/ui/DlgChTsSelect.h"

#include "framework/ui/DialogControls.h"
#include "framework/ui/ResultBase.h"

#include <QLabel>
#include <QPainter>

namespace otn
{

namespace
{

constexpr int kDlgChTsSelectClientWidth = 934;
constexpr int kDlgChTsSelectClientHeight = 466;
constexpr int kButtonsPerRow = 10;
constexpr QSize kButton{76, 40};
constexpr int kGap = 4;
constexpr int kDlgChTsSelectCellWidth = 44;
constexpr int kDlgChTsSelectCellHeight = 30;

} // namespace

TForm_ChTsSelect::TForm_ChTsSelect(QWidget *owner) : TForm_DialogBase(owner)
{
    setObjectName(QStringLiteral("Form_ChTsSelect"));
    setWindowTitle(QStringLiteral("Tributary Slots"));
    setFixedSize(kDlgChTsSelectClientWidth, kDlgChTsSelectClientHeight);
    CmdApply()->hide();
    CmdOK()->move(kDlgChTsSelectClientWidth - 107, 16);
    CmdCancel()->move(kDlgChTsSelectClientWidth - 107, 64);
    FPlaceholder = new QWidget(this);
    FPlaceholder->setObjectName(QStringLiteral("placeholder"));
    FPlaceholder->setGeometry(16, 16, kButtonsPerRow * (kButton.width() + kGap),
                              8 * (kButton.height() + kGap));
    framework::ui::dialog::NewLabel(this, "LblSelected", QStringLiteral("Selected TS"),
                                    {16, 380, 110, kDlgChTsSelectCellHeight});
    FGridSelected = new framework::TResultGrid(this);
    FGridSelected->setObjectName(QStringLiteral("GridSelected"));
    framework::SetupResultGrid(FGridSelected, Qt::white);
    FGridSelected->move(130, 380);
    // Reads FSelectedCount and TsCount when it paints, so one click can recolour cells whose text
    // stays the same.
    FGridSelected->OnDrawCell = [this](QPainter &p, int col, int row, const QRect &rect) {
        // "--" dark grey; a number silver until the choice is complete.
        const QString text = FGridSelected->Cells(col, row);
        const bool empty = text == QLatin1String("--");
        const QColor fill = empty                       ? QColor(0x80, 0x80, 0x80)
                            : FSelectedCount == TsCount ? QColor(Qt::white)
                                                        : QColor(0xC0, 0xC0, 0xC0);
        p.fillRect(rect.adjusted(1, 1, -1, -1), fill);
        p.setPen(Qt::black);
        p.drawText(rect, Qt::AlignCenter, text);
    };
    auto *allOff =
        framework::ui::dialog::NewButton(this, "BtnAllOff", QStringLiteral("All Off"), {16, 420, 110, 35});
    connect(allOff, &framework::ui::TQvButtonBase::OnClick, this, [this] { BtnAllOffClick(); });
}

void TForm_ChTsSelect::Arrange()
{
    // Bounds the loops over TsValues below and leaves the selection row at least one column.
    TsCount = std::clamp(TsCount, 1, kTsListSize);
    // The buttons are built on the first call only; later calls reuse them with fresh states.
    if (FButtons[0] == nullptr) {
        for (int ts = 0; ts < kTsSlotCount; ++ts) {
            // Slot 37 lands in column 7 of row 3, at x = 560 and y = 132, and is captioned 38.
            const QRect at(QPoint((ts % kButtonsPerRow) * (kButton.width() + kGap),
                                  (ts / kButtonsPerRow) * (kButton.height() + kGap)),
                           kButton);
            const QByteArray name = "BtnTs" + QByteArray::number(ts + 1);
            auto *b = framework::ui::dialog::NewStyledButton(
                FPlaceholder, name.constData(), QString::number(ts + 1), at, framework::ui::btToggle);
            b->setProperty("Tag", ts);
            connect(b, &framework::ui::TQvButtonBase::OnClick, this, [this, ts] { ButtonClick(ts); });
            FButtons[static_cast<std::size_t>(ts)] = b;
        }
    }
    for (auto *b : FButtons)
        b->SetChecked(false);
    for (int j = 0; j < TsCount; ++j) {
        const int ts = TsValues[static_cast<std::size_t>(j)];
        // Invalid entries are skipped and duplicates check the same button, so the dialog can open
        // with fewer than TsCount slots and OK disabled.
        if (IsValidTsNo(ts))
            FButtons[static_cast<std::size_t>(ts)]->SetChecked(true);
    }
    FGridSelected->SetColCount(TsCount);
    FGridSelected->SetRowCount(1);
    for (int c = 0; c < TsCount; ++c)
        FGridSelected->SetColWidth(c, kDlgChTsSelectCellWidth);
    FGridSelected->SetRowHeight(0, kDlgChTsSelectCellHeight);
    FGridSelected->setFixedSize(TsCount * kDlgChTsSelectCellWidth + 2, kDlgChTsSelectCellHeight + 2);
    SelectionRefresh();
}

int TForm_ChTsSelect::ShowModal()
{
    Arrange();
    return TForm_DialogBase::ShowModal();
}

void TForm_ChTsSelect::ButtonClick(int ts)
{
    // FSelectedCount still holds the count before this click. With TsCount 4 and four slots taken,
    // a fifth is switched off again, while releasing a slot passes through.
    framework::ui::TQvPanelButton *b = FButtons[static_cast<std::size_t>(ts)];
    // The click has toggled it: a slot beyond the count is not taken.
    if (b->Checked() && FSelectedCount >= TsCount)
        b->SetChecked(false);
    SelectionRefresh();
}

void TForm_ChTsSelect::SelectionRefresh()
{
    // Unused entries stay 0, which is also the index of slot 1, so only the first FSelectedCount
    // entries carry a choice.
    TsValues.fill(0);
    FSelectedCount = 0;
    // Walking the buttons upwards makes the result ascending whatever the click order: clicking 12
    // and then 3 stores 2 and 11.
    for (int ts = 0; ts < kTsSlotCount; ++ts)
        if (FButtons[static_cast<std::size_t>(ts)]->Checked() && FSelectedCount < kTsListSize)
            TsValues[static_cast<std::size_t>(FSelectedCount++)] = ts;
    for (int j = 0; j < FGridSelected->ColCount(); ++j)
        FGridSelected->Cell(j, 0)->setText(j < FSelectedCount
                                               ? QString::number(TsValues[static_cast<std::size_t>(j)] + 1)
                                               : QStringLiteral("--"));
    FGridSelected->viewport()->update();
    CmdOK()->setEnabled(FSelectedCount == TsCount);
}

void TForm_ChTsSelect::BtnAllOffClick()
{
    for (auto *b : FButtons)
        if (b != nullptr)
            b->SetChecked(false);
    SelectionRefresh();
}

} // namespace otn
