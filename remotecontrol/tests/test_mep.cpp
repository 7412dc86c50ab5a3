// The message exchange tables, checked cell by cell against their rows as
// written down for the handler: "-" unchanged, "(n)" the action code, "x"
// an event the table does not list.
#include "src/mep.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace zaffrin;

namespace
{

// A linear search through the names that mep_state_name gives. An unknown name is recorded as a
// failure but does not stop the test: the -1 goes on into mep_step or into the expected next
// state.
int state_of(const std::string &name)
{
    for (int s = 0; s < kMepStates; ++s)
        if (name == mep_state_name(s))
            return s;
    ADD_FAILURE() << "no state " << name;
    return -1;
}

// The cells are separated by blanks and stand in the order of the events passed to check_table,
// not at the position of the event's number: with the lists used below the tenth cell belongs to
// event 14.
struct Row {
    const char *state;
    const char *cells;
};

// Checks every cell of `rows` for the events in `events`.
void check_table(MepTable table, const std::vector<int> &events, const std::vector<Row> &rows)
{
    for (const Row &row : rows) {
        const int state = state_of(row.state);
        std::istringstream in(row.cells);
        std::string cell;
        for (int event : events) {
            // A row with too few cells ends check_table here and leaves the later rows unchecked.
            // Cells beyond the last event are not read, so keep exactly one cell per event.
            ASSERT_TRUE(static_cast<bool>(in >> cell)) << row.state;
            int next = state, action = 0;
            if (cell == "x") {
                action = kActUnlisted;
            } else {
                // "Idle(-410)" gives the target "Idle", and stoi reads "-410)" up to the bracket
                // as -410. For "-(-100)" the target is "-", so the state stays and only the action
                // is set. Without a bracket find gives npos, substr takes the whole cell and the
                // action stays 0.
                std::size_t open = cell.find('(');
                std::string target = cell.substr(0, open);
                if (target != "-")
                    next = state_of(target);
                if (open != std::string::npos)
                    action = std::stoi(cell.substr(open + 1));
            }
            Transition t = mep_step(table, state, event);
            EXPECT_EQ(t.next, next) << row.state << " event " << event;
            EXPECT_EQ(t.action, action) << row.state << " event " << event;
        }
    }
}

} // namespace

TEST(MessageExchangeTable, GpibEveryCell)
{
    // Events 14 and 15 are unlisted in every row here; only the Ethernet table uses them.
    check_table(MepTable::Gpib, {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 15},
                {
                    {"Idle", "Read1 -(-420) - - - - - - - x x"},
                    {"Read1", "- Read3 Idle Read2 - - - - - x x"},
                    {"Read2", "Read1 Send2 Idle - Idle - -(-100) - Query1 x x"},
                    {"Query1", "Read1(-410) Send1 Idle(-410) - Query2 - -(-100) Deadlock1(-350) - x x"},
                    {"Query2", "Read1(-410) Response Idle(-410) - - - - - - x x"},
                    {"Send1", "Read1(-410) - Idle(-410) - Response - -(-100) Deadlock1(-350) - x x"},
                    {"Send2", "Read1(-410) - Idle(-410) - Idle(-420) - -(-100) - Send1 x x"},
                    {"Response", "Read1 - Idle(-410) - - Done - - - x x"},
                    {"Done", "Read1 - Idle - - - - - - x x"},
                    {"Deadlock1", "Deadlock2 - -(-430) - Idle(-430) - - - - x x"},
                    {"Deadlock2", "- - - - Read1(-430) - - - - x x"},
                    {"Read3", "Read1 - Idle Read4 - - - - - x x"},
                    {"Read4", "Read1 - Idle - Idle(-420) - -(-100) - Send1 x x"},
                });
}

TEST(MessageExchangeTable, EthernetEveryCell)
{
    // Events 0 to 2 are unlisted throughout, and event 15 ends in Idle from every state that has
    // listed events. Read3 and Read4 have none.
    check_table(MepTable::Ethernet, {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 15},
                {
                    {"Idle", "x x x - - - - - - Read1 -"},
                    {"Read1", "x x x Read2 - - - - - - Idle"},
                    {"Read2", "x x x - Read1 - -(-100) - Query1 - Idle"},
                    {"Query1", "x x x - Response - -(-100) Deadlock1(-350) - - Idle"},
                    {"Query2", "x x x Idle Idle Idle Idle Idle Idle Idle Idle"},
                    {"Send1", "x x x Idle Idle Idle Idle Idle Idle Idle Idle"},
                    {"Send2", "x x x Idle Idle Idle Idle Idle Idle Idle Idle"},
                    {"Response", "x x x - - Read1 - - - - Idle"},
                    {"Done", "x x x Idle Idle Idle Idle Idle Idle Idle Idle"},
                    {"Deadlock1", "x x x - Read1(-430) - - - - - Idle"},
                    {"Deadlock2", "x x x Idle Idle Idle Idle Idle Idle Idle Idle"},
                    {"Read3", "x x x x x x x x x x x"},
                    {"Read4", "x x x x x x x x x x x"},
                });
}

TEST(MessageExchangeTable, StatesOutsideTheTableChangeNothing)
{
    // A state out of range must come back as it went in. The last check pairs a valid state with
    // event 9, which lies in the gap between the columns 8 and 14 of the tables above.
    EXPECT_EQ(mep_step(MepTable::Gpib, 13, 0).next, 13);
    EXPECT_EQ(mep_step(MepTable::Gpib, 13, 0).action, kActUnlisted);
    EXPECT_EQ(mep_step(MepTable::Ethernet, -1, 3).action, kActUnlisted);
    EXPECT_EQ(mep_step(MepTable::Gpib, kIdle, 9).action, kActUnlisted);
}
