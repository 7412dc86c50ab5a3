/*
 * Lists the usable script folders in a two-column list and passes on the one the user confirms.
 * The constructor just creates the controls at their template places; OnInitDialog then moves
 * them, scans the disk through ReadScriptFolders and adds one row per entry. Rows and m_entries
 * share the same order, so OnOK turns the selected row number straight into an entry. The
 * confirmed path goes to the manager and into the settings file, where the next OnInitDialog reads
 * it to choose the starting row.
 */
#include "CQvSelectorDlg.h"

#include "CQvButtons.h"

#include "AmIf.h"

#include "port/msgbox.h"
#include "port/paths.h"
#include "port/profile.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{

// Template 302 in client pixels, before the initialisation's changes.
constexpr QSize kDialogSize(380, 280);
const QRect kTemplateOk(306, 32, 64, 26);
const QRect kTemplateCancel(306, 66, 64, 26);
const QRect kTemplateList(10, 32, 262, 238);
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 35;
constexpr int kListRight = 286;

constexpr const char *kIniSection = "ExtendedApp";
constexpr const char *kIniKey = "CurrentAppDir";
constexpr const char *kCaption = "Rostagne";

std::string SettingsFile()
{
    return port::programPath("SysFile\\Orvelin.ini");
}

// Compares without case first and falls back to plain byte order on a tie, so names that differ
// only in case still have a fixed order: "alpha" comes before "Beta", and "Demo" before "demo"
// because 'D' is 68 and 'd' is 100.
bool LessIgnoringCase(const std::string &a, const std::string &b)
{
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold for bytes above 127.
    const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                   [&](char x, char y) { return lower(x) < lower(y); });
    if (less)
        return true;
    const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                      [&](char x, char y) { return lower(x) < lower(y); });
    return !greater && a < b;
}

// A profile value read into a buffer of 256 characters.
std::string ReadTitleKey(const std::string &file, const char *key, const std::string &defaultValue)
{
    std::string value = port::profileString(file, "Title", key, defaultValue);
    // 255 characters plus the terminator fill the 256. A cut value is still longer than
    // kMaxTextLength (253), so AddScriptFolder drops such a folder instead of showing a shortened
    // title.
    if (value.size() > 255)
        value.resize(255);
    return value;
}

// The list's grid lines: each cell's right and bottom edge.
class GridLineDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cell is painted first and the lines go on top, otherwise the selection background
        // would cover them.
        QStyledItemDelegate::paint(painter, option, index);
        // The view uses one painter for many cells, so the grey pen must not leak into the next
        // one.
        painter->save();
        painter->setPen(QColor(192, 192, 192));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

} // namespace

CQvSelectorDlg::CQvSelectorDlg(QWidget *parent, HQVCHANNEL channel)
    : CQvDialog(IDD, parent), m_hChannel(channel)
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Packs the colour with red in the lowest byte: red 212, green 208, blue 200 gives 0x00C8D0D4.
    BackColor1 = BackColor2 = static_cast<uint32_t>(face.red() | (face.green() << 8) | (face.blue() << 16));
    setFont(QFont(QStringLiteral("Arial"), 10));
    SetFrameStyle(QVGD_TITLE | QVGD_BORDER);

    m_ok = new CQvPanelButton(0, this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setText(QStringLiteral("OK"));
    m_ok->setGeometry(kTemplateOk);
    m_ok->setDefault(true);
    m_cancel = new CQvPanelButton(0, this);
    m_cancel->setObjectName(QStringLiteral("2"));
    m_cancel->setText(QStringLiteral("Cancel"));
    m_cancel->setGeometry(kTemplateCancel);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QString::number(IDC_ADDON_LIST));
    m_list->setGeometry(kTemplateList);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setFocusPolicy(Qt::StrongFocus);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    resize(kDialogSize);
}

CQvSelectorDlg::~CQvSelectorDlg() = default;

std::string CQvSelectorDlg::ScriptFolder()
{
    return port::programPath("Script");
}

// Any failed check returns without an entry and without a message. To be listed, a folder needs a
// regular Main.lua, three paths of at most 259 characters, a title of 1 to 253 characters and a
// version of at most 253.
void CQvSelectorDlg::AddScriptFolder(const std::string &scriptFolder, const std::string &name,
                                     std::vector<AddOnEntry> &entries)
{
    if (name == "." || name == "..")
        return;
    const std::string folder = scriptFolder + "/" + name;
    const std::string mainLua = folder + "/Main.lua";
    const std::string mainProperty = folder + "/Main.property";
    const std::string ownProperty = folder + "/" + name + ".property";
    // A folder whose paths would not fit is left out rather than listed
    // under a cut path.
    if (std::max({mainLua.size(), mainProperty.size(), ownProperty.size()}) > kMaxPathLength)
        return;
    std::error_code error;
    // With the error_code overload, a file that cannot be examined counts as missing and throws
    // nothing.
    if (!fs::is_regular_file(mainLua, error))
        return;
    // Main.property wins whenever it exists, even if it lacks a key; the two files are never
    // merged. The folder name and "UNKNOWN" are the fallbacks for the keys.
    const std::string property = fs::exists(mainProperty, error) ? mainProperty : ownProperty;

    AddOnEntry entry;
    entry.path = folder;
    entry.title = ReadTitleKey(property, "Name", name);
    if (entry.title.empty() || entry.title.size() > kMaxTextLength)
        return;
    entry.version = ReadTitleKey(property, "Version", "UNKNOWN");
    if (entry.version.size() > kMaxTextLength)
        return;
    entries.push_back(std::move(entry));
}

std::vector<AddOnEntry> CQvSelectorDlg::ReadScriptFolders(const std::string &scriptFolder)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives an empty list. An error while stepping on ends the
    // loop, but the names read so far are kept.
    for (fs::directory_iterator it(scriptFolder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        // The separate error variable lets one unreadable entry be skipped without ending the
        // loop, whose condition tests the other one.
        if (it->is_directory(typeError))
            names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified, hence the sort. It works on folder names, so the displayed
    // titles may appear out of alphabetical order.
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    std::vector<AddOnEntry> entries;
    for (const std::string &name : names)
        AddScriptFolder(scriptFolder, name, entries);
    return entries;
}

void CQvSelectorDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    UseFocusList = 1;
    FocusList = {m_list, m_ok, m_cancel};
    SetTitle(QStringLiteral("Add-on List"));

    for (CQvPanelButton *button : {m_ok, m_cancel}) {
        const QRect old = button->geometry();
        // Keeps the right edge while widening to the left. QRect::right() is the last pixel
        // inside, so for OK 306 + 64 - 1 = 369, and 369 + 1 - 70 puts the new left edge at 300.
        button->setGeometry(old.right() + 1 - kButtonWidth, old.top(), kButtonWidth, kButtonHeight);
    }
    QRect list = m_list->geometry();
    // The last pixel becomes 285, which makes the list 276 wide from x = 10, enough for the
    // columns of 170 and 100.
    list.setRight(kListRight - 1);
    m_list->setGeometry(list);

    m_list->header()->setSectionsMovable(true);
    m_list->header()->setStretchLastSection(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setItemDelegate(new GridLineDelegate(m_list));
    // The selection stays shown while the list has no focus.
    QPalette colours = m_list->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    m_list->setPalette(colours);

    m_entries = ReadScriptFolders(ScriptFolder());

    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Version")});
    m_list->setColumnWidth(0, 170);
    m_list->setColumnWidth(1, 100);
    m_list->clear();

    std::string stored = port::profileString(SettingsFile(), kIniSection, kIniKey, "");
    // A listed path is at least 9 characters ("/Main.lua") below the limit, so a stored value that
    // had to be cut matches no row.
    if (stored.size() > kMaxPathLength)
        stored.resize(kMaxPathLength);
    // The first row is the choice when the stored path matches nothing. The comparison below is
    // exact, including case.
    int selected = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        auto *row = new QTreeWidgetItem(m_list);
        row->setText(0, QString::fromStdString(m_entries[i].title));
        row->setText(1, QString::fromStdString(m_entries[i].version));
        row->setSizeHint(0, QSize(170, kRowHeight));
        if (m_entries[i].path == stored)
            selected = static_cast<int>(i);
    }
    // Null when no add-on was found; the list then stays without a selection and OnOK reports it.
    if (QTreeWidgetItem *row = m_list->topLevelItem(selected)) {
        m_list->setCurrentItem(row);
        row->setSelected(true);
    }
    m_list->setFocus();
}

// Both checks come before done(), so after either message the dialog stays open and the user can
// choose again or cancel.
void CQvSelectorDlg::OnOK()
{
    if (m_hChannel == nullptr) {
        port::messageBox(WindowHandle(), "There is someting wrong on this unit", kCaption, MB_OK);
        return;
    }
    const QList<QTreeWidgetItem *> chosen = m_list->selectedItems();
    const int row = chosen.isEmpty() ? -1 : m_list->indexOfTopLevelItem(chosen.front());
    if (row < 0 || static_cast<std::size_t>(row) >= m_entries.size()) {
        port::messageBox(WindowHandle(), "No Add-on is selected.", kCaption, MB_OK);
        return;
    }
    done(IDOK);
    // A copy, so the call gets a writable buffer of its own and m_entries stays as it was read.
    std::string path = m_entries[static_cast<std::size_t>(row)].path;
    AmIfUseFunction(m_hChannel, 30064, path.data(), 1);
    port::writeProfileString(SettingsFile(), kIniSection, kIniKey, path);
}

void CQvSelectorDlg::OnCancel()
{
    done(IDCANCEL);
}
