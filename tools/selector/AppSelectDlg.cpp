/*
 * Builds the picture buttons, shows those the unit's module record offers, and writes the user's
 * choice back into the document. The constructor must fill buttons_ and places_ before
 * ArrangeButtons, which hides, packs and pre-checks the buttons. A click on a button, or a release
 * on its label passed on by eventFilter, ends in OnAppButton, which updates the row and the unit's
 * application id and closes the dialog. The dialog itself paints the labels, so their rectangles
 * are in dialog coordinates. The document is held by reference and must outlive the dialog.
 */
#include "AppSelectDlg.h"

#include "Drawing.h"
#include "Otu4MappingDlg.h"
#include "SelectorDoc.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace
{

// Two rows of four places of 65 x 65 dialog units, then Not Used.
QRect PlaceOf(int k)
{
    // k = 5 is column 1 of row 1: (113, 95) in dialog units, which DialogRect turns into pixel
    // (198, 143).
    return DialogRect(10 + (k % 4) * 103, 5 + (k / 4) * 90, 65, 65);
}

} // namespace

CQvAppSelectDlg::CQvAppSelectDlg(int row, CQvSelectorDoc &doc, QWidget *parent)
    : QDialog(parent), row_(row), doc_(doc)
{
    setWindowTitle("Application Selection");
    setAccessibleName("Application Selection");
    setFixedSize(740, 375);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const char *faces[9][2] = {
        {"GBE40BUTTON", "GBE40LABELSMALL"},   {"GBE40NOFRMBUTTON", "GBE40NOFRMLABELSMALL"},
        {"GBE100BUTTON", "GBE100LABELSMALL"}, {"GBE100NOFRMBUTTON", "GBE100NOFRMLABELSMALL"},
        {"OTU3BUTTON", "OTU3LABELSMALL"},     {"OTU3NOFRMBUTTON", "OTU3NOFRMLABELSMALL"},
        {"OTU4BUTTON", "OTU4LABELSMALL"},     {"OTU4NOFRMBUTTON", "OTU4NOFRMLABELSMALL"},
        {"NOTUSEDBUTTON", "NOTUSEDLABEL"}};
    // The index k ties everything together: button id 1060 + k, buttons_[k], faces[k] and, below
    // 8, AppNames[k] and AppIds[k].
    for (int k = 0; k < 9; ++k) {
        const int id = kFirstButton + k;
        const QString name =
            k < 8 ? QString::fromStdString(doc_.AppNames[static_cast<std::size_t>(k)]) : QString("Not Used");
        auto *button = new CQvImageCheckButton(name, this);
        // Not Used sits under the first column with its wide label beside it.
        button->setGeometry(k < 8 ? PlaceOf(k) : DialogRect(10, 190, 55, 28));
        button->SetImages(doc_.GetImage(faces[k][0]), k < 8 ? kLabelBelow : kLabelRight,
                          doc_.GetImage(faces[k][1]), false, nullptr);
        // ArrangeButtons moves the buttons, so the eight original positions are kept here for it
        // to hand out.
        if (k < 8)
            places_[static_cast<std::size_t>(k)] = button->geometry();
        buttons_[static_cast<std::size_t>(k)] = button;
        connect(button, &QPushButton::clicked, this, [this, id] { OnAppButton(id); });
    }
    installEventFilter(this);
    ArrangeButtons();
    QApplication::restoreOverrideCursor();
}

CQvImageCheckButton *CQvAppSelectDlg::Button(int id) const
{
    // The range check keeps the subtraction below from indexing outside the nine buttons.
    if (id < kFirstButton || id > kNotUsed)
        return nullptr;
    return buttons_[static_cast<std::size_t>(id - kFirstButton)];
}

void CQvAppSelectDlg::ArrangeButtons()
{
    // row_ counts from 1, the vector from 0.
    const QVSELUNITROW &row = doc_.UnitRows[static_cast<std::size_t>(row_ - 1)];
    const bool own = row.UnitID == doc_.Settings().UnitID;
    if (own)
        Button(kNotUsed)->hide();
    const QVSELMODULEREC *record = doc_.FindModuleRecord(row.UnitID);
    // Without a module record no application can be offered; Not Used stays available unless the
    // unit is the one named in the settings.
    if (record == nullptr) {
        for (int k = 0; k < 8; ++k)
            buttons_[static_cast<std::size_t>(k)]->hide();
        return;
    }
    auto offers = [record](const std::string &id) {
        return std::find(record->Applications.begin(), record->Applications.end(), id) !=
               record->Applications.end();
    };
    // Names 6 and 8 to 12 share button 6, so each is folded into name 6 before the comparison. A
    // row holding name 9 therefore pre-checks button 1066.
    std::string compared = row.Application;
    for (int index : {6, 8, 9, 10, 11, 12})
        if (compared == doc_.AppNames[static_cast<std::size_t>(index)])
            compared = doc_.AppNames[6];
    int preChecked = 0;
    std::size_t place = 0;
    for (int k = 0; k < 8; ++k) {
        bool show = offers(doc_.AppIds[static_cast<std::size_t>(k)]);
        // Button 6 appears when the record lists id 6 or one of ids 8 to 12.
        if (k == 6)
            for (int index = 8; index <= 12; ++index)
                show = show || offers(doc_.AppIds[static_cast<std::size_t>(index)]);
        CQvImageCheckButton *button = buttons_[static_cast<std::size_t>(k)];
        button->setVisible(show);
        if (!show)
            continue;
        if (compared == doc_.AppNames[static_cast<std::size_t>(k)])
            preChecked = kFirstButton + k;
        // Shown buttons close up from the front: with only 0, 2 and 6 offered they take places 0,
        // 1 and 2. The label is placed after the move.
        button->setGeometry(places_[place++]);
        button->PlaceLabel();
    }
    if (place == 0)
        return;
    update();
    if (preChecked != 0) {
        checkedId_ = preChecked;
        Button(preChecked)->SetCheck(1);
        Button(preChecked)->setFocus();
    } else if (row.Application == kDontActivate) {
        // The id is recorded even when the Not Used button is hidden and cannot be checked.
        checkedId_ = kNotUsed;
        if (!own) {
            Button(kNotUsed)->SetCheck(1);
            Button(kNotUsed)->setFocus();
        }
    }
}

void CQvAppSelectDlg::OnAppButton(int id)
{
    QVSELUNITROW &row = doc_.UnitRows[static_cast<std::size_t>(row_ - 1)];
    int mapping = -1;
    // An accepted mapping replaces the table index. Otherwise it stays -1 and index 6 is used.
    if (id == kOtu4) {
        CQvOtu4MappingDlg dialog(doc_, row.UnitID);
        if (dialog.exec() == QDialog::Accepted && dialog.GetSelection() >= 0)
            mapping = dialog.GetSelection();
    }
    // One button of the group checked at a time.
    for (CQvImageCheckButton *button : buttons_)
        if (button != Button(id) && button->GetCheck() != 0) {
            button->SetCheck(0);
            button->Repaint();
        }
    CQvImageCheckButton *clicked = Button(id);
    clicked->SetCheck(1);
    clicked->Repaint();
    if (clicked->GetCheck() == 0)
        return;
    checkedId_ = id;
    // A unit id outside the table returns before any write to the document, and the dialog stays
    // open.
    if (row.UnitID < 1 || row.UnitID > kSelectorUnitRows)
        return;
    // UnitApp is indexed by unit id, UnitRows by row; the row gets the application's name, UnitApp
    // its id.
    std::string &unitApp = doc_.UnitApp[static_cast<std::size_t>(row.UnitID - 1)];
    if (id == kNotUsed) {
        row.Application = kDontActivate;
        unitApp = kDontActivate;
    } else {
        const int index = mapping >= 0 ? mapping : id - kFirstButton;
        row.Application = doc_.AppNames[static_cast<std::size_t>(index)];
        unitApp = doc_.AppIds[static_cast<std::size_t>(index)];
    }
    accept();
}

bool CQvAppSelectDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::MouseButtonRelease) {
        // A touch on a label acts on its button.
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        for (CQvImageCheckButton *button : buttons_)
            if (button->isVisible() && button->isEnabled() && button->HasLabel() &&
                (button->GetLabelRect().contains(at) || button->geometry().contains(at))) {
                // Queued, so OnAppButton, which may open another dialog or close this one, runs
                // after this event has been handled.
                QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void CQvAppSelectDlg::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The background goes first, since the labels are painted over it.
    if (CQvStateImage *back = doc_.GetImage("APPLISELECTIONBACK"))
        GpDrawImage(painter, back->GetPrimary(), 0, 0, false, 0, 0);
    for (CQvImageCheckButton *button : buttons_)
        button->PaintLabel(painter, event->rect());
}
