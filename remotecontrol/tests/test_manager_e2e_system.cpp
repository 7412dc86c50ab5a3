// A controller on 127.0.0.1 against the whole stack: the system configuration
// and the string replies of the manager's own commands.
#include "FakeCallLog.h"
#include "ManagerRemote.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::EthernetPluginRemote;
using e2e::ManagerRemote;
using testing_remote::Controller;

namespace
{

// The program folder's Launcher (the stand-in the build copies there) moved
// aside for as long as the object lives, and put back however the test ends.
class LauncherAside
{
  public:
    explicit LauncherAside(const fs::path &program)
        : launcher_(program / "Launcher"), aside_(program / "Launcher.aside")
    {
        fs::rename(launcher_, aside_);
    }
    ~LauncherAside()
    {
        std::error_code ignored;
        fs::remove_all(launcher_, ignored);
        fs::rename(aside_, launcher_, ignored);
    }
    LauncherAside(const LauncherAside &) = delete;
    LauncherAside &operator=(const LauncherAside &) = delete;

    // What stands in the Launcher's place: nothing, a copy that may not be
    // run, or a folder.
    void Missing()
    {
        std::error_code ignored;
        fs::remove_all(launcher_, ignored);
    }
    void NotExecutable()
    {
        Missing();
        fs::copy_file(aside_, launcher_);
        fs::permissions(launcher_, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::remove);
    }
    void Folder()
    {
        Missing();
        fs::create_directory(launcher_);
    }

  private:
    fs::path launcher_;
    fs::path aside_;
};

// The manager over the fake plug-in; the stand-in Launcher writes what it
// was started with to a log of this test.
class ManagerSystemConfig : public ManagerRemote
{
  protected:
    void SetUp() override
    {
        ManagerRemote::SetUp();
        launcherLog = program / "launcher-system-config.log";
        fs::remove(launcherLog);
        setenv("ORVELIN_FAKE_LAUNCHER_LOG", launcherLog.c_str(), 1);
        unsetenv("ORVELIN_FAKE_LAUNCHER_EXIT");
        unsetenv("ORVELIN_FAKE_LAUNCHER_DELAY_MS");
        callsBefore = PluginCalls().size();
    }
    void TearDown() override
    {
        QvAmHarrowin().JoinLauncherThread();
        unsetenv("ORVELIN_FAKE_LAUNCHER_LOG");
        ManagerRemote::TearDown();
    }

    std::vector<std::string> PluginCalls() const
    {
        return fakes::ReadCalls((program / "calls.log").string());
    }
    // The plug-in's calls of `entry` since the test began.
    std::size_t PluginCallsSince(const std::string &entry) const
    {
        const std::vector<std::string> calls = PluginCalls();
        return static_cast<std::size_t>(std::count_if(
            calls.begin() + static_cast<std::ptrdiff_t>(std::min(callsBefore, calls.size())), calls.end(),
            [&](const std::string &line) { return line == entry || line.rfind(entry + " ", 0) == 0; }));
    }

    fs::path launcherLog;
    std::size_t callsBefore = 0;
};

// The reference slot 1, the 100GbE application in it and 15 empty positions.
std::string HundredGigText()
{
    std::string text = "1 100GbE_Fr";
    for (int i = 0; i < 15; ++i)
        text += " NONE";
    return text;
}

} // namespace

// Without a Launcher that can be started the restart is refused before
// anything is disconnected: the units stay connected and the manager ready.
TEST_F(ManagerSystemConfig, WithoutALauncherTheRestartIsRefusedAndTheUnitsStayConnected)
{
    LauncherAside aside(program);
    struct Case {
        const char *name;
        void (LauncherAside::*place)();
    };
    const Case cases[] = {
        {"no Launcher", &LauncherAside::Missing},
        {"not executable", &LauncherAside::NotExecutable},
        {"a folder", &LauncherAside::Folder},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        (aside.*k.place)();
        const std::vector<std::string> replies = Talk([port = listening] {
            std::vector<std::string> r;
            Controller c(port, 15000);
            if (!c.open())
                return r;
            c.send(":SYST:CONF E100G\n");
            r.push_back(c.query("SYST:ERR?\n"));
            r.push_back(c.query(":SYST:STAT?\n"));
            // The plug-in still answers: its unit was never let go.
            r.push_back(c.query(":MEAS:A?\n"));
            r.push_back(c.query("SYST:ERR?\n"));
            return r;
        });
        EXPECT_EQ(replies, (std::vector<std::string>{"-221,\"Setting conflict\"\n", "1\n", "a\n",
                                                     "0,\"No error\"\n"}));
        EXPECT_EQ(QvAmHarrowin().IsSystemConfigBusy(), 0);
        // Whatever is still queued runs now: a restart among it would let
        // the units go here.
        MSG idle{};
        for (int i = 0; i < 100 && QvAmHarrowin().PendingDelayMessages() != 0; ++i)
            AmIfPreTranslateMessage(&idle);
        EXPECT_EQ(AmIfIsAppInitialized(), 1);
        EXPECT_EQ(PluginCallsSince("ApIfExit"), 0u) << "no disconnect";
        EXPECT_FALSE(fs::exists(launcherLog));
    }
    ExpectNoMessageBox();
}

// With the stand-in Launcher the restart runs: the manager is busy, the
// Launcher gets the text and the switch, the units come back and the
// plug-in answers again.
TEST_F(ManagerSystemConfig, WithTheLauncherTheRestartRunsAndTheUnitsComeBack)
{
    // The Launcher takes its time, as a real one switching modules does: the
    // state query of the same message meets the restart in progress however
    // late the handler thread gets to it.
    setenv("ORVELIN_FAKE_LAUNCHER_DELAY_MS", "2000", 1);
    const std::vector<std::string> replies = Talk([port = listening] {
        std::vector<std::string> r;
        Controller c(port, 15000);
        if (!c.open())
            return r;
        // Busy from the moment the restart is queued.
        r.push_back(c.query(":SYST:CONF E100G;:SYST:STAT?\n"));
        r.push_back(c.query("SYST:ERR?\n"));
        std::string state;
        for (int i = 0; i < 200 && state != "1\n"; ++i) {
            std::this_thread::sleep_for(50ms);
            state = c.query(":SYST:STAT?\n");
        }
        r.push_back(state);
        r.push_back(c.query(":MEAS:A?\n"));
        r.push_back(c.query("SYST:ERR?\n"));
        return r;
    });
    EXPECT_EQ(replies,
              (std::vector<std::string>{"0\n", "0,\"No error\"\n", "1\n", "a\n", "0,\"No error\"\n"}));
    EXPECT_EQ(fakes::ReadCalls(launcherLog.string()), std::vector<std::string>{HundredGigText() + " /N"});
    EXPECT_EQ(PluginCallsSince("ApIfExit"), 1u) << "the plug-in was let go for the restart";
    EXPECT_EQ(PluginCallsSince("ApIfCreate"), 1u) << "and came back";
    EXPECT_EQ(AmIfIsAppInitialized(), 1);
    ExpectNoMessageBox();
}

namespace
{

// The 100GbE plug-in as it ships, whose setting files carry ".E10".
class ManagerStringReplies : public EthernetPluginRemote
{
  protected:
    void SetUp() override
    {
        EthernetPluginRemote::SetUp();
        settings = port::documentsPath("Velmora\\Orvelin\\UserData\\Setting\\");
        fs::remove_all(settings);
        fs::create_directories(settings);
    }

    std::vector<std::string> SettingFiles() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(settings))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path settings;
};

} // namespace

// A name the catalogue could not give back as a string (a quote) or that is
// no file name (a control character) is refused before anything is written.
TEST_F(ManagerStringReplies, StoreRefusesNamesWithAQuoteOrAControlCharacter)
{
    struct Case {
        const char *name;
        const char *parameter; // as the controller writes it
        const char *error;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"a quote", "\"a\"\"b\"", "-220,\"Parameter error\"\n", {}},
        {"a quote in single quotes", "'a\"b'", "-220,\"Parameter error\"\n", {}},
        {"a control character", "\"a\001b\"", "-220,\"Parameter error\"\n", {}},
        {"a tab", "\"a\tb\"", "-220,\"Parameter error\"\n", {}},
        {"DEL", "\"a\177b\"", "-220,\"Parameter error\"\n", {}},
        {"a plain name", "\"plain\"", "0,\"No error\"\n", {"plain.E10"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove_all(settings);
        fs::create_directories(settings);
        const std::string unit = std::string(":MMEM:STOR ") + k.parameter + ",SETUP\n";
        const std::vector<std::string> replies = Talk([port = listening, unit] {
            std::vector<std::string> r;
            Controller c(port, 15000);
            if (!c.open())
                return r;
            c.send(unit);
            r.push_back(c.query("SYST:ERR?\n"));
            return r;
        });
        EXPECT_EQ(replies, std::vector<std::string>{k.error});
        EXPECT_EQ(SettingFiles(), k.files);
    }
    ExpectNoMessageBox();
}

// The other commands that take a file name refuse the same names.
TEST_F(ManagerStringReplies, EveryFileCommandRefusesTheSameNames)
{
    std::ofstream(settings / "a\"b.E10") << "x";
    // (Control characters written in octal: a hex escape would run on into the "b".)
    const char *const units[] = {
        ":MMEM:REC \"a\"\"b\"\n",         ":MMEM:REC:AUN \"a\"\"b\"\n", ":MMEM:STOR:AUN \"a\"\"b\",SETUP\n",
        ":MMEM:STOR \"a\002b\",RESULT\n", ":MMEM:REC:AUN \"a\037b\"\n",
    };
    for (const char *unit : units) {
        SCOPED_TRACE(unit);
        const std::vector<std::string> replies = Talk([port = listening, unit] {
            std::vector<std::string> r;
            Controller c(port, 15000);
            if (!c.open())
                return r;
            c.send(unit);
            r.push_back(c.query("SYST:ERR?\n"));
            return r;
        });
        EXPECT_EQ(replies, std::vector<std::string>{"-220,\"Parameter error\"\n"});
    }
    EXPECT_EQ(SettingFiles(), std::vector<std::string>{"a\"b.E10"});
    ExpectNoMessageBox();
}

// A setting file whose title holds a quote (made outside the tester) is
// listed as a string with the quote doubled.
TEST_F(ManagerStringReplies, CatalogueDoublesAQuoteInAFileTitle)
{
    std::ofstream(settings / "a\"b.E10") << "x";
    const std::vector<std::string> replies = Talk([port = listening] {
        std::vector<std::string> r;
        Controller c(port, 15000);
        if (!c.open())
            return r;
        r.push_back(c.query(":MMEM:CAT?\n"));
        r.push_back(c.query("SYST:ERR?\n"));
        return r;
    });
    EXPECT_EQ(replies, (std::vector<std::string>{"1,\"a\"\"b\",E100G\n", "0,\"No error\"\n"}));
}
