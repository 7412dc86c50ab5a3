// The emulated module's side of an Ethernet plug-in: an application in the
// module's byte order (big-endian) that knows the binary width of every
// parameter the plug-in of that startup mode sends (the Ethernet table, the
// time of day and the start-sync items). Tests that use it link
// ethernet_app.
#pragma once

#include "app/EthernetParams.h"
#include "emulator/module_personality.h"
#include "framework/CommonParams.h"
#include "framework/Parameter.h"

#include <cstdint>

namespace fakes
{

inline emulator::ModuleApplication EthernetModuleApplication(int mode)
{
    framework::TParamMgr table(true);
    ethernet::RegisterEthernetParameters(table, mode);
    framework::CreateTimeParameters(table, 0, 0, 0);
    framework::CreateStartSyncParameters(table, false, 0);
    emulator::ModuleApplication app;
    app.bigEndian = true;
    for (int i = 0; i < table.Count(); ++i)
        app.itemWidths[table[i]->ID()] = static_cast<uint16_t>(table[i]->BinarySize());
    return app;
}

} // namespace fakes
