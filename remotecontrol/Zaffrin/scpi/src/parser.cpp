#include "scpi/parser.h"

#include "scpi/errors.h"

#include <algorithm>

namespace scpi {

namespace {

bool is_blank(char c) { return c == ' '; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

struct CommonRow {
    const char *header;
    int params;
    bool query;
};
constexpr CommonRow kCommon[] = {
    {"*RST", 0, false},  {"*TRG", 0, false},  {"*WAI", 0, false},  {"*OPC", 0, false},  {"*OPC?", 0, true},
    {"*CLS", 0, false},  {"*ESE", 1, false},  {"*ESE?", 0, true},  {"*ESR?", 0, true},  {"*SRE", 1, false},
    {"*SRE?", 0, true},  {"*STB?", 0, true},  {"*IDN?", 0, true},  {"*OPT?", 0, true},
};

struct LevelRow {
    const char *short_form;
    const char *long_form;
    int number;
    int params;
};
constexpr LevelRow kSystem[] = {
    {"VERS?", "VERSION?", kSystVersion, 0},
    {"ERR?", "ERROR?", kSystError, 0},
};
constexpr LevelRow kStatus[] = {
    {"PRES", "PRESET", kStatPreset, 0},          {"EVEN?", "EVENT?", kStatEvent, 0},
    {"COND?", "CONDITION?", kStatCondition, 0},  {"ENAB", "ENABLE", kStatEnable, 1},
    {"ENAB?", "ENABLE?", kStatEnableQuery, 0},   {"PTR", "PTRANSITION", kStatPtr, 1},
    {"PTR?", "PTRANSITION?", kStatPtrQuery, 0},  {"NTR", "NTRANSITION", kStatNtr, 1},
    {"NTR?", "NTRANSITION?", kStatNtrQuery, 0},
};

const LevelRow *find_level(const LevelRow *rows, std::size_t n, std::string_view level)
{
    for (std::size_t i = 0; i < n; ++i)
        if (level == rows[i].short_form || level == rows[i].long_form)
            return &rows[i];
    return nullptr;
}

std::vector<std::string_view> split_levels(std::string_view h)
{
    std::vector<std::string_view> levels;
    if (!h.empty() && h.front() == ':')
        h.remove_prefix(1);
    for (;;) {
        std::size_t c = h.find(':');
        levels.push_back(h.substr(0, c));
        if (c == std::string_view::npos)
            break;
        h.remove_prefix(c + 1);
    }
    return levels;
}

void set_error(ParseResult *r, int code, int number)
{
    r->code = code;
    r->scpi_number = number;
    int n = number != 0 ? number : number_for_code(code);
    r->cls = reduce_error(n).cls >= 2 ? ParseClass::ExecutionError : ParseClass::CommandError;
}

void check_parameters(const AssembledUnit &unit, int params, long max, ParseResult *r)
{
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

AssemblyError UnitAssembler::assemble(std::string_view unit, bool new_message, bool ends_message, AssembledUnit *out)
{
    if (new_message)
        path_.clear();
    *out = AssembledUnit{};
    if (unit.size() > kMaxUnitLength) {
        path_.clear();
        return AssemblyError::UnitTooLong;
    }
    out->message.assign(unit);

    std::string text(unit);
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    std::size_t pos = 0;
    while (pos < text.size() && is_blank(text[pos]))
        ++pos;
    std::string_view rest = std::string_view(text).substr(pos);
    std::size_t header_end = rest.find(' ');
    std::string_view header = rest.substr(0, header_end);
    if (header.empty()) {
        path_.clear();
        return AssemblyError::EmptyHeader;
    }

    std::string_view trimmed = rest;
    while (!trimmed.empty() && is_blank(trimmed.back()))
        trimmed.remove_suffix(1);
    if (header.front() == ':')
        out->header_kind = HeaderKind::Absolute;
    else if (header.front() == '*' || trimmed == "TRM" || trimmed == "TRM?" || trimmed == "trm" || trimmed == "trm?")
        out->header_kind = HeaderKind::Common;
    else
        out->header_kind = path_.empty() ? HeaderKind::Absolute : HeaderKind::Relative;

    std::size_t full_length = header.size() + (out->header_kind == HeaderKind::Relative ? path_.size() + 1 : 0);
    if (full_length > kMaxFullHeader) {
        path_.clear();
        return AssemblyError::HeaderTooLong;
    }
    std::string &full = out->full_header;
    if (out->header_kind == HeaderKind::Relative) {
        full = path_;
        full += ':';
    }
    for (char c : header)
        full += upper(c);
    out->levels = int(std::count(full.begin(), full.end(), ':'));

    if (out->header_kind == HeaderKind::Common) {
        path_.clear();
    } else if (out->header_kind == HeaderKind::Relative && ends_message) {
        path_.clear();
    } else {
        std::size_t last = full.rfind(':');
        std::string next = (last != std::string::npos && last > 0) ? full.substr(0, last) : full;
        if (next.size() > kMaxHeaderPath) {
            path_.clear();
            return AssemblyError::HeaderTooLong;
        }
        path_ = std::move(next);
    }

    if (header_end != std::string_view::npos) {
        std::string_view params = rest.substr(header_end);
        while (!params.empty() && is_blank(params.front()))
            params.remove_prefix(1);
        while (!params.empty() && is_blank(params.back()))
            params.remove_suffix(1);
        out->parameters.assign(params);
    }
    out->has_parameters = !out->parameters.empty();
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
    std::size_t first_digit = i;
    while (i < text.size() && text[i] == '0')
        ++i;
    long v = 0;
    bool too_large = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (!too_large) {
            v = v * 10 + (text[i] - '0');
            too_large = v > max;
        }
        ++i;
    }
    bool any_digit = i > first_digit;
    if (i < text.size())
        return text[i] == ',' ? -108 : -121;
    if (!any_digit)
        return -121;
    if ((negative && v != 0) || too_large)
        return -220;
    *value = v;
    return 0;
}

ParseResult parse_unit(const AssembledUnit &unit)
{
    ParseResult r;
    const std::string &h = unit.full_header;
    r.query = !h.empty() && h.back() == '?';
    r.cls = r.query ? ParseClass::Query : ParseClass::Command;

    if (!h.empty() && h.front() == '*') {
        for (std::size_t i = 0; i < std::size(kCommon); ++i) {
            if (h == kCommon[i].header) {
                r.kind = UnitKind::Common;
                r.number = int(i);
                check_parameters(unit, kCommon[i].params, 255, &r);
                return r;
            }
        }
        r.scpi_number = -113;
        return r;
    }

    std::vector<std::string_view> levels = split_levels(h);
    std::string_view first = levels.front();
    bool first_ok = first.size() <= 12 || (first.size() == 13 && first.back() == '?');
    if (first_ok && (first == "STATUS" || first == "STAT") && levels.size() >= 2) {
        std::string_view last = levels.back();
        const LevelRow *row = find_level(kStatus, std::size(kStatus), last);
        bool path_only = row == nullptr && !last.empty() && last.back() == '?';
        if (row != nullptr && row->number == kStatPreset && levels.size() != 2)
            row = nullptr;
        if (row != nullptr || path_only) {
            r.kind = UnitKind::Internal;
            for (std::size_t i = 1; i + 1 < levels.size(); ++i)
                r.register_path.emplace_back(levels[i]);
            if (path_only) {
                r.register_path.emplace_back(last.substr(0, last.size() - 1));
                r.number = kStatEvent;
                check_parameters(unit, 0, 65535, &r);
            } else {
                r.number = row->number;
                check_parameters(unit, row->params, 65535, &r);
            }
            return r;
        }
    } else if (first_ok && (first == "SYSTEM" || first == "SYST") && levels.size() == 2) {
        if (const LevelRow *row = find_level(kSystem, std::size(kSystem), levels[1])) {
            r.kind = UnitKind::Internal;
            r.number = row->number;
            check_parameters(unit, row->params, 65535, &r);
            return r;
        }
    }
    // Every other header is the manager's.
    r.scpi_number = -113;
    return r;
}

} // namespace scpi
