/*
 * Runs the record panel as a window that ends itself. Create builds and shows it, the buttons call
 * member functions, and Stop, WM_CLOSE and the window system's close event all end in OnClose.
 * OnClose runs the manager's stop command, tells the manager that the panel is gone and then lets
 * the window be deleted. m_manager is null from then on, so the destructor reports to the manager
 * only when OnClose has not run.
 */
#include "CQvOlOpelogDlg.h"

#include "AmIf.h"
#include "CQvCtCtrlBase.h"

#include "port/message.h"
#include "port/ui/message_pump.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <cstring>

namespace
{

// 283 x 48 dialog units of "Arial" 10, two pixels to the unit.
constexpr QSize kPanelSize(566, 96);

} // namespace

CQvOlOpelogDlg::CQvOlOpelogDlg(CQvOlOpelogMng &manager) : CQvDialog(kTemplateId, nullptr), m_manager(&manager)
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Red sits in the lowest byte and blue in the third: red 0x10, green 0x20, blue 0x30 pack to
    // 0x302010.
    BackColor1 = BackColor2 = static_cast<uint32_t>(face.red() | (face.green() << 8) | (face.blue() << 16));
    setObjectName(QStringLiteral("OperationRecordPanel"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // The keyboard focus stays in whatever window had it when logging starts.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QFont(QStringLiteral("Arial"), 10));
    SetFrameStyle(QVGD_TITLE | QVGD_BORDER);
    SetTitle(QStringLiteral("Operation Record Panel"));

    auto button = [this](int id, const QString &text, const QRect &at) {
        auto *b = new CQvButton(this);
        b->setText(text);
        b->setObjectName(QString::number(id));
        QvCtSetControlId(b, id);
        b->setGeometry(at);
        return b;
    };
    m_stop = button(kStop, QStringLiteral("Stop"), QRect(8, 28, 120, 26));
    m_acquisition = button(kAcquisition, QStringLiteral("Acquisition"), QRect(136, 28, 120, 26));
    m_select = button(kSelect, QStringLiteral("Select..."), QRect(264, 28, 120, 26));
    m_label = new QLabel(QStringLiteral("Comment"), this);
    m_label->setGeometry(8, 62, 70, 24);
    m_comment = new QLineEdit(this);
    m_comment->setObjectName(QString::number(kComment));
    m_comment->setGeometry(80, 62, 330, 24);
    m_edit = button(kEdit, QStringLiteral("..."), QRect(416, 62, 40, 24));
    m_insert = button(kInsert, QStringLiteral("Insert"), QRect(462, 62, 96, 24));
    // Insert ends at 462 + 96 = 558, which leaves the same 8 pixel margin as on the left.
    resize(kPanelSize);

    // Stop only posts the close message, so the click handler has returned before OnClose hides
    // the window.
    connect(m_stop, &QPushButton::clicked, this, [this] { PostClose(); });
    connect(m_acquisition, &QPushButton::clicked, this, [this] { OnAcquisition(); });
    connect(m_select, &QPushButton::clicked, this, [this] { OnSelect(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEditComment(); });
    connect(m_insert, &QPushButton::clicked, this, [this] { OnInsert(); });
}

CQvOlOpelogDlg::~CQvOlOpelogDlg()
{
    if (m_manager != nullptr)
        m_manager->PanelGone(this);
}

IQvOlOpelogPanel *CQvOlOpelogDlg::Create(CQvOlOpelogMng &manager)
{
    // Qt cannot make widgets without an application object; the manager accepts null and logs
    // without a panel.
    if (QApplication::instance() == nullptr)
        return nullptr;
    auto *panel = new CQvOlOpelogDlg(manager);
    panel->show();
    return panel;
}

CQvButton *CQvOlOpelogDlg::Button(int id) const
{
    switch (id) {
    case kStop:
        return m_stop;
    case kAcquisition:
        return m_acquisition;
    case kSelect:
        return m_select;
    case kEdit:
        return m_edit;
    case kInsert:
        return m_insert;
    default:
        return nullptr;
    }
}

void CQvOlOpelogDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    UseFocusList = 1;
    FocusList = {m_stop, m_acquisition, m_select, m_edit, m_insert};
    // Bottom-right corner on the main window's bottom-right corner.
    QRect main;
    if (const QWidget *owner = port::ui::WidgetOf(AmIfGetMainWindowHandle()))
        main = owner->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        main = screen->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1. With a main window from x 0 and 1280
    // wide, right() is 1279 and the 566 wide panel goes to x 714.
    move(main.right() + 1 - width(), main.bottom() + 1 - height());
    m_comment->setMaxLength(kCommentLimit);
}

void CQvOlOpelogDlg::Raise()
{
    raise();
}

void CQvOlOpelogDlg::PostClose()
{
    port::PostMessage(WindowHandle(), port::WM_CLOSE, 0, 0);
}

LRESULT CQvOlOpelogDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == port::WM_CLOSE) {
        // The message is not passed on to the base class, as OnClose does the whole closing.
        OnClose();
        return 0;
    }
    return CQvDialog::WindowProc(message, wParam, lParam);
}

void CQvOlOpelogDlg::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps Qt from closing the window itself; OnClose decides between ending a
    // modal run and deferred deletion.
    event->ignore();
    OnClose();
}

void CQvOlOpelogDlg::OnClose()
{
    // Running the stop command reaches the manager's HidePanel, which posts another WM_CLOSE to
    // this window. The flag makes that second arrival do nothing.
    if (m_closing)
        return;
    m_closing = true;
    if (HQVCOMMAND stop = AmIfGetCommandID_ByDllName(nullptr, CQvOlOpelogMng::kStopCommand);
        stop != nullptr) {
        const QVEXTENDCOMMANDSTATE *state = AmIfGetCommandState(stop);
        if (state != nullptr && state->nEnable != 0)
            AmIfExecCommand(stop);
    }
    // Covers the case where the stop command did not run and the manager still points here.
    // Clearing the pointer keeps the destructor from reporting a second time.
    if (m_manager != nullptr) {
        m_manager->PanelGone(this);
        m_manager = nullptr;
    }
    if (IsModalRunning()) {
        done(QDialog::Rejected);
        return;
    }
    hide();
    // OnClose may be running inside this window's own message handler, so the object must live
    // until control is back in the event loop.
    deleteLater();
}

void CQvOlOpelogDlg::UseFunctionOnShownChannel(uint32_t code)
{
    HQVCHANNEL first = nullptr;
    HQVCHANNEL second = nullptr;
    AmIfGetVisibleChannel(&first, &second);
    // The first visible channel wins; the second is used only when there is no first.
    HQVCHANNEL shown = first != nullptr ? first : second;
    if (shown != nullptr)
        AmIfUseFunction(shown, code, nullptr, 1);
}

void CQvOlOpelogDlg::OnEditComment()
{
    char buffer[kCommentLimit + 1] = {};
    const std::string current = m_comment->text().toStdString();
    // strncpy writes no terminator when the text fills all 76 bytes; the zeroed extra byte of the
    // buffer supplies it.
    std::strncpy(buffer, current.c_str(), kCommentLimit);
    if (AmIfInputString(WindowHandle(), buffer, kCommentLimit) != 0)
        m_comment->setText(QString::fromUtf8(buffer));
}

void CQvOlOpelogDlg::OnInsert()
{
    // Kind 1 selects the "### " prefix. The text stays in the box and can be inserted again.
    AmIfWriteOpelogComment(m_comment->text().toStdString().c_str(), 1);
}
