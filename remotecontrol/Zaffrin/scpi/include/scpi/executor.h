// What the handler does with a parsed unit: its own commands run against
// the status model here; the rest is handed back to the caller (notices
// to the application, common queries answered by the manager, and every
// other header for the manager).
#pragma once

#include "scpi/parser.h"
#include "scpi/status_model.h"

#include <string>

namespace scpi
{

struct Execution {
    enum class Action {
        Done,          // executed; `response` holds the reply of a query
        Notice,        // *RST or *TRG: deliver the notice to the application
        ManagerCommon, // *IDN? or *OPT?: the reply comes from the manager
        ToManager,     // not the handler's: the raw unit goes to the manager
        Error          // reported: `error` is the number put in the queue
    };
    Action action = Action::Done;
    bool has_response = false;
    std::string response;
    int error = 0;
};

Execution execute(StatusModel &model, const ParseResult &parsed);

} // namespace scpi
