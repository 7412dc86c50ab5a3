// Program message units: assembly of a unit's header and parameters (with
// the header path of the previous unit) and the parse that decides who
// executes it: the handler (common commands, SYSTem, STATus) or the manager.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scpi
{

// Limits of the handler's buffers.
inline constexpr std::size_t kMaxUnitLength = 20479; // fits Message of the transfer block
inline constexpr std::size_t kMaxHeaderPath = 2047;  // the path buffer holds 2,048 bytes
inline constexpr std::size_t kMaxFullHeader = 2047 + 1 + 2047;

enum class HeaderKind { Absolute, Relative, Common };

struct AssembledUnit {
    std::string message; // the raw unit text, as the manager receives it
    HeaderKind header_kind = HeaderKind::Absolute;
    std::string full_header; // upper-cased, the stored path applied for a relative unit
    int levels = 0;          // ":" separators counted in the full header
    std::string parameters;  // blanks at both ends removed
    bool has_parameters = false;
};

enum class AssemblyError {
    None,
    EmptyHeader,  // nothing but blanks (after ";" this is the end of the message)
    UnitTooLong,  // longer than Message of the transfer block
    HeaderTooLong // the header path or the full header past its buffer
};

// Assembles units one after another and keeps the header path between
// units of one program message.
class UnitAssembler
{
  public:
    // new_message: the unit is the first of its program message (the path
    // of an earlier message is dropped). ends_message: the unit ended at LF.
    AssemblyError assemble(std::string_view unit, bool new_message, bool ends_message, AssembledUnit *out);

    // A common command clears the path (also done by assemble itself).
    void clear_path() { path_.clear(); }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

enum class ParseClass { Command = 0, Query = 1, CommandError = 2, ExecutionError = 3, DeviceError = 4 };
enum class UnitKind { Manager = 0, Common = 1, Internal = 2 };

// Common command numbers.
enum CommonCommand {
    kRst = 0,
    kTrg,
    kWai,
    kOpc,
    kOpcQuery,
    kCls,
    kEse,
    kEseQuery,
    kEsrQuery,
    kSre,
    kSreQuery,
    kStbQuery,
    kIdnQuery,
    kOptQuery
};
// Internal SYSTem/STATus command numbers.
enum InternalCommand {
    kSystVersion = 0,
    kSystError,
    kStatPreset,
    kStatEvent,
    kStatCondition,
    kStatEnable,
    kStatEnableQuery,
    kStatPtr,
    kStatPtrQuery,
    kStatNtr,
    kStatNtrQuery
};

struct ParseResult {
    ParseClass cls = ParseClass::Command;
    UnitKind kind = UnitKind::Manager;
    int number = -1;                        // common or internal command number
    long value = -1;                        // the numeric parameter; -1 for queries and commands without one
    std::vector<std::string> register_path; // STATus commands: the register levels
    int code = 0;                           // internal error code, 0 none
    int scpi_number = 0; // SCPI error number, 0 none (-113 only marks a unit for the manager)
    bool query = false;
};

// Parses an assembled unit.
ParseResult parse_unit(const AssembledUnit &unit);
// The same into *out, whose register path keeps its storage from unit to unit.
void parse_unit(const AssembledUnit &unit, ParseResult *out);

// Reads the numeric parameter of a handler command: optional sign, decimal
// digits, 0..max. Returns 0 or the SCPI error number (-108, -121, -220).
int read_number(std::string_view text, long max, long *value);

} // namespace scpi
