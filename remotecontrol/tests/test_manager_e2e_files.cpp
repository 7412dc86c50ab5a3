// A controller on 127.0.0.1 against the whole stack: the all-settings recall
// and files that are not regular files.
#include "ManagerRemote.h"
#include "NamedPipes.h"

#include "port/file.h"

#include <sys/stat.h>

#include <algorithm>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_remote::Controller;

namespace
{

const std::string kNoError = "0,\"No error\"\n";
const std::string kSystemError = "-310,\"System error\"\n";

fs::path SettingFolder()
{
    return fs::path(port::documentsPath("Velmora\\Orvelin\\UserData\\Setting\\"));
}

// The channel files of the all-settings file `base` in the setting folder,
// in name order.
std::vector<fs::path> ChannelFiles(const std::string &base)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry &entry : fs::directory_iterator(SettingFolder(), ec))
        if (entry.path().filename().string().rfind(base + "_U", 0) == 0)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> ReadBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Occurrences(const std::string &text, const std::string &what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The log line of a channel file that was not restored, for the channel
// whose file `file` (<base>_U<slot>01<channel>.<ext>) is.
std::string FailureLine(const fs::path &file)
{
    const std::string name = file.filename().string();
    const std::size_t u = name.rfind("_U");
    return "アプリケーション用ファイルの読込みに失敗しました [U01S" + name.substr(u + 2, 2) + "C" +
           name.substr(u + 6, 2) + "]";
}

void WriteBytes(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The Ethernet plug-in on both channels of the module, its settings stored
// by a controller as the all-settings file x (removed afterwards).
class AllSettingsRecall : public e2e::EthernetPluginRemote
{
  protected:
    void TearDown() override
    {
        e2e::EthernetPluginRemote::TearDown();
        std::error_code ec;
        for (const fs::path &file : ChannelFiles("x"))
            fs::remove(file, ec);
        fs::remove(SettingFolder() / "x.CND", ec);
    }
};

// The same, with a named pipe in the setting folder.
class PipeInTheSettingFolder : public e2e::EthernetPluginRemote
{
  protected:
    void TearDown() override
    {
        e2e::EthernetPluginRemote::TearDown();
        std::error_code ec;
        fs::remove(pipe, ec);
    }
    std::string pipe;
};

} // namespace

// A recall of all units whose channel file was not restored answers the
// error, whichever way the file was damaged and whichever channel's it was;
// only that channel's file is logged as not read (once, or at each of the
// ten attempts while another opener holds it), no box waits for a click,
// and the channel answers the next command. An untouched set answers no
// error.
TEST_F(AllSettingsRecall, ChannelFileNotRestoredAnswersTheError)
{
    enum class Damage { None, Garbled, Truncated, Missing, Held };
    struct Case {
        const char *name;
        Damage damage;
        bool last; // the last channel's file, else the first's
        const std::string &error;
        int logged; // failure lines of the damaged file's channel
    };
    const Case cases[] = {
        {"untouched", Damage::None, false, kNoError, 0},
        {"garbled", Damage::Garbled, false, kSystemError, 1},
        {"truncated", Damage::Truncated, true, kSystemError, 1},
        {"missing", Damage::Missing, false, kSystemError, 1},
        {"missing last", Damage::Missing, true, kSystemError, 1},
        // Ten attempts one second apart before the open gives up.
        {"held by another opener", Damage::Held, true, kSystemError, 10},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<std::string> stored = Talk([port = listening] {
            std::vector<std::string> r;
            Controller c(port, 15000);
            if (!c.open())
                return r;
            c.send(":MMEM:STOR:AUN \"x\",SETUP\n");
            r.push_back(c.query("SYST:ERR?\n"));
            return r;
        });
        ASSERT_EQ(stored, std::vector<std::string>{kNoError});
        const std::vector<fs::path> files = ChannelFiles("x");
        ASSERT_EQ(files.size(), 2u) << "one file per channel of the module";
        const fs::path &victim = k.last ? files.back() : files.front();
        const fs::path &other = k.last ? files.front() : files.back();
        const std::string logBefore = LogText();
        std::vector<uint8_t> bytes = ReadBytes(victim);
        ASSERT_GT(bytes.size(), 16u);
        int held = -1;
        switch (k.damage) {
        case Damage::None:
            break;
        case Damage::Garbled:
            for (uint8_t &b : bytes)
                b ^= 0x5A;
            WriteBytes(victim, bytes);
            break;
        case Damage::Truncated:
            bytes.resize(bytes.size() / 2);
            WriteBytes(victim, bytes);
            break;
        case Damage::Missing:
            fs::remove(victim);
            break;
        case Damage::Held:
            ASSERT_EQ(port::openLockedFile(victim.string(), port::FileMode::ReadExisting, &held),
                      port::FileCause::None);
            break;
        }

        const std::vector<std::string> replies = Talk([port = listening] {
            std::vector<std::string> r;
            Controller c(port, 20000);
            if (!c.open())
                return r;
            c.send(":MMEM:REC:AUN \"x\"\n");
            r.push_back(c.query("SYST:ERR?\n"));
            r.push_back(c.query(":SOUR:STR:ENAB?\n"));
            r.push_back(c.query("SYST:ERR?\n"));
            return r;
        });
        if (held >= 0)
            port::closeFile(held);
        EXPECT_EQ(replies, (std::vector<std::string>{k.error, "1\n", kNoError}));
        const std::string logAfter = LogText();
        EXPECT_EQ(Occurrences(logAfter, FailureLine(victim)) - Occurrences(logBefore, FailureLine(victim)),
                  k.logged);
        EXPECT_EQ(Occurrences(logAfter, FailureLine(other)) - Occurrences(logBefore, FailureLine(other)), 0);
    }
    ExpectNoMessageBox();
}

// A named pipe in place of a channel's settings file is refused at once: the
// recall answers the error within a second or two rather than waiting for a
// writer of the pipe, and a new controller is then served.
TEST_F(PipeInTheSettingFolder, RecallOfAPipeAnswersAtOnceAndTheNextClientIsServed)
{
    fs::create_directories(SettingFolder());
    pipe = (SettingFolder() / "fifo.E10").string();
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    struct Outcome {
        std::vector<std::string> replies;
        std::chrono::milliseconds took{0};
    };
    const Outcome outcome = Talk([this, port = listening] {
        Outcome o;
        {
            Controller c(port, 3000);
            if (!c.open())
                return o;
            const auto start = std::chrono::steady_clock::now();
            c.send(":MMEM:REC \"fifo\"\n");
            o.replies.push_back(c.query("SYST:ERR?\n"));
            o.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                           start);
            // A handler that waits on the pipe is let go here, so that a
            // failure ends rather than hangs.
            for (int i = 0; i < 10; ++i) {
                test_pipes::ReleaseReaders(pipe);
                std::this_thread::sleep_for(20ms);
            }
        }
        Controller next(port, 3000);
        if (!next.open())
            return o;
        o.replies.push_back(next.query("*IDN?\n"));
        return o;
    });
    ASSERT_EQ(outcome.replies.size(), 2u);
    EXPECT_EQ(outcome.replies[0], kSystemError);
    EXPECT_LT(outcome.took.count(), 2000);
    EXPECT_NE(outcome.replies[1].find(','), std::string::npos)
        << outcome.replies[1]; // the manager's identity
    EXPECT_EQ(outcome.replies[1].back(), '\n');
    EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe was replaced";
    ExpectNoMessageBox();
}
