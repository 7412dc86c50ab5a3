// SCPI error numbers of the device handler: the mapping of internal parse
// codes, the reduction of reported numbers to the few the handler reports,
// and the built-in error texts.
#pragma once

namespace scpi
{

// The SCPI number of an internal parse code; 0 when the code has none.
int number_for_code(int code);

struct Reduced {
    int number;
    int cls; // 1 command error, 2 execution error, 3 device-dependent error, 0 none
};

// The number reported for `number` and its class. Numbers that are not in
// the table (and -113) are reported unchanged, classed by their range.
Reduced reduce_error(int number);

// The built-in text of an error number, or nullptr.
const char *builtin_error_text(int number);

// The standard event status bit that an error of this number sets:
// 0x20 command errors (and codes without a number), 0x10 execution errors,
// 0x08 device-dependent errors, 0 otherwise.
int esr_bit_for_error(int number);

} // namespace scpi
