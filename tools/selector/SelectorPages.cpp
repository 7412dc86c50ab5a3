/*
 * Builds the tab pages of the selector and turns their clicks into application switches, unit-id
 * changes and program starts. A page creates its buttons once, in its constructor; the Refresh and
 * Update methods later show, hide, move and re-picture those same buttons from the document's
 * data. A switch is one string of 16 tokens, one per unit id, handed to the view's
 * SwitchApplication. All pages work on the same document and change its settings and UnitRows in
 * place, so the matching refresh calls must follow such a change. The unit-id change is the
 * longest path: it touches the PC's address, the unit's setup data and the settings in a fixed
 * order and undoes its steps on failure.
 */
#include "SelectorPages.h"

#include "AppSelectDlg.h"
#include "CsvFile.h"
#include "Drawing.h"
#include "Otu4MappingDlg.h"
#include "SelectorDoc.h"
#include "SelectorView.h"
#include "UnitIdSelectDlg.h"

#include "Yarrowd.h"
#include "port/msgbox.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{

// The places of the four application buttons of a page: top left, below
// it, top right, below that.
const QRect kAppPlaces[4] = {QRect(48, 60, 110, 62), QRect(48, 220, 110, 62), QRect(388, 60, 110, 62),
                             QRect(388, 220, 110, 62)};

// The application list of a switch of the own unit alone: 16 tokens, `app`
// at the own position, "NONE" elsewhere.
std::string OwnUnitList(const std::string &app, int ownId)
{
    // With `app` "OTU3_Fr" and ownId 3 the list starts "NONE NONE OTU3_Fr NONE". An ownId outside
    // 1 to 16 matches no position and gives "NONE" throughout.
    std::string list;
    for (int i = 1; i <= kSelectorUnitRows; ++i) {
        // The blank goes before every token but the first, so the list has no blank at either end.
        if (i > 1)
            list += ' ';
        list += i == ownId ? app : "NONE";
    }
    return list;
}

} // namespace

CQvSelectorPage::CQvSelectorPage(CQvSelectorDoc &doc, CQvSelectorView &view, const char *name,
                                 const char *background, QWidget *parent)
    : QWidget(parent), doc_(doc), view_(view), background_(background)
{
    setObjectName(name);
    setAccessibleName(name);
    setGeometry(0, 0, kPageWidth, kPageHeight);
}

// Searches by id and gives nullptr for an id that was not added. The methods here use the result
// without a test, so ask only for ids that the page's constructor has passed to AddButton.
CQvImageButton *CQvSelectorPage::Button(int id) const
{
    for (const auto &[buttonId, button] : buttons_)
        if (buttonId == id)
            return button;
    return nullptr;
}

// The page is the button's Qt parent and deletes it; buttons_ only keeps the pointer beside its
// id. The button starts at `place`, and a null `label` gives a button without a label picture.
CQvImageButton *CQvSelectorPage::AddButton(int id, const QString &name, const QRect &place, const char *face,
                                           int32_t labelPlace, const char *label, bool selector)
{
    auto *button = new CQvImageButton(name, this);
    button->setGeometry(place);
    button->SetImages(doc_.GetImage(face), labelPlace, label != nullptr ? doc_.GetImage(label) : nullptr,
                      selector, doc_.GetImage("LABELSELECTOR"));
    buttons_.emplace_back(id, button);
    return button;
}

// The labels are painted by the page and not by the buttons, after the background so that they lie
// on top of it. A changed or moved label therefore needs an update() of the page; updating the
// button alone does not redraw it.
void CQvSelectorPage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (CQvStateImage *back = doc_.GetImage(background_))
        GpDrawImage(painter, back->GetPrimary(), 0, 0, false, 0, 0);
    for (const auto &entry : buttons_)
        entry.second->PaintLabel(painter, event->rect());
}

// --- Ethernet ------------------------------------------------------------

CQvEthernetPage::CQvEthernetPage(CQvSelectorDoc &doc, CQvSelectorView &view, QWidget *parent)
    : CQvSelectorPage(doc, view, "Ethernet page", "ETHERNETBACK", parent)
{
    // Override cursors stack in Qt, so each set needs its own restore. The one at the end of the
    // constructor belongs to this one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const char *faces[4][2] = {{"GBE40BUTTON", "GBE40LABEL"},
                               {"GBE40NOFRMBUTTON", "GBE40NOFRMLABEL"},
                               {"GBE100BUTTON", "GBE100LABEL"},
                               {"GBE100NOFRMBUTTON", "GBE100NOFRMLABEL"}};
    for (int k = 0; k < 4; ++k) {
        const int id = kFirstButton + k;
        CQvImageButton *button =
            AddButton(id, QString::fromStdString(doc.AppNames[static_cast<std::size_t>(k)]), kAppPlaces[k],
                      faces[k][0], kLabelRight, faces[k][1], true);
        // Keeps the original places, because RefreshButtons moves the buttons and could not get
        // the places back from them.
        places_[static_cast<std::size_t>(k)] = button->geometry();
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, id] { OnApplicationButton(id); });
    }
    QApplication::restoreOverrideCursor();
}

// Shows the applications listed in the own unit's module record and closes the gaps. If only the
// second and fourth are offered, they move to places_[0] and places_[1], the two places on the
// left. Without a record all four are hidden.
void CQvEthernetPage::RefreshButtons()
{
    const QVSELMODULEREC *record = doc_.FindModuleRecord(doc_.Settings().UnitID);
    std::size_t place = 0;
    for (int k = 0; k < 4; ++k) {
        CQvImageButton *button = Button(kFirstButton + k);
        const bool offered =
            record != nullptr &&
            std::find(record->Applications.begin(), record->Applications.end(),
                      doc_.AppIds[static_cast<std::size_t>(k)]) != record->Applications.end();
        button->setVisible(offered);
        if (offered) {
            // `place` advances only for an offered button, so it never passes the four places. The
            // label is placed after the move because it has to follow the button's new geometry.
            button->setGeometry(places_[place++]);
            button->PlaceLabel();
        }
    }
    update();
}

// The distance from kFirstButton is the row in AppIds: button 1032 stands for row 2. Valid ids are
// therefore 1030 to 1033.
std::string CQvEthernetPage::ApplicationList(int id) const
{
    return OwnUnitList(doc_.AppIds[static_cast<std::size_t>(id - kFirstButton)], doc_.Settings().UnitID);
}

void CQvEthernetPage::OnApplicationButton(int id)
{
    view_.SwitchApplication(ApplicationList(id));
}

// --- OTN ----------------------------------------------------------------

CQvOtnPage::CQvOtnPage(CQvSelectorDoc &doc, CQvSelectorView &view, QWidget *parent)
    : CQvSelectorPage(doc, view, "OTN page", "OTNBACK", parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const struct {
        const char *text, *face, *label;
        int x, y;
    } buttons[4] = {{"OTU3", "OTU3BUTTON", "OTU3LABEL", 57, 58},
                    {"OTU3 No Frame", "OTU3NOFRMBUTTON", "OTU3NOFRMLABEL", 57, 131},
                    {"OTU4", "OTU4BUTTON", "OTU4LABEL", 224, 58},
                    {"OTU4 No Frame", "OTU4NOFRMBUTTON", "OTU4NOFRMLABEL", 224, 131}};
    for (int k = 0; k < 4; ++k) {
        const int id = kFirstButton + k;
        CQvImageButton *button =
            AddButton(id, buttons[k].text, DialogRect(buttons[k].x, buttons[k].y, 49, 57), buttons[k].face,
                      kLabelRight, buttons[k].label, true);
        // The first four entries are the places that offered buttons are packed into; the fifth,
        // set below, belongs to the previous-setting box alone.
        places_[static_cast<std::size_t>(k)] = button->geometry();
        connect(button, &QPushButton::clicked, this, [this, id] { OnApplicationButton(id); });
    }
    CQvImageButton *box = AddButton(kPreviousSetting, "Button1", DialogRect(60, 215, 15, 15), "CHECKBOXOFF",
                                    kLabelRight, "PREVIOUSSETTING");
    places_[4] = box->geometry();
    box->hide();
    connect(box, &QPushButton::clicked, this, [this] { OnPreviousSetting(); });
    QApplication::restoreOverrideCursor();
    // Nothing is offered until RefreshButtons has looked at the module record of the own unit.
    for (int k = 0; k < 4; ++k)
        Button(kFirstButton + k)->hide();
}

// Works out first which buttons the module record allows, then packs them into the first places. A
// record with "OTU3_No" and "OTU48_10G" shows OTU3 No Frame in places_[0] and OTU4 in places_[1].
// Without a record everything is hidden, the box included.
void CQvOtnPage::RefreshButtons()
{
    const QVSELMODULEREC *record = doc_.FindModuleRecord(doc_.Settings().UnitID);
    if (record == nullptr) {
        // This loop and the one at the end count through the ids, so the ids from kFirstButton to
        // kPreviousSetting must stay consecutive and all be added.
        for (int id = kFirstButton; id <= kPreviousSetting; ++id)
            Button(id)->hide();
        update();
        return;
    }
    // The flag is taken from the settings first, since both the OTU4 label and the box picture are
    // chosen by it.
    PreviousSetting = doc_.Settings().PrevMapping != 0;
    UpdateOtu4Label();
    // The OTU4 mappings share one button: a single one of them in the record is enough to show it,
    // and the mapping itself is chosen at the click.
    bool show[4] = {};
    for (const std::string &app : record->Applications) {
        if (app == "OTU3_Fr")
            show[0] = true;
        else if (app == "OTU3_No")
            show[1] = true;
        else if (app == "OTU4_Fr" || app == "OTU4_100G" || app == "OTU41_Pr" || app == "OTU41_GBE" ||
                 app == "OTU48_Pr" || app == "OTU48_10G")
            show[2] = true;
        else if (app == "OTU4_No")
            show[3] = true;
    }
    std::size_t place = 0;
    for (int k = 0; k < 4; ++k) {
        CQvImageButton *button = Button(kFirstButton + k);
        button->setVisible(show[k]);
        if (show[k])
            button->setGeometry(places_[place++]);
    }
    CQvImageButton *box = Button(kPreviousSetting);
    box->setVisible(show[2]);
    if (show[2])
        UpdatePreviousSettingBox();
    // The box keeps its own place even when the OTU4 button has moved up to fill a gap.
    box->setGeometry(places_[4]);
    // Labels are placed last, when pictures and geometry of all five buttons are final.
    for (int id = kFirstButton; id <= kPreviousSetting; ++id)
        Button(id)->PlaceLabel();
    update();
}

// Compares the saved short id with the mapping rows of AppIds. The result serves both the label
// and the switch, so the label shown with the box on names the mapping that a click will start.
int CQvOtnPage::GetSavedMappingIndex() const
{
    const CQvSelectorSettings &settings = doc_.Settings();
    if (doc_.FindModuleRecord(settings.UnitID) == nullptr)
        return -1;
    const std::string saved = settings.GetOtu4Mapping(settings.UnitID);
    for (int row : {8, 6, 10, 9, 12, 11})
        if (saved == doc_.AppIds[static_cast<std::size_t>(row)])
            return row;
    return 6;
}

// With the box off the OTU4 button carries its plain label, as the mapping is asked for at the
// click. With the box on the label follows the saved mapping; row 6 and the -1 of a missing module
// record both end in the default case.
void CQvOtnPage::UpdateOtu4Label()
{
    const char *label = "OTU4LABEL";
    if (PreviousSetting) {
        switch (GetSavedMappingIndex()) {
        case 8:
            label = "OTU4ODU4_100GbELabel";
            break;
        case 10:
            label = "OTU4ODU41_GbELabel";
            break;
        case 9:
            label = "OTU4ODU41_PRBSLabel";
            break;
        case 12:
            label = "OTU4ODU48_10GbELabel";
            break;
        case 11:
            label = "OTU4ODU48_PRBSLabel";
            break;
        default:
            label = "OTU4ODU4_PRBSLabel";
            break;
        }
    }
    CQvImageButton *button = Button(kOtu4);
    // The old rectangle has to be read before SetImages changes the label. Repainting old and new
    // together removes the rest of a longer old label.
    const QRect before = button->GetLabelRect();
    button->SetImages(doc_.GetImage("OTU4BUTTON"), kLabelRight, doc_.GetImage(label), true,
                      doc_.GetImage("LABELSELECTOR"));
    button->setProperty("labelKey", label);
    update(before.united(button->GetLabelRect()));
}

// Two updates are needed: the box draws its own face, while the page draws the labels of the box
// and of the OTU4 button.
void CQvOtnPage::UpdatePreviousSettingBox()
{
    CQvImageButton *box = Button(kPreviousSetting);
    box->SetImages(doc_.GetImage(PreviousSetting ? "CHECKBOXON" : "CHECKBOXOFF"), kLabelRight,
                   doc_.GetImage("PREVIOUSSETTING"), false, nullptr);
    box->setProperty("faceKey", PreviousSetting ? "CHECKBOXON" : "CHECKBOXOFF");
    box->update();
    update(box->geometry().united(Button(kOtu4)->GetLabelRect()));
}

// The flag is flipped before the two updates because they read it. The setting is changed in
// memory only; nothing is saved here.
void CQvOtnPage::OnPreviousSetting()
{
    PreviousSetting = !PreviousSetting;
    UpdatePreviousSettingBox();
    UpdateOtu4Label();
    doc_.Settings().PrevMapping = PreviousSetting ? 1 : 0;
}

// Turns a button into a row of AppIds and the row into a switch list for the own unit. Buttons
// 1040, 1041 and 1043 have the fixed rows 4, 5 and 7; OTU4 takes the saved row or the dialog's.
// Any other id leaves -1 and so gives an empty list.
std::string CQvOtnPage::ChooseApplicationList(int id)
{
    int row = -1;
    switch (id) {
    case 1040:
        row = 4;
        break;
    case 1041:
        row = 5;
        break;
    case 1043:
        row = 7;
        break;
    case kOtu4:
        if (PreviousSetting) {
            row = GetSavedMappingIndex();
        } else {
            CQvOtu4MappingDlg dialog(doc_, doc_.Settings().UnitID);
            if (dialog.exec() != QDialog::Accepted)
                return {};
            row = dialog.GetSelection();
        }
        break;
    default:
        break;
    }
    // No module record at the touch, or OK without a client: nothing to run.
    if (row < 0 || row >= kSelectorAppCount)
        return {};
    return OwnUnitList(doc_.AppIds[static_cast<std::size_t>(row)], doc_.Settings().UnitID);
}

// An empty list means that no application was chosen, so the view is not called at all.
void CQvOtnPage::OnApplicationButton(int id)
{
    const std::string list = ChooseApplicationList(id);
    if (!list.empty())
        view_.SwitchApplication(list);
}

// Labels are painted on the page and get no clicks of their own, so this tests them by hand. The
// event's position is compared with label rectangles of this page and must be in the page's
// coordinates. True tells the caller that a label was hit; other events and misses give false.
bool CQvOtnPage::HandleTouch(QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    for (int id = kFirstButton; id <= kPreviousSetting; ++id) {
        CQvImageButton *button = Button(id);
        if (button->isEnabled() && button->isVisible() && button->HasLabel() &&
            button->GetLabelRect().contains(mouse->position().toPoint())) {
            // The click is queued, so it runs from the event loop after this release has been
            // dealt with. A direct click could open the mapping dialog in the middle of the
            // event's handling.
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
            return true;
        }
    }
    return false;
}

// Chooses the label anew at each showing, so that a mapping saved while the page was out of sight
// appears on it.
void CQvOtnPage::showEvent(QShowEvent *event)
{
    CQvSelectorPage::showEvent(event);
    UpdateOtu4Label();
}

void CQvOtnPage::hideEvent(QHideEvent *event)
{
    CQvSelectorPage::hideEvent(event);
    UpdateOtu4Label();
}

// --- Multi unit ------------------------------------------------------------

CQvMultiUnitPage::CQvMultiUnitPage(CQvSelectorDoc &doc, CQvSelectorView &view, QWidget *parent)
    : CQvSelectorPage(doc, view, "Multi Unit page", "MULTIUNITBACK", parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    grid_ = new QTableWidget(this);
    grid_->setObjectName("UnitGrid");
    grid_->setAccessibleName("Unit list");
    grid_->setGeometry(24, 24, 500, 345);
    AddButton(kUnitId, "Unit ID", QRect(540, 24, 104, 56), "UNITBUTTON1");
    // Replaces the first unit's face given above with the one for the unit id in the settings.
    UpdateUnitIdButton();
    AddButton(kGoSlave, "Go Slave", QRect(540, 96, 44, 40), "GOSLAVEBUTTON");
    AddButton(kUpdate, "Update", QRect(540, 160, 96, 28), "UPDATEBUTTON");
    AddButton(kUp, "Up", QRect(540, 200, 40, 28), "UPBUTTON");
    AddButton(kDown, "Down", QRect(590, 200, 40, 28), "DOWNBUTTON");
    AddButton(kSelect, "Select", QRect(540, 240, 96, 28), "SELECTBUTTON");
    AddButton(kStart, "Start", QRect(540, 320, 96, 28), "STARTBUTTON");
    InitGrid();
    QApplication::restoreOverrideCursor();
    connect(Button(kUpdate), &QPushButton::clicked, this, [this] { view_.StartUnitListUpdate(); });
    connect(Button(kGoSlave), &QPushButton::clicked, this, [this] { view_.GoSlave(); });
    connect(Button(kStart), &QPushButton::clicked, this, [this] { OnStart(); });
    connect(Button(kSelect), &QPushButton::clicked, this, [this] { OnSelect(); });
    connect(Button(kUp), &QPushButton::clicked, this, [this] { OnUp(); });
    connect(Button(kDown), &QPushButton::clicked, this, [this] { OnDown(); });
    connect(Button(kUnitId), &QPushButton::clicked, this, [this] { OnUnitId(); });
    connect(grid_, &QTableWidget::cellClicked, this, [this] { UpdateSelectButton(); });
    // A double click acts like the Select button and keeps to the same limits: a row without a
    // unit (UnitID -1) or a disabled button opens no dialog.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] {
        const int r = CurrentRow();
        if (r >= 1 && r <= kSelectorUnitRows && doc_.UnitRows[static_cast<std::size_t>(r - 1)].UnitID != -1 &&
            Button(kSelect)->isEnabled())
            OnSelect();
    });
    // Both objects need the filter: key presses go to the grid, which has the focus, and mouse
    // presses go to its viewport.
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
}

void CQvMultiUnitPage::InitGrid()
{
    grid_->setUpdatesEnabled(false);
    // The fixed first row is the header; rows 1-16 are the unit list.
    grid_->setRowCount(kSelectorUnitRows);
    grid_->setColumnCount(3);
    grid_->setHorizontalHeaderLabels(QString("No|Unit ID|Application").split('|'));
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab has to leave the grid instead of moving between cells; the event filter relies on this
    // when it turns Enter into Tab.
    grid_->setTabKeyNavigation(false);
    // Widths in twips, at the screen's resolution.
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const int twips[3] = {700, 3100, 3600};
    // A twip is 1/1440 inch, and adding 720 rounds to the nearest pixel. At 96 dpi, 700 twips give
    // (67200 + 720) / 1440 = 47 pixels; the other two columns get 207 and 240.
    for (int c = 0; c < 3; ++c)
        grid_->setColumnWidth(c, (twips[c] * dpi + 720) / 1440);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_->horizontalHeader()->setStyleSheet("QHeaderView::section { background-color: #80FF80; }");
    grid_->setUpdatesEnabled(true);
    SelectGridRow(1);
    FillGrid();
}

// Copies doc_.UnitRows into the grid. Cells are created on the first call and only get new text
// afterwards, so the current row and the selection outlast a refill. Painting is held back until
// all cells are set.
void CQvMultiUnitPage::FillGrid()
{
    grid_->setUpdatesEnabled(false);
    for (int r = 0; r < kSelectorUnitRows; ++r) {
        const QVSELUNITROW &row = doc_.UnitRows[static_cast<std::size_t>(r)];
        const QString texts[3] = {QString::number(row.No), QString::fromStdString(row.Name),
                                  QString::fromStdString(row.Application)};
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem *item = grid_->item(r, c);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setTextAlignment(c == 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                // The table takes ownership of the item.
                grid_->setItem(r, c, item);
            }
            item->setText(texts[c]);
        }
    }
    grid_->setUpdatesEnabled(true);
}

// Qt counts rows from 0 and reports -1 for none, so adding 1 gives the document's numbering with 0
// for none.
int CQvMultiUnitPage::CurrentRow() const
{
    return grid_->currentRow() + 1;
}

// Takes a row from 1 to 16. The current cell is what CurrentRow reads, and selectRow marks the
// whole line, so both are set together.
void CQvMultiUnitPage::SelectGridRow(int row)
{
    grid_->setCurrentCell(row - 1, 0);
    grid_->selectRow(row - 1);
}

// The tokens are ordered by unit id, not by grid row. If the first row has UnitID 5 and shows
// AppNames[2], the fifth token is AppIds[2]. The first row wins if two have the same id, and a
// text that is not in AppNames becomes "NONE".
std::string CQvMultiUnitPage::StartList() const
{
    std::string list;
    for (int i = 1; i <= kSelectorUnitRows; ++i) {
        std::string text = "NONE";
        for (const QVSELUNITROW &row : doc_.UnitRows)
            if (row.UnitID == i) {
                text = row.Application;
                break;
            }
        std::string token = "NONE";
        for (std::size_t k = 0; k < doc_.AppNames.size(); ++k)
            if (doc_.AppNames[k] == text) {
                token = doc_.AppIds[k];
                break;
            }
        if (i > 1)
            list += ' ';
        list += token;
    }
    return list;
}

void CQvMultiUnitPage::OnStart()
{
    view_.SwitchApplication(StartList());
}

void CQvMultiUnitPage::OnSelect()
{
    const int r = CurrentRow();
    if (r < 1 || r > kSelectorUnitRows)
        return;
    CQvAppSelectDlg dialog(r, doc_, window());
    if (dialog.exec() == QDialog::Accepted) {
        // The grid and the Start button are both derived from doc_.UnitRows, so they are brought
        // up to date once the dialog was accepted. After a cancel they stay as they are.
        FillGrid();
        UpdateStartButton();
    }
}

void CQvMultiUnitPage::OnUp()
{
    const int r = CurrentRow();
    if (r > 1) {
        SelectGridRow(r - 1);
        // Moving the row from code does not emit cellClicked, so the Select button has to be
        // updated here. The same holds for OnDown.
        UpdateSelectButton();
    }
}

void CQvMultiUnitPage::OnDown()
{
    const int r = CurrentRow();
    if (r >= 1 && r < kSelectorUnitRows) {
        SelectGridRow(r + 1);
        UpdateSelectButton();
    }
}

namespace
{

const char *const kLinkLocalConnection = "Local Area Connection 2";

// The unit id becomes the last octet, so each unit id from 1 to 16 has an address of its own.
std::string LinkLocalAddress(int unitId)
{
    return CQvIPAddress(169, 254, 0, static_cast<uint8_t>(unitId)).ToString();
}

// Three full octets make the network part, which puts the addresses of all unit ids into one
// subnet.
std::string LinkLocalMask()
{
    return CQvIPAddress(255, 255, 255, 0).ToString();
}

// The format must take exactly one int. Text beyond 95 characters is cut off, and the result is
// still terminated.
std::string Format(const char *format, int code)
{
    char text[96];
    std::snprintf(text, sizeof text, format, code);
    return text;
}

} // namespace

// Changes the PC's address first, then the unit's setup data, and saves the settings only when
// both have worked. Cancelling the dialog, or a 0 from ConfirmUnitList, ends it before anything is
// touched. Every later way out must restore the wait cursor.
void CQvMultiUnitPage::OnUnitId()
{
    if (view_.ConfirmUnitList() == 0)
        return;
    CQvSelectorSettings &settings = doc_.Settings();
    // Read before the dialog runs, because the dialog puts the chosen id straight into the
    // settings.
    const int oldId = settings.UnitID;
    {
        CQvUnitIdSelectDlg dialog(doc_, window());
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    view_.repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int newId = settings.UnitID;
    // An old id outside 1 to 16 is not put back, as no valid address belongs to it; the settings
    // then keep the new one.
    auto restoreId = [&] {
        if (oldId >= 1 && oldId <= kSelectorUnitRows)
            settings.UnitID = oldId;
    };
    // Once the PC's address has been changed, every failure puts the old one
    // back, so the PC keeps answering where its unit id says.
    auto fail = [&] {
        restoreId();
        if (oldId >= 1 && oldId <= kSelectorUnitRows)
            view_.SetLinkLocalAddress(kLinkLocalConnection, LinkLocalAddress(oldId), LinkLocalMask());
        QApplication::restoreOverrideCursor();
    };
    // If this call fails there is no address to put back, so only the id is restored and `fail` is
    // not used.
    if (!view_.SetLinkLocalAddress(kLinkLocalConnection, LinkLocalAddress(newId), LinkLocalMask())) {
        restoreId();
        QApplication::restoreOverrideCursor();
        return;
    }
    const int32_t readResult = SuReadAll();
    if (readResult != 0)
        port::messageBox(view_.Window(), Format("Cannot read setup data (error %d)", readResult), "Selector",
                         MB_OK);
    uint8_t info[SU_UNIT_INFO_SIZE] = {};
    SuReadUnitInfo(info);
    const auto word = static_cast<uint32_t>(newId);
    // The id is stored in the first four bytes, lowest byte first: id 5 gives 5, 0, 0, 0.
    for (int b = 0; b < 4; ++b)
        info[b] = static_cast<uint8_t>(word >> (8 * b));
    // The read error has already been shown. Leaving here ensures that no setup data is written
    // after a failed read.
    if (readResult != 0) {
        fail();
        return;
    }
    // Joins the bytes lowest first with shifts, so the word equals the new id whatever the byte
    // order of the machine.
    const uint32_t firstWord = static_cast<uint32_t>(info[0]) | static_cast<uint32_t>(info[1]) << 8 |
                               static_cast<uint32_t>(info[2]) << 16 | static_cast<uint32_t>(info[3]) << 24;
    if (SuWriteUnitInfo(&firstWord) != 0) {
        fail();
        return;
    }
    if (const int32_t writeResult = SuWriteAll(); writeResult != 0) {
        port::messageBox(view_.Window(), Format("Cannot write setup data (error %d)", writeResult),
                         "Selector", MB_OK);
        fail();
        return;
    }
    // Saved only now, after the unit's setup data was written, so a failed change never reaches
    // the stored settings through this method.
    settings.Save();
    // UnitIDWait is in seconds: 5 gives 5000 ms. The cast widens it before the multiplication,
    // which could overflow an int. The sleep holds the GUI thread, so the window handles no events
    // meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(settings.UnitIDWait) * 1000));
    view_.WaitForOwnUnit();
    // The first row stands for the own unit and must carry the new id before the modules are read
    // and the grid is filled.
    doc_.UnitRows[0].UnitID = settings.UnitID;
    UpdateUnitIdButton();
    // Only result 1 refreshes the application pages and enables the unit controls. Result 2 still
    // shows the list but turns on just the unit-id button, so that another id can be chosen. Any
    // other result disables the controls.
    switch (doc_.ReadUnitModules()) {
    case 1:
        view_.EthernetPage()->RefreshButtons();
        view_.OtnPage()->RefreshButtons();
        FillGrid();
        view_.EnableUnitControls(true);
        break;
    case 2:
        FillGrid();
        Button(kUnitId)->setEnabled(true);
        break;
    default:
        view_.EnableUnitControls(false);
        break;
    }
    QApplication::restoreOverrideCursor();
}

// True swallows the event and false lets the grid handle it. Events sent from here to the grid or
// its viewport pass through this filter again, so a replacement must not match the branch that
// created it.
bool CQvMultiUnitPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != grid_ && watched != grid_->viewport())
        return CQvSelectorPage::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape)
            return true;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on like Tab.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            // The Tab matches no branch on its second pass and reaches the grid, which passes the
            // focus on because its own Tab navigation is off.
            QApplication::sendEvent(grid_, &tab);
            return true;
        }
        if (key->key() == Qt::Key_Backtab) {
            view_.TabControl()->setFocus();
            return true;
        }
        const bool arrow = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                           key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
        if (arrow && (key->modifiers() & Qt::ShiftModifier) != 0) {
            // Shift never extends the selection.
            QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ShiftModifier);
            // Shift+Down arrives again as plain Down and moves the row. The original is swallowed,
            // or the row would move twice.
            QApplication::sendEvent(watched, &plain);
            return true;
        }
        return false;
    }
    if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // One touch selects one row: Shift is left out, and the release
        // follows at the same point.
        if ((mouse->modifiers() & Qt::ShiftModifier) == 0) {
            // The release is posted, not sent, so it arrives after the grid has handled the press;
            // a drag thus cannot select further rows. Qt's event queue deletes the posted event,
            // which is why it is created with new.
            QCoreApplication::postEvent(watched,
                                        new QMouseEvent(QEvent::MouseButtonRelease, mouse->position(),
                                                        mouse->globalPosition(), Qt::LeftButton, Qt::NoButton,
                                                        Qt::NoModifier));
            return false;
        }
        QMouseEvent plain(QEvent::MouseButtonPress, mouse->position(), mouse->globalPosition(),
                          mouse->button(), mouse->buttons(), mouse->modifiers() & ~Qt::ShiftModifier);
        // The copy without Shift comes back through this filter and takes the branch above, which
        // also posts its release.
        QApplication::sendEvent(watched, &plain);
        return true;
    }
    return false;
}

// Only the first row counts: Start is off while it has no application or shows kDontActivate,
// whatever the other rows hold.
void CQvMultiUnitPage::UpdateStartButton()
{
    const std::string &app = doc_.UnitRows[0].Application;
    Button(kStart)->setEnabled(!app.empty() && app != kDontActivate);
}

// A row with UnitID -1 has no unit to choose an application for. Without a current row the button
// keeps its state.
void CQvMultiUnitPage::UpdateSelectButton()
{
    const int r = grid_->currentRow() + 1;
    if (r >= 1 && r <= kSelectorUnitRows)
        Button(kSelect)->setEnabled(doc_.UnitRows[static_cast<std::size_t>(r - 1)].UnitID != -1);
}

void CQvMultiUnitPage::UpdateGoSlaveButton()
{
    Button(kGoSlave)->setEnabled(doc_.HasOwnUnit());
}

// The clamp affects only the picture: an id of 0 shows UNITBUTTON1 and 20 shows UNITBUTTON16,
// while the settings stay as they are. repaint() draws at once, since OnUnitId goes on working
// before it returns to the event loop.
void CQvMultiUnitPage::UpdateUnitIdButton()
{
    const int id = std::clamp(doc_.Settings().UnitID, 1, kSelectorUnitRows);
    CQvImageButton *button = Button(kUnitId);
    const std::string key = "UNITBUTTON" + std::to_string(id);
    button->SetImages(doc_.GetImage(key), kLabelNone, nullptr, false, nullptr);
    button->setProperty("faceKey", QString::fromStdString(key));
    button->repaint();
}

// --- Utility ----------------------------------------------------------------

CQvUtilityPage::CQvUtilityPage(CQvSelectorDoc &doc, CQvSelectorView &view, QWidget *parent)
    : CQvSelectorPage(doc, view, "Utility page", "UTILITYBACK", parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    AddButton(kSelfTest, "Self Test", kAppPlaces[0], "QUORLENDBUTTON", kLabelRight, "QUORLENDLABEL", true);
    AddButton(kSetup, "Setup", kAppPlaces[1], "SETUPBUTTON", kLabelRight, "SETUPLABEL", true);
    QApplication::restoreOverrideCursor();
    for (int id : {kSelfTest, kSetup})
        connect(Button(id), &QPushButton::clicked, this, [this, id] { OnProgramButton(id); });
    SetupRun = false;
}

// Fills in the launcher anew at each click, so changed settings take effect at the next start.
// Both buttons share this path and differ only in role and launcher.
void CQvUtilityPage::OnProgramButton(int id)
{
    const bool setup = id == kSetup;
    const SelectorProgram role = setup ? SelectorProgram::Delvoran : SelectorProgram::Quorlend;
    CQvProcessLauncher &launcher = setup ? view_.DelvoranLauncher : view_.QuorlendLauncher;
    CQvSelectorSettings &settings = doc_.Settings();
    // The two parts are simply joined; no separator is added between path and program name.
    launcher.Program = GetModulePath(false) + settings.GetProgram(role);
    // One argument, also when the text is empty.
    launcher.Arguments.assign(1, settings.GetOptions(role));
    launcher.OwnWindow = window();
    launcher.Run(true, true, false);
    // Only the setup utility leaves this mark for the view; the self test does not.
    if (setup)
        SetupRun = true;
}
