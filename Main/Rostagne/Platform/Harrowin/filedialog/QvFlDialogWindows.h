// The windows behind the file sub-manager's dialog interface (IQvFlDialogs):
// the select window of the common control manager, the file-name input and
// selection dialogs, the progress window and the browser dialogs for the
// plug-ins. The platform object makes one and hands it to the file
// sub-manager.
#pragma once

#include "QvFlDialogs.h"

#include <memory>

std::unique_ptr<IQvFlDialogs> QvFlMakeDialogWindows();
