/*
 * Checks how the sub-manager list passes an operation on to its members: in which order, with
 * which arguments, and when an answer ends the round. Ten recording sub-managers write into one
 * shared journal, so the order of entries is the order of calls across all of them. A test scripts
 * answers through public fields, runs a broadcast and filters the journal by operation. The last
 * test calls the LED manager through the base class to see the default answers.
 */
#include "CQvLeLEDMng.h"
#include "CQvSubMngList.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A sub-manager that writes every operation it receives into a journal and
// answers with scripted values.
class RecordingSubMng : public CQvSubMng
{
  public:
    // Keeps a reference to the caller's journal, which must outlive this object; the name is
    // copied in and starts every entry.
    RecordingSubMng(std::string name, std::vector<std::string> &journal)
        : m_name(std::move(name)), m_journal(journal)
    {
    }
    int SaveSetting(CQvFlFile *, uint32_t flag, uint32_t value) override
    {
        // The flag and value are part of the entry so that a test can check what the list passed
        // on, as in "#1 save 1 9".
        Note("save " + std::to_string(flag) + " " + std::to_string(value));
        return saveAnswer;
    }
    int LoadSetting(CQvFlFile *, uint32_t, uint32_t, void *) override
    {
        Note("load");
        return loadAnswer;
    }
    int OnCreate(uint32_t mode) override
    {
        Note("create " + std::to_string(mode));
        return 0;
    }
    int OnExit() override
    {
        Note("exit");
        return 0;
    }
    int OnConnect(HWND) override
    {
        Note("connect");
        return connectAnswer;
    }
    int OnDisconnect() override
    {
        Note("disconnect");
        return 0;
    }
    void NotifyMainWindowEnable(BOOL enable) override { Note("enable " + std::to_string(enable)); }
    void NotifyPanelLock(BOOL locked) override { Note("lock " + std::to_string(locked)); }
    void Initialize() override { Note("initialize"); }

    int connectAnswer = 0;
    int saveAnswer = 0;
    int loadAnswer = 0;

  private:
    // An entry reads "<name> <operation>", for example "#3 connect". Order in the fixture relies
    // on the name having no space.
    void Note(const std::string &what) { m_journal.push_back(m_name + " " + what); }
    std::string m_name;
    std::vector<std::string> &m_journal;
};

const char *const kNames[] = {"CommonControlMng", "FileMng", "AppModuleMng", "ExDllMng",  "BuzzerMng",
                              "ErrorMng",         "LEDMng",  "EventMng",     "RemoteMng", ""};

class Broadcast : public ::testing::Test
{
  protected:
    Broadcast()
    {
        for (int i = 0; i < 10; ++i) {
            // Held by pointer because the list keeps the raw address: the sub-managers stay in
            // place while the vector grows. The numbers start at 1, so subs[2] is "#3".
            subs.push_back(std::make_unique<RecordingSubMng>("#" + std::to_string(i + 1), journal));
            list.Add(subs.back().get(), kNames[i]);
        }
        list.SetProgress([this](const std::string &line) { progress.push_back(line); });
    }
    // The journal entries of one kind, as the numbers of the sub-managers.
    std::vector<std::string> Order(const std::string &what) const
    {
        std::vector<std::string> order;
        // The space put before the operation matters: " connect" is not found in "#3 disconnect",
        // so the two kinds stay apart.
        for (const std::string &line : journal)
            if (line.find(" " + what) != std::string::npos)
                order.push_back(line.substr(0, line.find(' ')));
        // Cutting at the first space leaves the number alone, so "#10 create 7" gives "#10".
        return order;
    }
    std::vector<std::string> journal;
    std::vector<std::string> progress;
    std::vector<std::unique_ptr<RecordingSubMng>> subs;
    // Destroyed first, being declared last, so the list never outlives the sub-managers it points
    // to or the vector its progress callback fills.
    CQvSubMngList list;
};

const std::vector<std::string> kForward{"#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9", "#10"};
const std::vector<std::string> kReverse{"#10", "#9", "#8", "#7", "#6", "#5", "#4", "#3", "#2", "#1"};

TEST_F(Broadcast, ForwardAndReverseOrders)
{
    // The 7 has no meaning of its own; finding "create 7" in all ten entries shows that the mode
    // is passed on unchanged.
    list.Create(7);
    EXPECT_EQ(list.Connect(nullptr), CQvSubMngList::ConnectOutcome::Done);
    list.NotifyMainWindowEnable(1);
    list.NotifyPanelLock(0);
    list.InitializeAll();
    list.Disconnect();
    list.Exit();
    EXPECT_EQ(Order("create 7"), kForward);
    EXPECT_EQ(Order("connect"), kForward);
    EXPECT_EQ(Order("enable 1"), kForward);
    EXPECT_EQ(Order("lock 0"), kForward);
    EXPECT_EQ(Order("initialize"), kForward);
    EXPECT_EQ(Order("disconnect"), kReverse);
    EXPECT_EQ(Order("exit"), kReverse);
    // The operation-log manager (empty name) is told first, the common controls last.
    ASSERT_EQ(progress.size(), 20u);
    // The leading space is what remains of the line when the name in front of it is empty.
    EXPECT_EQ(progress[0], " DoDisconnect() running...");
    EXPECT_EQ(progress[1], "RemoteMng DoDisconnect() running...");
    EXPECT_EQ(progress[9], "CommonControlMng DoDisconnect() running...");
    EXPECT_EQ(progress[10], " DoExit() running...");
    EXPECT_EQ(progress[19], "CommonControlMng DoExit() running...");
    // Disconnect progress comes before each sub-manager's own step.
    EXPECT_EQ(list.GetSubManagerName(subs[2].get()), "AppModuleMng");
}

TEST_F(Broadcast, ConnectAnswers)
{
    // The answer comes from the third sub-manager, so a round that ends there has asked 3 and a
    // full one 10. Only 405 and 406 end it; 404 and 1 do not.
    struct Case {
        int answer;
        CQvSubMngList::ConnectOutcome outcome;
        std::size_t connected; // sub-managers asked
    } cases[] = {
        {0, CQvSubMngList::ConnectOutcome::Done, 10},
        {404, CQvSubMngList::ConnectOutcome::Done, 10}, // logged by the sub-manager, passed over
        {405, CQvSubMngList::ConnectOutcome::Stopped, 3},
        {406, CQvSubMngList::ConnectOutcome::Abort, 3},
        {1, CQvSubMngList::ConnectOutcome::Done, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // Without this the entries of earlier cases would be counted too, giving 20 instead of 10
        // in the second case.
        journal.clear();
        subs[2]->connectAnswer = c.answer; // the module-application manager
        EXPECT_EQ(list.Connect(nullptr), c.outcome);
        EXPECT_EQ(Order("connect").size(), c.connected);
    }
}

TEST_F(Broadcast, SaveAndLoadStopAtTheFirstError)
{
    // subs[4] is the fifth member, so five are asked, its 202 comes back as the result and the
    // other five are left out.
    subs[4]->saveAnswer = 202;
    EXPECT_EQ(list.SaveSetting(nullptr, 9), 202);
    // The list takes only the value 9 from the caller; the flag 1 in front of it is added by the
    // list.
    EXPECT_EQ(Order("save 1 9").size(), 5u);
    // An error from the first member ends the load at once, leaving a single entry.
    subs[0]->loadAnswer = 3;
    EXPECT_EQ(list.LoadSetting(nullptr, 0, nullptr), 3);
    EXPECT_EQ(Order("load").size(), 1u);
    // With the scripted error cleared, no member refuses and the save answers 0.
    subs[4]->saveAnswer = 0;
    EXPECT_EQ(list.SaveSetting(nullptr, 0), 0);
}

TEST(SubMngDefaults, LedManagerAnswersEveryBroadcastWithTheDefaults)
{
    // Built without an event sink, so every call below has to work with none present.
    CQvLeLEDMng led(nullptr);
    // Calls go through the base type, the way the list sees its members.
    CQvSubMng &sub = led;
    EXPECT_EQ(sub.SaveSetting(nullptr, 1, 0), 0);
    EXPECT_EQ(sub.LoadSetting(nullptr, 1, 0, nullptr), 0);
    EXPECT_EQ(sub.GetCommandCount(), 0u);
    EXPECT_EQ(sub.GetCommandID(0), 0u);
    // The manager offers no commands, so the id is refused with 0, which the command table reports
    // as 10.
    EXPECT_EQ(sub.ExecCommand(20001), 0);
    EXPECT_EQ(sub.DoCreate(0), 0);
    EXPECT_EQ(sub.DoConnect(nullptr), 0);
    EXPECT_EQ(sub.DoDisconnect(), 0);
    EXPECT_EQ(sub.DoExit(), 0);
    sub.DoNotifyMainWindowEnable(1);
    sub.DoNotifyPanelLock(1);
    sub.DoInitialize();
    // Starts at 9 so that the 0 read back must have been written by the call.
    int32_t status = 9;
    EXPECT_EQ(led.GetLEDStatus(1, &status), 0);
    EXPECT_EQ(status, 0);
}

} // namespace
