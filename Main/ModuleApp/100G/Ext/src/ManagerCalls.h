// The manager's entry points the add-on calls. The plug-in is loaded into a
// process that holds the manager; they are bound weakly so that a test
// program without the manager links, and every call checks for a missing one.
#pragma once

#include "AmIf.h"

#pragma weak AmIfIsPanelLock
#pragma weak AmIfMessageBox
#pragma weak AmIfUseFunction
#pragma weak AmIfSetLocal
#pragma weak AmIfSetRemote
#pragma weak AmIfRemoteCommand
#pragma weak AmIfRequestCommonCommand
