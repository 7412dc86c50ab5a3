// The screen copy: a PNG picture of the main window, or of a caller's bitmap,
// in the user's Screen Copy folder under a time-stamped name.
#include "CQvFlFileMng.h"
#include "QvFlFileSteps.h"

#include "port/bitmap.h"
#include "port/disk_space.h"
#include "port/msgbox.h"
#include "port/paths.h"
#include "port/ui/window_grab.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{

const char *const kScreenCopyFolder = "Velmora\\Orvelin\\UserData\\Screen Copy\\";
// Less free space than this on the target's volume writes nothing.
constexpr uint64_t kMinimumFreeBytes = 104857600;

} // namespace

int32_t CQvFlFileMng::ExecuteScreenCopy()
{
    HWND window = m_host != nullptr ? m_host->GetMainWindow() : nullptr;
    port::ui::ScreenRect rect;
    int screenWidth = 0, screenHeight = 0;
    HBITMAP bitmap = nullptr;
    if (port::ui::WindowFrameRect(window, &rect) &&
        port::ui::PrimaryScreenSize(&screenWidth, &screenHeight)) {
        // The part of the window on the primary screen.
        const int x0 = rect.left < 0 ? -rect.left : 0;
        const int y0 = rect.top < 0 ? -rect.top : 0;
        const int width = std::min(rect.right, screenWidth) - rect.left - x0;
        const int height = std::min(rect.bottom, screenHeight) - rect.top - y0;
        bitmap = port::ui::GrabWindow(window, x0, y0, width, height);
    }
    // Without a picture the save reports the failure as for any bad bitmap.
    const int32_t result = SaveBitmapAsPng(bitmap);
    port::deleteBitmap(bitmap);
    return result;
}

int32_t CQvFlFileMng::SaveBitmapAsPng(HBITMAP bitmap)
{
    const bool quiet = m_host == nullptr || m_host->IsPanelLock() || m_host->IsRemote();
    auto fail = [&](const char *text) {
        if (!quiet)
            m_host->MessageBox(nullptr, text, "Error", MB_OK | MB_ICONERROR);
        return QVFL_NOT_DONE;
    };
    auto debugLog = [&](const char *text) {
        if (m_host != nullptr)
            m_host->DebugLog(text);
    };
    CQvFlWaitCursor wait(m_host);

    // The free space of the volume the picture goes to.
    const std::string folder = port::documentsPath(kScreenCopyFolder);
    const std::optional<port::DiskSpace> space = port::diskSpace(folder);
    if (!space)
        return fail("Open");
    if (space->freeBytes < kMinimumFreeBytes)
        return fail("Insufficient disk space.");

    if (!port::isBitmap(bitmap)) {
        debugLog("Screen copy: no picture in the bitmap.");
        return fail("Open");
    }

    const std::string path = folder + MakeTimeStampFileName("png");
    std::error_code error;
    std::filesystem::remove(path, error); // a copy of the same millisecond is replaced
    if (!port::ui::SaveBitmapAsPng(bitmap, path)) {
        debugLog("Screen copy: the PNG file cannot be written.");
        return fail("Open");
    }
    return QVFL_OK;
}
