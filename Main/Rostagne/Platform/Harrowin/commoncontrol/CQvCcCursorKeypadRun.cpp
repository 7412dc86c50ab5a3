// Stand-in for the cursor keypad window until it is built: the run closes at
// once without a change.
#include "QvCcWindows.h"

int32_t QvCcRunCursorKeypadWindow(QVCURSORKEYPADINFO *, HWND)
{
    return 1;
}
