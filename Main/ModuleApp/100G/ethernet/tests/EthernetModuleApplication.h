// The emulated module's side of an Ethernet plug-in: an application in the
// module's byte order (big-endian) that knows the binary width of every
// item the plug-in of that startup mode sends, from the Ethernet
// application's own setting layout. Tests that use it link ethernet_app.
#pragma once

#include "app/SettingLayout.h"
#include "emulator/module_personality.h"

namespace fakes
{

inline emulator::ModuleApplication EthernetModuleApplication(int mode)
{
    emulator::ModuleApplication app;
    app.bigEndian = true;
    for (const ethernet::TSettingItem &item : ethernet::SettingItems(mode))
        app.itemWidths[item.ItemID] = item.Width;
    app.knownItemsOnly = true;
    return app;
}

} // namespace fakes
