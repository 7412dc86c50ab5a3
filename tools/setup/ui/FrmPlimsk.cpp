/*
 * Shows the unit's running timer as a one-row list and resets it once the maintenance password is
 * given. The constructor reads the count before it builds the list, and a failed read ends the
 * program. ResetCount() clears the count in the library and then the cell. The form is left
 * through its Exit button, which sets closing_; without that closeEvent() refuses, and Escape is
 * swallowed.
 */
#include "FrmPlimsk.h"

#include "FrmPasswd.h"
#include "SetupServices.h"
#include "SuLibrary.h"
#include "UnitData.h"

#include "port/msgbox.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace delvoran
{

namespace
{
// 3000 twips at 15 twips a pixel.
constexpr int kColumnWidth = 200;
} // namespace

FrmPlimsk::FrmPlimsk(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmPlimsk");
    setWindowTitle("Running Timer");
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);

    uint32_t count = 0;
    if (Su().SuReadPlimsk(&count) != 0) {
        port::messageBox(nullptr, "Plimsk read fail", "Delvoran", MB_OK | MB_ICONSTOP);
        EndProgram(kEndFailure);
    }

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName("ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({"Module Name", "Running Timer"});
    ListView1->header()->resizeSection(0, kColumnWidth);
    ListView1->header()->resizeSection(1, kColumnWidth);
    // The only row. RunningTimeCell() and ResetCount() use item 0 without a check, so it must
    // always be there. The list owns the item.
    ListView1->addTopLevelItem(
        new QTreeWidgetItem(QStringList{"Orvelin", QString::fromStdString(RunningTimeText(count))}));
    // Two columns of 200 and 8 more make 408 pixels, so both fit side by side.
    ListView1->setMinimumSize(2 * kColumnWidth + 8, 80);

    Reset = new QPushButton("Reset", this);
    Reset->setObjectName("Reset");
    Exitbutton = new QPushButton("Exit", this);
    Exitbutton->setObjectName("Exitbutton");
    // Otherwise Enter could press a button that the user did not choose.
    for (QPushButton *b : {Reset, Exitbutton})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Reset);
    buttons->addWidget(Exitbutton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListView1);
    layout->addLayout(buttons);
    connect(Reset, &QPushButton::clicked, this, &FrmPlimsk::ResetCount);
    connect(Exitbutton, &QPushButton::clicked, this, [this] {
        // Must be set before accept(), or a close event would still be refused.
        closing_ = true;
        accept();
    });
}

QString FrmPlimsk::RunningTimeCell() const
{
    return ListView1->topLevelItem(0)->text(1);
}

void FrmPlimsk::ResetCount()
{
    // Asked on every reset; a refusal leaves both the count and the cell alone.
    if (!AskMaintenancePassword(this))
        return;
    if (Su().SuClearPlimsk() != 0) {
        // A record file is still there: the count it holds stays shown.
        port::messageBox(nullptr, "Plimsk reset fail", "Delvoran", MB_OK | MB_ICONSTOP);
        return;
    }
    // Written directly, without reading the count again, and only after the library has reported
    // success.
    ListView1->topLevelItem(0)->setText(1, "0");
}

// QDialog would reject the form on Escape; other keys are passed on.
void FrmPlimsk::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void FrmPlimsk::closeEvent(QCloseEvent *event)
{
    if (!closing_)
        event->ignore();
}

} // namespace delvoran
