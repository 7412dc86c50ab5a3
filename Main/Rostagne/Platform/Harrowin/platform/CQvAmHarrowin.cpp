#include "CQvAmHarrowin.h"

#include "port/message.h"
#include "port/msgbox.h"
#include "port/paths.h"
#include "port/profile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

// Shown at most once per process, whichever object or thread asks.
std::atomic<bool> g_connectionLostShown{false};

constexpr const char *kModuleNotFound = "Module not found.";
constexpr const char *kConnectionLost = "Connection lost";

} // namespace

bool QvDebugProfileOn(const std::string &value)
{
    // Read into a 5-character buffer as the other switches are: at most four
    // characters count.
    std::string v = value.substr(0, 4);
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return v == "TRUE" || v == "1";
}

CQvAmHarrowin::CQvAmHarrowin()
{
    const std::string settings = port::programPath("SysFile\\Orvelin.ini");
    debugProfilePath_ = port::programPath("Log\\DebugProfile.ini");
    debugProfile_ = QvDebugProfileOn(port::profileString(settings, "Log", "DebugProfile", ""));
    if (debugProfile_) {
        WriteStatusLine("Exit", "Status", "--");
        WriteStatusLine("Init", "Status", "--");
    } else {
        std::error_code ec;
        std::filesystem::remove(debugProfilePath_, ec);
    }
}

CQvAmHarrowin::~CQvAmHarrowin() = default;

void CQvAmHarrowin::PostDelayMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG record{};
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.push_back(record);
}

std::size_t CQvAmHarrowin::PendingDelayMessages() const
{
    std::lock_guard<std::mutex> lock(queueLock_);
    return queue_.size();
}

BOOL CQvAmHarrowin::PreTranslateMessage(MSG *msg)
{
    BOOL result = 0;
    if (msg != nullptr && hooks_.offerMessage)
        result = hooks_.offerMessage(msg);

    if (msg != nullptr && msg->message == WM_AM_IDLE) {
        if (hooks_.idle)
            hooks_.idle();
        return 0;
    }

    MSG record{};
    bool have = false;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (!queue_.empty()) {
            record = queue_.front();
            queue_.pop_front();
            have = true;
        }
    }
    // Run without the lock: a record may queue further records.
    if (have)
        RunDelayMessage(record);

    if (result == 0 && msg != nullptr && msg->hwnd != nullptr && !port::IsWindow(msg->hwnd))
        return 1;
    return result;
}

void CQvAmHarrowin::RunDelayMessage(const MSG &record)
{
    switch (record.message) {
    case WM_AM_CONNECTION_LOST:
        ShowConnectionLost(record.wParam, record.lParam);
        break;
    case WM_AM_PANEL_STATE_CHANGED:
        if (hooks_.sendEvent)
            hooks_.sendEvent(10013);
        break;
    case WM_AM_COMMAND_STATE_CHANGED:
        if (hooks_.sendEvent)
            hooks_.sendEvent(10010);
        break;
    case WM_AM_SYSTEM_CONFIG:
        if (hooks_.systemConfig)
            hooks_.systemConfig(record.lParam);
        break;
    case WM_AM_LAUNCHER_RESULT:
        if (hooks_.launcherResult)
            hooks_.launcherResult(record.wParam, record.lParam);
        break;
    default:
        break;
    }
}

BOOL CQvAmHarrowin::OnConnectionLost(void *unit, void *connection, void *user)
{
    auto *self = static_cast<CQvAmHarrowin *>(user);
    if (self == nullptr)
        return 0;
    self->connectionLost_.store(true);
    self->PostDelayMessage(WM_AM_CONNECTION_LOST, reinterpret_cast<WPARAM>(unit), reinterpret_cast<LPARAM>(connection));
    return 1;
}

void CQvAmHarrowin::NotifyConnectionLost()
{
    connectionLost_.store(true);
    PostDelayMessage(WM_AM_CONNECTION_LOST, 0, 0);
}

std::string CQvAmHarrowin::ConnectionLostText(WPARAM unit, LPARAM connection) const
{
    std::string text = kModuleNotFound;
    text += "\n";
    if (unit == 0) {
        text += "\nUSB";
    } else {
        text += "\n";
        if (hooks_.lostSlots)
            text += hooks_.lostSlots(unit, connection);
    }
    return text;
}

void CQvAmHarrowin::ShowConnectionLost(WPARAM unit, LPARAM connection)
{
    if (g_connectionLostShown.exchange(true))
        return;
    port::messageBox(nullptr, ConnectionLostText(unit, connection), kConnectionLost, MB_OK | MB_ICONINFORMATION);
    if (hooks_.closeModalDialogs)
        hooks_.closeModalDialogs();
    HWND main = hooks_.mainWindow ? hooks_.mainWindow() : nullptr;
    if (main != nullptr)
        port::PostMessage(main, port::WM_CLOSE, 1, 0);
}

void CQvAmHarrowin::ResetConnectionLostReportForTest()
{
    g_connectionLostShown.store(false);
}

void CQvAmHarrowin::WriteStatusLine(const char *section, const char *key, const char *text)
{
    if (!debugProfile_ || section == nullptr || key == nullptr)
        return;
    port::writeProfileString(debugProfilePath_, section, key, text != nullptr ? text : "");
}
