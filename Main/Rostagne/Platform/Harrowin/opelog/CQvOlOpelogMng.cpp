/*
 * Keeps the operation log, which is on exactly while m_file is non-null. Start opens the file,
 * writes the first line, shows the panel and sets the LED; Stop hides the panel, writes the last
 * line, closes the file and clears the LED. File, LED and slot access go through m_host, which
 * must be set before Start can succeed. The panel is not owned: it deletes itself, and m_panel is
 * cleared by HidePanel or PanelGone.
 */
#include "CQvOlOpelogMng.h"

#include "QvCmRecords.h"
#include "QvSystemCommands.h"

#include <cstring>
#include <mutex>
#include <utility>

namespace
{

constexpr std::size_t kCommandCount = 2;

// Guards g_factory, which is shared by the whole process; ShowPanel copies it under the lock and
// calls the copy outside.
std::mutex g_factoryLock;
CQvOlOpelogMng::PanelFactory g_factory;

} // namespace

CQvOlOpelogMng::~CQvOlOpelogMng()
{
    // A panel outliving the manager must not reach back into it.
    m_panel = nullptr;
}

void CQvOlOpelogMng::SetPanelFactory(PanelFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_factory = std::move(factory);
}

QVEXTENDCOMMANDSTATE *CQvOlOpelogMng::GetCommandState(uint32_t commandId)
{
    return CQvSubMng::GetCommandState(commandId);
}

// The result tells only whether the id belongs here; an error from Start or Stop is not passed on.
int CQvOlOpelogMng::ExecCommand(uint32_t commandId)
{
    if (commandId == kStartCommand) {
        Start();
        return 1;
    }
    if (commandId == kStopCommand) {
        Stop();
        return 1;
    }
    return 0;
}

int CQvOlOpelogMng::OnCreate(uint32_t)
{
    QVCOMMANDDEF records[kCommandCount];
    const std::size_t count = QvCommandRecordsOf(QvCommandOwner::OpelogMng, records, kCommandCount);
    if (count != kCommandCount || GetCommandInfoObject()->SetCommandTable(records, count) != 1)
        return 102;
    m_file = nullptr;
    m_panel = nullptr;
    m_lastHandle = nullptr;
    m_lastUnitEntry = -1;
    m_path.clear();
    return 0;
}

int CQvOlOpelogMng::OnExit()
{
    // Comes first so that a running log still gets its end line and is closed.
    Stop();
    return GetCommandInfoObject()->FreeIcons() == 1 ? 0 : 103;
}

int32_t CQvOlOpelogMng::Start()
{
    // A start while logging runs keeps the open file and only raises the panel and sets the LED
    // again.
    if (m_file == nullptr) {
        if (const int32_t error = OpenFile(); error != 0)
            return error;
        WriteComment("Operation Log Start", 0);
    }
    ShowPanel();
    if (m_host != nullptr)
        m_host->SetLEDStatus(kLed, 1);
    return 0;
}

int32_t CQvOlOpelogMng::Stop()
{
    // HidePanel clears m_panel and merely posts the close, so the panel may run the stop command
    // again later. With m_panel and m_file both null, that call only clears the LED and returns 0.
    HidePanel();
    int32_t result = 0;
    if (m_file != nullptr) {
        // Must precede CloseFile, since lines are dropped once m_file is null.
        WriteComment("Operation Log End", 0);
        result = CloseFile();
    }
    if (m_host != nullptr)
        m_host->SetLEDStatus(kLed, 0);
    return result;
}

void CQvOlOpelogMng::WriteComment(const char *text, int32_t kind)
{
    if (m_file == nullptr)
        return;
    // Kinds 1 and 7 give "### ", 0 and -5 give "*** "; null text leaves the prefix alone.
    WriteLine((kind >= 1 ? "### " : "*** ") + std::string(text != nullptr ? text : ""));
}

void CQvOlOpelogMng::NotifyCommand(void *handle, const char *text)
{
    if (handle != nullptr && handle != m_lastHandle) {
        m_lastHandle = handle;
        const QVSLOTINFO *slot = m_host != nullptr ? m_host->GetSlotInfo(handle) : nullptr;
        if (slot != nullptr && slot->lpModuleInfo != nullptr) {
            const int32_t entry = slot->lpModuleInfo->lSlotNumber;
            // Different handles can belong to one unit. A channel and then its slot, both with
            // entry 1, write ":UENTry:ID 1" once.
            if (entry > 0 && entry != m_lastUnitEntry) {
                WriteLine(":UENTry:ID " + std::to_string(entry));
                m_lastUnitEntry = entry;
            }
        }
    }
    if (text != nullptr && text[0] != '\0')
        WriteLine(text);
}

void CQvOlOpelogMng::PanelGone(IQvOlOpelogPanel *panel)
{
    // An old panel that is still closing may report after a new one was made; the comparison keeps
    // the new pointer.
    if (panel == m_panel)
        m_panel = nullptr;
}

int32_t CQvOlOpelogMng::OpenFile()
{
    if (m_host == nullptr)
        return 3;
    const std::string path = m_host->LogFolder() + "OperationLog_" + m_host->MakeTimeStampFileName("txt");
    void *file = nullptr;
    if (const int32_t error = m_host->BeginSaveFile(path.c_str(), &file); error != 0)
        return error;
    m_file = file;
    m_path = path;
    // NotifyCommand updates these marks even while logging is off, so they are reset to make each
    // file name its first unit again.
    m_lastHandle = nullptr;
    m_lastUnitEntry = -1;
    return 0;
}

int32_t CQvOlOpelogMng::CloseFile()
{
    // Cleared before EndFile, so logging counts as off even when closing fails.
    void *file = std::exchange(m_file, nullptr);
    m_path.clear();
    return m_host != nullptr ? m_host->EndFile(file) : 0;
}

void CQvOlOpelogMng::ShowPanel()
{
    if (m_panel != nullptr) {
        m_panel->Raise();
        return;
    }
    PanelFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        factory = g_factory;
    }
    if (!factory)
        return;
    // A null panel is accepted; logging then runs without a window.
    m_panel = factory(*this);
    if (m_panel != nullptr && m_host != nullptr)
        m_host->RegistModalDlgHandle(m_panel->Handle());
}

void CQvOlOpelogMng::HidePanel()
{
    IQvOlOpelogPanel *panel = std::exchange(m_panel, nullptr);
    if (panel == nullptr)
        return;
    // The handle is released while the window still exists, before the close is posted.
    if (m_host != nullptr)
        m_host->ReleaseModalDlgHandle(panel->Handle());
    panel->PostClose();
}

void CQvOlOpelogMng::WriteLine(const std::string &text)
{
    if (m_file == nullptr || m_host == nullptr)
        return;
    const std::string line = text + "\r\n";
    m_host->WriteFile(m_file, line.data(), static_cast<uint32_t>(line.size()));
}
