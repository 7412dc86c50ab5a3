// The Qt message-box service: a modal QMessageBox per box.
#include "port/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QString>
#include <QThread>

#include <cstdio>
#include <utility>

namespace port
{

namespace
{

// The answer of closing the box or pressing Escape: Cancel, else the only
// button, else No, else Abort.
int escapeAnswer(const std::vector<int> &buttons)
{
    // `buttons` must not be empty, because both this branch and the final fallback read the first
    // entry.
    if (buttons.size() == 1)
        return buttons[0];
    // The outer loop sets the precedence, not the order of the buttons: Yes, No, Cancel gives
    // Cancel although it comes last, and Abort, Retry, Ignore gives Abort.
    for (int wanted : {IDCANCEL, IDNO, IDABORT})
        for (int b : buttons)
            if (b == wanted)
                return b;
    return buttons[0];
}

QMessageBox::Icon iconOf(UINT type)
{
    // The icon is one field within the type and not a set of separate flags, so it is masked out
    // and compared as a whole.
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QAbstractButton *addButton(QMessageBox &box, int answer)
{
    switch (answer) {
    case IDOK:
        return box.addButton(QMessageBox::Ok);
    case IDCANCEL:
        return box.addButton(QMessageBox::Cancel);
    case IDABORT:
        return box.addButton(QMessageBox::Abort);
    case IDRETRY:
        return box.addButton(QMessageBox::Retry);
    case IDIGNORE:
        return box.addButton(QMessageBox::Ignore);
    case IDYES:
        return box.addButton(QMessageBox::Yes);
    case IDNO:
        return box.addButton(QMessageBox::No);
    // Qt has no standard button for this answer or the next, so they are added by text, with &
    // marking the shortcut letter.
    case IDTRYAGAIN:
        return box.addButton(QStringLiteral("&Try Again"), QMessageBox::AcceptRole);
    case IDCONTINUE:
        return box.addButton(QStringLiteral("&Continue"), QMessageBox::AcceptRole);
    default:
        return box.addButton(QMessageBox::Ok);
    }
}

// Shows the box on the application's thread, whichever thread asks, and returns the id of the
// chosen button.
class QtMessageBox : public MessageBoxService
{
  public:
    explicit QtMessageBox(std::function<void *(HWND)> ownerWidget) : ownerWidget_(std::move(ownerWidget)) {}

    int show(HWND owner, const std::string &text, const std::string &caption, UINT type) override
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        // Widgets need a QApplication, and the cast also gives null for a plain QCoreApplication.
        // The box then goes to stderr and the default answer is returned.
        if (app == nullptr) {
            int answer = defaultAnswer(type);
            std::fprintf(stderr, "port: message box without a Qt application \"%s\": \"%s\" -> %d\n",
                         caption.c_str(), text.c_str(), answer);
            return answer;
        }
        // A blocking call queued to its own thread would deadlock, so only other threads take this
        // path.
        if (QThread::currentThread() != app->thread()) {
            int answer = defaultAnswer(type);
            // The caller waits until the box is answered, which keeps the captured references
            // valid. The application's thread must be serving its event loop and not itself be
            // waiting for this caller, or neither can go on.
            QMetaObject::invokeMethod(
                app, [&] { return showHere(owner, text, caption, type); }, Qt::BlockingQueuedConnection,
                &answer);
            return answer;
        }
        return showHere(owner, text, caption, type);
    }

  private:
    int showHere(HWND owner, const std::string &text, const std::string &caption, UINT type)
    {
        // Looked up here so that the callback runs on the application's thread. The cast from
        // void* checks nothing, so the callback must return a pointer made from a QWidget*.
        QWidget *parent = ownerWidget_ ? static_cast<QWidget *>(ownerWidget_(owner)) : nullptr;
        QString body = QString::fromStdString(text);
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

        QMessageBox box(parent);
        box.setWindowTitle(QString::fromStdString(caption));
        box.setTextFormat(Qt::PlainText); // shown as written, never as markup
        box.setText(body);
        box.setIcon(iconOf(type));
        box.setWindowModality(Qt::ApplicationModal);
        if (type & (MB_TOPMOST | MB_SYSTEMMODAL | MB_SETFOREGROUND))
            box.setWindowFlag(Qt::WindowStaysOnTopHint);

        const std::vector<int> answers = messageBoxButtons(type);
        const int preferred = defaultAnswer(type);
        const int escape = escapeAnswer(answers);
        // Pairs each button with its answer so that the click can be translated back below.
        std::vector<std::pair<QAbstractButton *, int>> buttons;
        for (int answer : answers) {
            QAbstractButton *b = addButton(box, answer);
            buttons.emplace_back(b, answer);
            if (answer == preferred)
                box.setDefaultButton(qobject_cast<QPushButton *>(b));
            if (answer == escape)
                box.setEscapeButton(b);
        }

        box.exec();
        QAbstractButton *clicked = box.clickedButton();
        // Matched by pointer because the value exec() returns is not meaningful for buttons added
        // by text.
        for (const auto &[b, answer] : buttons)
            if (b == clicked)
                return answer;
        // Reached when the box ended without one of these buttons being clicked.
        return escape;
    }

    // May be empty, and the boxes then have no parent.
    std::function<void *(HWND)> ownerWidget_;
};

} // namespace

std::shared_ptr<MessageBoxService> qtMessageBoxService(std::function<void *(HWND)> ownerWidget)
{
    return std::make_shared<QtMessageBox>(std::move(ownerWidget));
}

} // namespace port
