// A recording stand-in for the manager's entry points that the remote
// libraries call: every call is recorded with its arguments, and a test
// decides what each answers.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace recorder
{

struct ExeCall {
    int mode;
    std::string message;
    std::uint32_t block_length;
    int more_units;
};

// The manager's answer to one unit: a reply (text or binary), an error
// number, a further block to ask for.
struct Answer {
    int result = 0;
    std::string reply;
    bool binary = false;
    std::uint32_t pending_block = 0;
};

using ExeHandler = std::function<Answer(const ExeCall &)>;

// Clears the record and the handlers.
void reset();
void on_exe(ExeHandler handler);
// The reply of *IDN? (type 1) and *OPT? (type 14).
void set_common_reply(int type, std::string reply);

// The calls so far, as "AmIfSetRemote", "AmIfRequestCommonCommand 2",
// "AmIfReqExeDem 0 <message> more=1", ...
std::vector<std::string> calls();
std::vector<ExeCall> exe_calls();
// Wait until `predicate(calls())` holds; false after timeout_ms.
bool wait_for(const std::function<bool(const std::vector<std::string> &)> &predicate, int timeout_ms = 5000);

} // namespace recorder
