// The remote commands one channel answers: a tree of SCPI keyword nodes,
// each with the command types it allows, a handler and a tag, and the
// decoders that render a setting or an operator's start or stop as the
// command line that would produce it (for the operation log).
//
// Handlers run on the channel window's thread. They return 0 or a SCPI
// error number of the contract's QvRemoteCodes.h (-110, -220, -221, -310)
// and add one string per reply value for a query; they may raise
// EParameterError or EConvertError instead of returning -220.
#pragma once

#include "framework/MeasControl.h"

#include "QvRemoteCodes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace framework
{

class TChannel;
class TParamMgr;

enum TRemoteCommandType : std::uint8_t { rcCommand, rcQuery };
// Bit 1 command, bit 2 query; 3 both.
using TRemoteCommandTypes = std::uint8_t;
constexpr TRemoteCommandTypes kRemoteCommand = 1;
constexpr TRemoteCommandTypes kRemoteQuery = 2;
constexpr TRemoteCommandTypes kRemoteBoth = 3;

enum TRemoteDecodeType : std::uint8_t { rtSetting, rtOpeStart, rtOpeStop };

// Who a handler runs for: the channel (with its parameters), or
// only a parameter set when a decoder asks a handler for its reply.
struct TRemoteSender {
    TChannel *Channel = nullptr;
    TParamMgr *Params = nullptr;
};

using TRemoteCommandHandler = std::int32_t (*)(TRemoteCommandType cmdType,
                                               const std::vector<std::string> &params,
                                               std::vector<std::string> &response, std::int32_t tag,
                                               const TRemoteSender &sender);
using TRemoteDecodeHandler = std::string (*)(const std::string &commandHeader, std::int32_t tag,
                                             TParamMgr &params);

struct TRemoteTableEntry {
    TRemoteCommandTypes Types = 0;
    TRemoteCommandHandler Handler = nullptr; // null for a node that is only a path
    std::int32_t Tag = 0;
};

struct TRemoteTableNode {
    std::string ShortName;
    std::string LongName;
    TRemoteTableEntry Entry;
    std::vector<std::unique_ptr<TRemoteTableNode>> List;
};

struct TDecoderEntry {
    TRemoteDecodeType Category = rtSetting;
    std::int32_t Tag = 0;
    std::string Header;
    TRemoteDecodeHandler Handler = nullptr;
};

class TAppRemote
{
  public:
    TAppRemote() = default;
    ~TAppRemote();
    TAppRemote(const TAppRemote &) = delete;
    TAppRemote &operator=(const TAppRemote &) = delete;

    void Add(const std::string &commandHeader, TRemoteCommandTypes types, TRemoteCommandHandler handler,
             std::int32_t tag);
    void AddDecoder(const std::string &commandHeader, TRemoteDecodeType category, std::int32_t tag,
                    TRemoteDecodeHandler handler);
    void Clear();
    bool Find(const std::string &commandHeader, TRemoteTableEntry &entry) const;
    // -113 for an unknown header or a type it does not allow, -220 for a
    // conversion or parameter error inside the handler (the reply is then
    // empty), else the handler's result; a query's replies joined by ",".
    // Any other exception passes to the caller (the window's remote entry
    // answers it).
    std::int32_t Execute(const std::string &commandLine, std::string &response, const TRemoteSender &sender);
    // The text of the first decoder of that category and tag that has a
    // handler; "" when there is none.
    std::string Decode(TRemoteDecodeType category, std::int32_t tag, TParamMgr &params) const;

    const std::vector<std::unique_ptr<TRemoteTableNode>> &Root() const { return FRoot; }
    const std::vector<TDecoderEntry> &Decoders() const { return FDecoders; }

  private:
    std::vector<std::unique_ptr<TRemoteTableNode>> FRoot;
    std::vector<TDecoderEntry> FDecoders;
};

// --- Command-line helpers ---------------------------------------------------------
// Header before the first blank, arguments after it; a header ending in "?"
// is a query (the "?" removed).
void SplitCommandLine(const std::string &text, std::string &header, std::string &arguments,
                      TRemoteCommandType &cmdType);
std::vector<std::string> SplitCommandHeader(const std::string &text);
// Arguments at commas outside quotes. A quoted argument loses its quotes
// (a doubled quote stays as one); any other is trimmed and keeps them.
std::vector<std::string> SplitParameters(const std::string &text);
std::string JoinResponse(const std::vector<std::string> &list);

} // namespace framework
