/*
 * Plays the manager for the remote libraries: each entry point notes its call as a line of text
 * and answers from what the test set beforehand. One mutex-guarded state links the two sides,
 * since calls may arrive on the handler's thread while the test thread reads or waits. Tests call
 * reset() first, because the state lasts as long as the process.
 */
#include "manager_recorder.h"

#include "remote/manager_calls.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>

namespace recorder
{

namespace
{

struct State {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> calls;
    std::vector<ExeCall> exe;
    ExeHandler handler;
    std::map<int, std::string> common;
};

State &S()
{
    static State s;
    return s;
}

void record(std::string line)
{
    // The mutex is not recursive, so callers must have released it.
    std::lock_guard<std::mutex> l(S().lock);
    S().calls.push_back(std::move(line));
    S().changed.notify_all();
}

} // namespace

void reset()
{
    std::lock_guard<std::mutex> l(S().lock);
    S().calls.clear();
    S().exe.clear();
    S().handler = nullptr;
    S().common.clear();
}

void on_exe(ExeHandler handler)
{
    std::lock_guard<std::mutex> l(S().lock);
    S().handler = std::move(handler);
}

void set_common_reply(int type, std::string reply)
{
    std::lock_guard<std::mutex> l(S().lock);
    S().common[type] = std::move(reply);
}

std::vector<std::string> calls()
{
    std::lock_guard<std::mutex> l(S().lock);
    return S().calls;
}

std::vector<ExeCall> exe_calls()
{
    std::lock_guard<std::mutex> l(S().lock);
    return S().exe;
}

// The predicate runs with the lock held: it must look only at its argument, as calls() or
// exe_calls() inside it would deadlock.
bool wait_for(const std::function<bool(const std::vector<std::string> &)> &predicate, int timeout_ms)
{
    std::unique_lock<std::mutex> l(S().lock);
    return S().changed.wait_for(l, std::chrono::milliseconds(timeout_ms),
                                [&] { return predicate(S().calls); });
}

} // namespace recorder

using namespace recorder;

extern "C" {

int32_t AmIfReqExeDem(int32_t mode, const char *message, void *, uint32_t blockLength, int32_t moreUnits,
                      int32_t *responseIsBinary, char *response, uint32_t *length, int32_t *pendingBlock)
{
    ExeCall call{mode, message != nullptr ? message : "", blockLength, moreUnits};
    ExeHandler handler;
    {
        // Stored before the text line is recorded, so a test woken by that line already finds its
        // ExeCall here.
        std::lock_guard<std::mutex> l(S().lock);
        S().exe.push_back(call);
        // Copied so that it runs unlocked: a slow handler blocks nobody, and it may use the
        // recorder itself.
        handler = S().handler;
    }
    record("AmIfReqExeDem " + std::to_string(mode) + " " + call.message +
           " more=" + std::to_string(moreUnits));
    Answer a = handler ? handler(call) : Answer{};
    // *length is the room on entry and the bytes written on return: "12.5" with room for 256 gives
    // 4, plus an uncounted NUL. A reply that fills the room gets no NUL.
    std::uint32_t n = std::uint32_t(std::min<std::size_t>(a.reply.size(), *length));
    std::memcpy(response, a.reply.data(), n);
    if (!a.binary && n < *length)
        response[n] = '\0';
    *length = n;
    *responseIsBinary = a.binary ? 1 : 0;
    *pendingBlock = int32_t(a.pending_block);
    return a.result;
}

int32_t AmIfRequestCommonCommand(uint32_t type, char *response, uint32_t *length)
{
    record("AmIfRequestCommonCommand " + std::to_string(type));
    std::string reply;
    {
        std::lock_guard<std::mutex> l(S().lock);
        // A type without a set reply answers with length 0, still as success.
        auto it = S().common.find(type);
        if (it != S().common.end())
            reply = it->second;
    }
    std::uint32_t n = std::uint32_t(std::min<std::size_t>(reply.size(), *length));
    std::memcpy(response, reply.data(), n);
    if (n < *length)
        response[n] = '\0';
    *length = n;
    return 0;
}

int32_t AmIfSetRemote(void)
{
    record("AmIfSetRemote");
    return 0;
}

int32_t AmIfSetLocal(void)
{
    record("AmIfSetLocal");
    return 0;
}

} // extern "C"
