// Module handles and string tables of the utility library.
//
// A module (a shared library or the program) may register the strings of its
// string table under its module handle; the string-id forms of the log read
// them from there. The null handle stands for the current resource module.
#pragma once

#include <string>

#ifndef ORVELIN_HINSTANCE_DEFINED
#define ORVELIN_HINSTANCE_DEFINED
typedef void *HINSTANCE;
#endif

struct QVSTRINGENTRY {
    int nID;
    const char *lpszText;
};

// Registers (or replaces) the string table of a module; count entries.
void QvRegisterStringTable(HINSTANCE module, const QVSTRINGENTRY *entries, unsigned count);

// Drops the string table of a module.
void QvUnregisterStringTable(HINSTANCE module);

// Makes module the current resource module and returns the previous one.
HINSTANCE QvSetResourceModule(HINSTANCE module);

// The current resource module.
HINSTANCE QvGetResourceModule();

// Text of a string id in the table of module (the current resource module
// when module is null); empty when the table or the id is unknown. The lookup
// is one step, so threads loading from different modules do not disturb
// each other's current resource module.
std::string QvLoadString(HINSTANCE module, int id);
