// AmIfInputString: the on-screen keyboard over the caller's buffer.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvSoftKeyboardDlg.h"
#include "QvAmExportGuard.h"

#include <climits>

// Opens the keyboard on the main window when the caller names no owner, and returns its result
// unchanged.
HARROWIN_EXPORT int32_t AmIfInputString(HWND owner, char *text, uint32_t size)
{
    return QvAmGuard<int32_t>(0, [&] {
        if (owner == nullptr)
            owner = QvAmHarrowin().GetMainWindowHandle();
        // Capped because the keyboard takes an int: 4294967295 becomes 2147483647 instead of a
        // negative size.
        const int bytes = size > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
        return QvCcRunKeyboard(owner, text, bytes);
    });
}
