/*
 * Checks commands at three levels: the fixed system command list, one CQvUtCommandInfo filled from
 * records, and a CQvAmCommandTable that gathers commands from several sub-managers. The first
 * level is compared as plain data. At the second, a recording sink sits beside the table, so each
 * test can set stored state and return value against the events sent. At the third, sub-managers
 * are created, then registered, and handles looked up in the table are passed back to it for
 * texts, states and execution; scripted answers and collected progress lines show where each call
 * went.
 */
#include "CQvAmCommandTable.h"
#include "CQvSubMngList.h"
#include "CQvUtCommandInfo.h"
#include "QvSystemCommands.h"
#include "RecordingSink.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

TEST(SystemCommands, TableIsCompleteAndConsistent)
{
    auto table = QvSystemCommands();
    ASSERT_EQ(table.size(), 36u);
    std::set<uint32_t> withFunction;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const QvSystemCommand &c = table[i];
        SCOPED_TRACE(c.def.dwCommandID);
        // Identifiers run without gaps, so a position converts directly to an identifier: table[4]
        // is 20005, table[33] is 20034 and table[35] is 20036. Inserting a command in the middle
        // shifts the positions used after the loop.
        EXPECT_EQ(c.def.dwCommandID, 20001 + i);
        EXPECT_TRUE(c.def.dwType >= 1 && c.def.dwType <= 3);
        EXPECT_NE(std::string(c.def.lpszShortName), "");
        EXPECT_NE(std::string(c.def.lpszLongName), "");
        EXPECT_EQ(c.def.nCheck, 0);
        // A command shows either no icon at all or all three.
        const bool anyIcon = c.def.wIcon != 0 || c.def.wIconUnchecked != 0 || c.def.wIconChecked != 0;
        const bool allIcons = c.def.wIcon != 0 && c.def.wIconUnchecked != 0 && c.def.wIconChecked != 0;
        EXPECT_EQ(anyIcon, allIcons);
        // Exactly the module-application commands map to a plug-in function.
        EXPECT_EQ(c.owner == QvCommandOwner::AppModuleMng, c.pluginFunction != 0);
        // Commands of the plug-ins start disabled until a plug-in offers them.
        if (c.owner == QvCommandOwner::AppModuleMng && c.def.dwCommandID != EXCMD_INIT_SETTING)
            EXPECT_EQ(c.def.nEnable, 0);
        else
            EXPECT_EQ(c.def.nEnable, 1);
    }
    EXPECT_EQ(table[0].def.wIcon, kExitIconResource);
    EXPECT_EQ(table[4].pluginFunction, 30008u);
    EXPECT_STREQ(table[33].def.lpszShortName, "Error/Alarm Insertion Start Stop");
    EXPECT_STREQ(table[33].def.lpszLongName, "Error/Alarm Insertion Start");
    EXPECT_EQ(table[35].pluginFunction, 30051u);

    QVCOMMANDDEF records[8];
    EXPECT_EQ(QvCommandRecordsOf(QvCommandOwner::FileMng, records, 8), 3u);
    EXPECT_EQ(records[2].dwCommandID, 20004u);
    // A null buffer with capacity 0 still yields the number of matching records, so a caller can
    // ask for the size first.
    EXPECT_EQ(QvCommandRecordsOf(QvCommandOwner::OpelogMng, nullptr, 0), 2u);
    EXPECT_EQ(QvCommandRecordsOf(QvCommandOwner::AppModuleMng, nullptr, 0), 28u);
}

// Identifier 100 occurs twice to exercise duplicate lookup, 101 has no icons, and 102 starts
// checked. Icon 143 belongs to both 100 and 102, which lets the icon count tell sharing from
// loading twice.
const QVCOMMANDDEF kRecords[] = {
    {100, 3, "A", "Alpha", 1, 0, 143, 145, 146},
    {101, 2, "B", "Beta", 0, 0, 0, 0, 0},
    {100, 1, "A2", "Alpha again", 0, 0, 0, 0, 0},
    {102, 3, "C", "Gamma", 1, 1, 143, 147, 148},
};

class CommandInfo : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The sink is attached before the records arrive, yet SetEnableSendsOnlyOnChange finds it
        // empty after a call that changes nothing, so filling the table must not send events.
        table.SetEventSink(&sink);
        table.SetCommandTable(kRecords, 4);
    }
    CQvUtCommandInfo table;
    RecordingSink sink;
};

TEST_F(CommandInfo, BuildsRecordsAndLoadsEachIconOnce)
{
    // Duplicates keep their positions: four records give a count of 4 although only three
    // identifiers differ. Position 4 is past the end and answers 0.
    EXPECT_EQ(table.GetCount(), 4u);
    EXPECT_EQ(table.GetCommandID(2), 100u);
    EXPECT_EQ(table.GetCommandID(4), 0u);
    // The first record of an identifier wins.
    QVEXTENDCOMMANDINFO *info = table.GetCommandInfo(100);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->lpszName, "A");
    EXPECT_EQ(QvIconResourceId(info->hIcon), 143);
    // The state icon depends on the check value, unlike the info icon: 102 starts checked and
    // shows 148, while 100 starts unchecked and shows 145.
    QVEXTENDCOMMANDSTATE *checked = table.GetCommandState(102);
    ASSERT_NE(checked, nullptr);
    EXPECT_STREQ(checked->lpszText, "Gamma");
    EXPECT_EQ(QvIconResourceId(checked->hIcon), 148);
    EXPECT_EQ(QvIconResourceId(table.GetCommandState(100)->hIcon), 145);
    EXPECT_EQ(table.GetLoadedIconCount(), 5u); // 143, 145, 146, 147, 148
    EXPECT_EQ(table.GetCommandInfo(999), nullptr);
    table.FreeIcons();
    EXPECT_EQ(table.GetLoadedIconCount(), 0u);
    // An empty table counts as success and replaces the earlier records.
    EXPECT_EQ(table.SetCommandTable(nullptr, 0), 1);
    EXPECT_EQ(table.GetCount(), 0u);
}

TEST_F(CommandInfo, SetCheckStoresOneAndSendsTheValueGiven)
{
    // The value given is compared with the stored one before it is reduced to 1. Here 5 meets 0,
    // then 5 meets 1, then 1 meets 1, so three calls produce two events.
    EXPECT_EQ(table.SetCheck(100, 5, 1), 1);
    EXPECT_EQ(table.GetCommandState(100)->nCheck, 1);
    EXPECT_EQ(QvIconResourceId(table.GetCommandState(100)->hIcon), 146);
    // 5 still differs from the stored 1: the event comes again.
    EXPECT_EQ(table.SetCheck(100, 5, 1), 1);
    // Unchanged: no event.
    EXPECT_EQ(table.SetCheck(100, 1, 1), 1);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].id, QVEVENT_COMMAND_STATE);
    // The words are the identifier, the value as given (5, not the stored 1) and the third
    // argument of SetCheck.
    EXPECT_EQ(sink.events[0].words, (std::vector<int32_t>{100, 5, 1}));
    // Without notification the state changes silently.
    EXPECT_EQ(table.SetCheck(100, 0, 0), 1);
    EXPECT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(table.SetCheck(999, 1, 1), 0);
}

TEST_F(CommandInfo, SetCheckWithoutIconAnswersZeroButChangesTheValue)
{
    // Zero does not mean that nothing happened: 101 exists and its value changes, but without an
    // icon the call answers 0 and sends no event. An unknown identifier gives the same answer.
    EXPECT_EQ(table.SetCheck(101, 1, 1), 0);
    EXPECT_EQ(table.GetCommandState(101)->nCheck, 1);
    EXPECT_EQ(table.GetCommandState(101)->hIcon, nullptr);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(CommandInfo, SetEnableSendsOnlyOnChange)
{
    EXPECT_EQ(table.SetEnable(100, 1, 1), 1);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(table.SetEnable(100, 0, 7), 1);
    EXPECT_EQ(table.GetCommandState(100)->nEnable, 0);
    ASSERT_EQ(sink.events.size(), 1u);
    // The notification argument travels unchanged as the third word, hence 7 here.
    EXPECT_EQ(sink.events[0].words, (std::vector<int32_t>{100, 0, 7}));
    EXPECT_EQ(table.SetEnable(999, 1, 1), 0);
}

// A sub-manager with a table of its own and a scripted ExecCommand answer.
class TableSubMng : public CQvSubMng
{
  public:
    // The records are kept in a member so that the pointer passed on in OnCreate stays valid for
    // the life of the object.
    TableSubMng(std::vector<QVCOMMANDDEF> records, int answer)
        : m_records(std::move(records)), m_answer(answer)
    {
    }
    int OnCreate(uint32_t) override
    {
        SetCommandTable(m_records.data(), m_records.size());
        return 0;
    }
    // Notes the identifier before answering, so a refused call is recorded too.
    int ExecCommand(uint32_t id) override
    {
        executed.push_back(id);
        return m_answer;
    }
    std::vector<uint32_t> executed;

  private:
    std::vector<QVCOMMANDDEF> m_records;
    int m_answer;
};

// Both filled sub-managers offer 20011 with different long names, so the text returned reveals
// which owner was asked. The first accepts every command (answer 1), the second refuses (answer
// 0), and the one between them has no commands.
class Routing : public ::testing::Test
{
  protected:
    Routing()
        : first({{20005, 2, "Initialize", "Initialize", 1, 0, 0, 0, 0},
                 {20011, 3, "Meas Stop", "x", 0, 0, 0, 0, 0}},
                1),
          second({{20021, 3, "Start", "Operation Log Start", 1, 0, 0, 0, 0},
                  {20011, 3, "Meas Stop", "Measurement Stop", 0, 0, 0, 0, 0}},
                 0),
          table(&extensions)
    {
        list.Add(&first, "AppModuleMng");
        list.Add(&empty, "LEDMng");
        list.Add(&second, "");
        // Create has to precede Register, because the sub-managers fill their tables in OnCreate
        // and Register would otherwise find no records.
        list.Create(0);
        table.SetProgress([this](const std::string &line) { progress.push_back(line); });
        table.Register(list);
    }
    TableSubMng first;
    CQvSubMng empty;
    TableSubMng second;
    CQvEmExDllMng extensions;
    CQvSubMngList list;
    CQvAmCommandTable table;
    std::vector<std::string> progress;
};

TEST_F(Routing, EnumeratesOwnCommandThenSubManagersInHandleOrder)
{
    // One command of the manager itself plus two from each sub-manager makes five; 20011 is shared
    // and listed once, leaving four.
    ASSERT_EQ(table.GetCommandCount(), 4u);
    std::vector<uint32_t> ids;
    for (std::size_t i = 0; i < table.GetCommandCount(); ++i)
        ids.push_back(table.GetCommandID(i)->dwCommandID);
    EXPECT_EQ(ids, (std::vector<uint32_t>{20001, 20005, 20011, 20021}));
    EXPECT_EQ(table.GetCommandID(table.GetCommandCount()), nullptr);

    // A null and an empty library name give the same handle, the one listed.
    QVCOMMANDID *handle = table.GetCommandIDByDllName(nullptr, 20011);
    EXPECT_EQ(handle, table.GetCommandIDByDllName("", 20011));
    EXPECT_EQ(handle, table.GetCommandID(2));
    EXPECT_EQ(handle->dwOwnerKind, 0u);
    EXPECT_EQ(table.GetCommandIDByDllName(nullptr, 29999), nullptr);
    // A library name limits the search to that library, so 20011 is not found here even though a
    // sub-manager owns it.
    EXPECT_EQ(table.GetCommandIDByDllName("Ext.dll", 20011), nullptr);

    // The later owner of 20011 answers for it.
    EXPECT_STREQ(table.GetCommandState(handle)->lpszText, "Measurement Stop");
    QVEXTENDCOMMANDINFO *exitInfo = table.GetCommandInfo(table.GetCommandID(0));
    ASSERT_NE(exitInfo, nullptr);
    EXPECT_STREQ(exitInfo->lpszName, "Exit");
    EXPECT_EQ(QvIconResourceId(exitInfo->hIcon), 4006);
    QVEXTENDCOMMANDSTATE *exitState = table.GetCommandState(table.GetCommandID(0));
    EXPECT_STREQ(exitState->lpszText, "Exit");
    EXPECT_EQ(exitState->nEnable, 1);
    EXPECT_EQ(table.GetCommandInfo(nullptr), nullptr);
}

TEST_F(Routing, ExecResults)
{
    // Holds the same values as the listed handle for 20011 and is still rejected with 9: a handle
    // is recognised by its address, not by its contents. Callers must pass the pointer they got
    // from the table.
    QVCOMMANDID foreign{20011, 0}; // not made by the table
    QVCOMMANDID extension{20011, 1};
    struct Case {
        const QVCOMMANDID *handle;
        int result;
    } cases[] = {
        {nullptr, 4},
        {table.GetCommandIDByDllName(nullptr, 20001), 10}, // the manager runs none of its own
        {table.GetCommandIDByDllName(nullptr, 20005), 0},  // owner answers non-zero
        {table.GetCommandIDByDllName(nullptr, 20021), 10}, // owner refuses
        {&foreign, 9},
        {&extension, 9},
    };
    // The two levels use opposite conventions: a sub-manager answers non-zero for success, while
    // the table returns 0. For 20005 the answer 1 becomes 0, and for 20021 the answer 0 becomes
    // 10.
    for (const Case &c : cases)
        EXPECT_EQ(table.ExecCommand(c.handle), c.result);
    EXPECT_EQ(first.executed, std::vector<uint32_t>{20005});
    EXPECT_EQ(second.executed, std::vector<uint32_t>{20021});
    // Lines appear in case order, and the null handle adds none. 0x00004E21 is 20001 in
    // hexadecimal, and the AppModuleMng prefix is the name given to list.Add.
    EXPECT_EQ(progress, (std::vector<std::string>{
                            "ExecOwnCommand(pCommandID->dwCommandID = 0x00004E21) failed.",
                            "ExecCommand(EXCMD_INIT_SETTING) running...",
                            "AppModuleMng.ExecCommand(EXCMD_INIT_SETTING) running...",
                            "AppModuleMng.ExecCommand(EXCMD_INIT_SETTING) finished.",
                            "ExecCommand(EXCMD_INIT_SETTING) failed.(Command ID not match)",
                            "ExecCommand(EXCMD_INIT_SETTING) failed.(Command ID not match)",
                        }));
}

TEST_F(Routing, ClearForgetsEverything)
{
    // Even the manager's own 20001 is dropped, so nothing can be looked up until sub-managers are
    // registered again.
    table.Clear();
    EXPECT_EQ(table.GetCommandCount(), 0u);
    EXPECT_EQ(table.GetCommandIDByDllName(nullptr, 20001), nullptr);
}

} // namespace
