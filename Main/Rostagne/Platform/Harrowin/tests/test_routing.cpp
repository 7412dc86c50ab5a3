// Command routing over the whole command set of the system, and the empty
// extension-library manager, with the debug lines they write.
#include "CQvAmCommandTable.h"
#include "CQvEmExDllMng.h"
#include "CQvLog.h"
#include "CQvSubMngList.h"
#include "QvSystemCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// A sub-manager offering the system's records of one owner.
class OwnerSubMng : public CQvSubMng
{
  public:
    // Only stores the owner; the records are fetched in OnCreate, so the command table is not set
    // before the sub-manager has been created.
    explicit OwnerSubMng(QvCommandOwner owner) : m_owner(owner) {}
    int OnCreate(uint32_t) override
    {
        // The first call, with no buffer and size 0, serves only to learn the number of records;
        // the second fills the vector sized from it.
        m_records.resize(QvCommandRecordsOf(m_owner, nullptr, 0));
        QvCommandRecordsOf(m_owner, m_records.data(), m_records.size());
        // The records stay in a member because the table is handed over as a pointer and must not
        // end with this call. Resizing the vector afterwards could move them.
        SetCommandTable(m_records.data(), m_records.size());
        return 0;
    }

  private:
    QvCommandOwner m_owner;
    std::vector<QVCOMMANDDEF> m_records;
};

// The shared log writing debug lines into a folder of its own.
class DebugLogFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The folder carries the test's name, so tests of this fixture do not read each other's
        // lines. Removing it first drops what an interrupted run left behind.
        dir = fs::temp_directory_path() /
              ("harrowin_routing_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        CQvLog *log = CQvLog::GetInstance();
        // The log is one instance for the whole process, so it is closed before its folder and
        // output type change and opened again with the new ones.
        log->Close();
        log->SetOutputDir((dir.string() + "/").c_str());
        log->SetOutputType(CQvLog::OUTPUT_DEBUG);
        log->Open();
    }
    void TearDown() override
    {
        // Closed before the folder is removed, and the output type put back to 0, so that later
        // tests in the process do not inherit debug output.
        CQvLog::GetInstance()->Close();
        CQvLog::GetInstance()->SetOutputType(0);
        fs::remove_all(dir);
    }
    std::string LogText()
    {
        // Closing comes first so that the lines are in the file before it is read. The log is not
        // opened again, so call this after the last step that should be logged.
        CQvLog::GetInstance()->Close();
        std::string all;
        for (const auto &entry : fs::directory_iterator(dir)) {
            std::ifstream in(entry.path());
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
    static std::size_t Count(const std::string &text, const std::string &what)
    {
        std::size_t n = 0;
        // The search resumes one byte after each hit, so overlapping matches count too: "aa" is
        // found twice in "aaa".
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    fs::path dir;
};

using Routing = DebugLogFixture;

TEST_F(Routing, WholeSystemEnumeratesInBroadcastOrder)
{
    OwnerSubMng file(QvCommandOwner::FileMng), app(QvCommandOwner::AppModuleMng),
        buzzer(QvCommandOwner::BuzzerMng), error(QvCommandOwner::ErrorMng), opelog(QvCommandOwner::OpelogMng);
    CQvSubMng common, led, event, remote;
    CQvEmExDllMng extensions;
    CQvSubMngList list;
    list.Add(&common, "CommonControlMng");
    list.Add(&file, "FileMng");
    list.Add(&app, "AppModuleMng");
    list.Add(&extensions, "ExDllMng");
    list.Add(&buzzer, "BuzzerMng");
    list.Add(&error, "ErrorMng");
    list.Add(&led, "LEDMng");
    list.Add(&event, "EventMng");
    list.Add(&remote, "RemoteMng");
    list.Add(&opelog, "");
    // Must come before Register: each OwnerSubMng sets its command table in OnCreate, and the
    // command table would otherwise find no records to take in.
    list.Create(0);
    CQvAmCommandTable table(&extensions);
    table.Register(list);

    // The total is the sum of the id groups below: 5 (20001 to 20005) + 13 (20008 to 20020) + 14
    // (20023 to 20036) + 4 single ids = 36.
    ASSERT_EQ(table.GetCommandCount(), 36u);
    std::vector<uint32_t> expected{20001, 20002, 20003, 20004, 20005};
    for (uint32_t id = 20008; id <= 20020; ++id)
        expected.push_back(id);
    for (uint32_t id = 20023; id <= 20036; ++id)
        expected.push_back(id);
    // These four follow 20036 although their numbers are lower: the order is that of the
    // sub-managers in the list, not of the ids.
    for (uint32_t id : {20006u, 20007u, 20021u, 20022u})
        expected.push_back(id);
    std::vector<uint32_t> ids;
    for (std::size_t i = 0; i < table.GetCommandCount(); ++i) {
        QVCOMMANDID *handle = table.GetCommandID(i);
        ids.push_back(handle->dwCommandID);
        // Information and state reach the owner's records.
        QVEXTENDCOMMANDINFO *info = table.GetCommandInfo(handle);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->dwCommandID, handle->dwCommandID);
        EXPECT_NE(table.GetCommandState(handle), nullptr);
    }
    EXPECT_EQ(ids, expected);
    // Valid indexes run from 0 to 35, so 36 is the first one past the end.
    EXPECT_EQ(table.GetCommandID(36), nullptr);
    // The base answers 0 to ExecCommand: the owner refused.
    EXPECT_EQ(table.ExecCommand(table.GetCommandIDByDllName(nullptr, 20010)), 10);
    EXPECT_EQ(LogText(), "");
}

TEST_F(Routing, UnplaceableHandlesWriteTheirDebugLines)
{
    // The list holds nothing but an extension manager without libraries, so the command table has
    // no command at all.
    CQvEmExDllMng extensions;
    CQvSubMngList list;
    list.Add(&extensions, "ExDllMng");
    CQvAmCommandTable table(&extensions);
    table.Register(list);

    // The id 20001 is one the full system has, but the handle is a local object that no table gave
    // out.
    QVCOMMANDID foreign{20001, 0};
    EXPECT_EQ(table.GetCommandIDByDllName(nullptr, 29999), nullptr);
    EXPECT_EQ(table.GetCommandInfo(&foreign), nullptr);
    EXPECT_EQ(table.GetCommandState(&foreign), nullptr);
    EXPECT_EQ(table.ExecCommand(&foreign), 9);
    EXPECT_EQ(table.GetCommandIDByDllName("Extra.dll", 20001), nullptr);
    // Taken once, as LogText closes the log; the three counts then search the same text.
    const std::string text = LogText();
    EXPECT_EQ(Count(text, "未定義の拡張コマンドハンドルを受け取りました"), 3u);
    EXPECT_EQ(Count(text, "未対応の拡張コマンドハンドルを受け取りました"), 1u);
    EXPECT_EQ(Count(text, "拡張DLL名からインターフェイスを取得できませんでした"), 1u);
}

TEST(ExDllMng, EmptyListGivesTheEmptyAnswers)
{
    // No library is loaded, so counts are 0 and lookups give null. ExecCommand answers 9, the code
    // the command table also gives for a foreign handle, and DoConnect answers 0, which lets a
    // connect broadcast go on.
    CQvEmExDllMng extensions;
    QVCOMMANDID handle{20001, 1};
    MSG message{};
    EXPECT_EQ(extensions.GetDllCount(), 0u);
    EXPECT_EQ(extensions.GetDll(0), nullptr);
    EXPECT_EQ(extensions.FindDllByName("Extra.dll"), nullptr);
    EXPECT_EQ(extensions.FindDllByCommand(&handle), nullptr);
    EXPECT_EQ(extensions.GetExtendCommandCount(), 0u);
    EXPECT_EQ(extensions.GetCommandHandle(0), nullptr);
    EXPECT_FALSE(extensions.OwnsHandle(&handle));
    EXPECT_EQ(extensions.GetCommandInfo(&handle), nullptr);
    EXPECT_EQ(extensions.GetCommandState(&handle), nullptr);
    EXPECT_EQ(extensions.ExecCommand(&handle), 9);
    EXPECT_EQ(extensions.PreTranslateMessage(&message), 0);
    EXPECT_EQ(extensions.GetExtDllHandle("Extra.dll"), nullptr);
    EXPECT_EQ(extensions.DoConnect(nullptr), 0);
    EXPECT_EQ(extensions.GetCommandCount(), 0u);
}

} // namespace
