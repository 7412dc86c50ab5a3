/*
 * Writes a composition's records as indented text and hands it to the log. CompositionDumpText
 * starts at the root and follows only the first unit, going down through its links, slots and
 * modules; the other units appear just as pointers. All helpers append to one Dump object, so the
 * order of the calls is the order of the text. A null record gives a single line instead of its
 * fields.
 */
#include "composition/CmCompositionDump.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "CQvLog.h"
#include "QvText.h"

namespace
{

class Dump
{
  public:
    std::string text;

    // The hidden this pointer counts as argument 1, so the format is argument 2 and its values
    // start at 3. The attribute lets the compiler check each call's values against its format.
    __attribute__((format(printf, 2, 3))) void Line(const char *format, ...)
    {
        va_list args;
        va_start(args, format);
        text += qvtext::VFormat(format, args);
        va_end(args);
        text += '\n';
    }

    void Empty() { text += '\n'; }

    // "    name                  : value" with a given indent.
    void Field32(const char *indent, const char *name, uint32_t v)
    {
        // The decimal value is signed, so a count of -1 stored as 0xFFFFFFFF shows as 0xFFFFFFFF
        // (-1).
        Line("%s%-22s: 0x%08X (%d)", indent, name, v, static_cast<int32_t>(v));
    }
    void Field16(const char *indent, const char *name, uint32_t v)
    {
        // Four digits are a minimum, not a limit: 10 prints as 0x000A, while 0x12345 prints in
        // full.
        Line("%s%-22s: 0x%04X (%d)", indent, name, v, static_cast<int32_t>(v));
    }
    void FieldPtr(const char *indent, const char *name, const void *p)
    {
        // Converted to unsigned long long so that the format fits whatever the pointer size is.
        // Null shows as 0x00000000 (0).
        const auto v = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p));
        Line("%s%-22s: 0x%08llX (%lld)", indent, name, v, static_cast<long long>(v));
    }
    void FieldText(const char *indent, const char *name, const char *s, std::size_t size)
    {
        // strnlen stops at the array's size, so a text that fills its array without a closing zero
        // is not read past the end.
        Line("%s%-22s: %.*s", indent, name, static_cast<int>(strnlen(s, size)), s);
    }
    // Array elements "        [i]               : value".
    void ElementPtr(int i, const void *p, bool wide)
    {
        const auto v = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p));
        // The wide form pads the index to two places, so that [ 3] and [12] line up in arrays of
        // more than ten entries.
        if (wide)
            Line("        [%2d]               : 0x%08llX (%lld)", i, v, static_cast<long long>(v));
        else
            Line("        [%d]               : 0x%08llX (%lld)", i, v, static_cast<long long>(v));
    }
    void Element16(const char *indent, int i, uint32_t v)
    {
        Line("%s[%d]               : 0x%04X (%d)", indent, i, v, static_cast<int32_t>(v));
    }
    void Element8(const char *indent, int i, uint32_t v)
    {
        Line("%s[%d]               : 0x%02X (%d)", indent, i, v, static_cast<int32_t>(v));
    }
};

constexpr const char *kField = "    ";
constexpr const char *kElement = "        ";

// Taking the array by reference lets the compiler supply N, so the loop follows the size declared
// in the record. A plain pointer would not compile here.
template <typename T, std::size_t N> void PtrArray(Dump &d, const char *name, T *const (&a)[N], bool wide)
{
    d.Line("%s%s", kField, name);
    for (std::size_t i = 0; i < N; ++i)
        d.ElementPtr(static_cast<int>(i), a[i], wide);
}

// The caller must give the right length n, since the array arrives as a plain pointer.
void Bytes(Dump &d, const char *indent, const char *elementIndent, const char *name, const uint8_t *a,
           std::size_t n)
{
    d.Line("%s%s", indent, name);
    for (std::size_t i = 0; i < n; ++i)
        d.Element8(elementIndent, static_cast<int>(i), a[i]);
}

// The prefix is put before a fixed indent of 12 spaces. Module level passes an empty one;
// OptionDump passes 8 spaces, which puts the number at column 20.
void FpgaDump(Dump &d, const QVFPGAINFO &f, const char *prefix)
{
    d.Line("%s            %-22s: 0x%04X (%d)", prefix, "nFPGANumber", f.nFPGANumber, f.nFPGANumber);
    d.Line("%s            aFPGAVersion", prefix);
    for (int i = 0; i < 3; ++i)
        d.Line("%s                [%d]               : 0x%02X (%d)", prefix, i, f.aFPGAVersion[i],
               f.aFPGAVersion[i]);
    d.Line("%s            %-22s: 0x%08X (%d)", prefix, "lCustomizeHistory",
           static_cast<uint32_t>(f.lCustomizeHistory), f.lCustomizeHistory);
}

void OptionDump(Dump &d, const QVOPTIONINFO &o)
{
    d.Line("            %-22s: 0x%04X (%d)", "nOptionNumber", o.nOptionNumber, o.nOptionNumber);
    Bytes(d, "            ", "                ", "aHardwareVersion", o.aHardwareVersion, 3);
    d.Line("            aFPGAInfo");
    for (int i = 0; i < QV_OPTION_FPGA_COUNT; ++i) {
        d.Line("                [%d]", i);
        FpgaDump(d, o.aFPGAInfo[i], "        ");
    }
}

// The label names the place the record was reached by, as the same record can be printed under
// several labels. The closing blank line is left out for a null record.
void ModuleDump(Dump &d, const QVMODULEINFO *m, const char *label)
{
    if (m == nullptr) {
        d.Line("QVMODULEINFO(%s) is NULL.", label);
        return;
    }
    d.Line("QVMODULEINFO(%s)", label);
    d.Field32(kField, "lSlotNumber", static_cast<uint32_t>(m->lSlotNumber));
    d.Field32(kField, "lChannelNumber", static_cast<uint32_t>(m->lChannelNumber));
    d.Field32(kField, "lChannelCount", static_cast<uint32_t>(m->lChannelCount));
    d.FieldText(kField, "szModuleName", m->szModuleName, sizeof m->szModuleName);
    d.FieldText(kField, "szSerialNumber", m->szSerialNumber, sizeof m->szSerialNumber);
    Bytes(d, kField, kElement, "aHardwareVersion", m->aHardwareVersion, 3);
    d.Line("%saFPGAInfo", kField);
    for (int i = 0; i < QV_MODULE_FPGA_COUNT; ++i) {
        d.Line("        [%d]", i);
        FpgaDump(d, m->aFPGAInfo[i], "");
    }
    d.Line("%saPLDInfo", kField);
    d.Line("        [0]");
    FpgaDump(d, m->aPLDInfo[0], "");
    d.Line("%saOptionInfo", kField);
    for (int i = 0; i < QV_MODULE_OPTION_COUNT; ++i) {
        d.Line("        [%d]", i);
        OptionDump(d, m->aOptionInfo[i]);
    }
    d.Line("%saDipSW", kField);
    for (int i = 0; i < 3; ++i)
        d.Element16(kElement, i, m->aDipSW[i]);
    Bytes(d, kField, kElement, "aBootVersion", m->aBootVersion, 3);
    Bytes(d, kField, kElement, "aApplicationVersion", m->aApplicationVersion, 3);
    Bytes(d, kField, kElement, "aMacAddress", m->aMacAddress, 6);
    d.Field32(kField, "ulIPAddress", m->ulIPAddress);
    d.Empty();
}

// Takes a std::string because SlotDump puts the label together at run time.
void ChannelDump(Dump &d, const QVCHANNELINFO *c, const std::string &label)
{
    if (c == nullptr) {
        d.Line("QVCHANNELINFO(%s) is NULL.", label.c_str());
        return;
    }
    d.Line("QVCHANNELINFO(%s)", label.c_str());
    d.Field32(kField, "dwChannelID", c->dwChannelID);
    d.FieldPtr(kField, "hChannel", c->hChannel);
    d.FieldPtr(kField, "lpSlotInfo", c->lpSlotInfo);
    d.FieldPtr(kField, "lpModuleInfo", c->lpModuleInfo);
    d.Empty();
}

// Prints all channel pointers but follows only the first channel. A null slot returns early, so
// its channel array is not touched and no channel line appears.
void SlotDump(Dump &d, const QVSLOTINFO *s, const char *label)
{
    if (s == nullptr) {
        d.Line("QVSLOTINFO(%s) is NULL.", label);
        return;
    }
    d.Line("QVSLOTINFO(%s)", label);
    d.Field16(kField, "dwSlotID", s->dwSlotID);
    d.FieldPtr(kField, "hSlot", s->hSlot);
    d.FieldPtr(kField, "lpUnitInfo", s->lpUnitInfo);
    d.FieldPtr(kField, "lpLogicInfo", s->lpLogicInfo);
    d.Field32(kField, "nChannelCount", static_cast<uint32_t>(s->nChannelCount));
    PtrArray(d, "aChannelInfo", s->aChannelInfo, false);
    d.FieldPtr(kField, "lpModuleInfo", s->lpModuleInfo);
    d.Empty();
    ChannelDump(d, s->aChannelInfo[0], std::string(label) + "->aChannelInfo[0]");
}

// Slots are listed as pointers only; UnitDump prints the details of the first five itself.
void LogicDump(Dump &d, const QVLOGICINFO *l, const char *label)
{
    if (l == nullptr) {
        d.Line("QVLOGICINFO(%s) is NULL.", label);
        return;
    }
    d.Line("QVLOGICINFO(%s)", label);
    d.Field16(kField, "dwLogicID", l->dwLogicID);
    d.FieldPtr(kField, "hConnection", l->hConnection);
    d.FieldPtr(kField, "lpUnitInfo", l->lpUnitInfo);
    d.Field32(kField, "nSlotCount", static_cast<uint32_t>(l->nSlotCount));
    PtrArray(d, "aSlotInfo", l->aSlotInfo, false);
    d.FieldPtr(kField, "lpModuleInfo", l->lpModuleInfo);
    d.Empty();
}

// Works for slot and link records alike. A null owner becomes a null module, which ModuleDump
// reports in one line, so callers need no check.
template <typename T> const QVMODULEINFO *ModuleOf(const T *owner)
{
    return owner != nullptr ? owner->lpModuleInfo : nullptr;
}

// Prints the unit's own fields, then the first link of each board kind, five slots, and last the
// modules in MOD number order. That order mixes sources: MOD-3 is from aSlotInfo[2], MOD-4 from
// the sub-CPU link, and MOD-5 from aSlotInfo[3].
void UnitDump(Dump &d, const QVUNITINF *u, const char *label)
{
    if (u == nullptr) {
        d.Line("QVUNITINF(%s) is NULL.", label);
        return;
    }
    d.Line("QVUNITINF(%s)", label);
    d.Field16(kField, "dwUnitID", u->dwUnitID);
    d.FieldPtr(kField, "hUnit", u->hUnit);
    d.FieldPtr(kField, "lpCompositInfo", u->lpCompositInfo);
    d.FieldPtr(kField, "hMainFrameConnection", u->hMainFrameConnection);
    PtrArray(d, "aSubCPULogicInfo", u->aSubCPULogicInfo, false);
    PtrArray(d, "aLogicBoardLogicInfo", u->aLogicBoardLogicInfo, false);
    PtrArray(d, "aSlotLogicInfo", u->aSlotLogicInfo, true);
    d.Field32(kField, "nSlotCount", static_cast<uint32_t>(u->nSlotCount));
    PtrArray(d, "aSlotInfo", u->aSlotInfo, true);
    d.FieldPtr(kField, "lpModuleInfo", u->lpModuleInfo);
    d.Empty();

    LogicDump(d, u->aLogicBoardLogicInfo[0], "aLogicBoardLogicInfo[0]:I/F Board");
    LogicDump(d, u->aSubCPULogicInfo[0], "aSubCPULogicInfo[0]:Scope Board");
    static const char *const kSlotLabels[5] = {"aSlotInfo[0]:PPG/ED Ch1", "aSlotInfo[1]:PPG/ED Ch2",
                                               "aSlotInfo[2]:XFP/SFP", "aSlotInfo[3]:OE",
                                               "aSlotInfo[4]:WAVEFORM"};
    // The bound equals the number of labels above; the two must be changed together.
    for (int i = 0; i < 5; ++i)
        SlotDump(d, u->aSlotInfo[i], kSlotLabels[i]);
    ModuleDump(d, ModuleOf(u->aLogicBoardLogicInfo[0]), "MOD-0:I/F Board");
    ModuleDump(d, ModuleOf(u->aSlotInfo[0]), "MOD-1:PPG/ED Ch1");
    ModuleDump(d, ModuleOf(u->aSlotInfo[1]), "MOD-2:PPG/ED Ch2");
    ModuleDump(d, ModuleOf(u->aSlotInfo[2]), "MOD-3:XFP/SFP");
    ModuleDump(d, ModuleOf(u->aSubCPULogicInfo[0]), "MOD-4:Scope Board");
    ModuleDump(d, ModuleOf(u->aSlotInfo[3]), "MOD-5:OE");
    ModuleDump(d, ModuleOf(u->aSlotInfo[4]), "MOD-6:WAVEFORM");
}

} // namespace

// Returns the whole text without logging it. A null root still gives the heading and one line
// saying so.
std::string CompositionDumpText(const QVCOMPOSITEINFO *root)
{
    Dump d;
    d.text = "\n\n++++++ Composition Info ++++++\n";
    if (root == nullptr) {
        d.Line("pComposition is NULL.");
        return d.text;
    }
    d.Empty();
    d.Line("LPCQVCOMPOSITEINFO");
    d.FieldPtr(kField, "pCompositeInfo", root);
    d.Empty();
    d.Line("QVCOMPOSITEINFO");
    d.Field32(kField, "nUnitCount", static_cast<uint32_t>(root->nUnitCount));
    PtrArray(d, "aUnitInfo", root->aUnitInfo, false);
    d.Empty();
    // Unit 1 sits at index 0. If it has been pruned, the dump says that the record is NULL and
    // ends there.
    UnitDump(d, root->aUnitInfo[0], "aUnitInfo[0]");
    return d.text;
}

// Logs the complete dump with a single OperationLog call, under the caller's source file and line
// rather than this function's.
void WriteCompositionDump(CQvLog &log, const QVCOMPOSITEINFO *root, const char *sourceFile,
                          unsigned long line)
{
    const std::string text = CompositionDumpText(root);
    log.OperationLog(text.c_str(), sourceFile, line);
}
