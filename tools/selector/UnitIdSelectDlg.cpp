/*
 * Offers the unit ids as picture buttons and stores the chosen one in the settings. The
 * constructor makes the buttons on a grid and keeps their places; ArrangeButtons then hides the
 * ids taken by other units and closes the gaps, and the own id is checked and focused last. A
 * click runs OnUnitButton, which unchecks the others, stores the id and accepts the dialog.
 * Control ids are unit ids plus kFirstButton - 1, so 1014 stands for unit 5.
 */
#include "UnitIdSelectDlg.h"

#include "Drawing.h"
#include "SelectorDoc.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>

CQvUnitIdSelectDlg::CQvUnitIdSelectDlg(CQvSelectorDoc &doc, QWidget *parent)
    : QDialog(parent), doc_(doc), checkedId_(kFirstButton - 1 + doc.Settings().UnitID)
{
    setWindowTitle("Unit ID Selection");
    setAccessibleName("Unit ID Selection");
    setFixedSize(593, 294);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int n = 1; n <= kSelectorUnitRows; ++n) {
        const int id = kFirstButton - 1 + n;
        auto *button = new CQvImageCheckButton(QString::number(n), this);
        button->setObjectName(QString("UNITBUTTON%1").arg(n));
        // Four rows of four places of 75 x 40 dialog units.
        button->setGeometry(DialogRect(8 + ((n - 1) % 4) * 82, 8 + ((n - 1) / 4) * 46, 75, 40));
        button->SetImages(doc_.GetImage("UNITBUTTON" + std::to_string(n)), kLabelNone, nullptr, false,
                          nullptr);
        // The place is kept apart from the button because ArrangeButtons later gives it to
        // whichever visible button comes next. Button 6 starts in column 1, row 1, at dialog units
        // (90, 54).
        places_[static_cast<std::size_t>(n - 1)] = button->geometry();
        buttons_[static_cast<std::size_t>(n - 1)] = button;
        connect(button, &QPushButton::clicked, this, [this, id] { OnUnitButton(id); });
    }
    ArrangeButtons();
    const int own = doc_.Settings().UnitID;
    // Button gives nullptr for an id outside the range, so an own id that is not a listed unit
    // leaves every button unchecked.
    if (own >= 1 && own <= kSelectorUnitRows) {
        Button(kFirstButton - 1 + own)->SetCheck(1);
        Button(kFirstButton - 1 + own)->setFocus();
    }
    QApplication::restoreOverrideCursor();
}

CQvImageCheckButton *CQvUnitIdSelectDlg::Button(int id) const
{
    if (id < kFirstButton || id >= kFirstButton + kSelectorUnitRows)
        return nullptr;
    return buttons_[static_cast<std::size_t>(id - kFirstButton)];
}

void CQvUnitIdSelectDlg::ArrangeButtons()
{
    const int own = doc_.Settings().UnitID;
    std::size_t place = 0;
    for (int n = 1; n <= kSelectorUnitRows; ++n) {
        CQvImageCheckButton *button = buttons_[static_cast<std::size_t>(n - 1)];
        // The own id stays visible even with a record. With own id 3 and records for 1 and 3,
        // button 1 is hidden, 2 moves to the first place and 3 to the second.
        const bool taken = n != own && doc_.FindModuleRecord(n) != nullptr;
        button->setVisible(!taken);
        if (!taken)
            button->setGeometry(places_[place++]);
    }
    update();
}

void CQvUnitIdSelectDlg::OnUnitButton(int id)
{
    CQvImageCheckButton *clicked = Button(id);
    if (clicked == nullptr)
        return;
    for (CQvImageCheckButton *button : buttons_)
        if (button != clicked && button->GetCheck() != 0) {
            button->SetCheck(0);
            button->Repaint();
        }
    clicked->SetCheck(1);
    clicked->Repaint();
    if (clicked->GetCheck() == 0)
        return;
    checkedId_ = id;
    doc_.Settings().UnitID = id - (kFirstButton - 1);
    accept();
}

void CQvUnitIdSelectDlg::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (CQvStateImage *back = doc_.GetImage("UNITIDSELECTIONBACK"))
        GpDrawImage(painter, back->GetPrimary(), 0, 0, false, 0, 0);
    for (CQvImageCheckButton *button : buttons_)
        button->PaintLabel(painter, event->rect());
}
