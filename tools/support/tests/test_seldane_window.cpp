// The relay's window offscreen: its size and picture, the buttons' quit
// codes, the confirmation box answered by the recording message box.
#include "RelayLog.h"
#include "SeldaneWindow.h"

#include "port/msgbox.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace
{

// QApplication keeps references to argc and argv for its whole life, so they are globals and not
// locals of App().
int g_argc = 1;
char g_name[] = "seldane_window_test";
char *g_argv[] = {g_name, nullptr};

// Qt allows one application object per process and needs it before the first widget. Each test
// calls this first; the first call builds it and later ones share it.
QApplication &App()
{
    static QApplication app(g_argc, g_argv);
    return app;
}

} // namespace

TEST(SeldaneWindow, SizedToItsPictureAndNotBlank)
{
    App();
    RelayLog log;
    SeldaneWindow w(3, log, [](int) {});
    w.show();
    const QImage background(QStringLiteral(":/seldane/background.png"));
    ASSERT_FALSE(background.isNull());
    EXPECT_EQ(w.size(), background.size());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Orvelin Control Software"));

    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.size(), background.size());
    std::set<QRgb> colours;
    // Every seventh pixel in both directions is enough here: a blank window would give a single
    // colour.
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20u);
    // White text in the "Slave" band at 24 % of the height.
    int white = 0;
    // Forty rows are searched; at a height of 1000 these are rows 240 to 279. Only pure white
    // counts, so smoothed edges of letters do not.
    for (int y = shot.height() * 24 / 100; y < shot.height() * 24 / 100 + 40; ++y)
        for (int x = 0; x < shot.width(); ++x)
            white += shot.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 50);

    // The buttons where they belong.
    const QRect selector = w.SelectorButton()->geometry();
    EXPECT_EQ(selector.left() + selector.width() / 2, w.width() / 2);
    EXPECT_EQ(selector.top(), w.height() * 60 / 100);
    const QRect shutdown = w.ShutdownButton()->geometry();
    // One button's width stays free at the right: in a window 1000 wide, a button 100 wide starts
    // at 800 and ends before 900. The next check asks the same of the height.
    EXPECT_EQ(w.width() - shutdown.left(), 2 * shutdown.width());
    EXPECT_EQ(w.height() - shutdown.top(), 2 * shutdown.height());
    EXPECT_EQ(w.SelectorButton()->property("controlId").toInt(), 1001);
    EXPECT_EQ(w.ShutdownButton()->property("controlId").toInt(), 1000);
    w.grab().save(QString::fromStdString(std::string(orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR")) +
                                         "/seldane_window.png"));
}

TEST(SeldaneWindow, ButtonsEndWithTheirQuitCodes)
{
    App();
    const std::filesystem::path logPath =
        std::filesystem::temp_directory_path() / ("seldane_window_" + std::to_string(::getpid()) + ".log");
    RelayLog log;
    ASSERT_TRUE(log.Open(logPath.string()));
    // The answers are used in order: the first box is cancelled, the second confirmed.
    auto boxes = std::make_shared<port::RecordingMessageBox>(std::vector<int>{IDCANCEL, IDOK});
    // The message box service is shared by the process, so the previous one is kept and put back
    // below.
    auto previous = port::setMessageBoxService(boxes);
    std::vector<int> codes;
    SeldaneWindow w(2, log, [&codes](int code) { codes.push_back(code); });

    w.SelectorButton()->click();
    w.ShutdownButton()->click(); // cancelled: nothing
    w.ShutdownButton()->click(); // confirmed
    // Selector gives 2 without a box, the confirmed Shutdown gives 1, and the cancelled one adds
    // no code.
    EXPECT_EQ(codes, (std::vector<int>{2, 1}));

    const auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Do you want to shutdown the system?");
    EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
    port::setMessageBoxService(previous);

    // Closed before reading, so that the lines are all in the file.
    log.Close();
    std::ifstream f(logPath);
    std::vector<std::string> lines;
    // The first 20 characters are the date, the time and the spaces after them, which differ from
    // run to run.
    for (std::string l; std::getline(f, l);)
        lines.push_back(l.substr(20));
    // Three clicks leave two lines, as the two Shutdown clicks together write only one.
    EXPECT_EQ(lines, (std::vector<std::string>{"0.0.0.0:Selectorボタン押下", "0.0.0.0:Shutdownボタン押下"}));
    std::filesystem::remove(logPath);
}
