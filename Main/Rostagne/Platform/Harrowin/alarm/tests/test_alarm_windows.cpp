// The Qt windows, offscreen: the "System Alarm" dialog lists all six rows in
// their order with the latched times, Clear asks and empties them, OK closes
// it; the buzzer's test window follows the setting and shows the tones
// posted from the buzzer's thread, in their order; the remote-control
// display takes no input.
#include "CQvBzBuzzerTestDlg.h"
#include "CQvRemoteControlDisplayDlg.h"
#include "FakeErrorHost.h"
#include "QtTestSupport.h"
#include "QvAlarmWindows.h"

#include "port/tone.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QSet>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace alarmtest;

namespace
{

// One application serves all tests and is never deleted. QApplication keeps references to argc and
// argv, so both must be static.
QApplication &App()
{
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// Needs both items in each row, which holds once the window has filled its list.
std::vector<std::pair<QString, QString>> Rows(QTableWidget *list)
{
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < list->rowCount(); ++r)
        rows.emplace_back(list->item(r, 0)->text(), list->item(r, 1)->text());
    return rows;
}

} // namespace

// Runs the real window through the manager: command 20007 reaches the fake host, whose whileOpen
// opens the window modally.
TEST(AlarmWindows, DialogListsTheSixRowsAndClearEmptiesThem)
{
    App();
    WriteSettings("");
    FakeHost host;
    // Condition bit 0x0002 with code 6 is latched by the check below, before the window opens, and
    // appears in the "PLL Unlock" row.
    host.states[Channel(1)] = State(0, 0x0002, 6);
    CQvErErrorMng manager;
    manager.SetHost(&host);
    manager.OnCreate(0);
    manager.MonitorAlarms();

    const QString none = QString::fromUtf8(CQvErErrorDlg::kNotLatched);
    std::vector<std::pair<QString, QString>> shown;
    std::vector<std::pair<QString, QString>> cleared;
    QString title;
    std::vector<QSize> buttonSizes;
    bool closed = false;
    // Queued before the command blocks, so it fires inside the window's modal loop and drives the
    // window from there. A failed ASSERT leaves only this lambda, which is why the test checks
    // closed afterwards.
    QTimer::singleShot(0, [&] {
        QWidget *window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        title = window->windowTitle();
        auto *list = window->findChild<QTableWidget *>(QStringLiteral("4149"));
        ASSERT_NE(list, nullptr);
        shown = Rows(list);
        for (const char *id : {"1", "4191"})
            buttonSizes.push_back(window->findChild<QPushButton *>(QString::fromUtf8(id))->size());
        // A check while it is open refreshes it.
        host.states[Channel(2)] = State(0, 0x0002, 2);
        manager.MonitorAlarms();
        // Code 2 belongs to row 0, "Power". The text changes without reopening the window, so this
        // shows the refresh callback at work.
        EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("06/09/2026 10:13:20"));
        host.answer = IDYES;
        // click() runs the handler before it returns, with the question answered by host.answer,
        // so the rows can be read straight afterwards.
        window->findChild<QPushButton *>(QStringLiteral("4191"))->click();
        cleared = Rows(list);
        window->findChild<QPushButton *>(QStringLiteral("1"))->click();
        closed = true;
    });
    host.whileOpen = [](CQvErErrorDlg &dialog) { QvErRunErrorDlgWindow(dialog, nullptr); };
    // Returns only after the OK click in the timer callback has ended the modal loop.
    EXPECT_EQ(manager.ExecCommand(20007), 1);
    ASSERT_TRUE(closed);

    EXPECT_EQ(title, QStringLiteral("System Alarm"));
    EXPECT_EQ(buttonSizes, (std::vector<QSize>(2, QSize(105, 35))));
    const std::vector<std::pair<QString, QString>> expected = {
        {"Power", none},
        {"Fan", none},
        {"PPG/ED Temperature", none},
        {"Wave Form Temperature", none},
        {"PLL Unlock", "06/09/2026 10:13:20"},
        {"Wave Form Fatal Temperature", none},
    };
    // shown was read before the second alarm, so "Power" is still without a time here.
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(cleared.size(), 6u);
    for (const auto &row : cleared)
        EXPECT_EQ(row.second, none) << row.first.toStdString();
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_FALSE(manager.HasLatchedAlarm());
}

// Serves the window thread until `done` holds (at most twenty seconds).
template <typename Pred> bool ServeUntil(Pred done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop sleeps 5 ms between passes so that it does not spin. The condition is tested once
    // more on return, so one that comes true in the last pass still counts.
    while (!done() && std::chrono::steady_clock::now() < until) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The window interface does not give out its widget, so it is looked up among the top-level
// widgets. Null means that no test window exists, which the tests use to check that it was
// destroyed.
CQvBzBuzzerTestDlg *BuzzerWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = dynamic_cast<CQvBzBuzzerTestDlg *>(w))
            return dialog;
    return nullptr;
}

// The real test window, and after each tone message it has handled the text
// it shows, noted on the window's thread. A message posted after the tone's
// is served after it, so every tone leaves its note even when one pass of
// the loop serves several at once.
class NotingTestWindow : public IQvBzTestWindow
{
  public:
    NotingTestWindow(std::unique_ptr<IQvBzTestWindow> window, std::shared_ptr<std::vector<QString>> notes)
        : window_(std::move(window)), notes_(std::move(notes))
    {
    }
    void Show(bool visible) override { window_->Show(visible); }
    void PostTone(WPARAM on, LPARAM frequency) override
    {
        // The tone has to be posted before the note. Both go to the same thread's queue, so the
        // note then reads the text this tone has set.
        window_->PostTone(on, frequency);
        // The closure shares the list instead of holding this, so it can still run after this
        // object is gone; without a window it then adds nothing.
        std::shared_ptr<std::vector<QString>> notes = notes_;
        QMetaObject::invokeMethod(
            qApp,
            [notes] {
                if (CQvBzBuzzerTestDlg *window = BuzzerWindow())
                    notes->push_back(window->Text()->text());
            },
            Qt::QueuedConnection);
    }

  private:
    std::unique_ptr<IQvBzTestWindow> window_;
    std::shared_ptr<std::vector<QString>> notes_;
};

TEST(AlarmWindows, BuzzerTestWindowFollowsTheSettingAndShowsTheTones)
{
    App();
    QvInstallAlarmWindows();
    auto tones = std::make_shared<port::RecordingToneOutput>();
    // The tone output is process-wide, so the previous one is kept and put back at the end of the
    // test.
    auto previous = port::setToneOutput(tones);

    // No test mode: no window, the tones go to the tone output.
    WriteSettings("[Buzzer]\nTestMode=OFF\n");
    {
        CQvBzBuzzerMng buzzer;
        ASSERT_EQ(buzzer.OnCreate(0), 0);
        EXPECT_EQ(BuzzerWindow(), nullptr);
        buzzer.OnExit();
    }
    EXPECT_EQ(tones->tones().size(), 3u); // the start-up tones

    WriteSettings("[Buzzer]\nTestMode=on\n");
    auto notes = std::make_shared<std::vector<QString>>();
    // The factory has to be replaced before OnCreate, as the window already exists, hidden, when
    // OnCreate has returned.
    CQvBzBuzzerMng::SetTestWindowFactory(
        [notes] { return std::make_unique<NotingTestWindow>(QvBzMakeTestWindow(), notes); });
    CQvBzBuzzerMng buzzer;
    ASSERT_EQ(buzzer.OnCreate(0), 0);
    QApplication::processEvents();
    CQvBzBuzzerTestDlg *window = BuzzerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("BuzzerTest"));
    // Each call of this command flips the setting: on here, then off and on again further down.
    EXPECT_EQ(buzzer.ExecCommand(CQvBzBuzzerMng::kCommandId), 1); // on: shown
    ASSERT_TRUE(ServeUntil([&] { return window->isVisible(); }));
    // The start-up tones show in the window, each followed by "Off".
    const std::vector<QString> startup = {"On - 3000 Hz", "Off",          "On - 3200 Hz",
                                          "Off",          "On - 3400 Hz", "Off"};
    // Three tones with an "on" and an "off" message each make six notes.
    ASSERT_TRUE(ServeUntil([&] { return notes->size() >= startup.size(); }));
    EXPECT_EQ(*notes, startup);
    // A tone from another thread once they are over.
    std::thread tone([&] { buzzer.PlayTone(1, 300); });
    // One more tone adds two notes, eight in all. Tone 1 is the 3200 Hz one, the second of the
    // start-up tones.
    std::vector<QString> played = startup;
    played.insert(played.end(), {"On - 3200 Hz", "Off"});
    // The loop is served while the thread is still running, so its messages are handled as they
    // come in.
    EXPECT_TRUE(ServeUntil([&] { return notes->size() >= played.size(); }));
    tone.join();
    // One more pass lets a surplus note arrive, which the exact comparison below would then catch.
    QApplication::processEvents();
    EXPECT_EQ(*notes, played);
    EXPECT_EQ(window->Text()->text(), QStringLiteral("Off"));
    EXPECT_EQ(tones->tones().size(), 3u); // nothing sounded in test mode

    // Close hides it; the next switch on shows it again.
    window->CloseButton()->click();
    EXPECT_FALSE(window->isVisible());
    // Closing the window left the setting on, so the first call only switches it off and the
    // second brings the window back.
    buzzer.ExecCommand(CQvBzBuzzerMng::kCommandId); // off
    buzzer.ExecCommand(CQvBzBuzzerMng::kCommandId); // on
    ASSERT_TRUE(ServeUntil([&] { return window->isVisible(); }));
    const QImage shot = window->grab().toImage();
    // The grabbed image is in device pixels: at a ratio of 2 it would be 412 x 188, which divides
    // back to 206 x 94.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(206, 94));
    // A window that painted nothing would give a single colour, so the count shows that there is
    // content without comparing pixels.
    EXPECT_GT(ui_test::CountColours(shot), 4);
    EXPECT_TRUE(ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, "buzzer-test.png"));
    buzzer.OnExit();
    EXPECT_EQ(BuzzerWindow(), nullptr);
    // Puts the standard factory back; the one set above would otherwise stay for later tests and
    // keep adding to this test's notes.
    QvInstallAlarmWindows();
    port::setToneOutput(previous);
}

// Goes through the display's whole life: made without a window, created hidden, shown, hidden and
// destroyed.
TEST(AlarmWindows, RemoteDisplayTakesNoInput)
{
    App();
    std::unique_ptr<IQvRmRemoteDisplay> display = QvRmMakeRemoteDisplay();
    EXPECT_FALSE(display->IsWindow());
    display->Create(nullptr);
    ASSERT_TRUE(display->IsWindow());
    CQvRemoteControlDisplayDlg *window = nullptr;
    // The interface does not give out its widget either, so the test finds it by type.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = dynamic_cast<CQvRemoteControlDisplayDlg *>(w))
            window = d;
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->Text()->text().toStdString(),
              "The measurement results display cannot be updated during remote control.\nPress the [Remote] "
              "button to return to local control and re-open the updated measurement results display.");
    display->ShowNoActivate();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // Clicks, Enter and Esc leave it on screen.
    ui_test::Click(*window);
    // The events are sent straight to the window, so keyboard focus plays no part. The window is
    // disabled and its accept and reject are empty, which leaves neither key a way to close it.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
    }
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(774, 260));
    EXPECT_GT(ui_test::CountColours(shot), 2);
    EXPECT_TRUE(ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, "remote-display.png"));
    display->Hide();
    EXPECT_FALSE(window->isVisible());
    display->Destroy();
    EXPECT_FALSE(display->IsWindow());
}

// Uses the window without a buzzer, so each message is posted by the test itself and its effect
// can be read directly.
TEST(AlarmWindows, BuzzerTestWindowShowsThePostedTones)
{
    App();
    std::unique_ptr<IQvBzTestWindow> window = QvBzMakeTestWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(BuzzerWindow(), nullptr);
    // The text the window holds before any tone message has arrived.
    EXPECT_EQ(BuzzerWindow()->Text()->text(), QStringLiteral("BEEP"));
    window->Show(true);
    QApplication::processEvents();
    EXPECT_TRUE(BuzzerWindow()->isVisible());
    std::thread worker([&] { window->PostTone(1, 3200); });
    // Joining first makes sure the message is in the queue, so a single pass of the loop is enough
    // to show it.
    worker.join();
    QApplication::processEvents();
    EXPECT_EQ(BuzzerWindow()->Text()->text(), QStringLiteral("On - 3200 Hz"));
    // An "off" message carries a frequency as well, but the text leaves it out.
    window->PostTone(0, 3200);
    QApplication::processEvents();
    EXPECT_EQ(BuzzerWindow()->Text()->text(), QStringLiteral("Off"));
    window->Show(false);
    QApplication::processEvents();
    EXPECT_FALSE(BuzzerWindow()->isVisible());
    // Destroying the wrapper deletes the dialog at once, so the lookup finds nothing and no window
    // is left over for another test.
    window.reset();
    EXPECT_EQ(BuzzerWindow(), nullptr);
}
