/*
 * Drives the Qt message box service behind port::messageBox with a real QApplication and checks
 * the look, the answers, the owner and the thread of the box. port::messageBox blocks until its
 * box is closed, so a test first arms whenShown, whose timer fires inside the event loop that runs
 * meanwhile, looks at the box and closes it. Only then does the call return and the expectations
 * run, on values the callback left in the test's locals.
 */
#include "port/msgbox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace
{

class QtMessageBoxTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // Static, because QApplication keeps a reference to argc and uses argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "test_msgbox_qt";
        static char *argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    // Ends the application while main still runs; left to static destruction it would outlive
    // things Qt needs.
    static void TearDownTestSuite() { app_.reset(); }
    void SetUp() override { port::setMessageBoxService(port::qtMessageBoxService()); }
    void TearDown() override { port::setMessageBoxService(nullptr); }

    static inline std::unique_ptr<QApplication> app_;

    // Once a modal message box is up, hands it to `act` (which must close
    // it). Gives up after five seconds.
    static void whenShown(std::function<void(QMessageBox *)> act)
    {
        auto *timer = new QTimer;
        // The lambda's call operator is const, so the count of empty ticks sits behind a pointer
        // it can still increment.
        auto started = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, act, started] {
            // Null when no modal widget is up or when it is not a message box; both count as an
            // empty tick.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box != nullptr) {
                // Stopped before act runs, so no later tick can hand over a second box.
                // deleteLater is needed because this code runs inside the timer's own signal.
                timer->stop();
                timer->deleteLater();
                act(box);
            } else if (++*started > 500) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no message box came up";
            }
        });
        timer->start(10);
    }

    // The answer each button of a box stands for.
    static int answerOf(QMessageBox *box, QAbstractButton *b)
    {
        switch (box->standardButton(b)) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Abort:
            return IDABORT;
        case QMessageBox::Retry:
            return IDRETRY;
        case QMessageBox::Ignore:
            return IDIGNORE;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            break;
        }
        // QMessageBox has no standard button for these two answers, so the label decides. The
        // substring match tolerates a mnemonic ampersand in front of the word.
        if (b->text().contains("Try"))
            return IDTRYAGAIN;
        if (b->text().contains("Continue"))
            return IDCONTINUE;
        // Matches no expected answer, so an unknown button shows up as a failed comparison.
        return 0;
    }
};

TEST_F(QtMessageBoxTest, ShowsTextCaptionIconAndDefaultButton)
{
    QString text, title;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int defaultAnswer = 0, buttons = 0;
    bool modal = false;
    // The values are copied out while the box is up, as it can no longer be asked once the call
    // has returned.
    whenShown([&](QMessageBox *box) {
        text = box->text();
        title = box->windowTitle();
        format = box->textFormat();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        defaultAnswer = answerOf(box, box->defaultButton());
        modal = box->isModal();
        // Yes is clicked although No is the default, so IDYES can only come from the click.
        box->button(QMessageBox::Yes)->click();
    });
    int answer = port::messageBox(nullptr, "Version Mismatch\r\n<b>Unable</b> to control hardware.", "Exit",
                                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(answer, IDYES);
    // The line break arrives as a bare \n, and the tags stay literal text because the format is
    // plain.
    EXPECT_EQ(text, QString("Version Mismatch\n<b>Unable</b> to control hardware."));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(title, QString("Exit"));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(defaultAnswer, IDNO);
    EXPECT_TRUE(modal);
}

TEST_F(QtMessageBoxTest, EveryButtonGivesItsAnswer)
{
    const UINT types[] = {MB_OK | MB_ICONERROR,
                          MB_OKCANCEL | MB_ICONWARNING,
                          MB_ABORTRETRYIGNORE,
                          MB_YESNOCANCEL | MB_ICONINFORMATION,
                          MB_YESNO,
                          MB_RETRYCANCEL,
                          MB_CANCELTRYCONTINUE};
    for (UINT type : types) {
        const std::vector<int> expected = port::messageBoxButtons(type);
        // One box per answer: MB_YESNOCANCEL, for example, comes up three times.
        for (int wanted : expected) {
            std::vector<int> offered;
            whenShown([&](QMessageBox *box) {
                QAbstractButton *press = nullptr;
                for (QAbstractButton *b : box->buttons()) {
                    offered.push_back(answerOf(box, b));
                    if (offered.back() == wanted)
                        press = b;
                }
                // Without the wanted button the box is closed all the same, since messageBox would
                // otherwise block; the expectations then report the gap.
                if (press != nullptr)
                    press->click();
                else
                    box->close();
            });
            EXPECT_EQ(port::messageBox(nullptr, "text", "caption", type), wanted) << "type " << type;
            // Qt orders buttons by platform style, so only the set of answers is compared.
            std::sort(offered.begin(), offered.end());
            std::vector<int> sorted = expected;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(offered, sorted) << "type " << type;
        }
    }
}

TEST_F(QtMessageBoxTest, ClosingTheBoxGivesTheEscapeAnswer)
{
    struct Case {
        UINT type;
        int answer;
    };
    // Closing gives Cancel where there is one, OK for a lone OK, and No for a Yes/No box even with
    // Yes as the default.
    for (Case c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL, IDCANCEL}, Case{MB_YESNOCANCEL, IDCANCEL},
                   Case{MB_YESNO | MB_DEFBUTTON1, IDNO}}) {
        whenShown([](QMessageBox *box) { box->close(); });
        EXPECT_EQ(port::messageBox(nullptr, "text", "caption", c.type), c.answer) << "type " << c.type;
    }
}

TEST_F(QtMessageBoxTest, OwnerWindowParentsTheBox)
{
    QWidget owner;
    HWND asked = nullptr;
    // A made-up value: the test only passes it through and compares it.
    HWND handle = reinterpret_cast<HWND>(0x4242);
    // Replaces the service from SetUp. The lookup refers to locals of this test, and TearDown
    // takes the service out afterwards.
    port::setMessageBoxService(port::qtMessageBoxService([&](HWND h) -> void * {
        asked = h;
        return &owner;
    }));
    QWidget *parent = nullptr;
    whenShown([&](QMessageBox *box) {
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(port::messageBox(handle, "text", "caption", MB_OK), IDOK);
    EXPECT_EQ(asked, handle);
    EXPECT_EQ(parent, &owner);
}

TEST_F(QtMessageBoxTest, BoxFromAnotherThreadShowsOnTheUiThread)
{
#ifdef __SANITIZE_THREAD__
    // Qt's own locks are not instrumented here, so the hand-off to the UI
    // thread would be reported as a race.
    GTEST_SKIP() << "needs a Qt built with ThreadSanitizer";
#endif
    bool onUiThread = false;
    whenShown([&](QMessageBox *box) {
        onUiThread = box->thread() == QApplication::instance()->thread();
        box->button(QMessageBox::Cancel)->click();
    });
    std::atomic<int> answer{0};
    // Keeps the UI thread handling events while the worker waits for its answer; blocking in join
    // here would leave the box unable to come up.
    QEventLoop loop;
    std::thread worker([&] {
        answer = port::messageBox(nullptr, "from a worker", "caption", MB_OKCANCEL);
        // Queued, so quit runs on the loop's own thread and is not lost if it is posted before
        // exec starts.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    EXPECT_EQ(answer.load(), IDCANCEL);
    EXPECT_TRUE(onUiThread);
}

} // namespace
