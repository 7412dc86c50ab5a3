/*
 * Splits text at a separator into a doubly linked list of tokens, lets callers walk and edit the
 * list, and joins it again. Constructors and assignments all end in Split or Append, so head, tail
 * and count are kept consistent by Append, the two insert methods, RemoveAt and Empty. The derived
 * CQvRemotemParamSeparator fixes the separator to a comma with quote handling. Its conversion
 * methods take a trimmed token through Fetch, check it and write the result; they return 1 on
 * success and 0 on failure, some with an error code.
 */
#include "CQvSeparateString.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "QvText.h"
#include "port/crt.h"

// A POSITION is a pointer to such a node. The list owns its nodes, so a position is valid until
// its node is removed or the list is emptied or destroyed.
struct QvListNode {
    QvListNode *prev;
    QvListNode *next;
    std::string text;
};

// ---------------------------------------------------------------------------
// CQvSeparateString

CQvSeparateString::CQvSeparateString(const std::string &separator, int quoteAware)
    : m_separator(separator), m_quoteAware(quoteAware)
{
}

CQvSeparateString::CQvSeparateString(const std::string &text, const std::string &separator, int quoteAware)
    : m_separator(separator), m_quoteAware(quoteAware)
{
    Split(text);
}

// Reads a run of NUL-terminated strings and splits each into the same list. It ends at an empty
// string or after length characters, whichever comes first. With separator "," the 7 characters
// a,b NUL c NUL NUL give a, b and c.
CQvSeparateString::CQvSeparateString(const char *buffer, unsigned long length, const std::string &separator)
    : m_separator(separator)
{
    if (buffer == nullptr)
        return;
    unsigned long at = 0;
    while (at < length && buffer[at] != '\0') {
        const void *end = std::memchr(buffer + at, '\0', length - at);
        // The last string may lack its NUL; it then runs to the end of the buffer, and memchr
        // never looks beyond that.
        const unsigned long size =
            end != nullptr ? static_cast<unsigned long>(static_cast<const char *>(end) - (buffer + at))
                           : length - at;
        Split(std::string(buffer + at, size));
        at += size + 1;
    }
}

// Copies the tokens into nodes of its own, so the two lists can be changed and destroyed
// independently.
CQvSeparateString::CQvSeparateString(const CQvSeparateString &other)
    : m_separator(other.m_separator), m_quoteAware(other.m_quoteAware)
{
    for (QvListNode *n = other.m_head; n != nullptr; n = n->next)
        Append(n->text);
}

CQvSeparateString::~CQvSeparateString()
{
    Empty();
}

void CQvSeparateString::Empty()
{
    QvListNode *n = m_head;
    while (n != nullptr) {
        // Saved before the delete, since the node cannot be read afterwards.
        QvListNode *next = n->next;
        delete n;
        n = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}

// Tokens already in the list are not split again. The new separator is used by later splits and by
// joining: a,b split at "," and then set to ";" joins as a;b.
void CQvSeparateString::SetSeparetor(const std::string &separator)
{
    m_separator = separator;
}

std::string CQvSeparateString::GetSeparetor() const
{
    return m_separator;
}

POSITION CQvSeparateString::GetHeadPosition() const
{
    return m_head;
}

POSITION CQvSeparateString::GetTailPosition() const
{
    return m_tail;
}

// Returns the token at position and moves on; position becomes null after the last one. An empty
// result can also be an empty token, so loops must test the position, not the text.
std::string CQvSeparateString::GetNext(POSITION &position) const
{
    if (position == nullptr)
        return std::string();
    std::string text = position->text;
    position = position->next;
    return text;
}

std::string CQvSeparateString::GetPrev(POSITION &position) const
{
    if (position == nullptr)
        return std::string();
    std::string text = position->text;
    position = position->prev;
    return text;
}

std::string CQvSeparateString::GetHead() const
{
    return m_head != nullptr ? m_head->text : std::string();
}

std::string CQvSeparateString::GetTail() const
{
    return m_tail != nullptr ? m_tail->text : std::string();
}

std::string CQvSeparateString::GetAt(POSITION position) const
{
    return position != nullptr ? position->text : std::string();
}

// Walks from the head, so the cost grows with the index. An index outside 0 to count - 1 gives
// null.
POSITION CQvSeparateString::FindIndex(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    QvListNode *n = m_head;
    while (index-- > 0)
        n = n->next;
    return n;
}

// A null position means the end of the list, and the new node's position is returned.
POSITION CQvSeparateString::InsertAfter(POSITION position, const std::string &token)
{
    if (position == nullptr) {
        Append(token);
        return m_tail;
    }
    QvListNode *n = new QvListNode{position, position->next, token};
    if (position->next != nullptr)
        position->next->prev = n;
    else
        m_tail = n;
    position->next = n;
    ++m_count;
    return n;
}

// A null position means the front of the list; only an empty list falls through to Append.
POSITION CQvSeparateString::InsertBefore(POSITION position, const std::string &token)
{
    if (position == nullptr)
        position = m_head;
    if (position == nullptr) {
        Append(token);
        return m_tail;
    }
    QvListNode *n = new QvListNode{position->prev, position, token};
    if (position->prev != nullptr)
        position->prev->next = n;
    else
        m_head = n;
    position->prev = n;
    ++m_count;
    return n;
}

// The position is dead afterwards, so a loop that removes nodes must step to the neighbour first.
void CQvSeparateString::RemoveAt(POSITION position)
{
    if (position == nullptr)
        return;
    if (position->prev != nullptr)
        position->prev->next = position->next;
    else
        m_head = position->next;
    if (position->next != nullptr)
        position->next->prev = position->prev;
    else
        m_tail = position->prev;
    delete position;
    --m_count;
}

int CQvSeparateString::GetCount() const
{
    return m_count;
}

void CQvSeparateString::Append(const std::string &token)
{
    QvListNode *n = new QvListNode{m_tail, nullptr, token};
    if (m_tail != nullptr)
        m_tail->next = n;
    else
        m_head = n;
    m_tail = n;
    ++m_count;
}

// An empty text is one empty token. A trailing empty token follows only a
// separator that really split, so a separator inside a quoted part that is
// never closed adds none.
void CQvSeparateString::Split(const std::string &text)
{
    const std::string &sep = m_separator;
    // Covers the empty text too, which therefore adds one token rather than none.
    if (sep.empty() || text.find(sep) == std::string::npos) {
        Append(text);
        return;
    }
    std::string rest = text;
    if (!m_quoteAware) {
        std::size_t at;
        while ((at = rest.find(sep)) != std::string::npos) {
            Append(rest.substr(0, at));
            rest.erase(0, at + sep.size());
        }
    } else {
        // The open quote character, or 0 outside quotes. Within "..." a single quote is ordinary
        // text, and the reverse. Example: a,"b,c",d gives a, "b,c" and d, with the quotes still in
        // the token.
        char quote = 0;
        std::size_t i = 0;
        std::size_t next = rest.find(sep);
        while (next != std::string::npos) {
            // i is the character being looked at and next the nearest separator at or after it.
            // Only a separator met outside quotes cuts; the scan then restarts on the shortened
            // rest.
            if (next == i && quote == 0) {
                Append(rest.substr(0, i));
                rest.erase(0, i + sep.size());
                i = 0;
                next = rest.find(sep);
                continue;
            }
            const char c = rest[i];
            // A doubled quote closes and at once reopens the quoted part, so a separator behind it
            // is still protected.
            if (quote == 0 && (c == '"' || c == '\''))
                quote = c;
            else if (c == quote)
                quote = 0;
            ++i;
            // The scan has passed a separator inside quotes, so the next one is searched from
            // here.
            if (next < i)
                next = rest.find(sep, i);
        }
    }
    // Empty only when the last separator split.
    Append(rest);
}

// Adds the tokens of text behind the existing ones. An empty text adds one empty token, and so
// does a null pointer in the overload below.
CQvSeparateString &CQvSeparateString::operator+=(const std::string &text)
{
    Split(text);
    return *this;
}

CQvSeparateString &CQvSeparateString::operator+=(const char *text)
{
    Split(text != nullptr ? std::string(text) : std::string());
    return *this;
}

CQvSeparateString &CQvSeparateString::operator+=(const CQvSeparateString &other)
{
    // Appending a list to itself would lengthen it while it is being walked and never reach the
    // end, so a copy is walked instead.
    if (&other == this) {
        const CQvSeparateString copy(other);
        return *this += copy;
    }
    for (QvListNode *n = other.m_head; n != nullptr; n = n->next)
        Append(n->text);
    return *this;
}

// Works on a copy that has this object's separator and quote handling; the operands stay
// unchanged.
CQvSeparateString CQvSeparateString::operator+(const std::string &text) const
{
    CQvSeparateString out(*this);
    out += text;
    return out;
}

CQvSeparateString CQvSeparateString::operator+(const char *text) const
{
    CQvSeparateString out(*this);
    out += text;
    return out;
}

CQvSeparateString CQvSeparateString::operator+(const CQvSeparateString &other) const
{
    CQvSeparateString out(*this);
    out += other;
    return out;
}

CQvSeparateString &CQvSeparateString::operator=(const std::string &text)
{
    Empty();
    Split(text);
    return *this;
}

CQvSeparateString &CQvSeparateString::operator=(const char *text)
{
    return *this = (text != nullptr ? std::string(text) : std::string());
}

// Takes over the tokens only. Separator and quote handling remain those of this object, so joining
// may give a different text than it would for other.
CQvSeparateString &CQvSeparateString::operator=(const CQvSeparateString &other)
{
    if (&other == this)
        return *this;
    Empty();
    for (QvListNode *n = other.m_head; n != nullptr; n = n->next)
        Append(n->text);
    return *this;
}

// Puts the separator between tokens only. An empty list and a list with one empty token both give
// an empty string.
void CQvSeparateString::MakeString()
{
    m_joined.clear();
    for (QvListNode *n = m_head; n != nullptr; n = n->next) {
        if (n != m_head)
            m_joined += m_separator;
        m_joined += n->text;
    }
}

CQvSeparateString::operator std::string()
{
    MakeString();
    return m_joined;
}

// The pointer refers to m_joined and becomes invalid at the next conversion of this object or when
// it is destroyed. Copy the text to keep it longer.
CQvSeparateString::operator const char *()
{
    MakeString();
    return m_joined.c_str();
}

// ---------------------------------------------------------------------------
// CQvRemotemParamSeparator

namespace
{

using qvtext::Trim;
using qvtext::UpperCase;

// Turns each doubled quote into one. Stepping past the kept character stops it from pairing with
// the one behind it, so four quotes become two.
void FoldPairs(std::string &s, char quote)
{
    const std::string pair(2, quote);
    std::size_t at = 0;
    while ((at = s.find(pair, at)) != std::string::npos) {
        s.erase(at, 1);
        ++at;
    }
}

// The scan of decimal numeric data: 0 when the token is numeric, else the
// error of the first character that is not allowed.
long NumericError(const std::string &token)
{
    // A sign may stand only in front and one point may occur: 1-2 and 1.2.3 give ERR_PARAMETER,
    // while 1a and 1e5 give ERR_DATA_TYPE.
    bool point = false;
    for (std::size_t i = 0; i < token.size(); ++i) {
        const char c = token[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == '+' || c == '-') {
            if (i != 0)
                return CQvRemotemParamSeparator::ERR_PARAMETER;
            continue;
        }
        if (c == '.') {
            if (point)
                return CQvRemotemParamSeparator::ERR_PARAMETER;
            point = true;
            continue;
        }
        return CQvRemotemParamSeparator::ERR_DATA_TYPE;
    }
    return 0;
}

} // namespace

CQvRemotemParamSeparator::CQvRemotemParamSeparator() : CQvSeparateString(",", 1) {}

// Goes through the assignment below, so null or empty text gives no tokens.
CQvRemotemParamSeparator::CQvRemotemParamSeparator(const char *text) : CQvSeparateString(",", 1)
{
    *this = text;
}

CQvRemotemParamSeparator::CQvRemotemParamSeparator(const CQvRemotemParamSeparator &other)
    : CQvSeparateString(other)
{
}

CQvRemotemParamSeparator::~CQvRemotemParamSeparator() = default;

// Unlike the base class, empty text leaves the list without tokens, so a command without
// parameters has a count of 0.
CQvRemotemParamSeparator &CQvRemotemParamSeparator::operator=(const std::string &text)
{
    Empty();
    if (!text.empty())
        Split(text);
    return *this;
}

CQvRemotemParamSeparator &CQvRemotemParamSeparator::operator=(const char *text)
{
    return *this = (text != nullptr ? std::string(text) : std::string());
}

CQvRemotemParamSeparator &CQvRemotemParamSeparator::operator=(const CQvRemotemParamSeparator &other)
{
    CQvSeparateString::operator=(other);
    return *this;
}

CQvRemotemParamSeparator &CQvRemotemParamSeparator::operator=(const CQvSeparateString &other)
{
    CQvSeparateString::operator=(other);
    return *this;
}

// Returns false for an index without a token and leaves token as it was.
bool CQvRemotemParamSeparator::Fetch(int index, std::string &token) const
{
    POSITION position = FindIndex(index);
    if (position == nullptr)
        return false;
    token = Trim(GetAt(position));
    return true;
}

// Accepts unquoted text as it is and does not insist on the closing quote: "ab without its end
// gives ab. ToStringData is the strict form.
int CQvRemotemParamSeparator::ToString(int index, std::string &out) const
{
    std::string t;
    if (!Fetch(index, t))
        return 0;
    if (t.size() >= 2 && (t[0] == '"' || t[0] == '\'')) {
        const char quote = t[0];
        t.erase(0, 1);
        if (!t.empty() && t.back() == quote)
            t.pop_back();
        FoldPairs(t, quote);
    }
    out = t;
    return 1;
}

// The whole token is checked before converting, so trailing letters make it fail instead of being
// cut off. out is set only on success.
int CQvRemotemParamSeparator::ToInteger(int index, int &out) const
{
    std::string t;
    if (!Fetch(index, t) || NumericError(t) != 0)
        return 0;
    out = port::crt_atoi(t.c_str());
    return 1;
}

int CQvRemotemParamSeparator::ToDouble(int index, double &out) const
{
    std::string t;
    if (!Fetch(index, t) || NumericError(t) != 0)
        return 0;
    out = std::strtod(t.c_str(), nullptr);
    return 1;
}

// Compares in upper case, so on and On count as ON. Other words and numbers fail and leave out
// unchanged.
int CQvRemotemParamSeparator::ToBoolean(int index, int &out) const
{
    std::string t;
    if (!Fetch(index, t))
        return 0;
    t = UpperCase(t);
    if (t == "1" || t == "ON") {
        out = 1;
        return 1;
    }
    if (t == "0" || t == "OFF") {
        out = 0;
        return 1;
    }
    return 0;
}

// Accepts a name of at most 12 characters. An empty token passes the length test but is then
// refused with ERR_INVALID_CHARACTER. error is set only on failure, out only on success.
int CQvRemotemParamSeparator::ToCharacterData(int index, std::string &out, long &error) const
{
    std::string t;
    if (!Fetch(index, t)) {
        error = ERR_PARAMETER_NOT_ALLOWED;
        return 0;
    }
    if (t.size() >= 13) {
        error = ERR_MNEMONIC_TOO_LONG;
        return 0;
    }
    if (IsInvalidCharacterParameter(t.c_str())) {
        error = ERR_INVALID_CHARACTER;
        return 0;
    }
    out = t;
    return 1;
}

// Passes on the code from NumericError, so the caller can tell a misplaced sign or point from a
// character that is not numeric at all.
int CQvRemotemParamSeparator::ToDecimalNumericData(int index, long &value, long &error) const
{
    std::string t;
    if (!Fetch(index, t)) {
        error = ERR_PARAMETER_NOT_ALLOWED;
        return 0;
    }
    if (const long e = NumericError(t); e != 0) {
        error = e;
        return 0;
    }
    value = port::crt_atoi(t.c_str());
    return 1;
}

// With numericOnly set, the words ON and OFF are refused and only 0 and 1 remain.
int CQvRemotemParamSeparator::ToBooleanData(int index, int &value, long &error, int numericOnly) const
{
    std::string t;
    if (!Fetch(index, t)) {
        error = ERR_PARAMETER_NOT_ALLOWED;
        return 0;
    }
    t = UpperCase(t);
    if (t == "1" || (!numericOnly && t == "ON")) {
        value = 1;
        return 1;
    }
    if (t == "0" || (!numericOnly && t == "OFF")) {
        value = 0;
        return 1;
    }
    // A numeric token with the wrong value, such as 2, gives ERR_PARAMETER; a word such as MAYBE
    // gives ERR_DATA_TYPE.
    error = NumericError(t) == 0 ? ERR_PARAMETER : ERR_DATA_TYPE;
    return 0;
}

// Needs the same quote character at both ends: 'it''s' gives it's. When a quote is lacking the
// call fails, but out still receives the text as far as it was read.
int CQvRemotemParamSeparator::ToStringData(int index, std::string &out, long &error) const
{
    std::string t;
    if (!Fetch(index, t)) {
        error = ERR_PARAMETER_NOT_ALLOWED;
        return 0;
    }
    if (t.empty() || (t[0] != '"' && t[0] != '\'')) {
        out = t;
        error = ERR_DATA_TYPE;
        return 0;
    }
    const char quote = t[0];
    t.erase(0, 1);
    if (t.empty() || t.back() != quote) {
        out = t;
        error = ERR_DATA_TYPE;
        return 0;
    }
    t.pop_back();
    FoldPairs(t, quote);
    out = t;
    return 1;
}

// Returns 1 for an invalid text, null and empty included, and 0 for a letter followed by letters,
// digits or underscores. CH_1 passes, 1CH does not.
int CQvRemotemParamSeparator::IsInvalidCharacterParameter(const char *text)
{
    if (text == nullptr || !std::isalpha(static_cast<unsigned char>(text[0])) ||
        static_cast<unsigned char>(text[0]) >= 0x80)
        return 1;
    for (const char *p = text + 1; *p != '\0'; ++p) {
        // The character functions need a non-negative value, and the 0x80 test keeps the result
        // ASCII-only in every locale.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80 || !(std::isalnum(c) || c == '_'))
            return 1;
    }
    return 0;
}
