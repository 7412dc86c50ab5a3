// The AmIf* entry points of the file sub-manager: the plug-ins' raw file
// channel, the file dialogs for plug-ins and the screen copy. Each is a
// one-line forward to the platform object's file sub-manager.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "QvAmExportGuard.h"

/* File dialogs */

HARROWIN_EXPORT int32_t AmIfFileSaveDialog(QVFILESAVEDIALOGINFO *request)
{
    // The platform object is fetched inside the guarded body, so an exception thrown while
    // reaching it is caught as well. For the three dialog calls the caller then gets 0.
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Files.FileSaveDialog(request); });
}

HARROWIN_EXPORT int32_t AmIfFileOpenDialog(QVFILEOPENDIALOGINFO *request)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Files.FileOpenDialog(request); });
}

// Differs from AmIfFileOpenDialog only in passing a start path along.
HARROWIN_EXPORT int32_t AmIfFileOpenDialogEx(QVFILEOPENDIALOGINFO *request, const char *startPath)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Files.FileOpenDialogEx(request, startPath); });
}

/* File channel */

HARROWIN_EXPORT int32_t AmIfBeginSaveFile(const char *path, void **file)
{
    // The file channel calls that return a number fall back to QVFL_FAILED instead of 0, so an
    // exception reaches the plug-in as the channel's own failure code.
    return QvAmGuard<int32_t>(QVFL_FAILED, [&] { return QvAmHarrowin().Files.BeginSaveFile(path, file); });
}

HARROWIN_EXPORT int32_t AmIfBeginOpenFile(const char *path, void **file)
{
    return QvAmGuard<int32_t>(QVFL_FAILED, [&] { return QvAmHarrowin().Files.BeginOpenFile(path, file); });
}

HARROWIN_EXPORT int32_t AmIfWriteFile(void *file, const void *buffer, uint32_t length)
{
    // Handle, buffer and length are passed on unchecked; the buffer must hold at least length
    // bytes.
    return QvAmGuard<int32_t>(QVFL_FAILED,
                              [&] { return QvAmHarrowin().Files.WriteFile(file, buffer, length); });
}

HARROWIN_EXPORT int32_t AmIfReadFile(void *file, void *buffer, uint32_t length)
{
    return QvAmGuard<int32_t>(QVFL_FAILED,
                              [&] { return QvAmHarrowin().Files.ReadFile(file, buffer, length); });
}

HARROWIN_EXPORT int32_t AmIfEndFile(void *file)
{
    return QvAmGuard<int32_t>(QVFL_FAILED, [&] { return QvAmHarrowin().Files.EndFile(file); });
}

HARROWIN_EXPORT void *AmIfGetFileStatus(void *file)
{
    // The status is a pointer, so the fallback here is null and not QVFL_FAILED.
    return QvAmGuard<void *>(nullptr, [&]() -> void * { return QvAmHarrowin().Files.GetFileStatus(file); });
}

/* Screen copy */

HARROWIN_EXPORT int32_t AmIfExecuteScreenCopy(void *bitmap)
{
    // The untyped argument must be a bitmap handle, as the cast does not check it. The image is
    // saved as PNG by the file sub-manager, and an exception on the way gives QVFL_FAILED.
    return QvAmGuard<int32_t>(
        QVFL_FAILED, [&] { return QvAmHarrowin().Files.SaveBitmapAsPng(static_cast<HBITMAP>(bitmap)); });
}
