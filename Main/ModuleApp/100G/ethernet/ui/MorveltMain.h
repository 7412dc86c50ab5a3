// The main block of the Ethernet plug-ins (40GbE and 100GbE builds).
#pragma once

#include "app/MorveltMain.h"

#include <cstdint>

namespace ethernet
{

// The application object with the build's identity, the Ethernet channel as
// its channel class and the Ethernet window as its window class, panel
// buttons as setting buttons.
void CreateEthernetApplication(std::uint32_t id, const char *title, std::int32_t startupMode,
                               const char *extension);

} // namespace ethernet
