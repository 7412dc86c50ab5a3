// The device handler's C exports of the status side, and the transfer block.
#include "Zaffrin.h"

#include "remote/guarded.h"
#include "remote/remote_log.h"
#include "scpi/status_model.h"
#include "src/handler.h"

#include <cstring>
#include <string>
#include <vector>

// Carries the C status calls over to the object that status() returns, and defines the
// process-wide transfer block. Each call into that object runs in a lambda passed through the
// local guarded, with the model's result as the return value. Tables and texts arrive as C data
// and are turned into C++ containers before the model sees them. i488_wtc bypasses the model and
// writes the terminator choice straight into the block.
RMTTRANSDATA RmtTransData;

namespace
{

using zaffrin::status;

// Being noexcept, it ends the process if an exception gets past remote::guarded, rather than
// letting it unwind into a C caller.
template <typename F> int guarded(F f) noexcept
{
    return remote::guarded(f, -1);
}

} // namespace

extern "C" {

int i488_stb(void)
{
    return guarded([] { return status().stb(); });
}
int i488_sre(int enable)
{
    return guarded([=] { return status().sre(enable); });
}
int i488_esr(int number, int bits)
{
    return guarded([=] { return status().esr(number, bits); });
}
int i488_ese(int number, int enable)
{
    return guarded([=] { return status().ese(number, enable); });
}
int i488_rqc(void)
{
    return guarded([] { return status().rqc(); });
}
int i488_error(int kind)
{
    return guarded([=] { return status().error(kind); });
}

int scpi_regset(int preset, const SCPI_REGDEF *table, int count)
{
    return guarded([=] {
        // The rows are copied: the caller's table is not followed later.
        std::vector<scpi::RegisterDef> defs;
        // A null table or a count of 0 or less leaves the list empty, and regset is still called
        // with it.
        for (int i = 0; table != nullptr && i < count; ++i) {
            const SCPI_REGDEF &r = table[i];
            scpi::RegisterDef d;
            d.number = r.number;
            // The length is bounded by the array, so a name that fills all 14 bytes without a NUL
            // is read no further.
            d.name.assign(r.name, ::strnlen(r.name, sizeof r.name));
            d.parent = r.parent;
            d.parent_bit = r.parentBit;
            d.ptr_preset = r.ptrPreset;
            d.ntr_preset = r.ntrPreset;
            defs.push_back(std::move(d));
        }
        return status().regset(preset, defs);
    });
}

int scpi_mtbadr(const SCPI_ERRTEXT *table, int count)
{
    return guarded([=] {
        std::vector<std::pair<int, std::string>> texts;
        // Rows without a text are left out; a null table passes on an empty list.
        for (int i = 0; table != nullptr && i < count; ++i)
            if (table[i].text != nullptr)
                texts.emplace_back(table[i].code, table[i].text);
        status().set_error_texts(std::move(texts));
        return 0;
    });
}

int scpi_setcdbit(int reg, int pattern, int set)
{
    return guarded([=] { return status().setcdbit(reg, pattern, set != 0); });
}

int scpi_qset(int code, intptr_t extra)
{
    return guarded([=] {
        std::optional<std::string> text;
        // Both 0 and -1 mean no text; any other value is taken as the address of a NUL-terminated
        // string.
        if (extra != -1 && extra != 0)
            text = std::string(reinterpret_cast<const char *>(extra));
        return status().qset(code, std::move(text));
    });
}

int i488_wtc(int mode)
{
    if (mode != 0 && mode != 1)
        return -1;
    RmtTransData.CrLfTerminator = static_cast<uint8_t>(mode);
    return 0;
}

int scpi_regval(int reg, SCPI_REGVAL *values)
{
    return guarded([=] {
        // On either -1 return the caller's record stays untouched.
        if (values == nullptr)
            return -1;
        const std::optional<scpi::RegisterValues> v = status().values(reg);
        if (!v)
            return -1;
        values->event = v->event;
        values->enable = v->enable;
        values->ptr = v->ptr;
        values->ntr = v->ntr;
        values->condition = v->condition;
        return 0;
    });
}

} // extern "C"
