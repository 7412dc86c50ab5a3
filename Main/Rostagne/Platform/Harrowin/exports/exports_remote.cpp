// The remote manager's AmIf* entry points: remote and local, panel lock,
// result display, the modal-dialog registry and the operation status
// register.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "QvAmExportGuard.h"

/* Remote control and panel lock */

HARROWIN_EXPORT int32_t AmIfSetRemote(void)
{
    return QvAmGuard<int32_t>(0, [] { return QvAmHarrowin().Remote.SetRemote(); });
}

// Acts on the same Remote object as AmIfSetRemote and AmIfIsRemote, so keep the three together
// when changing one.
HARROWIN_EXPORT int32_t AmIfSetLocal(void)
{
    return QvAmGuard<int32_t>(0, [] { return QvAmHarrowin().Remote.SetLocal(); });
}

HARROWIN_EXPORT int32_t AmIfIsRemote(void)
{
    return QvAmGuard<int32_t>(0, [] { return QvAmHarrowin().Remote.IsRemote(); });
}

// Goes to RequestPanelLock, not to a plain setter: what comes back is the answer to the request,
// and AmIfIsPanelLock is the call that reads the state.
HARROWIN_EXPORT int32_t AmIfSetPanelLock(int32_t lock)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Remote.RequestPanelLock(lock); });
}

HARROWIN_EXPORT int32_t AmIfIsPanelLock(void)
{
    return QvAmGuard<int32_t>(0, [] { return QvAmHarrowin().Remote.IsPanelLock(); });
}

HARROWIN_EXPORT int32_t AmIfSetResultDisplay(int32_t resultDisplay)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Remote.SetResultDisplay(resultDisplay); });
}

HARROWIN_EXPORT int32_t AmIfIsResultDisplay(void)
{
    return QvAmGuard<int32_t>(0, [] { return QvAmHarrowin().Remote.IsResultDisplay(); });
}

/* Modal dialogs */

HARROWIN_EXPORT int32_t AmIfRegistModalDlgHandle(HWND window)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Remote.RegistModalDlgHandle(window); });
}

// Counterpart of the registration above; pass the same window handle that was registered.
HARROWIN_EXPORT int32_t AmIfReleaseModalDlgHandle(HWND window)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Remote.ReleaseModalDlgHandle(window); });
}

/* Operation status register */

HARROWIN_EXPORT int32_t AmIfSetStatusRegister(uint32_t reg, uint16_t value)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Remote.SetStatusRegister(reg, value); });
}

// The register's content comes through value; the returned number is a separate answer, so do not
// take it for the content.
HARROWIN_EXPORT int32_t AmIfGetStatusRegister(uint32_t reg, uint16_t *value)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Remote.GetStatusRegister(reg, value); });
}

// bits is 16 bits wide, so higher bits are lost at the call: 0x12345 arrives as 0x2345.
HARROWIN_EXPORT int32_t AmIfSetStatusBit(uint32_t reg, uint16_t bits, int32_t set)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Remote.SetStatusBit(reg, bits, set); });
}

HARROWIN_EXPORT int32_t AmIfGetStatusBit(uint32_t reg, uint16_t bits, int32_t *result)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Remote.GetStatusBit(reg, bits, result); });
}

// The first argument is an owner, not a register number as in AmIfSetStatusBit; both are uint32_t,
// so a mix-up compiles.
HARROWIN_EXPORT int32_t AmIfSetSharedStatusBit(uint32_t owner, uint16_t bits, int32_t set)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Remote.SetSharedStatusBit(owner, bits, set); });
}

// block comes without type or size, so the caller must provide memory as large as what is written
// for this register.
HARROWIN_EXPORT int32_t AmIfGetStatusMemory(uint32_t reg, void *block)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Remote.GetStatusMemory(reg, block); });
}
