// The device handler's inside, for its exports and its tests: the one
// status model of the process and a view of the handler's states.
#pragma once

#include "scpi/status_model.h"

namespace zaffrin
{

scpi::StatusModel &status();

struct HandlerView {
    int op_state;
    int mep_state;
    int interface_;
    bool remote;
    unsigned registration;
};
HandlerView view();

} // namespace zaffrin
