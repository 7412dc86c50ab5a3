/*
 * A dialog that offers a unit's mappings as a button tree and closes as soon as a leaf is clicked.
 * BuildTree looks up which applications the unit's module record lists and adds leaves for those
 * alone. A leaf's value is its row in the document's AppIds, and GetSelection hands that row to
 * the caller. The tree is built once, in the constructor, and paintEvent only adds the background
 * and the lines around the buttons.
 */
#include "Otu4MappingDlg.h"

#include "Drawing.h"
#include "SelectorDoc.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

CQvOtu4MappingDlg::CQvOtu4MappingDlg(CQvSelectorDoc &doc, int32_t unitId, QWidget *parent)
    : QDialog(parent), doc_(doc), unitId_(unitId)
{
    setWindowTitle("Mapping Select");
    setAccessibleName("Mapping Select");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(DialogUnitsX(609), DialogUnitsY(430));
    // The template's buttons exist but are never shown: Return still ends
    // with OK and Escape with Cancel.
    const struct {
        const char *text;
        int x, y, w, h;
    } hidden[] = {{"OK", 520, 10, 65, 35},
                  {"Cancel", 520, 55, 65, 40},
                  {"UP", 520, 105, 70, 45},
                  {"Down", 520, 165, 70, 50}};
    for (const auto &b : hidden) {
        auto *button = new QPushButton(b.text, this);
        button->setGeometry(DialogRect(b.x, b.y, b.w, b.h));
        button->setAutoDefault(false);
        button->hide();
    }
    BuildTree();
}

CQvOtu4MappingDlg::~CQvOtu4MappingDlg() = default;

void CQvOtu4MappingDlg::BuildTree()
{
    // Indexed by AppIds row. If the unit has no module record all entries stay false, and the tree
    // ends at a disabled ODU4-OPU4 button.
    bool offered[kSelectorAppCount] = {};
    if (const QVSELMODULEREC *record = doc_.FindModuleRecord(unitId_))
        for (int row : {6, 8, 9, 10, 11, 12})
            offered[row] =
                std::find(record->Applications.begin(), record->Applications.end(),
                          doc_.AppIds[static_cast<std::size_t>(row)]) != record->Applications.end();
    // Both must precede Create: the buttons are created as children of DiagramParent, and
    // OnNodeCommand relies on the id ranges starting afresh.
    CQvMapNode::DiagramParent = this;
    CQvMapNode::RestartIds();

    auto *odu4 = new CQvMapGroupNode("ODU4-OPU4");
    root_.AddChild(odu4);
    if (offered[6] || offered[8]) {
        // Three unnamed groups act as spacers for the three named levels of the other branch. Each
        // column takes 110 + 50 = 160 pixels, so the leaves of both branches line up.
        auto *a = new CQvMapGroupNode();
        auto *b = new CQvMapGroupNode();
        auto *c = new CQvMapGroupNode();
        odu4->AddChild(a);
        a->AddChild(b);
        b->AddChild(c);
        if (offered[8])
            c->AddChild(new CQvMapLeafNode("100GbE", 8));
        if (offered[6])
            c->AddChild(new CQvMapLeafNode("PRBS", 6));
    }
    const bool odtu41 = offered[9] || offered[10];
    const bool odtu48 = offered[11] || offered[12];
    if (odtu41 || odtu48) {
        auto *odtug4 = new CQvMapGroupNode("ODTUG4");
        // The button grows to the height of its branches, so each line to an ODTU group runs
        // level.
        odtug4->Stretch = 1;
        odu4->AddChild(odtug4);
        const struct {
            bool present;
            const char *name, *label, *payload, *client;
            int clientRow, prbsRow;
        } branches[] = {{odtu41, "ODTU4.1", "x80", "ODU0-OPU0", "GbE", 10, 9},
                        {odtu48, "ODTU4.8", "x10", "ODU2e-OPU2e", "10GbE", 12, 11}};
        for (const auto &b : branches) {
            if (!b.present)
                continue;
            auto *odtu = new CQvMapGroupNode(b.name);
            odtu->Label = b.label;
            odtug4->AddChild(odtu);
            auto *payload = new CQvMapGroupNode(b.payload);
            payload->Boxed = 1;
            odtu->AddChild(payload);
            if (offered[b.clientRow])
                payload->AddChild(new CQvMapLeafNode(b.client, b.clientRow));
            // This leaf has no connecting line; the dashed box around the payload's children shows
            // that it belongs there.
            if (offered[b.prbsRow])
                payload->AddChild(new CQvMapLeafNode("PRBS", b.prbsRow, false));
        }
    }
    // QRect's corner form includes both points, hence the -1: the root is 100 wide and 45 high.
    root_.Create(QRect(QPoint(50, 50), QPoint(150 - 1, 95 - 1)));
    root_.Layout();
    for (QPushButton *button : findChildren<QPushButton *>()) {
        // The hidden template buttons are found here too, but they carry no id and give -1, so
        // they are left unconnected.
        const int id = MapButtonId(button);
        if (id >= 0)
            connect(button, &QPushButton::clicked, this, [this, id] { OnNodeCommand(id); });
    }
}

// Gives -1 while no leaf is selected, which can also happen after an accepted dialog, since Return
// accepts without a choice.
int32_t CQvOtu4MappingDlg::GetSelection() const
{
    return root_.GetSelectedValue();
}

void CQvOtu4MappingDlg::OnNodeCommand(int id)
{
    // Leaf ids run from 3000 up to 3499; 3500 and above are groups.
    if (id < CQvMapNode::kFirstLeafId || id >= CQvMapNode::kFirstGroupId)
        return; // a group: nothing to choose
    if (root_.SelectById(id))
        done(QDialog::Accepted);
}

void CQvOtu4MappingDlg::keyPressEvent(QKeyEvent *event)
{
    // Handled here because no button is a default one that Return could press. Other keys go on to
    // QDialog, where Escape rejects.
    if (event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        done(QDialog::Accepted);
        return;
    }
    QDialog::keyPressEvent(event);
}

void CQvOtu4MappingDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The background goes first so that the lines stay visible on it. The buttons are child
    // widgets and appear above both.
    if (CQvStateImage *back = doc_.GetImage("OTU4MAPSEBACK"))
        GpDrawImage(painter, back->GetPrimary(), 0, 0, false, 0, 0);
    root_.DrawLines(painter);
}
