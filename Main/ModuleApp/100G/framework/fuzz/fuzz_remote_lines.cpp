// Any command line either finds a handler or answers -113; a handler's
// argument errors answer -220; nothing else leaves the tree.
#include "framework/AppRemote.h"
#include "framework/ParamConv.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace framework;

namespace
{

// Echoes its arguments for a query and converts them to integers for a command, so a non-numeric
// command argument raises the error that Execute answers with -220.
std::int32_t readAll(TRemoteCommandType type, const std::vector<std::string> &params,
                     std::vector<std::string> &response, std::int32_t, const TRemoteSender &)
{
    CheckParamCount(params, 0, 4);
    for (const std::string &p : params) {
        const std::string text = UnquoteParamStr(p);
        if (type == rcQuery)
            response.push_back(QuoteParamStr(text));
        else
            StrToIntParam(text);
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The tree is built on the first call and kept for all later inputs. Its entries cover both
    // types, command only and query only, so ":SOURce:CLOCk?" must answer -113.
    static TAppRemote *remote = [] {
        auto *r = new TAppRemote;
        r->Add(":SOURce:SKEW:BIT", kRemoteBoth, readAll, 1);
        r->Add(":SOURce:CLOCk", kRemoteCommand, readAll, 2);
        r->Add(":SOURce:STReam:HEADer:VARiable1", kRemoteQuery, readAll, 3);
        r->Add("*IDN", kRemoteQuery, readAll, 4);
        return r;
    }();
    const std::string line(reinterpret_cast<const char *>(data), size);
    std::string header;
    std::string arguments;
    TRemoteCommandType type = rcCommand;
    // The helpers first run directly on the raw line, so they are exercised even when Execute
    // finds no handler.
    SplitCommandLine(line, header, arguments, type);
    SplitCommandHeader(header);
    JoinResponse(SplitParameters(arguments));

    std::string reply;
    // The empty sender has neither channel nor parameters, which is enough because readAll ignores
    // it.
    const std::int32_t result = remote->Execute(line, reply, {});
    if (result != 0 && result != -113 && result != -220)
        std::abort();
    // An error must leave the reply empty, even if the handler had already added values.
    if (result != 0 && !reply.empty())
        std::abort();
    return 0;
}
