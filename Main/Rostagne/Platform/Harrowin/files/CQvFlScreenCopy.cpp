// The screen copy: a PNG picture of the main window, or of a caller's bitmap,
// in the user's Screen Copy folder under a time-stamped name.
#include "CQvFlFileMng.h"
#include "QvFlFileSteps.h"

#include "port/bitmap.h"
#include "port/disk_space.h"
#include "port/message.h"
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
// The screen copy asked from another thread, to the hand-over window; how
// long that thread waits for it.
constexpr UINT kScreenCopyMessage = port::WM_APP + 0x40;
constexpr UINT kScreenCopyWaitMs = 30000;

} // namespace

HWND CQvFlFileMng::MakeScreenCopyWindow()
{
    return port::CreateMessageWindow(
        [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == kScreenCopyMessage)
                return GrabMainWindowAsPng();
            return port::DefWindowProc(window, message, wParam, lParam);
        });
}

int32_t CQvFlFileMng::ExecuteScreenCopy()
{
    HWND window = m_host != nullptr ? m_host->GetMainWindow() : nullptr;
    const DWORD owner = window != nullptr ? port::GetWindowThreadProcessId(window, nullptr) : 0;
    if (owner == 0 || owner == port::GetCurrentThreadId() || m_copyWindow == nullptr ||
        port::GetWindowThreadProcessId(m_copyWindow, nullptr) != owner)
        return GrabMainWindowAsPng();
    // A window is drawn only on its own thread: the remote driver's thread
    // waits while the window's thread takes the picture.
    LRESULT result = QVFL_NOT_DONE;
    if (port::SendMessageTimeout(m_copyWindow, kScreenCopyMessage, 0, 0, 0, kScreenCopyWaitMs, &result) ==
        0) {
        if (m_host != nullptr)
            m_host->DebugLog("Screen copy: the window's thread did not take the picture.");
        return QVFL_NOT_DONE;
    }
    return static_cast<int32_t>(result);
}

int32_t CQvFlFileMng::GrabMainWindowAsPng()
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
