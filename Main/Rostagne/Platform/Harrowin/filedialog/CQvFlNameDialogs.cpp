/*
 * Implements the small dialogs around file names: typing a name, picking one from a folder's
 * files, and showing progress, along with the name checks they use. The two name dialogs are built
 * in their constructors and finished in OnInitDialog(), and they leave the result in m_fileName
 * before ending through QDialog::accept(). Name boxes empty themselves when a character outside
 * ASCII appears. The selection dialog gets its files from CQvFlFiler, so its folder and extension
 * must be set before OnInitDialog() runs. The progress window has no buttons of its own and is
 * driven by its caller through SetRange() and SetPos().
 */
#include "CQvFlNameDialogs.h"

#include "AmIf.h"
#include "CQvButtons.h"
#include "CQvCtCtrlBase.h"
#include "CQvFlFiler.h"

#include "port/msgbox.h"
#include "port/system_action.h"

#include <QApplication>
#include <QLabel>
#include <QShowEvent>

#include <cstring>
#include <vector>

// Keep this list in step with the set searched by QvFlHasForbiddenCharacter(), or the message will
// not match what is refused.
const char *const kQvFlForbiddenCharacters =
    "A file name cannot contain any of the following characters \\ / : * ? \" < > |";
const char *const kQvFlNameTooLong = "File name is too long.";

namespace
{

uint32_t ButtonFace()
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Packs the colour with red in the lowest byte, the reverse of Qt's own RGB order: red 0x10,
    // green 0x20, blue 0x30 gives 0x302010.
    return static_cast<uint32_t>(face.red() | (face.green() << 8) | (face.blue() << 16));
}

// The id serves both as the object name, in decimal, and as the control id. The button belongs to
// `parent`, which deletes it, so callers keep plain pointers.
CQvPanelButton *MakeButton(QWidget *parent, int id, const QString &text, const QRect &geometry)
{
    auto *button = new CQvPanelButton(0, parent);
    button->setText(text);
    button->setObjectName(QString::number(id));
    QvCtSetControlId(button, id);
    button->setGeometry(geometry);
    return button;
}

void SetUpManagerDialog(CQvDialog &dialog, int pointSize)
{
    dialog.BackColor1 = dialog.BackColor2 = ButtonFace();
    dialog.setFont(QFont(QStringLiteral("Arial"), pointSize));
    dialog.SetFrameStyle(QVGD_TITLE | QVGD_CLOSE_BOX | QVGD_BORDER);
}

} // namespace

bool QvFlHasForbiddenCharacter(const std::string &name)
{
    return name.find_first_of("\\/:*?\"<>|") != std::string::npos;
}

bool QvFlHasMultibyte(const QString &text)
{
    // Looks at UTF-16 units, so a character beyond the basic plane is caught too, as both its
    // surrogates are far above 0x80.
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return true;
    return false;
}

void QvFlOpenSaveFolder(const std::string &folder)
{
    if (folder.empty())
        return;
    port::runSystemAction(port::SystemAction::OpenFolder, {folder}, 0);
}

// --- name boxes -------------------------------------------------------------

CQvMultibyteLessEditBox::CQvMultibyteLessEditBox(QWidget *parent) : QLineEdit(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(this, &QLineEdit::textChanged, this, [this] { OnChange(); });
}

void CQvMultibyteLessEditBox::OnChange()
{
    // One such character empties the whole box, not just itself. clear() emits textChanged and so
    // calls this handler again, but the empty text passes the test and the recursion stops there.
    if (QvFlHasMultibyte(text()))
        clear();
}

CQvFileStringEditBox::CQvFileStringEditBox(QWidget *parent) : CQvStringEditBox(1, parent)
{
    // Switching the input method off stops composed input, but pasted or programmatically set text
    // still arrives, which is why OnChange() checks as well.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(this, &QLineEdit::textChanged, this, [this] { OnChange(); });
}

void CQvFileStringEditBox::OnChange()
{
    if (QvFlHasMultibyte(text()))
        clear();
}

// --- file name input ----------------------------------------------------------

CQvFlFileNameInputDlg::CQvFlFileNameInputDlg(QWidget *parent) : CQvDialog(kTemplateId, parent)
{
    setObjectName(QStringLiteral("FileNameInput"));
    SetUpManagerDialog(*this, 10);
    // 329 x 72 dialog units, two pixels to the unit.
    resize(658, 144);
    m_nameBox = new CQvMultibyteLessEditBox(this);
    m_nameBox->setObjectName(QStringLiteral("4055"));
    QvCtSetControlId(m_nameBox, 4055);
    m_nameBox->setGeometry(14, 40, 586, 35);
    m_keyboard = MakeButton(this, 4048, QStringLiteral("..."), QRect(608, 40, 35, 35));
    m_openFolder = MakeButton(this, 4155, QStringLiteral("Open Save Folder"), QRect(14, 94, 190, 35));
    m_ok = MakeButton(this, IDOK, QStringLiteral("OK"), QRect(538, 94, 105, 35));
    connect(m_keyboard, &QPushButton::clicked, this, [this] { OnKeyboardButton(); });
    connect(m_openFolder, &QPushButton::clicked, this, [this] { OnOpenSaveFolder(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

void CQvFlFileNameInputDlg::SetFileName(const std::string &name)
{
    m_fileName = name;
    // Setting the text runs the box's OnChange(), so a name with characters outside ASCII leaves
    // the box empty.
    m_nameBox->setText(QString::fromStdString(name));
}

void CQvFlFileNameInputDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    UseFocusList = 1;
    FocusList = {m_ok, m_nameBox, m_keyboard, m_openFolder};
    QFont bold = font();
    bold.setBold(true);
    bold.setStyleStrategy(QFont::PreferAntialias);
    m_nameBox->setFont(bold);
    // These sizes repeat those given in the constructor; change both places together, or the later
    // one wins.
    m_keyboard->resize(35, 35);
    m_ok->resize(105, 35);
    m_nameBox->setAttribute(Qt::WA_InputMethodEnabled, false);
}

void CQvFlFileNameInputDlg::OnKeyboardButton()
{
    // UpdateData() comes first because the buffer is filled from m_fileName, not from the box.
    UpdateData();
    std::vector<char> buffer(kKeyboardSize, '\0');
    // Copies at most size - 1 bytes into a zeroed buffer, so the last byte stays 0 and a longer
    // name is cut but still terminated.
    std::strncpy(buffer.data(), m_fileName.c_str(), buffer.size() - 1);
    // A result of 0 leaves the name and the box as they were.
    if (AmIfInputString(WindowHandle(), buffer.data(), static_cast<uint32_t>(buffer.size())) == 0)
        return;
    SetFileName(buffer.data());
}

void CQvFlFileNameInputDlg::OnOpenSaveFolder()
{
    QvFlOpenSaveFolder(m_saveFolder);
}

// Each refusal returns without ending the dialog, so the user can correct the name. An empty name
// is refused without a message. The dialog ends only when all three checks pass.
void CQvFlFileNameInputDlg::OnOK()
{
    UpdateData();
    if (m_fileName.empty())
        return;
    if (QvFlHasForbiddenCharacter(m_fileName)) {
        AmIfMessageBox(WindowHandle(), kQvFlForbiddenCharacters, "", MB_OK | MB_ICONERROR);
        return;
    }
    // The length is counted in bytes, and a name of exactly kNameLimit bytes is already too long;
    // the longest accepted has kNameLimit - 1.
    if (m_fileName.size() >= kNameLimit) {
        AmIfMessageBox(WindowHandle(), kQvFlNameTooLong, "", MB_OK | MB_ICONERROR);
        return;
    }
    QDialog::accept();
}

// --- file name selection ------------------------------------------------------

CQvFlFileNameSelectDlg::CQvFlFileNameSelectDlg(QWidget *parent) : CQvDialog(kTemplateId, parent)
{
    setObjectName(QStringLiteral("FileNameSelect"));
    SetUpManagerDialog(*this, 10);
    // 367 x 197 dialog units.
    resize(734, 394);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("4057"));
    QvCtSetControlId(m_list, 4057);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The files arrive already sorted without regard to case by CQvFlFiler::GetFiles(); sorting in
    // the widget would replace that order.
    m_list->setSortingEnabled(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setGeometry(14, 34, 706, 296);
    m_openFolder = MakeButton(this, 4155, QStringLiteral("Open Save Folder"), QRect(14, 344, 190, 35));
    m_ok = MakeButton(this, IDOK, QStringLiteral("OK"), QRect(615, 344, 105, 35));
    // OK stays disabled until OnSelChange() sees a chosen file, so an empty folder offers nothing
    // to confirm with it.
    m_ok->setEnabled(false);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnSelChange(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_openFolder, &QPushButton::clicked, this, [this] { OnOpenSaveFolder(); });
}

void CQvFlFileNameSelectDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    UseFocusList = 1;
    FocusList = {m_list, m_ok, m_openFolder};
    QFont listFont = font();
    listFont.setPixelSize(21);
    listFont.setStyleStrategy(QFont::PreferAntialias);
    m_list->setFont(listFont);
    m_ok->resize(105, 35);
    m_list->clear();
    // The extension is the only filter, and GetFiles() matches it against the end of a file's
    // extension, ignoring case. Adding items selects none, so OK remains disabled after filling.
    for (const QvFlFileEntry &file : CQvFlFiler::GetFiles(m_folder, {m_extension}))
        m_list->addItem(QString::fromStdString(file.name));
}

void CQvFlFileNameSelectDlg::OnSelChange()
{
    const QListWidgetItem *item = m_list->currentItem();
    // The current item can exist without being selected, so both are tested. When nothing is
    // selected, the last name and the state of OK are left alone.
    const std::string chosen = item != nullptr && item->isSelected() ? item->text().toStdString() : "";
    if (!chosen.empty()) {
        m_fileName = chosen;
        m_ok->setEnabled(true);
    }
}

void CQvFlFileNameSelectDlg::OnOpenSaveFolder()
{
    QvFlOpenSaveFolder(m_folder);
}

void CQvFlFileNameSelectDlg::accept()
{
    // As the standard OK: the controls are read and the dialog ends.
    const QListWidgetItem *item = m_list->currentItem();
    // Reads the list's current item again instead of relying on OnSelChange(); without one the
    // name becomes empty. This must precede QDialog::accept(), after which the caller may read the
    // result.
    m_fileName = item != nullptr ? item->text().toStdString() : "";
    QDialog::accept();
}

// --- progress -------------------------------------------------------------------

CQvFlProgressDlg::CQvFlProgressDlg(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("Progress"));
    setFont(QFont(QStringLiteral("Arial"), 12));
    // 264 x 96 dialog units.
    resize(528, 192);
    m_text = new QLabel(QStringLiteral("Please wait..."), this);
    m_text->setObjectName(QStringLiteral("1001"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setGeometry(20, 40, 488, 40);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("1000"));
    m_bar->setGeometry(40, 110, 448, 30);
    m_bar->setTextVisible(false);
    // A range of 0 to 0 would make Qt show a busy indicator, so the bar starts with one step.
    m_bar->setRange(0, 1);
    m_bar->hide();
}

void CQvFlProgressDlg::SetRange(int count)
{
    m_bar->setRange(0, count);
    // A bar is shown only for two or more steps; for a single one it could only jump from empty to
    // full, so the text stands alone.
    m_bar->setVisible(count >= 2);
}

void CQvFlProgressDlg::SetPos(int position)
{
    m_bar->setValue(position);
    // repaint() draws at once instead of queueing an update, so progress shows even while the
    // caller works without returning to the event loop.
    repaint();
}

void CQvFlProgressDlg::showEvent(QShowEvent *event)
{
    if (const QWidget *owner = parentWidget()) {
        // The parent may be a child widget, whose geometry is relative to its own parent, so the
        // frame of its top-level window is used. An owner frame of 1000 x 800 at 0,0 has its
        // centre at 499,399; with a 528 x 192 dialog the corner goes to 235,303.
        const QRect frame = owner->window()->frameGeometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}
