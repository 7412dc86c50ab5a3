// The main block of the OTN plug-ins (the seven builds).
#pragma once

#include "otn/app/OtnMain.h"

#include <cstdint>

namespace otn
{

// The application object with the build's identity, the OTN channel as its
// channel class and the OTN window as its window class, panel buttons as
// setting buttons.
void CreateOtnApplication(std::uint32_t id, const char *title, std::int32_t startupMode,
                          const char *extension);

} // namespace otn
