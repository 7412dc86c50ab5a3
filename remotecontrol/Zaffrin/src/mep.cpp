/*
 * Looks up one step of the message exchange in a constant table, chosen by transport and indexed
 * by state and event. mep_step keeps nothing between calls: the caller holds the current state,
 * passes it in, and takes back the next state with an action code. Ethernet events are first
 * mapped to a narrower set of columns, while GPIB events index their table directly. Events
 * without a cell come back as kActUnlisted with the state unchanged.
 */
#include "mep.h"

namespace zaffrin
{

namespace
{

// A cell: the next state (kSame: unchanged) and the action code; kNo marks
// an event that the table does not list.
constexpr int kSame = -1;
constexpr int kNo = -2;

struct Cell {
    int next;
    int action;
};

constexpr Cell S{kSame, 0};
// Unlike S, which accepts the event quietly with action 0, N makes mep_step report kActUnlisted.
constexpr Cell N{kNo, 0};

// GPIB: events 0-8.
constexpr Cell kGpib[kMepStates][9] = {
    /* Idle      */ {{kRead1, 0}, {kSame, -420}, S, S, S, S, S, S, S},
    /* Read1     */ {S, {kRead3, 0}, {kIdle, 0}, {kRead2, 0}, S, S, S, S, S},
    /* Read2     */ {{kRead1, 0}, {kSend2, 0}, {kIdle, 0}, S, {kIdle, 0}, S, {kSame, -100}, S, {kQuery1, 0}},
    /* Query1    */
    {{kRead1, -410}, {kSend1, 0}, {kIdle, -410}, S, {kQuery2, 0}, S, {kSame, -100}, {kDeadlock1, -350}, S},
    /* Query2    */ {{kRead1, -410}, {kResponse, 0}, {kIdle, -410}, S, S, S, S, S, S},
    /* Send1     */
    {{kRead1, -410}, S, {kIdle, -410}, S, {kResponse, 0}, S, {kSame, -100}, {kDeadlock1, -350}, S},
    /* Send2     */
    {{kRead1, -410}, S, {kIdle, -410}, S, {kIdle, -420}, S, {kSame, -100}, S, {kSend1, 0}},
    /* Response  */ {{kRead1, 0}, S, {kIdle, -410}, S, S, {kDone, 0}, S, S, S},
    /* Done      */ {{kRead1, 0}, S, {kIdle, 0}, S, S, S, S, S, S},
    /* Deadlock1 */ {{kDeadlock2, 0}, S, {kSame, -430}, S, {kIdle, -430}, S, S, S, S},
    /* Deadlock2 */ {S, S, S, S, {kRead1, -430}, S, S, S, S},
    /* Read3     */ {{kRead1, 0}, S, {kIdle, 0}, {kRead4, 0}, S, S, S, S, S},
    /* Read4     */ {{kRead1, 0}, S, {kIdle, 0}, S, {kIdle, -420}, S, {kSame, -100}, S, {kSend1, 0}},
};

// Ethernet: events 3, 4, 5, 6, 7, 8, 14, 15.
constexpr Cell I{kIdle, 0};
// Rows follow the MepState order, and a row left out at the end would be zero-filled, which reads
// as a silent move to kIdle. Columns are positions from ethernet_column, not event numbers:
// kEvQuery is column 5, so Read2 goes to Query1.
constexpr Cell kEthernet[kMepStates][8] = {
    /* Idle      */ {S, S, S, S, S, S, {kRead1, 0}, S},
    /* Read1     */ {{kRead2, 0}, S, S, S, S, S, S, I},
    /* Read2     */ {S, {kRead1, 0}, S, {kSame, -100}, S, {kQuery1, 0}, S, I},
    /* Query1    */ {S, {kResponse, 0}, S, {kSame, -100}, {kDeadlock1, -350}, S, S, I},
    /* Query2    */ {I, I, I, I, I, I, I, I},
    /* Send1     */ {I, I, I, I, I, I, I, I},
    /* Send2     */ {I, I, I, I, I, I, I, I},
    /* Response  */ {S, S, {kRead1, 0}, S, S, S, S, I},
    /* Done      */ {I, I, I, I, I, I, I, I},
    /* Deadlock1 */ {S, {kRead1, -430}, S, S, S, S, S, I},
    /* Deadlock2 */ {I, I, I, I, I, I, I, I},
    /* Read3     */ {N, N, N, N, N, N, N, N},
    /* Read4     */ {N, N, N, N, N, N, N, N},
};

int ethernet_column(int event)
{
    if (event >= kEvUnit && event <= kEvQuery)
        return event - kEvUnit;
    if (event == kEvAccept)
        return 6;
    if (event == kEvClose)
        return 7;
    return -1;
}

} // namespace

Transition mep_step(MepTable table, int state, int event)
{
    if (state < 0 || state >= kMepStates)
        return {state, kActUnlisted};
    Cell c = N;
    if (table == MepTable::Gpib) {
        // Events 9 to 15 leave c at N, so accept and close are unlisted for GPIB.
        if (event >= 0 && event <= kEvQuery)
            c = kGpib[state][event];
    } else {
        int col = ethernet_column(event);
        if (col >= 0)
            c = kEthernet[state][col];
    }
    // Must come before the kSame test, or kNo (-2) would be returned as a state.
    if (c.next == kNo)
        return {state, kActUnlisted};
    return {c.next == kSame ? state : c.next, c.action};
}

// The names must stay in MepState order; a number out of range gives "?".
const char *mep_state_name(int state)
{
    static const char *const names[kMepStates] = {"Idle",      "Read1", "Read2",    "Query1", "Query2",
                                                  "Send1",     "Send2", "Response", "Done",   "Deadlock1",
                                                  "Deadlock2", "Read3", "Read4"};
    return state >= 0 && state < kMepStates ? names[state] : "?";
}

} // namespace zaffrin
