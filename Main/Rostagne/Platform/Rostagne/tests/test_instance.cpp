// One copy of the main program at a time, across processes: a second start
// shows the box, has the first copy raise its (minimised) window, and ends.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Starts from the test's own environment, so the children share its runtime folder. They need no
// display, and the main program's boxes come out as text on standard error, where the test can
// read them.
QProcessEnvironment Environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORVELIN_BOXES", "stderr");
    return env;
}

// The folder is looked up when the test runs, so the variable must be set: a null from getenv
// cannot be made into a path.
QString Program(const char *folderVariable, const char *name)
{
    return QString::fromStdString((fs::path(std::getenv(folderVariable)) / name).string());
}

} // namespace

TEST(SingleInstance, SecondStartShowsTheBoxRaisesTheFirstAndEnds)
{
    int argc = 1;
    char name[] = "rostagne_test_instance";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Has to exist before the first child starts, as the children inherit the same setting.
    fs::create_directories(std::getenv("XDG_RUNTIME_DIR"));

    QProcess first;
    first.setProcessEnvironment(Environment());
    first.start(Program("ORVELIN_BUILD_TEST_DIR", "RostagneInstanceProbe"), {});
    ASSERT_TRUE(first.waitForStarted(5000));
    // Waiting for READY settles who holds the instance; without it the two probes would race for
    // it.
    ASSERT_TRUE(first.waitForReadyRead(10000));
    ASSERT_EQ(first.readLine().trimmed().toStdString(), "READY");

    // The probe again: the instance is taken; the exact box.
    QProcess probe;
    probe.setProcessEnvironment(Environment());
    probe.start(Program("ORVELIN_BUILD_TEST_DIR", "RostagneInstanceProbe"), {});
    ASSERT_TRUE(probe.waitForFinished(15000));
    // The probe's exit code when the instance is taken. Its whole output is compared, so it must
    // not have printed READY.
    EXPECT_EQ(probe.exitCode(), 3);
    EXPECT_EQ(probe.readAllStandardOutput().toStdString(),
              "BOX Main application is already running|Startup Error|0x30\n");
    ASSERT_TRUE(first.waitForReadyRead(10000));
    EXPECT_EQ(first.readLine().trimmed().toStdString(), "RAISED minimised=0");
    // The first probe ends by itself after being raised. It must be gone before the holder starts,
    // or the holder would find the instance taken.
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);

    // The program itself as the second copy, the probe holding the instance.
    QProcess holder;
    holder.setProcessEnvironment(Environment());
    holder.start(Program("ORVELIN_BUILD_TEST_DIR", "RostagneInstanceProbe"), {});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed().toStdString(), "READY");
    QProcess second;
    second.setProcessEnvironment(Environment());
    second.start(Program("ORVELIN_BUILD_PROGRAM_DIR", "Rostagne"), {});
    ASSERT_TRUE(second.waitForFinished(15000));
    // Checked besides the exit code, which means nothing after a crash. The program ends with 0
    // where the probe gives 3.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const std::string boxes = second.readAllStandardError().toStdString();
    // Searched for, not compared whole, so other lines on standard error do no harm.
    EXPECT_NE(boxes.find("type 0x30) \"Startup Error\": \"Main application is already running\""),
              std::string::npos)
        << boxes;
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_EQ(holder.readLine().trimmed().toStdString(), "RAISED minimised=0");
    ASSERT_TRUE(holder.waitForFinished(10000));
}
