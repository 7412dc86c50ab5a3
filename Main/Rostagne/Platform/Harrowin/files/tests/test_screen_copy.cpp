// The screen copy: the main window (its part on the primary screen) or a
// caller's bitmap as a time-stamped PNG file in the Screen Copy folder, with
// the free space of that folder's volume checked first.
#include "CQvFlFileMng.h"
#include "RecordingFileHost.h"

#include "port/bitmap.h"
#include "port/disk_space.h"
#include "port/message.h"
#include "port/ui/message_pump.h"
#include "port/ui/window_grab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using files_test::Box;

namespace
{

// Every pixel tells where it is: red the column, green the row.
class PatternWidget : public QWidget
{
  protected:
    // Painted pixel by pixel, so that the picture shows any shift: the pixel at column 20, row 30
    // has the colour 20, 30, 77, and its neighbours differ by one.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                painter.fillRect(x, y, 1, 1, QColor(x % 256, y % 256, 77));
    }
};

// Each test gets its own HOME with a Screen Copy folder and a scripted answer to the free-space
// query, and the pattern window can serve as the host's main window.
class ScreenCopy : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // Static because QApplication keeps referring to argc and argv as long as it lives.
        static int argc = 1;
        static char name[] = "test_screen_copy";
        static char *argv[] = {name, nullptr};
        // Only one application object may exist in a process, so an existing one is reused.
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }
    void SetUp() override
    {
        home = fs::temp_directory_path() /
               ("harrowin_screen_copy_" + std::to_string(::getpid()) + "_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(home);
        folder = home / "Documents" / "Velmora" / "Orvelin" / "UserData" / "Screen Copy";
        fs::create_directories(folder);
        const char *old = std::getenv("HOME");
        oldHome = old != nullptr ? old : "";
        setenv("HOME", home.c_str(), 1);
        // Replaces the query for the whole process, notes which folder was asked about, and fails
        // when `freeBytes` is empty. It captures the fixture, so TearDown has to remove it.
        port::setDiskSpaceQuery([this](const std::string &asked) -> std::optional<port::DiskSpace> {
            askedFolders.push_back(asked);
            if (!freeBytes)
                return std::nullopt;
            return port::DiskSpace{*freeBytes * 2, *freeBytes, *freeBytes};
        });
        files.SetHost(&host);
    }
    void TearDown() override
    {
        port::setDiskSpaceQuery(nullptr);
        setenv("HOME", oldHome.c_str(), 1);
        fs::remove_all(home);
    }

    // A shown window of the pattern whose frame's top left is at `x`, `y` of
    // the screen, as the main window.
    void ShowMainWindow(int x, int y, int width, int height)
    {
        window.resize(width, height);
        window.show();
        QApplication::processEvents();
        // Where move() puts the frame differs between platforms: correct once.
        window.move(x, y);
        QApplication::processEvents();
        // Moves by the remaining error: a frame that landed at 25 when 20 was asked for goes 5 to
        // the left.
        window.move(window.pos() - (window.frameGeometry().topLeft() - QPoint(x, y)));
        QApplication::processEvents();
        // A failed ASSERT leaves only this helper, and the calling test would run on.
        ASSERT_EQ(window.frameGeometry().topLeft(), QPoint(x, y));
        host.mainWindow =
            port::ui::AttachWindow(&window, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        ASSERT_NE(host.mainWindow, nullptr);
    }
    // The pixels of a picture that differ from the window's, the picture
    // starting at `origin` of the window's frame: the pattern inside, the
    // window colour on the frame.
    int Mismatches(const QImage &image, QPoint origin) const
    {
        // How far the frame reaches beyond the widget's own area at the left and top.
        const QPoint client = window.geometry().topLeft() - window.frameGeometry().topLeft();
        const QRgb frame = window.palette().color(QPalette::Window).rgb();
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // From the picture to the frame by adding `origin`, then to the widget by taking
                // off the border. With an origin of 30, 0 and a border of 2, 2, the first picture
                // pixel falls on 28, -2, which is outside the pattern and must have the window
                // colour.
                const QPoint at = QPoint(x, y) + origin - client;
                const bool inside =
                    at.x() >= 0 && at.y() >= 0 && at.x() < window.width() && at.y() < window.height();
                wrong += image.pixel(x, y) != (inside ? qRgb(at.x(), at.y(), 77) : frame) ? 1 : 0;
            }
        return wrong;
    }
    std::vector<fs::path> Pictures() const
    {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(folder))
            found.push_back(entry.path());
        return found;
    }

    fs::path home, folder;
    std::string oldHome;
    // The default is 100 times 1024 times 1024, exactly the amount a copy needs. An empty value
    // makes the query fail.
    std::optional<uint64_t> freeBytes = uint64_t{104857600};
    std::vector<std::string> askedFolders;
    files_test::RecordingFileHost host;
    CQvFlFileMng files;
    PatternWidget window;
};

TEST_F(ScreenCopy, WritesThePictureUnderATimeStampInTheScreenCopyFolder)
{
    ShowMainWindow(20, 30, 120, 80);
    const std::string before = CQvFlFileMng::TimeStampNow();
    EXPECT_EQ(files.ExecuteScreenCopy(), 0);
    const std::string after = CQvFlFileMng::TimeStampNow();

    const std::vector<fs::path> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    const std::string name = pictures[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9]{8}T[0-9]{9}\\.png"))) << name;
    // The stamps have a fixed width, so comparing them as text compares them in time.
    EXPECT_LE(before + ".png", name);
    EXPECT_LE(name, after + ".png");

    // The free space asked is that of the folder the picture goes to.
    EXPECT_EQ(askedFolders, std::vector<std::string>{folder.string()});
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(host.trace, (std::vector<std::string>{"wait", "unwait"}));

    QImage image(QString::fromStdString(pictures[0].string()));
    ASSERT_EQ(image.size(), window.frameGeometry().size());
    EXPECT_EQ(Mismatches(image, QPoint(0, 0)), 0);
}

struct ClipCase {
    const char *name;
    int x, y; // frame position; from the screen's right or bottom edge when flagged
    bool fromRight, fromBottom;
    int cutWidth, cutHeight; // what the picture lacks of the frame's size
    int originX, originY;    // the frame pixel at the picture's top left
};
void PrintTo(const ClipCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScreenCopyClip : public ScreenCopy, public ::testing::WithParamInterface<ClipCase>
{
};

// A window partly off the screen gives the part on the screen, counted from
// the screen's edge.
TEST_P(ScreenCopyClip, KeepsThePartOnThePrimaryScreen)
{
    const ClipCase &c = GetParam();
    int screenWidth = 0, screenHeight = 0;
    ASSERT_TRUE(port::ui::PrimaryScreenSize(&screenWidth, &screenHeight));
    // A flagged coordinate counts back from the edge: 50 from the right puts the frame's left side
    // 50 pixels before the screen ends.
    ShowMainWindow(c.fromRight ? screenWidth - c.x : c.x, c.fromBottom ? screenHeight - c.y : c.y, 120, 80);

    ASSERT_EQ(files.ExecuteScreenCopy(), 0);
    const std::vector<fs::path> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    QImage image(QString::fromStdString(pictures[0].string()));
    const QSize frame = window.frameGeometry().size();
    ASSERT_EQ(image.size(), QSize(frame.width() - c.cutWidth, frame.height() - c.cutHeight));
    EXPECT_EQ(Mismatches(image, QPoint(c.originX, c.originY)), 0);
}

// At the left, 30 columns are cut and the picture starts at frame column 30. At the right, 50
// columns stay visible and 74 are cut, so the frame is 124 wide for a 120 wide window. Likewise 40
// visible and 44 cut rows make it 84 high.
INSTANTIATE_TEST_SUITE_P(Edges, ScreenCopyClip,
                         ::testing::Values(ClipCase{"Left", -30, 10, false, false, 30, 0, 30, 0},
                                           ClipCase{"Top", 10, -25, false, false, 0, 25, 0, 25},
                                           ClipCase{"TopLeft", -100, -70, false, false, 100, 70, 100, 70},
                                           ClipCase{"Right", 50, 10, true, false, 74, 0, 0, 0},
                                           ClipCase{"Bottom", 10, 40, false, true, 0, 44, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

struct SpaceCase {
    const char *name;
    std::optional<uint64_t> freeBytes;
    bool panelLock, remote;
    int32_t result;
    std::vector<Box> boxes;
};
void PrintTo(const SpaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScreenCopySpace : public ScreenCopy, public ::testing::WithParamInterface<SpaceCase>
{
};

// The wait state must end on failure as well, and a picture exists only when the result is 0.
TEST_P(ScreenCopySpace, NeedsOneHundredMebibytesFree)
{
    const SpaceCase &c = GetParam();
    freeBytes = c.freeBytes;
    host.panelLock = c.panelLock;
    host.remote = c.remote;
    ShowMainWindow(0, 0, 40, 30);

    EXPECT_EQ(files.ExecuteScreenCopy(), c.result);
    EXPECT_EQ(host.boxes, c.boxes);
    EXPECT_EQ(Pictures().size(), c.result == 0 ? 1u : 0u);
    EXPECT_EQ(host.trace.back(), "unwait");
}

const Box kNoSpace{nullptr, "Insufficient disk space.", "Error", MB_OK | MB_ICONERROR};
// The same box also reports an invalid bitmap, a missing folder and a missing main window.
const Box kQueryFailed{nullptr, "Open", "Error", MB_OK | MB_ICONERROR};

// Exactly 104857600 bytes are enough and one byte less is not. Panel lock and remote control
// suppress the box, but the result stays 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenCopySpace,
    ::testing::Values(SpaceCase{"Enough", uint64_t{104857600}, false, false, 0, {}},
                      SpaceCase{"OneByteShort", uint64_t{104857599}, false, false, 5, {kNoSpace}},
                      SpaceCase{"QueryFails", std::nullopt, false, false, 5, {kQueryFailed}},
                      SpaceCase{"ShortPanelLocked", uint64_t{0}, true, false, 5, {}},
                      SpaceCase{"ShortRemote", uint64_t{0}, false, true, 5, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The command records itself in the operation log first, whatever comes of
// the copy, and answers 1 only for a written picture.
TEST_F(ScreenCopy, TheCommandAnswersWhetherThePictureWasWritten)
{
    ShowMainWindow(0, 0, 40, 30);
    // The command's answer is the reverse of the function behind it: ExecuteScreenCopy returns 0
    // for success, the command 1.
    EXPECT_EQ(files.ExecCommand(20004), 1);
    EXPECT_EQ(host.trace, (std::vector<std::string>{"opelog :SYSTem:PRINt:COPY", "wait", "unwait"}));
    EXPECT_EQ(Pictures().size(), 1u);

    host.trace.clear();
    freeBytes = uint64_t{1};
    EXPECT_EQ(files.ExecCommand(20004), 0);
    EXPECT_EQ(host.trace, (std::vector<std::string>{"opelog :SYSTem:PRINt:COPY", "wait",
                                                    "box Insufficient disk space.", "unwait"}));
    // Still the one picture of the first call, so the failed copy added none.
    EXPECT_EQ(Pictures().size(), 1u);
}

// The remote driver runs the command on a thread of its own: the picture is
// taken on the window's thread, which serves the request while the driver
// waits, and is the main window's, frame and all.
TEST_F(ScreenCopy, TheCommandFromAnotherThreadWritesTheMainWindowsPicture)
{
    ShowMainWindow(0, 0, 120, 80);
    // Called on the window's thread before the driver starts; OnExit follows after the driver has
    // been joined.
    ASSERT_EQ(files.OnCreate(0), 0);
    // The value -1 means still running, as the command answers only 0 or 1. It is atomic because
    // two threads use it.
    std::atomic<int> answer{-1};
    std::thread remote([&] { answer = files.ExecCommand(20004); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The driver waits for this thread to take the picture, so the loop has to serve messages and
    // Qt events and must not simply wait for the driver.
    while (answer == -1 && std::chrono::steady_clock::now() < until) {
        port::PumpPending();
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Joined before the first ASSERT that could leave the test, since destroying a running
    // std::thread ends the process.
    remote.join();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(host.trace, (std::vector<std::string>{"opelog :SYSTem:PRINt:COPY", "wait", "unwait"}));
    const std::vector<fs::path> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    QImage image(QString::fromStdString(pictures[0].string()));
    ASSERT_EQ(image.size(), window.frameGeometry().size());
    EXPECT_EQ(Mismatches(image, QPoint(0, 0)), 0);
    EXPECT_EQ(files.OnExit(), 0);
}

TEST_F(ScreenCopy, StoresACallersBitmapAndLeavesItToTheCaller)
{
    HBITMAP bitmap = port::createBitmap(3, 2);
    uint32_t *pixels = port::bitmapPixels(bitmap);
    // All six are opaque, so the PNG returns them unchanged. They are stored row by row: index 4
    // is column 1 of row 1.
    const uint32_t values[6] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
    std::copy(values, values + 6, pixels);

    EXPECT_EQ(files.SaveBitmapAsPng(bitmap), 0);
    // The handle is still valid after the save, and the test deletes it itself.
    EXPECT_TRUE(port::isBitmap(bitmap));
    const std::vector<fs::path> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    QImage image(QString::fromStdString(pictures[0].string()));
    ASSERT_EQ(image.size(), QSize(3, 2));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(image.pixel(i % 3, i / 3), values[i]) << i;
    port::deleteBitmap(bitmap);
}

TEST_F(ScreenCopy, RefusesWhatIsNoBitmap)
{
    HBITMAP deleted = port::createBitmap(2, 2);
    port::deleteBitmap(deleted);
    int foreign = 0;
    // A null handle, one that was already deleted and a pointer to something else give the same
    // result, box and log line.
    for (HBITMAP bitmap : {static_cast<HBITMAP>(nullptr), deleted, reinterpret_cast<HBITMAP>(&foreign)}) {
        host.boxes.clear();
        host.debugLines.clear();
        EXPECT_EQ(files.SaveBitmapAsPng(bitmap), 5);
        EXPECT_EQ(host.boxes, std::vector<Box>{kQueryFailed});
        EXPECT_EQ(host.debugLines, std::vector<std::string>{"Screen copy: no picture in the bitmap."});
    }
    EXPECT_TRUE(Pictures().empty());
}

TEST_F(ScreenCopy, FailsWithoutTheScreenCopyFolder)
{
    // The replaced query still reports enough space, so the copy fails only when the PNG is
    // written. The folder is not created again.
    fs::remove_all(folder);
    ShowMainWindow(0, 0, 40, 30);
    EXPECT_EQ(files.ExecuteScreenCopy(), 5);
    EXPECT_EQ(host.boxes, std::vector<Box>{kQueryFailed});
    EXPECT_EQ(host.debugLines, std::vector<std::string>{"Screen copy: the PNG file cannot be written."});
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ScreenCopy, FailsWithoutAMainWindow)
{
    host.mainWindow = nullptr;
    EXPECT_EQ(files.ExecuteScreenCopy(), 5);
    EXPECT_EQ(host.boxes, std::vector<Box>{kQueryFailed});
    EXPECT_TRUE(Pictures().empty());
}

} // namespace
