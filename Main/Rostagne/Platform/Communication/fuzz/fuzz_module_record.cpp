// Module records and option entries from a unit: any bytes, both byte orders.
#include "codec/ModuleRecord.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (bool big : {true, false}) {
        const CQvEndian e(big);
        QVMODULEINFO m;
        if (cmrecord::ReadModuleRecord({data, size}, e, m)) {
            if (std::strlen(m.szModuleName) > 10 || std::strlen(m.szSerialNumber) > 10)
                __builtin_trap();
            uint8_t back[cmrecord::kModuleRecordSize];
            cmrecord::WriteModuleRecord(m, back, e);
        }
        QVOPTIONINFO o;
        cmrecord::ReadOptionEntry({data, size}, e, o);
    }
    return 0;
}
