// A controller on 127.0.0.1 against the whole stack: the all-settings recall
// and files that are not regular files.
#include "ManagerRemote.h"
