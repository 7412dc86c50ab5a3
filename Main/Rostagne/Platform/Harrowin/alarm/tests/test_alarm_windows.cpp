// The Qt windows, offscreen: the "System Alarm" dialog lists all six rows in
// their order with the latched times, Clear asks and empties them, OK closes
// it; the buzzer's test window shows the tones posted from its worker.
#include "FakeErrorHost.h"
#include "QvAlarmWindows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace alarmtest;

namespace
{

QApplication &App()
{
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

std::vector<std::pair<QString, QString>> Rows(QTableWidget *list)
{
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < list->rowCount(); ++r)
        rows.emplace_back(list->item(r, 0)->text(), list->item(r, 1)->text());
    return rows;
}

} // namespace

TEST(AlarmWindows, DialogListsTheSixRowsAndClearEmptiesThem)
{
    App();
    WriteSettings("");
    FakeHost host;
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
        EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("06/09/2026 10:13:20"));
        host.answer = IDYES;
        window->findChild<QPushButton *>(QStringLiteral("4191"))->click();
        cleared = Rows(list);
        window->findChild<QPushButton *>(QStringLiteral("1"))->click();
        closed = true;
    });
    host.whileOpen = [](CQvErErrorDlg &dialog) { QvErRunErrorDlgWindow(dialog, nullptr); };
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
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(cleared.size(), 6u);
    for (const auto &row : cleared)
        EXPECT_EQ(row.second, none) << row.first.toStdString();
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_FALSE(manager.HasLatchedAlarm());
}

TEST(AlarmWindows, BuzzerTestWindowShowsThePostedTones)
{
    App();
    std::unique_ptr<IQvBzTestWindow> window = QvBzMakeTestWindow();
    ASSERT_NE(window, nullptr);
    auto label = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QStringLiteral("BuzzerTest"))
                return qobject_cast<QLabel *>(w);
        return static_cast<QLabel *>(nullptr);
    };
    ASSERT_NE(label(), nullptr);
    window->Show(true);
    EXPECT_TRUE(label()->isVisible());
    std::thread worker([&] { window->PostTone(1, 3200); });
    worker.join();
    QApplication::processEvents();
    EXPECT_EQ(label()->text(), QStringLiteral("On - 3200 Hz"));
    window->PostTone(0, 3200);
    QApplication::processEvents();
    EXPECT_EQ(label()->text(), QStringLiteral("Off"));
    window->Show(false);
    EXPECT_FALSE(label()->isVisible());
    window.reset();
    EXPECT_EQ(label(), nullptr);
}
