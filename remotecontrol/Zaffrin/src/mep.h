// The message exchange protocol's state tables: one for GPIB, one for
// Ethernet (RS-232C and the self-test use it without the connection events).
#pragma once

#include <cstdint>

namespace zaffrin
{

enum MepState {
    kIdle = 0,
    kRead1,
    kRead2,
    kQuery1,
    kQuery2,
    kSend1,
    kSend2,
    kResponse,
    kDone,
    kDeadlock1,
    kDeadlock2,
    kRead3,
    kRead4,
    kMepStates
};

enum MepEvent {
    kEvBi = 0,       // program message received (GPIB)
    kEvBo = 1,       // addressed to talk (GPIB)
    kEvTrigger = 2,  // device trigger (GPIB)
    kEvUnit = 3,     // a unit goes to execution
    kEvEom = 4,      // end of message
    kEvOutDone = 5,  // response output complete or nothing to output
    kEvError = 6,    // error in a unit
    kEvOverflow = 7, // output buffer overflow
    kEvQuery = 8,    // the unit is a query
    kEvAccept = 14,  // client connected (Ethernet)
    kEvClose = 15,   // connection closed (Ethernet)
    kMepEvents = 16
};

// Action codes of a transition.
inline constexpr int kActNone = 0;
inline constexpr int kActUnitError = -100;
inline constexpr int kActUnlisted = -1;

struct Transition {
    int next;   // the next state
    int action; // 0, -100, -350, -410, -420, -430, or -1 for an event the table does not list
};

enum class MepTable { Gpib, Ethernet };

Transition mep_step(MepTable table, int state, int event);

const char *mep_state_name(int state);

} // namespace zaffrin
