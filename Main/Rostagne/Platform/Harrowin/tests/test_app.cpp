/*
 * Runs the application object's start-up and shutdown, and the settings lookup behind them, inside
 * a throwaway directory tree. The fixture points ORVELIN_PROGRAM_DIR and HOME at that tree, a test
 * writes Orvelin.ini, and the checks read back folders, log files and setting values. The
 * environment and the CQvLog instance are shared by the whole process, so both have to be put back
 * after each test.
 */
#include "CQvAmApp.h"
#include "CQvLog.h"
#include "QvSysSettings.h"

#include "port/library.h"
#include "port/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace
{

// A temporary program folder and home, with SysFile\Orvelin.ini written
// from the text given.
class AppFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Without shuffling the seed is 0, so the test name alone separates the folders and a
        // later run gets the same path again.
        root = fs::temp_directory_path() /
               ("harrowin_app_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left by an aborted run, such as an old log, could otherwise satisfy a check.
        fs::remove_all(root);
        fs::create_directories(root / "prog" / "SysFile");
        fs::create_directories(root / "home");
        oldProgram = Get("ORVELIN_PROGRAM_DIR");
        oldHome = Get("HOME");
        setenv("ORVELIN_PROGRAM_DIR", (root / "prog").c_str(), 1);
        setenv("HOME", (root / "home").c_str(), 1);
    }
    void TearDown() override
    {
        // The log instance outlives the fixture. Its output type goes back to 0 so that no test
        // inherits the setting of the one before.
        CQvLog::GetInstance()->Close();
        CQvLog::GetInstance()->SetOutputType(0);
        Restore("ORVELIN_PROGRAM_DIR", oldProgram);
        Restore("HOME", oldHome);
        fs::remove_all(root);
    }
    void WriteIni(const std::string &text)
    {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before anything reads it. Each call replaces the whole file, dropping sections written
        // earlier.
        std::ofstream(root / "prog" / "SysFile" / "Orvelin.ini") << text;
    }
    std::string LogText()
    {
        // Directory order is unspecified, so search the result only for text that lies within one
        // file.
        std::string all;
        if (!fs::exists(root / "prog" / "Log"))
            return all;
        for (const auto &entry : fs::directory_iterator(root / "prog" / "Log")) {
            std::ifstream in(entry.path());
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
    static std::string Get(const char *name)
    {
        const char *v = std::getenv(name);
        return v != nullptr ? v : "";
    }
    static void Restore(const char *name, const std::string &value)
    {
        // Get returns "" for both an unset and an empty variable, so either one ends up unset
        // here.
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    }
    fs::path root;
    std::string oldProgram;
    std::string oldHome;
    // Constructed with the fixture, before SetUp redirects the environment.
    CQvAmApp app;
};

TEST_F(AppFixture, MakesEveryFolderAndOpensTheLogFromTheSettings)
{
    WriteIni("[Log]\nMaxLog=50\nEnableOperationLog=1\nEnableDebugLog=2\n");
    EXPECT_EQ(app.InitInstance(), 1);
    for (const char *p : {"ModuleAppDll", "ExtendDll", "SysFile", "Log", "Tmp"})
        EXPECT_TRUE(fs::is_directory(root / "prog" / p)) << p;
    const fs::path user = root / "home" / "Documents" / "Velmora" / "Orvelin" / "UserData";
    for (const char *p :
         {"Screen Copy", "Setting", "Result", "Log", "Operation Log", "Capture Data", "Stream"})
        EXPECT_TRUE(fs::is_directory(user / p)) << p;
    // Twelve folders are checked by name above; the count also covers the remaining three.
    EXPECT_EQ(app.Folders().size(), 15u);
    EXPECT_EQ(CQvLog::GetInstance()->GetOutputType(), 1u + 4u); // 2 counts as on
    EXPECT_NE(LogText().find("Log init finish."), std::string::npos);

    // A second start over the existing tree changes nothing and fails nothing.
    EXPECT_EQ(app.InitInstance(), 1);
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_NE(LogText().find("Log close."), std::string::npos);
}

TEST_F(AppFixture, WithoutLogSectionTheLogStaysClosed)
{
    WriteIni("[System]\nOneBox=true\n");
    EXPECT_EQ(app.InitInstance(), 1);
    EXPECT_EQ(CQvLog::GetInstance()->GetOutputType(), 0u);
    EXPECT_EQ(LogText(), "");
    EXPECT_TRUE(QvSysSettingOn(QvSysKey::SystemOneBox));
    app.ExitInstance();
}

TEST_F(AppFixture, KeyTableDefaultsAndReadsAtEachUse)
{
    // No settings file: every key gives its default.
    for (const QvSysKeyDef &def : QvSysKeys()) {
        SCOPED_TRACE(std::string(def.section) + "/" + def.name);
        EXPECT_EQ(&QvSysKeyInfo(def.key), &def); // table order follows the enum
        if (def.kind == QvSysKeyDef::Kind::Integer) {
            EXPECT_EQ(QvSysSettingInt(def.key), def.intDefault);
        } else {
            EXPECT_EQ(QvSysSettingText(def.key), def.textDefault);
            EXPECT_EQ(QvSysSettingOn(def.key), def.key == QvSysKey::CommOnErrorDisconnect);
        }
    }
    // The loop compares the table with itself, so these two defaults are pinned as literals.
    EXPECT_EQ(QvSysSettingInt(QvSysKey::LogMaxLog), 1000);
    EXPECT_EQ(QvSysSettingInt(QvSysKey::CommReceiveTimeout), 75000);

    WriteIni("[Log]\nDebugProfile=1\n[System]\nNoBackup=trueish\n[Buzzer]\nTestMode=on\n"
             "[SystemErrorTest]\nInterval=9\n[Communication]\nOnErrorDisconnect=false\n");
    EXPECT_TRUE(QvSysSettingOn(QvSysKey::LogDebugProfile));
    EXPECT_EQ(QvSysSettingText(QvSysKey::SystemNoBackup), "TRUE"); // cut to 4 characters, upper-cased
    EXPECT_TRUE(QvSysSettingOn(QvSysKey::BuzzerTestMode));
    // The text keeps its case here, unlike NoBackup, yet still counts as on.
    EXPECT_EQ(QvSysSettingText(QvSysKey::BuzzerTestMode), "on");
    EXPECT_EQ(QvSysSettingInt(QvSysKey::ErrorTestInterval), 9);
    EXPECT_FALSE(QvSysSettingOn(QvSysKey::CommOnErrorDisconnect));

    WriteIni("[SystemErrorTest]\nInterval=3\n"); // nothing cached
    EXPECT_EQ(QvSysSettingInt(QvSysKey::ErrorTestInterval), 3);

    QvSysResetUserCustom();
    std::ifstream in(root / "prog" / "SysFile" / "Orvelin.ini");
    std::stringstream s;
    s << in.rdbuf();
    // The match spans line ends, so both keys must directly follow the section header in this
    // order.
    EXPECT_NE(s.str().find("[USERCUSTOM_DLG]\nViewNum=0\nParamNum=0"), std::string::npos);
}

// The library's load hook runs the start-up. (Whether unloading runs the
// end at once is up to the loader, which may keep the library mapped.)
TEST_F(AppFixture, LoadingTheLibraryRunsTheStartUp)
{
    WriteIni("[Log]\nEnableExceptionLog=1\nEnableOperationLog=1\n");
    std::string error;
    // The environment must already be redirected, because the start-up runs inside this call.
    auto library = port::Library::open(std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/Harrowin.so", &error);
    ASSERT_TRUE(library.has_value()) << error;
    EXPECT_TRUE(fs::is_directory(root / "prog" / "ExtendDll"));
    EXPECT_TRUE(
        fs::is_directory(root / "home" / "Documents" / "Velmora" / "Orvelin" / "UserData" / "Stream"));
    // Operation log gives 1 and exception log 2. The test never calls InitInstance, so the value
    // shows that the library's start-up set the same log instance the test reads.
    EXPECT_EQ(CQvLog::GetInstance()->GetOutputType(), 3u);
    EXPECT_NE(LogText().find("Log init finish."), std::string::npos);
}

TEST_F(AppFixture, OverlongUserFolderIsSkipped)
{
    // 250 characters still fit the usual 255-byte limit for one Linux file name, so the file
    // system alone would not refuse this folder.
    const fs::path deep = root / "home" / std::string(250, 'h');
    setenv("HOME", deep.c_str(), 1);
    EXPECT_EQ(app.InitInstance(), 1);
    EXPECT_TRUE(fs::is_directory(root / "prog" / "Tmp"));
    EXPECT_FALSE(fs::exists(deep / "Documents" / "Velmora"));
    app.ExitInstance();
}

} // namespace
