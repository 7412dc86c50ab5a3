/*
 * Runs the file open and file save dialogs on a shared base that shows drives, a folder tree and a
 * file list. The choices live twice, in index and name members and in the widgets: the Fill
 * methods rebuild lists and members, UpdateControls pushes the members to the widgets, and
 * ReadControls pulls them back. Change handlers ignore signals raised while Filling() is true,
 * then refill whatever depends on the changed choice. Drives must be filled before folders and
 * folders before files, and in the save dialog range, modules, data types and file types come
 * before the files. OK checks the name, writes the result into the caller's request record, asks
 * its optional check callback and then closes through ConfirmCommon.
 */
#include "CQvFlBrowseDlgs.h"

#include "CQvAmHarrowin.h"
#include "CQvCtCtrlBase.h"
#include "CQvFlFiler.h"
#include "QvSysSettings.h"

#include "port/msgbox.h"
#include "port/paths.h"
#include "port/profile.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{

const char *const kNotExist = "File doesn't exist.";
const char *const kConfirmNotExist = "このファイルは存在しません。\n開きますか?";
// The %s in these texts is filled in by WithPath, not by a printf call.
const char *const kExists = "File %s already exists. ";
const char *const kConfirmOverwrite = "File %s already exists.\nDo you want to overwrite it?";
const char *const kReadOnly = "The file is read-only.";
const char *const kConfirmReadOnly = "Do you want to replace it?";
// Item data role that marks a tree item whose subfolders have been added already; ExpandFolder
// tests it to avoid adding them twice.
constexpr int kItemEnumerated = Qt::UserRole + 1;

bool EqualNoCase(const std::string &a, const std::string &b)
{
    return port::namesEqualNoCase(a, b);
}

bool BeginsWithNoCase(const std::string &text, const std::string &head)
{
    return head.size() <= text.size() &&
           port::namesEqualNoCase(std::string_view(text).substr(0, head.size()), head);
}

// Replaces the first %s by plain text substitution, so percent signs within the path are not read
// as formats. A text without %s comes back unchanged.
std::string WithPath(const char *format, const std::string &path)
{
    std::string text = format;
    const std::string::size_type at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

// Strips backslashes from both ends and keeps the inner ones: "\DATA\SUB\" becomes "DATA\SUB" and
// "C:\" becomes "C:".
std::string TrimSeparators(std::string text)
{
    while (!text.empty() && text.front() == '\\')
        text.erase(0, 1);
    while (!text.empty() && text.back() == '\\')
        text.pop_back();
    return text;
}

// Reads a fixed-size field that may lack a terminating zero, hence strnlen with the field size.
// Only spaces are trimmed, and a field of nothing but spaces gives an empty string.
std::string Trimmed(const char *text, std::size_t size)
{
    std::string value(text, strnlen(text, size));
    const std::string::size_type first = value.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

// Keeps a record's address as a number in an item's data. The record is not owned, so it has to
// live as long as the item that refers to it.
QVariant PointerData(const void *pointer)
{
    return QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<quintptr>(pointer)));
}

// The way back from PointerData. T must be the type that was stored, as nothing checks it; an item
// without data converts to 0 and so gives null.
template <typename T> T *PointerOf(const QVariant &data)
{
    return reinterpret_cast<T *>(static_cast<quintptr>(data.toULongLong()));
}

// The module entries of a request; null entries left out.
std::vector<QVFILEDIALOGMODULE *> Entries(uint32_t count, QVFILEDIALOGMODULE **modules)
{
    std::vector<QVFILEDIALOGMODULE *> entries;
    for (uint32_t i = 0; modules != nullptr && i < count; ++i)
        if (modules[i] != nullptr)
            entries.push_back(modules[i]);
    return entries;
}

// The data types of a module with null entries left out. A null module or a null table gives an
// empty list, so callers can pass ChosenModule() unchecked.
std::vector<QVFILEDATATYPEINFO *> TypesOf(const QVFILEDIALOGMODULE *module)
{
    std::vector<QVFILEDATATYPEINFO *> types;
    for (uint32_t i = 0;
         module != nullptr && module->lppDataTypeInfo != nullptr && i < module->dwDataTypeCount; ++i)
        if (module->lppDataTypeInfo[i] != nullptr)
            types.push_back(module->lppDataTypeInfo[i]);
    return types;
}

bool HasText(const char *text)
{
    return text != nullptr && *text != '\0';
}

// An id of 0 stands for a caption that gets no object name. Qt's parent owns the label.
QLabel *MakeLabel(QWidget *parent, int id, const char *text, const QRect &geometry)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    if (id != 0)
        label->setObjectName(QString::number(id));
    label->setGeometry(geometry);
    return label;
}

// Gives a control the same id as object name and as control id, then hands it back so that
// creating and placing stay one expression.
template <typename Control> Control *Placed(Control *control, int id, const QRect &geometry)
{
    control->setObjectName(QString::number(id));
    QvCtSetControlId(control, id);
    control->setGeometry(geometry);
    return control;
}

// Stores the record's address with each title, so a list index leads back to its module even
// though null entries were skipped.
void FillTitles(CQvComboBox *box, const std::vector<QVFILEDIALOGMODULE *> &entries)
{
    for (QVFILEDIALOGMODULE *entry : entries)
        box->addItem(QString::fromStdString(QvAmHarrowin().GetChannelTitle(entry->hChannel, true, true)),
                     PointerData(entry));
}

} // namespace

// Adds "." and the extension unless the name already ends that way, whatever the case: "run" with
// "csv" becomes "run.csv", while "RUN.CSV" stays as it is. An empty extension changes nothing.
std::string AddFileExtension(const std::string &name, const std::string &extension)
{
    if (extension.empty())
        return name;
    const std::string tail = "." + extension;
    if (name.size() >= tail.size() && EqualNoCase(name.substr(name.size() - tail.size()), tail))
        return name;
    return name + tail;
}

// Read from the ini file on each call. The default is empty, which FillDataTypes takes as "exclude
// no module".
std::string QvFlExcludedModuleCode()
{
    return port::profileString(QvSysIniPath(), "FileDialog", "ExcludedModule", "");
}

// --- the common part ------------------------------------------------------------

CQvFlFileDlg::CQvFlFileDlg(QWidget *parent, CQvFlFileMng::Location *location)
    : CQvDialog(kTemplateId, parent),
      m_location(location != nullptr ? *location : CQvFlFileMng::RememberedLocation())
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Packs the colour with red in the lowest byte and blue in the third: red 212, green 208, blue
    // 200 gives 0x00C8D0D4.
    BackColor1 = BackColor2 = static_cast<uint32_t>(face.red() | (face.green() << 8) | (face.blue() << 16));
    setObjectName(QStringLiteral("File"));
    setFont(QFont(QStringLiteral("Arial"), 8));
    SetFrameStyle(QVGD_TITLE | QVGD_CLOSE_BOX | QVGD_BORDER);
    SetTitle(QStringLiteral("File"));
    // 367 x 224 dialog units, two pixels to the unit.
    resize(734, 448);

    MakeLabel(this, 0, "Drives", QRect(14, 30, 200, 18));
    m_drives = Placed(new CQvComboBox(1, this), 4056, QRect(14, 50, 240, 35));
    MakeLabel(this, 0, "File Name", QRect(270, 30, 200, 18));
    m_name = Placed(new CQvFileStringEditBox(this), 4055, QRect(270, 50, 405, 35));
    m_keyboard = Placed(new CQvButton(this), 4048, QRect(684, 50, 35, 35));
    m_keyboard->setText(QStringLiteral("..."));
    MakeLabel(this, 0, "Directories", QRect(14, 92, 200, 18));
    m_tree = Placed(new CQvTreeView(this), 4058, QRect(14, 112, 240, 260));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    MakeLabel(this, 0, "File List", QRect(270, 92, 200, 18));
    m_fileList = Placed(new CQvListBox(1, this), 4057, QRect(270, 112, 250, 260));
    m_fileList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rangeGroup = Placed(new QGroupBox(QStringLiteral("Range"), this), 4068, QRect(530, 92, 190, 90));
    m_all = Placed(new CQvRadioButton(1, this), 4060, QRect(542, 112, 170, 30));
    m_all->setText(QStringLiteral("All"));
    m_single = Placed(new CQvRadioButton(1, this), 4061, QRect(542, 144, 170, 30));
    m_single->setText(QStringLiteral("Single Module"));
    QvCtSetGroupStart(m_all, true);
    m_modulesLabel = MakeLabel(this, 1002, "Modules", QRect(530, 186, 190, 18));
    m_modules = Placed(new CQvComboBox(1, this), 4062, QRect(530, 204, 190, 35));
    m_dataTypeLabel = MakeLabel(this, 1003, "Data Type", QRect(530, 244, 190, 18));
    m_dataTypes = Placed(new CQvComboBox(1, this), 4063, QRect(530, 262, 190, 35));
    m_fileTypeLabel = MakeLabel(this, 1004, "File Type", QRect(530, 302, 190, 18));
    m_fileTypes = Placed(new CQvComboBox(1, this), 4064, QRect(530, 320, 190, 35));
    m_ok = Placed(new CQvButton(this), IDOK, QRect(530, 396, 90, 35));
    m_ok->setText(QStringLiteral("OK"));
    m_cancel = Placed(new CQvButton(this), IDCANCEL, QRect(630, 396, 90, 35));
    m_cancel->setText(QStringLiteral("Cancel"));

    // Qt emits this signal for changes made by code too. Without the Filling() test, clearing or
    // refilling a list would start the handler in the middle of the fill.
    connect(m_drives, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (!Filling())
            OnDriveChange(i);
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!Filling())
            OnFolderChange(item);
    });
    // No Filling() test here: loading subfolders changes no choice, and ExpandFolder's mark keeps
    // a repeated call from adding items twice.
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { OnFolderExpanding(item); });
    connect(m_fileList, &QListWidget::itemSelectionChanged, this, [this] {
        if (!Filling())
            OnFileChange();
    });
    connect(m_keyboard, &QPushButton::clicked, this, [this] { OnKeyboardButton(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The list and the radio button would use the Down key themselves, so the dialog has to see it
    // before they do.
    m_fileList->installEventFilter(this);
    m_single->installEventFilter(this);
}

// Offers the Down key to OnCursorKey. A nonzero answer means the focus was moved, and returning
// true then keeps the key from the widget; other events take the normal way.
bool CQvFlFileDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && OnCursorKey(key->key(), qobject_cast<QWidget *>(watched)) != 0)
            return true;
    }
    return CQvDialog::eventFilter(watched, event);
}

void CQvFlFileDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    UseFocusList = 1;
    FocusList = {m_drives, m_name,    m_keyboard,  m_tree,      m_fileList, m_all,
                 m_single, m_modules, m_dataTypes, m_fileTypes, m_ok,       m_cancel};
    m_name->setMaxLength(kNameLimit);
    // Trimming both parts lets them be joined with exactly one separator: "D:\" and "\DATA\"
    // become "D:\DATA".
    const std::string drive = TrimSeparators(m_location.drive);
    const std::string folder = drive + "\\" + TrimSeparators(m_location.folder);
    std::error_code error;
    // A remembered folder may have gone, for instance with a removed drive. The start then falls
    // back to the root of C:, and the file name is dropped because it belonged to the old folder.
    // The error_code form reports a failure without throwing.
    if (drive.empty() || !std::filesystem::is_directory(port::nativePath(folder), error)) {
        m_location.drive = "C:\\";
        m_location.folder = "\\";
        m_location.fileName.clear();
    }
    m_name->setAttribute(Qt::WA_InputMethodEnabled, false);
}

int CQvFlFileDlg::MessageBox(const std::string &text, const char *caption, uint32_t style)
{
    return AmIfMessageBox(WindowHandle(), text.c_str(), caption, style);
}

// Builds "C:\" from the letter stored as item data, not from the caption. Without a valid drive
// the result is empty.
std::string CQvFlFileDlg::GetDrivePath() const
{
    if (m_driveIndex < 0 || m_driveIndex >= m_drives->count())
        return "";
    const char letter = static_cast<char>(m_drives->itemData(m_driveIndex).toInt());
    return std::string(1, letter) + ":\\";
}

// Climbs to the root and puts each name in front, ending in a backslash: SUB under DATA gives
// "DATA\SUB\". The root itself is left out because its text is the drive caption, so the root and
// null both give "".
std::string CQvFlFileDlg::GetItemPath(const QTreeWidgetItem *item) const
{
    std::string path;
    for (; item != nullptr && item->parent() != nullptr; item = item->parent())
        path = item->text(0).toStdString() + "\\" + path;
    return path;
}

// Selects the first drive that matches, ignoring case. With no match the index stays -1, and
// FillFolders then leaves the tree empty.
void CQvFlFileDlg::FillDrives(const std::string &drive)
{
    BeginFill();
    m_drives->clear();
    m_driveIndex = -1;
    for (const QvFlDriveEntry &entry : CQvFlFiler::GetDrives()) {
        // The first character of the path is stored as the drive letter, so an entry's path must
        // not be empty.
        m_drives->addItem(QString::fromStdString(entry.name), static_cast<int>(entry.path.front()));
        if (m_driveIndex < 0 && EqualNoCase(entry.path, drive))
            m_driveIndex = m_drives->count() - 1;
    }
    EndFill();
}

// Adds one level of subfolders below the item, once. The path is built from the chosen drive, so
// m_driveIndex must be set before.
void CQvFlFileDlg::ExpandFolder(QTreeWidgetItem *item)
{
    if (item == nullptr || item->data(0, kItemEnumerated).toInt() == 1)
        return;
    for (const QvFlFolderEntry &folder : CQvFlFiler::GetFolders(GetDrivePath() + GetItemPath(item)))
        new QTreeWidgetItem(item, QStringList{QString::fromStdString(folder.name)});
    // Set even when nothing was found, so that a folder without subfolders is not read again.
    item->setData(0, kItemEnumerated, 1);
}

// Rebuilds the tree and walks down to the given folder, one level per pass. For "DATA\SUB\" the
// first pass finds "DATA\" as a leading part and goes on there; the second finds the full match
// and selects it. If the folder is missing, the root stays chosen, not the nearest parent that
// exists.
void CQvFlFileDlg::FillFolders(const std::string &folder)
{
    BeginFill();
    m_tree->clear();
    // Clearing the tree deletes its items, so the old pointer must not be kept.
    m_chosenItem = nullptr;
    if (m_driveIndex >= 0) {
        auto *root = new QTreeWidgetItem(m_tree, QStringList{m_drives->itemText(m_driveIndex)});
        ExpandFolder(root);
        root->setExpanded(true);
        m_chosenItem = root;
        QTreeWidgetItem *current = root;
        while (current != nullptr) {
            QTreeWidgetItem *next = nullptr;
            bool found = false;
            for (int i = 0; i < current->childCount(); ++i) {
                QTreeWidgetItem *child = current->child(i);
                // Loading each child's own subfolders lets the tree know whether that child can be
                // opened.
                ExpandFolder(child);
                const std::string path = GetItemPath(child);
                if (EqualNoCase(path, folder)) {
                    m_chosenItem = child;
                    found = true;
                    break;
                }
                // Paths end in a backslash, so "DATA\" is not taken for the start of "DATA2\".
                if (next == nullptr && BeginsWithNoCase(folder, path))
                    next = child;
            }
            if (found)
                break;
            current = next;
        }
    }
    EndFill();
}

// Lists the files of the chosen folder that pass m_filters and selects the given name if it is
// among them, ignoring case. The name member then takes the spelling that was passed in. With
// null, or a name that is not listed, both selection and name end up empty.
void CQvFlFileDlg::FillFiles(const char *name)
{
    BeginFill();
    m_fileList->clear();
    m_fileIndex = -1;
    m_fileName.clear();
    const std::string given = name != nullptr ? name : "";
    for (const QvFlFileEntry &file : CQvFlFiler::GetFiles(GetDrivePath() + GetFolderPath(), m_filters)) {
        m_fileList->addItem(QString::fromStdString(file.name));
        if (m_fileIndex < 0 && !given.empty() && EqualNoCase(file.name, given)) {
            m_fileIndex = m_fileList->count() - 1;
            m_fileName = given;
        }
    }
    EndFill();
}

// Pushes the members to the widgets inside a fill, so that the signals this raises do not call the
// change handlers again.
void CQvFlFileDlg::UpdateControls()
{
    BeginFill();
    m_drives->setCurrentIndex(m_driveIndex);
    if (m_chosenItem != nullptr) {
        m_tree->setCurrentItem(m_chosenItem);
        m_tree->SetItemSelection(m_chosenItem, QVCT_TVIS_SELECTED, QVCT_TVIS_SELECTED);
        m_tree->scrollToItem(m_chosenItem);
    }
    m_fileList->setCurrentRow(m_fileIndex);
    // The list's current row and its selection are separate things in Qt, so the selection is
    // cleared explicitly when no file is chosen.
    if (m_fileIndex < 0)
        m_fileList->clearSelection();
    m_name->setText(QString::fromStdString(m_fileName));
    m_modules->setCurrentIndex(m_moduleIndex);
    m_dataTypes->setCurrentIndex(m_dataTypeIndex);
    m_fileTypes->setCurrentIndex(m_fileTypeIndex);
    m_all->setChecked(m_range == 0);
    m_single->setChecked(m_range == 1);
    EndFill();
}

// Overwrites all choice members from the widgets. A change handler must therefore save the old
// value before calling this, since the widget already shows the new one.
void CQvFlFileDlg::ReadControls()
{
    m_driveIndex = m_drives->currentIndex();
    // Without a current tree item the earlier choice is kept.
    if (QTreeWidgetItem *item = m_tree->currentItem())
        m_chosenItem = item;
    const QListWidgetItem *file = m_fileList->currentItem();
    // A row can be current without being selected, and only a selected one counts as chosen.
    m_fileIndex = file != nullptr && file->isSelected() ? m_fileList->currentRow() : -1;
    m_fileName = m_name->text().toStdString();
    m_moduleIndex = m_modules->currentIndex();
    m_dataTypeIndex = m_dataTypes->currentIndex();
    m_fileTypeIndex = m_fileTypes->currentIndex();
    m_range = m_all->isChecked() ? 0 : 1;
}

void CQvFlFileDlg::OnDriveChange(int index)
{
    // Saved first: ReadControls already brings in the new index, and comparing after it would find
    // no change.
    const int old = m_driveIndex;
    ReadControls();
    m_driveIndex = index;
    if (index == old)
        return;
    // An empty folder matches no child, so the new drive starts at its root.
    FillFolders("");
    FillFiles(nullptr);
    UpdateControls();
}

void CQvFlFileDlg::OnFolderChange(QTreeWidgetItem *item)
{
    // Compared before ReadControls, which would itself set m_chosenItem to the new item. Null can
    // arrive when the tree loses its current item.
    if (item == nullptr || item == m_chosenItem)
        return;
    ReadControls();
    m_chosenItem = item;
    FillFiles(nullptr);
    UpdateControls();
}

// Loads one level ahead: when a folder opens, its children get their own subfolders and can show
// whether they open further.
void CQvFlFileDlg::OnFolderExpanding(QTreeWidgetItem *item)
{
    for (int i = 0; item != nullptr && i < item->childCount(); ++i)
        ExpandFolder(item->child(i));
}

void CQvFlFileDlg::OnFileChange()
{
    ReadControls();
    // When the selection is gone, the name in the edit box stays as it was.
    if (m_fileIndex >= 0)
        m_fileName = m_fileList->item(m_fileIndex)->text().toStdString();
    UpdateControls();
}

void CQvFlFileDlg::OnKeyboardButton()
{
    ReadControls();
    // The buffer starts zeroed and at most 250 bytes are copied, so the text is terminated even
    // when the name is longer. The 251 passed on leaves room for the same 250 bytes and the zero.
    std::vector<char> buffer(255, '\0');
    std::strncpy(buffer.data(), m_fileName.c_str(), 250);
    // A zero result leaves the name as it was.
    if (AmIfInputString(WindowHandle(), buffer.data(), 251) == 0)
        return;
    m_fileName = buffer.data();
    m_name->setText(QString::fromStdString(m_fileName));
}

void CQvFlFileDlg::OnOK()
{
    ConfirmCommon();
}

// The common last step of both dialogs: stores drive, folder and name as the location and closes.
// It reads the widgets again, so a name changed in code must also be in the edit box by now or the
// change is lost.
void CQvFlFileDlg::ConfirmCommon()
{
    // In another input mode the call does nothing and the dialog stays open.
    if (QvCtInputMode() != 1)
        return;
    ReadControls();
    m_location.drive = GetDrivePath();
    m_location.folder = GetFolderPath();
    m_location.fileName = m_fileName;
    QDialog::accept();
}

// --- open -----------------------------------------------------------------------

CQvFlOpenDlg::CQvFlOpenDlg(QVFILEOPENDIALOGINFO *request, QWidget *parent, CQvFlFileMng::Location *location)
    : CQvFlFileDlg(parent, location), m_request(request)
{
    // The module decides which extensions are listed, so a new one refills the files. Passing null
    // drops the selected file, which may not fit the new filters.
    connect(m_modules, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (Filling() || index == m_moduleIndex)
            return;
        ReadControls();
        m_moduleIndex = index;
        FillFiles(nullptr);
        UpdateControls();
    });
}

// Gives the caller's own record, not a copy, or null when no module is chosen.
QVFILEDIALOGMODULE *CQvFlOpenDlg::ChosenModule() const
{
    return m_moduleIndex >= 0 && m_moduleIndex < m_modules->count()
               ? PointerOf<QVFILEDIALOGMODULE>(m_modules->itemData(m_moduleIndex))
               : nullptr;
}

void CQvFlOpenDlg::OnInitDialog()
{
    CQvFlFileDlg::OnInitDialog();
    SetTitle(QStringLiteral("Open"));
    // The name can't be typed here; it comes from the remembered location or from the file list.
    m_name->setEnabled(false);
    m_keyboard->hide();
    m_rangeGroup->hide();
    m_all->hide();
    m_single->hide();
    for (QWidget *hidden :
         std::initializer_list<QWidget *>{m_dataTypeLabel, m_dataTypes, m_fileTypeLabel, m_fileTypes})
        hidden->hide();
    const bool showModule = m_request->bShowModule != 0;
    m_modulesLabel->setVisible(showModule);
    m_modules->setVisible(showModule);
    // Modules come first because FillFiles takes its filters from the chosen one; files come last
    // because they also need the drive and the folder.
    FillModules();
    FillDrives(m_location.drive);
    FillFolders(m_location.folder);
    FillFiles(m_location.fileName.c_str());
    UpdateControls();
}

void CQvFlOpenDlg::FillModules()
{
    BeginFill();
    m_modules->clear();
    FillTitles(m_modules, Entries(m_request->dwModuleCount, m_request->lppModule));
    m_moduleIndex = m_modules->count() > 0 ? 0 : -1;
    EndFill();
}

// Collects the extensions of the chosen module's types that may be opened. A kind counts only with
// both its flag and a nonempty extension: a type with binary "bin" and CSV "csv" gives two
// filters. Without a module the filter list is empty.
void CQvFlOpenDlg::FillFiles(const char *name)
{
    m_filters.clear();
    if (const QVFILEDIALOGMODULE *module = ChosenModule()) {
        for (const QVFILEDATATYPEINFO *type : TypesOf(module)) {
            if (type->bOpenEnable == 0)
                continue;
            if (type->bBinaryFileType != 0 && HasText(type->lpszBinaryFileExtension))
                m_filters.emplace_back(type->lpszBinaryFileExtension);
            if (type->bCSVFileType != 0 && HasText(type->lpszCSVFileExtension))
                m_filters.emplace_back(type->lpszCSVFileExtension);
            if (type->bTextFileType != 0 && HasText(type->lpszTextFileExtension))
                m_filters.emplace_back(type->lpszTextFileExtension);
        }
    }
    CQvFlFileDlg::FillFiles(name);
}

void CQvFlOpenDlg::OnOK()
{
    ReadControls();
    if (m_fileName.empty())
        return;
    const std::string path = GetDrivePath() + GetFolderPath() + m_fileName;
    // The record holds 260 bytes with the terminating zero.
    if (path.size() >= sizeof m_request->szFilePath) {
        MessageBox(kQvFlNameTooLong, "Open", MB_OK | MB_ICONERROR);
        return;
    }
    // A missing file is refused outright unless the request allows it. If it does,
    // bConfirmNotExist decides whether the user is asked first, and any answer but yes keeps the
    // dialog open.
    if (!CQvFlFiler::IsFile(path)) {
        if (m_request->bAllowNotExist == 0) {
            MessageBox(kNotExist, "Open", MB_OK | MB_ICONWARNING);
            return;
        }
        if (m_request->bConfirmNotExist != 0 &&
            MessageBox(kConfirmNotExist, "Open", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // Path, channel and data type are stored before the check callback runs, because the callback
    // gets the request itself. If it answers 0 the dialog stays open with these values already in
    // the record.
    port::copyPath(m_request->szFilePath, sizeof m_request->szFilePath, path);
    const QVFILEDIALOGMODULE *module = ChosenModule();
    m_request->hSelectChannel = module != nullptr ? module->hChannel : nullptr;
    m_request->stDataType = QVFILEDATATYPEINFO{};
    m_request->stDataType.bOpenEnable = 1;
    if (m_request->lpfnCheck == nullptr ||
        m_request->lpfnCheck(WindowHandle(), m_request, m_request->dwUserData) != 0)
        ConfirmCommon();
}

// Down in the file list moves on to the module list if that can be used. 1 tells the event filter
// to swallow the key; 0 leaves it to the list.
int32_t CQvFlOpenDlg::OnCursorKey(int key, QWidget *focus)
{
    if (key == Qt::Key_Down && focus == m_fileList && m_modules->isVisible() && m_modules->isEnabled()) {
        m_modules->setFocus(Qt::TabFocusReason);
        return 1;
    }
    return 0;
}

// --- save -----------------------------------------------------------------------

CQvFlSaveDlg::CQvFlSaveDlg(QVFILESAVEDIALOGINFO *request, QWidget *parent, CQvFlFileMng::Location *location)
    : CQvFlFileDlg(parent, location), m_request(request)
{
    // Switching makes one button go off and the other go on. Reacting to "on" alone gives one
    // range change for each switch.
    connect(m_all, &QAbstractButton::toggled, this, [this](bool on) {
        if (on && !Filling())
            OnRangeChange(0);
    });
    connect(m_single, &QAbstractButton::toggled, this, [this](bool on) {
        if (on && !Filling())
            OnRangeChange(1);
    });
    connect(m_modules, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (!Filling())
            OnModuleChange(index);
    });
    connect(m_dataTypes, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (!Filling())
            OnDataTypeChange(index);
    });
    connect(m_fileTypes, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (!Filling())
            OnFileTypeChange(index);
    });
}

QVFILEDIALOGMODULE *CQvFlSaveDlg::ChosenModule() const
{
    return m_moduleIndex >= 0 && m_moduleIndex < m_modules->count()
               ? PointerOf<QVFILEDIALOGMODULE>(m_modules->itemData(m_moduleIndex))
               : nullptr;
}

QVFILEDATATYPEINFO *CQvFlSaveDlg::ChosenDataType() const
{
    return m_dataTypeIndex >= 0 && m_dataTypeIndex < m_dataTypes->count()
               ? PointerOf<QVFILEDATATYPEINFO>(m_dataTypes->itemData(m_dataTypeIndex))
               : nullptr;
}

// The item data points to the request's own extension text. No file type, or a null extension,
// gives an empty string.
std::string CQvFlSaveDlg::ChosenExtension() const
{
    if (m_fileTypeIndex < 0 || m_fileTypeIndex >= m_fileTypes->count())
        return "";
    const char *extension = PointerOf<const char>(m_fileTypes->itemData(m_fileTypeIndex));
    return extension != nullptr ? extension : "";
}

void CQvFlSaveDlg::OnInitDialog()
{
    CQvFlFileDlg::OnInitDialog();
    SetTitle(QStringLiteral("Save"));
    m_modulesLabel->setVisible(m_request->bShowModule != 0);
    m_modules->setVisible(m_request->bShowModule != 0);
    m_dataTypeLabel->setVisible(m_request->bShowDataType != 0);
    m_dataTypes->setVisible(m_request->bShowDataType != 0);
    m_fileTypeLabel->setVisible(m_request->bShowFileType != 0);
    m_fileTypes->setVisible(m_request->bShowFileType != 0);
    const bool showRange = m_request->bShowRange != 0;
    m_rangeGroup->setVisible(showRange);
    m_all->setVisible(showRange);
    m_single->setVisible(showRange);
    // Range 0 is all modules and 1 a single one. It must be set before the fills, as FillModules
    // and FillDataTypes branch on it.
    m_range = m_request->bAllModule != 0 ? 0 : 1;
    // Each fill depends on the one before: the module gives the data types, the data type the file
    // types, and the file type the extension that filters the files.
    FillModules();
    FillDataTypes();
    FillFileTypes();
    FillDrives(m_location.drive);
    FillFolders(m_location.folder);
    FillFiles(m_location.fileName.c_str());
    UpdateControls();
}

// For all modules the list stays empty and disabled with index -1, so ChosenModule() gives null
// and OnOK stores no channel.
void CQvFlSaveDlg::FillModules()
{
    BeginFill();
    m_modules->clear();
    m_moduleIndex = -1;
    if (m_range == 1) {
        FillTitles(m_modules, Entries(m_request->dwModuleCount, m_request->lppModule));
        m_moduleIndex = m_modules->count() > 0 ? 0 : -1;
    }
    m_modules->setEnabled(m_range == 1);
    EndFill();
}

// For a single module, lists its types that can be saved. For all modules, merges the types of
// every entry: IDs 1 and 2 from one module and 2 and 3 from the next are listed as 1, 2, 3.
void CQvFlSaveDlg::FillDataTypes()
{
    BeginFill();
    m_dataTypes->clear();
    m_dataTypeIndex = -1;
    auto add = [this](QVFILEDATATYPEINFO *type) {
        m_dataTypes->addItem(
            QString::fromUtf8(type->lpszDataTypeName != nullptr ? type->lpszDataTypeName : ""),
            PointerData(type));
    };
    if (m_range == 1) {
        for (QVFILEDATATYPEINFO *type : TypesOf(ChosenModule()))
            if (type->bSaveEnable != 0)
                add(type);
    } else {
        const std::string excluded = QvFlExcludedModuleCode();
        std::vector<uint32_t> listed;
        for (QVFILEDIALOGMODULE *entry : Entries(m_request->dwModuleCount, m_request->lppModule)) {
            std::string moduleName;
            // Any null on the way to the module name leaves it empty, and an empty name does not
            // match the excluded code.
            if (const QVCHANNELINFO *info = AmIfGetChannelInfo(entry->hChannel);
                info != nullptr && info->lpSlotInfo != nullptr && info->lpSlotInfo->lpModuleInfo != nullptr)
                moduleName = Trimmed(info->lpSlotInfo->lpModuleInfo->szModuleName,
                                     sizeof info->lpSlotInfo->lpModuleInfo->szModuleName);
            // Compares the start of the name, with case: the code "AB" covers "AB12" but not "A"
            // or "ab12". The test for an empty code is needed because an empty text would match
            // every name.
            const bool excludedModule =
                !excluded.empty() && moduleName.compare(0, excluded.size(), excluded) == 0;
            for (QVFILEDATATYPEINFO *type : TypesOf(entry)) {
                // An excluded module still contributes the types that carry the all-modules flag.
                if (type->bSaveEnable == 0 || (excludedModule && type->bAllModule == 0))
                    continue;
                // The first module to offer an ID supplies the record, so its name and extensions
                // are the ones used.
                if (std::find(listed.begin(), listed.end(), type->dwDataTypeID) != listed.end())
                    continue;
                listed.push_back(type->dwDataTypeID);
                add(type);
            }
        }
    }
    m_dataTypeIndex = m_dataTypes->count() > 0 ? 0 : -1;
    // Disabled only for a single range without a module. With all modules the list stays enabled
    // even if it is empty.
    m_dataTypes->setEnabled(!(m_range == 1 && m_moduleIndex < 0));
    EndFill();
}

// Offers the kinds the data type has flags for, in the fixed order binary, CSV, text, and chooses
// the first. The extension pointer goes along as item data, where ChosenExtension() finds it.
void CQvFlSaveDlg::FillFileTypes()
{
    BeginFill();
    m_fileTypes->clear();
    m_fileTypeIndex = -1;
    if (const QVFILEDATATYPEINFO *type = ChosenDataType()) {
        if (type->bBinaryFileType != 0)
            m_fileTypes->addItem(QStringLiteral("Binary"), PointerData(type->lpszBinaryFileExtension));
        if (type->bCSVFileType != 0)
            m_fileTypes->addItem(QStringLiteral("CSV"), PointerData(type->lpszCSVFileExtension));
        if (type->bTextFileType != 0)
            m_fileTypes->addItem(QStringLiteral("Text"), PointerData(type->lpszTextFileExtension));
    }
    m_fileTypeIndex = m_fileTypes->count() > 0 ? 0 : -1;
    m_fileTypes->setEnabled(ChosenDataType() != nullptr);
    EndFill();
}

// Filters the list by the chosen extension. With a name it selects that file; with null, after a
// change of choice, it works out a new name from the current one. Going from "csv" to "bin" for
// one module turns "run.csv" into "run.bin", while "run.v2" becomes "run.v2.bin" because ".v2" was
// not the previous type's extension. For all modules, "run.csv" becomes plain "run".
void CQvFlSaveDlg::FillFiles(const char *name)
{
    const std::string extension = ChosenExtension();
    m_filters.clear();
    if (!extension.empty())
        m_filters.push_back(extension);
    if (name != nullptr) {
        CQvFlFileDlg::FillFiles(name);
    } else {
        // The name keeps its base name; its own extension comes back unless
        // it was the previous file type's, and one module adds the new one.
        std::string current = m_fileName;
        const std::string::size_type slash = current.find_last_of("\\/");
        if (slash != std::string::npos)
            current.erase(0, slash + 1);
        const std::string::size_type dot = current.rfind('.');
        const std::string own = dot != std::string::npos ? current.substr(dot) : "";
        std::string next = dot != std::string::npos ? current.substr(0, dot) : current;
        // With an empty base name or no file type, nothing is added and the name stays without an
        // extension.
        if (!next.empty() && m_fileTypeIndex >= 0) {
            if (!EqualNoCase(own, m_previousExtension))
                next += own;
            if (m_range == 1)
                next += "." + extension;
        }
        CQvFlFileDlg::FillFiles(next.c_str());
        // The call above empties m_fileName when no such file is listed, which is normal for a new
        // name, so the name is put back.
        m_fileName = next;
    }
    // Kept with its dot, because it is compared with the part of the name that starts at the dot.
    m_previousExtension = m_fileTypeIndex >= 0 ? "." + extension : "";
}

void CQvFlSaveDlg::OnRangeChange(int range)
{
    // Saved before ReadControls, which already takes the new state of the radio buttons.
    const int old = m_range;
    ReadControls();
    m_range = range;
    if (range == old)
        return;
    // The range is at the top of the chain, so all lists below it are rebuilt, in order of
    // dependence. The handlers that follow start further down the same chain.
    FillModules();
    FillDataTypes();
    FillFileTypes();
    FillFiles(nullptr);
    UpdateControls();
}

void CQvFlSaveDlg::OnModuleChange(int index)
{
    const int old = m_moduleIndex;
    ReadControls();
    // Must be set before FillDataTypes, which looks up the chosen module by this index.
    m_moduleIndex = index;
    if (index == old)
        return;
    FillDataTypes();
    FillFileTypes();
    FillFiles(nullptr);
    UpdateControls();
}

void CQvFlSaveDlg::OnDataTypeChange(int index)
{
    const int old = m_dataTypeIndex;
    ReadControls();
    m_dataTypeIndex = index;
    if (index == old)
        return;
    // Modules and data types stay as they are; the file types and the files depend on this choice.
    FillFileTypes();
    FillFiles(nullptr);
    UpdateControls();
}

void CQvFlSaveDlg::OnFileTypeChange(int index)
{
    const int old = m_fileTypeIndex;
    ReadControls();
    m_fileTypeIndex = index;
    if (index == old)
        return;
    FillFiles(nullptr);
    UpdateControls();
}

// Fills the request from the choices, then tests the path. A refusal along the way returns with
// the dialog open and the fields written so far left in the record.
void CQvFlSaveDlg::OnOK()
{
    ReadControls();
    if (m_fileName.empty())
        return;
    if (QvFlHasForbiddenCharacter(m_fileName)) {
        MessageBox(kQvFlForbiddenCharacters, "Save", MB_OK | MB_ICONERROR);
        return;
    }
    const bool all = m_range == 0;
    m_request->bAllModule = all ? 1 : 0;
    const QVFILEDIALOGMODULE *module = ChosenModule();
    m_request->hSelectChannel = module != nullptr ? module->hChannel : nullptr;
    QVFILEDATATYPEINFO &out = m_request->stDataType;
    // Cleared first, so that flags and extensions from an earlier attempt do not remain beside the
    // new ones.
    out = QVFILEDATATYPEINFO{};
    const std::string extension = ChosenExtension();
    if (const QVFILEDATATYPEINFO *type = ChosenDataType()) {
        out.dwDataTypeID = type->dwDataTypeID;
        out.lpszDataTypeName = type->lpszDataTypeName;
        if (m_fileTypeIndex >= 0) {
            // The kind is found by comparing extensions, not by the list index. The three tests
            // are independent, so kinds that share an extension are all flagged.
            if (HasText(type->lpszBinaryFileExtension) &&
                EqualNoCase(type->lpszBinaryFileExtension, extension)) {
                out.bBinaryFileType = 1;
                out.lpszBinaryFileExtension = type->lpszBinaryFileExtension;
            }
            if (HasText(type->lpszCSVFileExtension) && EqualNoCase(type->lpszCSVFileExtension, extension)) {
                out.bCSVFileType = 1;
                out.lpszCSVFileExtension = type->lpszCSVFileExtension;
            }
            if (HasText(type->lpszTextFileExtension) && EqualNoCase(type->lpszTextFileExtension, extension)) {
                out.bTextFileType = 1;
                out.lpszTextFileExtension = type->lpszTextFileExtension;
            }
        }
    }
    out.bSaveEnable = 1;
    out.bOpenEnable = 0;
    out.bAllModule = m_request->bAllModule;
    // A single file gets its extension here; for all modules the name is stored as entered.
    if (!all) {
        const std::string named = AddFileExtension(m_fileName, extension);
        if (named != m_fileName) {
            m_fileName = named;
            // Needed because ConfirmCommon reads the name back from the edit box; without this the
            // remembered name would lack the extension.
            m_name->setText(QString::fromStdString(named));
        }
    }
    const std::string path = GetDrivePath() + GetFolderPath() + m_fileName;
    // A single path may have up to 255 bytes. For all modules, room for the extension and 11 bytes
    // more is kept free: with "csv" that is 14, so the path may have up to 241.
    if (path.size() + (all ? extension.size() + 11 : 0) >= 256) {
        MessageBox(kQvFlNameTooLong, "Save", MB_OK | MB_ICONERROR);
        return;
    }
    port::copyPath(m_request->szFilePath, sizeof m_request->szFilePath, path);
    // The tests for an existing file apply to a single file only; with all modules they are
    // skipped.
    if (!all && CQvFlFiler::IsFile(path)) {
        if (m_request->bAllowOverwrite == 0) {
            MessageBox(WithPath(kExists, path), "Save", MB_OK | MB_ICONWARNING);
            return;
        }
        if (m_request->bConfirmOverwrite != 0 &&
            MessageBox(WithPath(kConfirmOverwrite, path), "Save", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // Reached after overwriting was allowed and, where asked, confirmed. A read-only file then
        // needs its own permission and perhaps a second yes.
        if ((CQvFlFiler::GetFileAttributes(path) & CQvFlFiler::ATTRIBUTE_READONLY) != 0) {
            if (m_request->bAllowReadOnly == 0) {
                MessageBox(kReadOnly, "Save", MB_OK | MB_ICONWARNING);
                return;
            }
            if (m_request->bConfirmReadOnly != 0 &&
                MessageBox(kConfirmReadOnly, "Save", MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
        }
    }
    // The callback gets the request with all results in place. An answer of 0 keeps the dialog
    // open; without a callback the choice is accepted.
    if (m_request->lpfnCheck == nullptr ||
        m_request->lpfnCheck(WindowHandle(), m_request, m_request->dwUserData) != 0)
        ConfirmCommon();
}

int32_t CQvFlSaveDlg::OnCursorKey(int key, QWidget *focus)
{
    if (key != Qt::Key_Down || !m_dataTypes->isVisible() || !m_dataTypes->isEnabled())
        return 0;
    // Down moves to the data types from "Single Module" when the module list is disabled, or from
    // the file list when neither modules nor range are shown. Otherwise 0 leaves the key to the
    // widget.
    const bool fromSingle = focus == m_single && !m_modules->isEnabled();
    const bool fromList = focus == m_fileList && !m_modules->isVisible() && !m_rangeGroup->isVisible();
    if (!fromSingle && !fromList)
        return 0;
    m_dataTypes->setFocus(Qt::TabFocusReason);
    return 1;
}
