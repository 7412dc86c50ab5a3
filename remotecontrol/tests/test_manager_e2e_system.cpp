// A controller on 127.0.0.1 against the whole stack: the system configuration
// and the string replies of the manager's own commands.
#include "ManagerRemote.h"
