/*
 * Holds one constant table of commands, each with its record, its owner and a plug-in function
 * number, and hands it out in two ways. QvSystemCommands gives a view of the whole table, for
 * callers that need the owner or the function. QvCommandRecordsOf filters by owner and copies just
 * the records, the form that a command table such as CQvUtCommandInfo is built from.
 */
#include "QvSystemCommands.h"

namespace
{

using O = QvCommandOwner;

// Rows stay in ascending identifier order, which both functions below pass on to their callers.
// Identifiers are unique but plug-in functions are not: 20012 and 20025 both map to 30009, and
// 20008 and 20009 both to 30001, so a function number alone does not identify a command. Only
// AppModuleMng rows have a non-zero function. The last three numbers of a record are icon
// resources, with 0 for no icon.
constexpr QvSystemCommand kCommands[] = {
    {{20001, 1, "Exit", "Exit", 1, 0, 4006, 4006, 4006}, O::Manager, 0},
    {{20002, 3, "Open...", "Open", 1, 0, 4018, 4018, 4018}, O::FileMng, 0},
    {{20003, 3, "Save...", "Save", 1, 0, 4019, 4019, 4019}, O::FileMng, 0},
    {{20004, 2, "Execute", "Screen Copy Execute", 1, 0, 0, 0, 0}, O::FileMng, 0},
    {{20005, 2, "Initialize", "Initialize", 1, 0, 0, 0, 0}, O::AppModuleMng, 30008},
    // 20006 and 20007 carry one name; their owners build the records.
    {{20006, 1, "Buzzer Setting", "Buzzer Setting", 1, 0, 4003, 4003, 4003}, O::BuzzerMng, 0},
    // Alarm icon for the command, normal icon while no alarm is latched.
    {{20007, 1, "System Alarm", "System Alarm", 1, 0, 4005, 4004, 4005}, O::ErrorMng, 0},
    {{20008, 3, "Output On", "Output On", 0, 0, 149, 147, 148}, O::AppModuleMng, 30001},
    {{20009, 3, "Output Off", "Output Off", 0, 0, 149, 147, 148}, O::AppModuleMng, 30001},
    {{20010, 3, "Meas Start", "Measurement Start", 0, 0, 143, 145, 145}, O::AppModuleMng, 30004},
    {{20011, 3, "Meas Stop", "Measurement Stop", 0, 0, 144, 146, 146}, O::AppModuleMng, 30005},
    {{20012, 3, "Stream Start", "Stream Start", 0, 0, 143, 145, 145}, O::AppModuleMng, 30009},
    {{20013, 3, "Stream Stop", "Stream Stop", 0, 0, 144, 146, 146}, O::AppModuleMng, 30010},
    {{20014, 3, "Error/Alarm Insertion Start", "Error/Alarm Insertion Start", 0, 0, 143, 145, 145},
     O::AppModuleMng,
     30011},
    {{20015, 3, "Error/Alarm Insertion Stop", "Error/Alarm Insertion Stop", 0, 0, 144, 146, 146},
     O::AppModuleMng,
     30012},
    {{20016, 3, "Counter Start", "Counter Start", 0, 0, 143, 145, 145}, O::AppModuleMng, 30013},
    {{20017, 3, "Counter Stop", "Counter Stop", 0, 0, 144, 146, 146}, O::AppModuleMng, 30014},
    {{20018, 2, "Log Start", "Log Start", 0, 0, 0, 0, 0}, O::AppModuleMng, 30015},
    {{20019, 2, "Log Stop", "Log Stop", 0, 0, 0, 0, 0}, O::AppModuleMng, 30016},
    {{20020, 2, "Log SETTING", "Log Setting", 0, 0, 0, 0, 0}, O::AppModuleMng, 30017},
    {{20021, 3, "Start", "Operation Log Start", 1, 0, 0, 0, 0}, O::OpelogMng, 0},
    {{20022, 3, "Stop", "Operation Log Stop", 1, 0, 0, 0, 0}, O::OpelogMng, 0},
    {{20023, 3, "Capture Start", "Capture Start", 0, 0, 143, 145, 145}, O::AppModuleMng, 30020},
    {{20024, 3, "Capture Stop", "Capture Stop", 0, 0, 144, 146, 146}, O::AppModuleMng, 30021},
    {{20025, 3, "Stream Start", "Stream Start", 0, 0, 143, 145, 145}, O::AppModuleMng, 30009},
    {{20026, 3, "Stream Stop", "Stream Stop", 0, 0, 144, 146, 146}, O::AppModuleMng, 30010},
    {{20027, 3, "Error/Alarm Insertion Start", "Error/Alarm Insertion Start", 0, 0, 143, 145, 145},
     O::AppModuleMng,
     30011},
    {{20028, 3, "Error/Alarm Insertion Stop", "Error/Alarm Insertion Stop", 0, 0, 144, 146, 146},
     O::AppModuleMng,
     30012},
    {{20029, 3, "Counter Start", "Counter Start", 0, 0, 143, 145, 145}, O::AppModuleMng, 30013},
    {{20030, 3, "Counter Stop", "Counter Stop", 0, 0, 144, 146, 146}, O::AppModuleMng, 30014},
    {{20031, 3, "Capture Start", "Capture Start", 0, 0, 143, 145, 145}, O::AppModuleMng, 30020},
    {{20032, 3, "Capture Stop", "Capture Stop", 0, 0, 144, 146, 146}, O::AppModuleMng, 30021},
    {{20033, 3, "Stream Start", "Stream Start", 0, 0, 144, 146, 146}, O::AppModuleMng, 30048},
    {{20034, 3, "Error/Alarm Insertion Start Stop", "Error/Alarm Insertion Start", 0, 0, 144, 146, 146},
     O::AppModuleMng,
     30049},
    {{20035, 3, "Counter Start", "Counter Start", 0, 0, 144, 146, 146}, O::AppModuleMng, 30050},
    {{20036, 3, "Capture Start", "Capture Start", 0, 0, 144, 146, 146}, O::AppModuleMng, 30051},
};

} // namespace

// The view refers to static storage, so it stays valid and needs no copy.
std::span<const QvSystemCommand> QvSystemCommands()
{
    return kCommands;
}

// Can be called twice: first with a null out to learn the count, then with an array of that size.
std::size_t QvCommandRecordsOf(QvCommandOwner owner, QVCOMMANDDEF *out, std::size_t capacity)
{
    std::size_t n = 0;
    for (const QvSystemCommand &c : kCommands) {
        if (c.owner != owner)
            continue;
        // Records beyond the capacity are counted but not copied. FileMng owns 20002, 20003 and
        // 20004, so a capacity of 2 copies the first two and still returns 3. A caller must
        // therefore not take the result as the number of records written when it is larger than
        // the capacity.
        if (out != nullptr && n < capacity)
            out[n] = c.def;
        ++n;
    }
    return n;
}
