// The Version dialog over its files in a temporary drive and program folder,
// the Version Check dialog's columns, and the splash window; screenshots of
// the three.
#include "CQvButtons.h"
#include "CQvSplashDlg.h"
#include "CQvUnitCheckDlg.h"
#include "CQvVerDB.h"
#include "CQvVersionDlg.h"

#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace
{

// A running-time record: the count, little-endian, and its check byte.
QByteArray Record(uint32_t ticks, int checkOffset = 0)
{
    QByteArray bytes;
    unsigned sum = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(ticks >> (8 * i));
        bytes.append(static_cast<char>(byte));
        sum += byte;
    }
    bytes.append(static_cast<char>((sum + static_cast<unsigned>(checkOffset)) & 0xFF));
    return bytes;
}

// The widget's screenshot: its size, more than `colours` colours, saved.
void ExpectScreenshot(QWidget &widget, QSize size, int colours, const char *name)
{
    const QImage shot = widget.grab().toImage();
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), size) << name;
    EXPECT_GT(ui_test::CountColours(shot), colours) << name;
    EXPECT_TRUE(ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, name));
}

class VersionDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        ASSERT_TRUE(folder.isValid());
        QDir(folder.path()).mkpath("Drive_C");
        qputenv("ORVELIN_PROGRAM_DIR", folder.path().toUtf8());
        qputenv("ORVELIN_DRIVE_ROOT", folder.filePath("Drive_C").toUtf8());
        LoadVersions("Orvelin,ALLVERSION,Installer,3.04.05\n");
    }
    void TearDown() override { qunsetenv("ORVELIN_DRIVE_ROOT"); }

    // Writes a file in the program folder ("Ver.txt") or on drive C.
    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    void Remove(const QString &name) { QFile::remove(folder.filePath(name)); }
    void LoadVersions(const QByteArray &rows)
    {
        Write("Ver.txt", rows);
        ASSERT_EQ(VDbLoadFile(folder.filePath("Ver.txt").toUtf8().constData()), 0u);
    }

    QTemporaryDir folder;
};

} // namespace

// The serial number is the first line that is neither empty nor a comment,
// trimmed; without one, or without the file, ten hyphens.
TEST_F(VersionDialogTest, SerialNumberIsTheFirstLineThatIsNoComment)
{
    const std::pair<const char *, const char *> cases[] = {
        {"; made at the factory\n\n   SN-4711  \nSN-0000\n", "SN-4711"},
        {"\t; indented comment\r\n \t \r\nAB 12\r\n", "AB 12"},
        {"; only a comment\n\n", "----------"},
        {"", "----------"},
    };
    for (const auto &[text, serial] : cases) {
        Write("Drive_C/Serial.dat", text);
        EXPECT_EQ(CQvVersionDlg::ReadSerialNumber().toStdString(), serial) << text;
    }
    Remove("Drive_C/Serial.dat");
    EXPECT_EQ(CQvVersionDlg::ReadSerialNumber().toStdString(), "----------");
}

// The running time is the larger valid count of the two records in 10-minute
// ticks; a record with a wrong check byte or shorter than 5 bytes counts as
// none.
TEST_F(VersionDialogTest, RunningTimeFromTheLargerValidRecord)
{
    const QByteArray none; // no file
    struct Case {
        QByteArray first;
        QByteArray second;
        const char *shown;
    };
    const Case cases[] = {
        {Record(125), Record(130), "21 hour 40 minutes"},
        {Record(130), Record(125), "21 hour 40 minutes"},
        {Record(125), Record(130, 1), "20 hour 50 minutes"},
        {Record(125, -1), Record(130, 1), "0 hour 0 minutes"},
        {none, Record(130), "21 hour 40 minutes"},
        {Record(130).left(4), none, "0 hour 0 minutes"},
        {Record(125) + "more", none, "20 hour 50 minutes"},
        {Record(0x01020304), none, "2818176 hour 40 minutes"},
        {none, none, "0 hour 0 minutes"},
    };
    for (const Case &c : cases) {
        Remove("Drive_C/Plimsk1.dat");
        Remove("Drive_C/Plimsk2.dat");
        if (!c.first.isNull())
            Write("Drive_C/Plimsk1.dat", c.first);
        if (!c.second.isNull())
            Write("Drive_C/Plimsk2.dat", c.second);
        EXPECT_EQ(CQvVersionDlg::ReadRunningTime().toStdString(), c.shown)
            << c.first.toHex().toStdString() << " " << c.second.toHex().toStdString();
    }
}

// The installer version is the fourth field of the "Orvelin" / "ALLVERSION"
// row; without the row, or with that field empty, "--.--.--".
TEST_F(VersionDialogTest, InstallerVersionFromTheVersionDatabase)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Orvelin,ALLVERSION,Installer,1.02.03\n", "1.02.03"},
        {"Orvelin,INFO,Installer,1.02.03\nOther,ALLVERSION,x,9.9\n", "--.--.--"},
        {"Orvelin,ALLVERSION,Installer,\n", "--.--.--"},
    };
    for (const auto &[rows, shown] : cases) {
        LoadVersions(rows);
        EXPECT_EQ(CQvVersionDlg::ReadInstallerVersion().toStdString(), shown) << rows;
    }
}

// Shown, the dialog reads its three values, takes its title and the OK
// button's touch size; OK closes it.
TEST_F(VersionDialogTest, DialogShowsTheThreeValues)
{
    Write("Drive_C/Serial.dat", ";\n\nSN-1\n");
    Write("Drive_C/Plimsk1.dat", Record(125));
    Write("Drive_C/Plimsk2.dat", Record(130));
    CQvVersionDlg dialog(nullptr);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.Title, QStringLiteral("Version"));
    EXPECT_EQ(dialog.InstallerField()->text(), QStringLiteral("3.04.05"));
    EXPECT_EQ(dialog.SerialField()->text(), QStringLiteral("SN-1"));
    EXPECT_EQ(dialog.RunningField()->text(), QStringLiteral("21 hour 40 minutes"));
    EXPECT_EQ(dialog.InstallerField()->objectName(), QStringLiteral("1066"));
    EXPECT_EQ(dialog.OkButton()->size(), QSize(105, 35));

    ExpectScreenshot(dialog, QSize(360, 190), 4, "version-dialog.png");

    dialog.OkButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The rows given before the dialog runs become lines of the four columns, in
// row order.
TEST(UnitCheckDialog, RowsLineUpAsLinesOfTheColumns)
{
    ui_test::EnsureQtApplication();
    CQvUnitCheckDlg dialog(nullptr);
    dialog.Rows() = {{"MU-CORE:FPGA", "1.02.03", "1.02.04", "Unit 6"},
                     {"SYS-FW:Firmware", "2.00.00", "1.00.00", ""},
                     {"OPT:FPGA", "10.01.00", "9.00.00", "Unit 2"}};
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.Title, QStringLiteral("Version Check"));
    EXPECT_EQ(dialog.ProgramField()->text(), QStringLiteral("MU-CORE:FPGA\nSYS-FW:Firmware\nOPT:FPGA\n"));
    EXPECT_EQ(dialog.ExpectedField()->text(), QStringLiteral("1.02.03\n2.00.00\n10.01.00\n"));
    EXPECT_EQ(dialog.InstalledField()->text(), QStringLiteral("1.02.04\n1.00.00\n9.00.00\n"));
    EXPECT_EQ(dialog.UnitField()->text(), QStringLiteral("Unit 6\n\nUnit 2\n"));
    EXPECT_TRUE(dialog.ExpectedField()->alignment() & Qt::AlignRight);
    EXPECT_TRUE(dialog.InstalledField()->alignment() & Qt::AlignRight);
    EXPECT_TRUE(dialog.ProgramField()->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(dialog.UnitField()->alignment() & Qt::AlignLeft);
    EXPECT_EQ(dialog.OkButton()->size(), QSize(105, 35));

    ExpectScreenshot(dialog, QSize(600, 360), 4, "version-check-dialog.png");
}

// The splash is a frameless 1280 x 800 picture centred on its parent; a left
// click or any key hides it.
TEST(SplashDlg, CentredPictureHiddenByClickOrKey)
{
    ui_test::EnsureQtApplication();
    QWidget parent;
    parent.setGeometry(100, 50, 1400, 1000);
    const QRect around = parent.frameGeometry();

    for (const bool byKey : {false, true}) {
        CQvSplashDlg splash(&parent);
        EXPECT_EQ(splash.size(), QSize(1280, 800));
        EXPECT_EQ(splash.geometry().center(), around.center());
        EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
        splash.show();
        QApplication::processEvents();
        if (!byKey) {
            ExpectScreenshot(splash, QSize(1280, 800), 16, "splash.png");
            // A right click leaves it.
            QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                              Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(&splash, &right);
            EXPECT_TRUE(splash.isVisible());
            ui_test::Click(splash);
        } else {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
            QApplication::sendEvent(&splash, &key);
        }
        EXPECT_FALSE(splash.isVisible()) << (byKey ? "key" : "click");
    }
}
