/*
 * Turns the text of one unit into an AssembledUnit and then into a ParseResult.
 * UnitAssembler::assemble upper-cases the header, completes it with the path kept from the
 * previous unit and separates the parameter text. parse_unit then compares the full header with
 * the command tables and checks the parameter; headers it does not find stay with the manager.
 * Units must be assembled in their order of arrival, because the path links them; parsing keeps no
 * state of its own.
 */
#include "scpi/parser.h"

#include "scpi/errors.h"

#include "QvText.h"

#include <algorithm>

namespace scpi
{

namespace
{

// Blanks of the unit text: spaces and the control characters, which the
// handler reads as spaces.
bool is_blank(char c)
{
    // The cast keeps bytes from 0x80 up from counting as blanks where char is signed; a NUL is a
    // blank.
    return static_cast<unsigned char>(c) <= ' ';
}

// Header words are short: compared here byte by byte, the length first.
bool same(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Header tables hold views, so that a comparison looks at the length first.
struct CommonRow {
    std::string_view header;
    int params;
    bool query;
};
// parse_unit stores the row's index as the command number, so the rows must stand in the order of
// CommonCommand.
constexpr CommonRow kCommon[] = {
    {"*RST", 0, false}, {"*TRG", 0, false}, {"*WAI", 0, false}, {"*OPC", 0, false}, {"*OPC?", 0, true},
    {"*CLS", 0, false}, {"*ESE", 1, false}, {"*ESE?", 0, true}, {"*ESR?", 0, true}, {"*SRE", 1, false},
    {"*SRE?", 0, true}, {"*STB?", 0, true}, {"*IDN?", 0, true}, {"*OPT?", 0, true},
};

struct LevelRow {
    std::string_view short_form;
    std::string_view long_form;
    int number;
    int params;
};
constexpr LevelRow kSystem[] = {
    {"VERS?", "VERSION?", kSystVersion, 0},
    {"ERR?", "ERROR?", kSystError, 0},
};
constexpr LevelRow kStatus[] = {
    {"PRES", "PRESET", kStatPreset, 0},         {"EVEN?", "EVENT?", kStatEvent, 0},
    {"COND?", "CONDITION?", kStatCondition, 0}, {"ENAB", "ENABLE", kStatEnable, 1},
    {"ENAB?", "ENABLE?", kStatEnableQuery, 0},  {"PTR", "PTRANSITION", kStatPtr, 1},
    {"PTR?", "PTRANSITION?", kStatPtrQuery, 0}, {"NTR", "NTRANSITION", kStatNtr, 1},
    {"NTR?", "NTRANSITION?", kStatNtrQuery, 0},
};

template <std::size_t N> const LevelRow *find_level(const LevelRow (&rows)[N], std::string_view level)
{
    for (const LevelRow &r : rows)
        if (same(level, r.short_form) || same(level, r.long_form))
            return &r;
    return nullptr;
}

// The levels of a header, one after another, without a copy.
class Levels
{
  public:
    explicit Levels(std::string_view h) : rest_(h) {}
    // False when every level has been taken.
    bool next(std::string_view *level)
    {
        if (done_)
            return false;
        std::size_t c = rest_.find(':');
        *level = rest_.substr(0, c);
        if (c == std::string_view::npos)
            done_ = true;
        else
            rest_.remove_prefix(c + 1);
        return true;
    }
    // The levels not taken yet, as one text ("" when none).
    std::string_view rest() const { return done_ ? std::string_view() : rest_; }

  private:
    std::string_view rest_;
    // Tells a used-up header from an empty last level, as "A:" leaves: rest_ is empty for the
    // latter but still yields one level.
    bool done_ = false;
};

void set_error(ParseResult *r, int code, int number)
{
    r->code = code;
    r->scpi_number = number;
    int n = number != 0 ? number : number_for_code(code);
    // Class 3 counts as an execution error here too. Code 12 gives -108 in class 1, a command
    // error.
    r->cls = reduce_error(n).cls >= 2 ? ParseClass::ExecutionError : ParseClass::CommandError;
}

void check_parameters(const AssembledUnit &unit, int params, long max, ParseResult *r)
{
    // The whole parameter text counts as one, so "1,2" passes this test where one is expected, and
    // read_number refuses it at the comma with -108.
    int given = unit.has_parameters ? 1 : 0;
    if (given != params) {
        set_error(r, 12, 0);
        return;
    }
    if (params == 0)
        return;
    long v = 0;
    int err = read_number(unit.parameters, max, &v);
    if (err != 0) {
        set_error(r, 0, err);
        return;
    }
    r->value = v;
}

} // namespace

AssemblyError UnitAssembler::assemble(std::string_view unit, bool new_message, bool ends_message,
                                      AssembledUnit *out)
{
    if (new_message)
        path_.clear();
    // The unit's strings keep their storage from unit to unit.
    out->message.clear();
    out->full_header.clear();
    out->parameters.clear();
    out->header_kind = HeaderKind::Absolute;
    out->levels = 0;
    out->has_parameters = false;
    if (unit.size() > kMaxUnitLength) {
        path_.clear();
        return AssemblyError::UnitTooLong;
    }
    out->message.assign(unit);

    std::string_view rest = unit;
    while (!rest.empty() && is_blank(rest.front()))
        rest.remove_prefix(1);
    std::size_t header_end = 0;
    while (header_end < rest.size() && !is_blank(rest[header_end]))
        ++header_end;
    std::string_view header = rest.substr(0, header_end);
    if (header.empty()) {
        path_.clear();
        return AssemblyError::EmptyHeader;
    }

    // Only the end is cut, so header_end remains a valid index into trimmed.
    std::string_view trimmed = rest;
    while (!trimmed.empty() && is_blank(trimmed.back()))
        trimmed.remove_suffix(1);
    // TRM is common only when it is the whole unit, in all capitals or all small letters: "TRM 1"
    // and "Trm" are ordinary headers.
    if (header.front() == ':')
        out->header_kind = HeaderKind::Absolute;
    else if (header.front() == '*' || ((header.front() == 'T' || header.front() == 't') &&
                                       (same(trimmed, "TRM") || same(trimmed, "TRM?") ||
                                        same(trimmed, "trm") || same(trimmed, "trm?"))))
        out->header_kind = HeaderKind::Common;
    else
        out->header_kind = path_.empty() ? HeaderKind::Absolute : HeaderKind::Relative;

    std::size_t full_length =
        header.size() + (out->header_kind == HeaderKind::Relative ? path_.size() + 1 : 0);
    if (full_length > kMaxFullHeader) {
        path_.clear();
        return AssemblyError::HeaderTooLong;
    }
    std::string &full = out->full_header;
    full.reserve(full_length);
    if (out->header_kind == HeaderKind::Relative) {
        full = path_;
        full += ':';
    }
    // The stored path was taken from an upper-cased header, so only the appended part needs
    // converting.
    const std::size_t from = full.size();
    full.append(header);
    int levels = 0;
    for (char *c = full.data() + from, *end = full.data() + full.size(); c != end; ++c) {
        *c = qvtext::UpperAscii(*c);
        levels += *c == ':';
    }
    // The path's own separators and the joining one are added: path "A:B" with header "C:D" gives
    // 1 + 1 + 1 = 3 for "A:B:C:D".
    if (out->header_kind == HeaderKind::Relative)
        levels += int(std::count(path_.begin(), path_.end(), ':')) + 1;
    out->levels = levels;

    // A common command, or a relative unit at the end of the message, leaves no path. An absolute
    // last unit does leave one, which the next message's first unit drops.
    if (out->header_kind == HeaderKind::Common) {
        path_.clear();
    } else if (out->header_kind == HeaderKind::Relative && ends_message) {
        path_.clear();
    } else {
        // The path is the header without its last level: "A:B:C" leaves "A:B", so a following "D"
        // becomes "A:B:D". A header whose only colon is the leading one, or that has none, is kept
        // whole: after "A", "D" becomes "A:D".
        std::size_t last = full.rfind(':');
        std::size_t keep = (last != std::string::npos && last > 0) ? last : full.size();
        if (keep > kMaxHeaderPath) {
            path_.clear();
            return AssemblyError::HeaderTooLong;
        }
        path_.assign(full, 0, keep);
    }

    std::string_view params = trimmed.substr(header_end);
    while (!params.empty() && is_blank(params.front()))
        params.remove_prefix(1);
    if (!params.empty()) {
        out->parameters.assign(params);
        // Control characters inside become spaces in the parameters only; message keeps the raw
        // text for the manager.
        for (char &c : out->parameters)
            if (static_cast<unsigned char>(c) < ' ')
                c = ' ';
        out->has_parameters = true;
    }
    return AssemblyError::None;
}

int read_number(std::string_view text, long max, long *value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Taken before the leading zeros are skipped, so that "0" and "000" count as having digits.
    std::size_t first_digit = i;
    while (i < text.size() && text[i] == '0')
        ++i;
    long v = 0;
    bool too_large = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Adding stops once max is passed, so a long row of digits cannot overflow v: with max
        // 255, "2561" stops at 256 and the 1 is only stepped over.
        if (!too_large) {
            v = v * 10 + (text[i] - '0');
            too_large = v > max;
        }
        ++i;
    }
    bool any_digit = i > first_digit;
    // What follows the digits is judged before the range: "300,1" gives -108 even when 300 is too
    // large, and "1.5" gives -121.
    if (i < text.size())
        return text[i] == ',' ? -108 : -121;
    if (!any_digit)
        return -121;
    // "-0" is accepted as 0. On an error *value is left untouched.
    if ((negative && v != 0) || too_large)
        return -220;
    *value = v;
    return 0;
}

ParseResult parse_unit(const AssembledUnit &unit)
{
    ParseResult r;
    parse_unit(unit, &r);
    return r;
}

void parse_unit(const AssembledUnit &unit, ParseResult *out)
{
    // Every field back to its default; the path keeps its storage.
    ParseResult &r = *out;
    r.cls = ParseClass::Command;
    r.kind = UnitKind::Manager;
    r.number = -1;
    r.value = -1;
    r.register_path.clear();
    r.code = 0;
    r.scpi_number = 0;
    std::string_view h = unit.full_header;
    r.query = !h.empty() && h.back() == '?';
    r.cls = r.query ? ParseClass::Query : ParseClass::Command;

    if (!h.empty() && h.front() == '*') {
        for (std::size_t i = 0; i < std::size(kCommon); ++i) {
            if (same(h, kCommon[i].header)) {
                r.kind = UnitKind::Common;
                r.number = int(i);
                check_parameters(unit, kCommon[i].params, 255, &r);
                return;
            }
        }
        // Written directly instead of through set_error, so cls stays Command or Query and kind
        // stays Manager; execute then forwards the unit.
        r.scpi_number = -113;
        return;
    }

    Levels levels(!h.empty() && h.front() == ':' ? h.substr(1) : h);
    std::string_view first;
    levels.next(&first);
    std::string_view more = levels.rest();
    if ((same(first, "STATUS") || same(first, "STAT")) && !more.empty()) {
        // The last level names the operation and the levels between name the register:
        // "STAT:OPER:COND?" gives middle "OPER" and last "COND?".
        std::size_t split = more.rfind(':');
        std::string_view middle =
            split == std::string_view::npos ? std::string_view() : more.substr(0, split);
        std::string_view last = split == std::string_view::npos ? more : more.substr(split + 1);
        const LevelRow *row = find_level(kStatus, last);
        // A query whose last level is no known operation reads the event register: "STAT:OPER?"
        // ends with the path "OPER" and kStatEvent.
        bool path_only = row == nullptr && !last.empty() && last.back() == '?';
        // PRESet stands only directly under STATus; with levels between, the unit goes to the
        // manager.
        if (row != nullptr && row->number == kStatPreset && split != std::string_view::npos)
            row = nullptr;
        if (row != nullptr || path_only) {
            r.kind = UnitKind::Internal;
            if (split != std::string_view::npos) {
                Levels path(middle);
                std::string_view level;
                while (path.next(&level))
                    r.register_path.emplace_back(level);
            }
            if (path_only) {
                r.register_path.emplace_back(last.substr(0, last.size() - 1));
                r.number = kStatEvent;
                check_parameters(unit, 0, 65535, &r);
            } else {
                r.number = row->number;
                check_parameters(unit, row->params, 65535, &r);
            }
            return;
        }
    } else if ((same(first, "SYSTEM") || same(first, "SYST")) && !more.empty() &&
               more.find(':') == std::string_view::npos) {
        // more is a single level here; a deeper header such as "SYST:ERR:NEXT?" does not enter
        // this branch and goes to the manager.
        if (const LevelRow *row = find_level(kSystem, more)) {
            r.kind = UnitKind::Internal;
            r.number = row->number;
            check_parameters(unit, row->params, 65535, &r);
            return;
        }
    }
    // Every other header is the manager's.
    r.scpi_number = -113;
    return;
}

} // namespace scpi
