// The module-parameter relay: the manager's callers read and write the
// parameters of the plug-in that serves a channel.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvApParameterAccess.h"
#include "QvAmExportGuard.h"

namespace
{

// The bound interface serving the channel; null when none.
const CQvApIfAPIIF *Serving(HQVCHANNEL channel)
{
    // Looked up anew on each call; the pointer belongs to the module manager and is not kept here.
    return QvAmHarrowin().AppModules.GetAppModuleIF(channel);
}

} // namespace

HARROWIN_EXPORT int32_t AmIfGetModuleParameterInfo(HQVCHANNEL channel, uint32_t id, QVPARAMINFO *info)
{
    return QvAmGuard<int32_t>(QVPARAM_NO_PLUGIN, [&] {
        const CQvApIfAPIIF *dll = Serving(channel);
        // Must come before the entry test, which reads through dll. The braces give the constant
        // the type int32_t, since the lambda's return type is deduced and must agree in every
        // return.
        if (dll == nullptr)
            return int32_t{QVPARAM_NO_PLUGIN};
        // An entry point may be unbound; calling through null would crash, and the separate code
        // tells this apart from a channel without a plug-in.
        if (dll->ApIfGetParameterInfo == nullptr)
            return int32_t{QVPARAM_NO_ENTRY};
        return dll->ApIfGetParameterInfo(channel, id, info);
    });
}

HARROWIN_EXPORT int32_t AmIfGetModuleParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index,
                                                    void *value, uint32_t *size)
{
    return QvAmGuard<int32_t>(QVPARAM_NO_PLUGIN, [&] {
        const CQvApIfAPIIF *dll = Serving(channel);
        if (dll == nullptr)
            return int32_t{QVPARAM_NO_PLUGIN};
        if (dll->ApIfGetParameterValue == nullptr)
            return int32_t{QVPARAM_NO_ENTRY};
        return dll->ApIfGetParameterValue(channel, id, index, value, size);
    });
}

HARROWIN_EXPORT int32_t AmIfUpdateModuleParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index,
                                                       const void *value, uint32_t size)
{
    return QvAmGuard<int32_t>(QVPARAM_NO_PLUGIN, [&] {
        const CQvApIfAPIIF *dll = Serving(channel);
        if (dll == nullptr)
            return int32_t{QVPARAM_NO_PLUGIN};
        if (dll->ApIfUpdateParameterValue == nullptr)
            return int32_t{QVPARAM_NO_ENTRY};
        return dll->ApIfUpdateParameterValue(channel, id, index, value, size);
    });
}

HARROWIN_EXPORT int32_t AmIfUpdateModuleParameterValueList(const QVPARAMVALUE *entries, int32_t count)
{
    return QvAmGuard<int32_t>(QVPARAM_NO_PLUGIN, [&] {
        // The count is judged first: null with 0 entries gives QVPARAM_NO_INFO, null with 3 gives
        // QVPARAM_BAD_ARGUMENT. Past both tests there is an entries[0] to read.
        if (count <= 0)
            return int32_t{QVPARAM_NO_INFO};
        if (entries == nullptr)
            return int32_t{QVPARAM_BAD_ARGUMENT};
        // The first entry's channel picks the plug-in for the whole list. With entries for two
        // plug-ins, all would go to the one serving the first.
        const CQvApIfAPIIF *dll = Serving(entries[0].hChannel);
        if (dll == nullptr)
            return int32_t{QVPARAM_NO_PLUGIN};
        if (dll->ApIfUpdateParameterValueList == nullptr)
            return int32_t{QVPARAM_NO_ENTRY};
        return dll->ApIfUpdateParameterValueList(entries, count);
    });
}

HARROWIN_EXPORT int32_t AmIfUpdateParameter(const QVPARAMVALUE *entries, int32_t count)
{
    return QvAmGuard<int32_t>(0, [&] {
        // The lambda supplies the channel information through this library's own export.
        return QvApUpdateParameter(QvAmHarrowin().AppModules, entries, count,
                                   [](HQVCHANNEL channel) { return AmIfGetChannelInfo(channel); });
    });
}
