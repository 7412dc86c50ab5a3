/*
 * Shows a fixed message in a frameless window on top of the others, without taking the focus. The
 * adapter behind IQvRmRemoteDisplay creates, shows, hides and deletes the Qt dialog; the dialog
 * loads its text when constructed and places itself when shown.
 */
#include "CQvRemoteControlDisplayDlg.h"

#include "AmIf.h"
#include "HarrowinStrings.h"
#include "QvResource.h"

#include "port/ui/message_pump.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace
{

// 387 x 130 dialog units of "Arial" 16.
constexpr QSize kRemoteDisplayDialogSize(774, 260);

class RemoteDisplay : public IQvRmRemoteDisplay
{
  public:
    ~RemoteDisplay() override { Destroy(); }
    bool IsWindow() const override { return !m_window.isNull(); }
    void Create(HWND parent) override
    {
        // Widgets need a QApplication, so without one nothing is created and the later calls do
        // nothing. An existing window is kept.
        if (QApplication::instance() == nullptr || m_window)
            return;
        m_window = new CQvRemoteControlDisplayDlg(port::ui::WidgetOf(parent));
    }
    void ShowNoActivate() override
    {
        if (!m_window)
            return;
        m_window->show();
        m_window->raise();
    }
    void Hide() override
    {
        if (m_window)
            m_window->hide();
    }
    // Deleting null is harmless, and the QPointer turns null afterwards, so Create can make a new
    // window.
    void Destroy() override { delete m_window.data(); }

  private:
    // A Qt parent deletes its children; the QPointer then becomes null, which avoids a dangling
    // pointer and a second delete.
    QPointer<CQvRemoteControlDisplayDlg> m_window;
};

} // namespace

CQvRemoteControlDisplayDlg::CQvRemoteControlDisplayDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RemoteControlDisplay"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QFont(QStringLiteral("Arial"), 16));
    m_text = new QLabel(this);
    m_text->setObjectName(QString::number(kTextId));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setGeometry(QRect(QPoint(20, 20), kRemoteDisplayDialogSize - QSize(40, 40)));
    resize(kRemoteDisplayDialogSize);
    // Comes last because it writes to the label created above.
    OnInitDialog();
}

void CQvRemoteControlDisplayDlg::OnInitDialog()
{
    // The strings are registered before the message is looked up.
    HarrowinRegisterStrings();
    m_message = QString::fromStdString(QvLoadString(HarrowinModule(), IDS_REMOTE_DISPLAY));
    m_text->setText(m_message);
}

void CQvRemoteControlDisplayDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // No input, centred on the main window, on top without activation.
    setEnabled(false);
    QRect main;
    if (const QWidget *owner = port::ui::WidgetOf(AmIfGetMainWindowHandle()))
        main = owner->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        main = screen->geometry();
    // Worked out again at each show, so a moved main window is followed. With its centre at 960,
    // 540 the 774 x 260 dialog goes to 573, 410.
    move(main.center().x() - width() / 2, main.center().y() - height() / 2);
    raise();
}

std::unique_ptr<IQvRmRemoteDisplay> QvRmMakeRemoteDisplay()
{
    return std::make_unique<RemoteDisplay>();
}
