/*
 * Keeps a tree of command headers, one node for each colon-separated keyword, and runs text
 * command lines through the handlers stored in it. Execute is the main path: it splits a line into
 * header and arguments, finds the header's entry, checks that the command or query form is
 * allowed, calls the handler with the split parameters and joins the replies of a successful
 * query. Handlers must be registered with Add beforehand. Decoders live in a separate flat list,
 * which Decode searches by category and tag.
 */
#include "framework/AppRemote.h"

#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"

#include "QvText.h"

#include <algorithm>

namespace framework
{

namespace
{

using TNodeList = std::vector<std::unique_ptr<TRemoteTableNode>>;

// The end of an unquoted argument that starts at `pos`: the next comma
// outside quotes. A double or single quote opens a section that only the
// same quote closes, so a controller's quoted text keeps its commas; an
// unterminated section runs to the end of the text.
std::size_t unquotedEnd(const std::string &text, std::size_t pos)
{
    char open = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (open != 0) {
            if (c == open)
                open = 0;
        } else if (c == '"' || c == '\'') {
            open = c;
        } else if (c == ',') {
            break;
        }
    }
    return pos;
}

bool isBlank(char c)
{
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed,
    // whatever the locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

TAppRemote::~TAppRemote()
{
    Clear();
}

void TAppRemote::Add(const std::string &commandHeader, TRemoteCommandTypes types,
                     TRemoteCommandHandler handler, std::int32_t tag)
{
    const std::vector<std::string> pieces = SplitCommandHeader(commandHeader);
    // A header without a keyword, such as "" or ":", registers nothing.
    if (pieces.empty())
        return;
    TNodeList *list = &FRoot;
    TRemoteTableNode *node = nullptr;
    for (const std::string &piece : pieces) {
        // Only long names are compared here, while Find also takes short ones. A new keyword that
        // equals the short form of a sibling therefore gets its own node.
        auto it = std::find_if(list->begin(), list->end(), [&](const std::unique_ptr<TRemoteTableNode> &n) {
            return SameText(n->LongName, piece);
        });
        if (it == list->end()) {
            auto created = std::make_unique<TRemoteTableNode>();
            created->LongName = piece;
            created->ShortName = ShortKeyword(piece);
            list->push_back(std::move(created));
            node = list->back().get();
        } else {
            node = it->get();
        }
        // The nodes are held by unique_ptr, so a node and the child list inside it keep their
        // address when the vector around them grows.
        list = &node->List;
    }
    // Registering the same header again replaces its entry and leaves the child nodes in place.
    node->Entry = TRemoteTableEntry{types, handler, tag};
}

void TAppRemote::AddDecoder(const std::string &commandHeader, TRemoteDecodeType category, std::int32_t tag,
                            TRemoteDecodeHandler handler)
{
    // Duplicates are not checked: for an equal category and tag, Decode uses the earliest one that
    // has a handler.
    FDecoders.push_back(TDecoderEntry{category, tag, commandHeader, handler});
}

void TAppRemote::Clear()
{
    FRoot.clear();
    FDecoders.clear();
}

bool TAppRemote::Find(const std::string &commandHeader, TRemoteTableEntry &entry) const
{
    const std::vector<std::string> pieces = SplitCommandHeader(commandHeader);
    if (pieces.empty())
        return false;
    const TNodeList *list = &FRoot;
    const TRemoteTableNode *node = nullptr;
    for (const std::string &piece : pieces) {
        // The first match in order of registration wins and there is no backtracking, so of two
        // siblings with the same short form only the earlier is reached by it.
        auto it = std::find_if(list->begin(), list->end(), [&](const std::unique_ptr<TRemoteTableNode> &n) {
            return SameText(n->LongName, piece) || SameText(n->ShortName, piece);
        });
        if (it == list->end())
            return false;
        node = it->get();
        list = &node->List;
    }
    // The path may end on a node that Add made only as a step to a longer header. Without a
    // handler it counts as not found, and `entry` stays untouched.
    if (node->Entry.Handler == nullptr)
        return false;
    entry = node->Entry;
    return true;
}

std::int32_t TAppRemote::Execute(const std::string &commandLine, std::string &response,
                                 const TRemoteSender &sender)
{
    // Cleared first, so every error return below leaves an empty response.
    response.clear();
    std::string header;
    std::string arguments;
    TRemoteCommandType type = rcCommand;
    SplitCommandLine(commandLine, header, arguments, type);

    TRemoteTableEntry entry;
    if (!Find(header, entry))
        return QV_SCPI_UNDEFINED_HEADER;
    // Types is a bit mask, so one header can allow the command form, the query form or both. A
    // form that is not allowed is answered like an unknown header.
    const TRemoteCommandTypes wanted = type == rcQuery ? kRemoteQuery : kRemoteCommand;
    if ((entry.Types & wanted) == 0)
        return QV_SCPI_UNDEFINED_HEADER;

    const std::vector<std::string> params = SplitParameters(arguments);
    std::vector<std::string> replies;
    std::int32_t result = 0;
    // Only these two exception types turn into a parameter error; others pass through to the
    // caller.
    try {
        result = entry.Handler(type, params, replies, entry.Tag, sender);
    } catch (const EParameterError &) {
        return QV_SCPI_PARAMETER_ERROR;
    } catch (const EConvertError &) {
        return QV_SCPI_PARAMETER_ERROR;
    }
    // Texts are single-byte in the system code page throughout: no
    // conversion is needed on the way out.
    if (result == 0 && type == rcQuery)
        response = JoinResponse(replies);
    return result;
}

std::string TAppRemote::Decode(TRemoteDecodeType category, std::int32_t tag, TParamMgr &params) const
{
    auto it = std::find_if(FDecoders.begin(), FDecoders.end(), [&](const TDecoderEntry &d) {
        return d.Category == category && d.Tag == tag && d.Handler != nullptr;
    });
    if (it == FDecoders.end())
        return {};
    return it->Handler(it->Header, it->Tag, params);
}

void SplitCommandLine(const std::string &text, std::string &header, std::string &arguments,
                      TRemoteCommandType &cmdType)
{
    // Only a space ends the header, and the question mark counts only as the header's last
    // character. "A:B? 1,2" gives header "A:B", a query and arguments "1,2", while "A:B ?" is a
    // command with the argument "?".
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) {
        header = text;
        arguments.clear();
    } else {
        header = text.substr(0, blank);
        arguments = text.substr(blank + 1);
    }
    if (!header.empty() && header.back() == '?') {
        cmdType = rcQuery;
        header.pop_back();
    } else {
        cmdType = rcCommand;
    }
}

std::vector<std::string> SplitCommandHeader(const std::string &text)
{
    std::vector<std::string> pieces;
    std::size_t pos = !text.empty() && text[0] == ':' ? 1 : 0;
    // With `<=` a final pass may run at the end of the text, where it finds an empty piece and
    // drops it. Empty pieces between colons go the same way: ":A::B" gives "A" and "B".
    while (pos <= text.size()) {
        std::size_t colon = text.find(':', pos);
        if (colon == std::string::npos)
            colon = text.size();
        if (colon > pos)
            pieces.push_back(text.substr(pos, colon - pos));
        pos = colon + 1;
    }
    return pieces;
}

std::vector<std::string> SplitParameters(const std::string &text)
{
    std::vector<std::string> params;
    std::size_t pos = 0;
    // An empty argument between commas is kept, but nothing is added after a trailing comma:
    // "1,,2" gives three arguments and "1," gives one.
    while (pos < text.size()) {
        const char q = text[pos];
        if (q == '"' || q == '\'') {
            // A quoted argument: the quotes go and a doubled quote stays as
            // one. The quote that only blanks separate from a comma or the
            // end closes it (the blanks go too, so `"a" , 2` is two
            // arguments as a controller means them); any other lone quote
            // is dropped and the argument goes on.
            std::string value;
            ++pos;
            bool closed = false;
            while (pos < text.size() && !closed) {
                const char c = text[pos];
                if (c != q) {
                    value.push_back(c);
                    ++pos;
                } else if (pos + 1 < text.size() && text[pos + 1] == q) {
                    value.push_back(q);
                    pos += 2;
                } else {
                    // Looks past the blanks without moving `pos`, because the quote may turn out
                    // not to close. In `"a"b",2` the second quote is followed by b and dropped,
                    // the third by a comma, so the arguments are ab and 2.
                    std::size_t next = pos + 1;
                    while (next < text.size() && isBlank(text[next]))
                        ++next;
                    if (next == text.size() || text[next] == ',') {
                        pos = next + 1;
                        closed = true;
                    } else {
                        ++pos;
                    }
                }
            }
            // Also reached when no closing quote was found; the argument then holds the rest of
            // the text.
            params.push_back(std::move(value));
        } else {
            const std::size_t end = unquotedEnd(text, pos);
            params.push_back(qvtext::TrimIf(std::string_view(text).substr(pos, end - pos), isBlank));
            pos = end + 1;
        }
    }
    return params;
}

std::string JoinResponse(const std::vector<std::string> &list)
{
    // Replies are joined as they are, with no quotes added, and empty ones keep their place: "1",
    // "" and "3" give "1,,3".
    std::string joined;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            joined.push_back(',');
        joined.append(list[i]);
    }
    return joined;
}

} // namespace framework
