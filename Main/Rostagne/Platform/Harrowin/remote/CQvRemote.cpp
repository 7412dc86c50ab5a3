// The base of the manager's own remote-command handlers: header checks,
// normalisation against the keyword table, the command lookup and the reply
// buffer of the executors.
#include "CQvRemote.h"

#include "QvText.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr std::size_t kMaxNodeLength = 12;

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsHeaderCharacter(char c)
{
    return IsLetter(c) || (c >= '0' && c <= '9') || c == ':' || c == '_';
}

// A column entry names a form only when it is not empty: "" means the
// command has no such form and never matches.
bool SameName(const char *column, const std::string &name)
{
    return column != nullptr && *column != '\0' && qvtext::EqualNoCase(column, name);
}

// Checks an SCPI header and writes it in short form: ":" and the short form
// of each node, every node matched whole against either column.
int32_t NormaliseHeader(const QVREMOTEKEYWORD *keywords, const std::string &header, std::string *normalised)
{
    if (header.size() < 2 || header[0] != ':' || !IsLetter(header[1]))
        return QVRM_HEADER;
    for (char c : header)
        if (!IsHeaderCharacter(c))
            return QVRM_BAD_CHARACTER;

    std::string out;
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find(':', at);
        if (end == std::string::npos)
            end = header.size();
        const std::string node = header.substr(at, end - at);
        at = end + 1;
        if (node.empty())
            continue;
        if (node.size() > kMaxNodeLength)
            return QVRM_HEADER_TOO_LONG;
        const QVREMOTEKEYWORD *keyword = keywords;
        while (keyword != nullptr && keyword->longForm != nullptr &&
               !qvtext::EqualNoCase(keyword->longForm, node) &&
               !(keyword->shortForm != nullptr && qvtext::EqualNoCase(keyword->shortForm, node)))
            ++keyword;
        if (keyword == nullptr || keyword->longForm == nullptr || keyword->shortForm == nullptr)
            return QVRM_UNDEFINED_HEADER;
        out += ':';
        out += keyword->shortForm;
    }
    *normalised = out;
    return QVRM_OK;
}

} // namespace

int32_t CQvRemote::Execute(HQVCHANNEL channel, const char *unit, char *reply, DWORD *length)
{
    if (unit == nullptr || channel == nullptr || reply == nullptr || length == nullptr)
        return QVRM_BAD_CHARACTER;
    const std::string text = qvtext::Trim(unit);
    if (text.empty())
        return QVRM_BAD_CHARACTER;

    const std::size_t blank = text.find(' ');
    std::string header = text.substr(0, blank);
    const std::string parameters =
        blank == std::string::npos ? std::string() : qvtext::Trim(std::string_view(text).substr(blank + 1));
    if (header.empty() || header == "*")
        return QVRM_SYNTAX;

    uint8_t kind = QVRM_KIND_SETTING;
    if (header.back() == '?') {
        header.pop_back();
        kind = QVRM_KIND_QUERY;
    }
    const uint8_t form = header.find(':') != std::string::npos ? QVRM_HEADER_SCPI : QVRM_HEADER_NATIVE;

    const QVREMOTECOMMANDDEF *row = m_commands;
    uint8_t allowed = 0;
    if (form == QVRM_HEADER_SCPI) {
        std::string normalised;
        const int32_t checked = NormaliseHeader(m_keywords, header, &normalised);
        if (checked != QVRM_OK)
            return checked;
        while (row != nullptr && row->id != 0 && !SameName(row->scpiHeader, normalised))
            ++row;
        if (row != nullptr && row->id != 0)
            allowed = row->scpiForms;
    } else {
        while (row != nullptr && row->id != 0 && !SameName(row->nativeName, header))
            ++row;
        if (row != nullptr && row->id != 0)
            allowed = row->nativeForms;
    }
    const uint8_t wanted = kind == QVRM_KIND_QUERY ? QVRM_FORM_QUERY : QVRM_FORM_SETTING;
    if (row == nullptr || row->id == 0 || (allowed & wanted) == 0)
        return QVRM_UNDEFINED_HEADER;

    m_header = header;
    m_reply = reply;
    m_position = 0;
    m_capacity = *length;
    m_firstItem = true;
    m_kind = kind;
    m_form = form;
    *length = 0;

    int32_t result = ExecuteCommand(channel, row->id, parameters, static_cast<uint32_t>(kind) * 16u + form);
    if (result == QVRM_OK) {
        *length = m_position;
        if (m_position > m_capacity)
            result = QVRM_SYSTEM_ERROR;
    }
    if (m_position < m_capacity)
        m_reply[m_position] = '\0';
    m_reply = nullptr;
    return result;
}

void CQvRemote::AppendReply(const std::string &text, bool quoted)
{
    std::string item;
    if (m_firstItem) {
        if (m_kind == QVRM_KIND_QUERY && m_form == QVRM_HEADER_NATIVE) {
            item += m_header;
            item += ' ';
        }
        m_firstItem = false;
    } else {
        item += ',';
    }
    // A quoted item is string response data: a quote inside it is doubled,
    // so that the controller reads back the text and not the end of it.
    item += quoted ? qvtext::QuoteString(text) : text;
    Write(item);
}

void CQvRemote::AppendInteger(long value)
{
    AppendReply(std::to_string(value), false);
}

void CQvRemote::Write(const std::string &item)
{
    if (m_reply != nullptr && m_position < m_capacity) {
        const std::size_t room = m_capacity - m_position;
        std::memcpy(m_reply + m_position, item.data(), std::min(room, item.size()));
    }
    // The position runs on past the capacity, so that the needed length is known.
    m_position += static_cast<uint32_t>(item.size());
}
