#include "RemoteControlStub.h"

#include "FakeCallLog.h"

#include <map>
#include <mutex>

namespace
{

struct State {
    std::mutex lock;
    std::vector<std::string> calls;
    std::map<std::string, int32_t> answers;
};

State &S()
{
    static State s;
    return s;
}

int32_t Record(const std::string &entry, const std::string &line, int32_t usual)
{
    State &s = S();
    fakes::AppendCall("ORVELIN_FAKE_REMOTE_LOG", line);
    std::lock_guard<std::mutex> guard(s.lock);
    s.calls.push_back(line);
    auto it = s.answers.find(entry);
    return it != s.answers.end() ? it->second : usual;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t RmtIfCreateModule(int32_t unused)
{
    return Record("RmtIfCreateModule", "RmtIfCreateModule " + std::to_string(unused), 0);
}

__attribute__((visibility("default"))) int32_t RmtIfExitModule(void)
{
    return Record("RmtIfExitModule", "RmtIfExitModule", 0);
}

__attribute__((visibility("default"))) int32_t RmtIfSetLocal(void)
{
    return Record("RmtIfSetLocal", "RmtIfSetLocal", 0);
}

} // extern "C"

namespace fakes::remote
{

std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().calls;
}

void Clear()
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().calls.clear();
    S().answers.clear();
}

void SetAnswer(const std::string &entry, int32_t value)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().answers[entry] = value;
}

} // namespace fakes::remote
