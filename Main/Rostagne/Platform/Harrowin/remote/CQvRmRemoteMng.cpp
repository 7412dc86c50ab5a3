/*
 * Holds the state that remote control shares across the tester: the active interface, the start-up
 * gate, the target channel, the remote flag and panel lock, the open modal dialogs and the
 * operation status register. OnCreate reads the interface setting, registers the command handlers
 * and then creates the remote stack, whose calls wait in AwaitStartUp until EndStartUp opens the
 * gate; OnExit undoes this in reverse. The gate, the dialog list and the status registers each
 * have their own mutex. Calls to the host that may come back into this class are made after the
 * mutex concerned is released.
 */
#include "CQvRmRemoteMng.h"

#include "CQvRmCommonClosedRemote.h"
#include "CQvRmCommonRemote.h"

#include "Mivvel.h"
#include "QvRmRemoteStack.h"

#include "port/message.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace
{

constexpr int kSettingActiveInterface = 2001;
constexpr std::size_t kInterfaceTextSize = 128;

constexpr uint32_t kInterfaceNone = 0;
constexpr uint32_t kInterfaceGpib = 1;
constexpr uint32_t kInterfaceEthernet = 2;

constexpr uint32_t kLedPanelLock = 1;
constexpr uint32_t kMeasuringLed = 4;
constexpr UINT kPanelStateChanged = 33069;   // WM_AM_PANEL_STATE_CHANGED
constexpr UINT kCommandStateChanged = 33072; // WM_AM_COMMAND_STATE_CHANGED

// Register numbers of the exports: bit 8 the operation status register, the
// low byte the register.
constexpr uint32_t kOperationGroup = 0x100;
// The operation group bit 0x100 combined with kCondition (5), the form RegisterField takes apart
// again.
constexpr uint32_t kConditionRegister = 0x105;
enum : uint32_t { kEvent = 1, kEnable = 2, kPositive = 3, kNegative = 4, kCondition = 5 };

constexpr uint16_t kInitialSettingBit = 0x1000;
constexpr int kCloseControlId = 7;

HWND const kInvalidWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// Compares without regard to case. The loop stops at the end of the shorter text, so the last
// comparison is true only if both ended together: "GPIB" and "gpib" match, "GPIB" and "GPIB2" do
// not. The casts are needed because tolower is undefined for negative char values.
bool SameText(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// What keeps the active interface setting of a settings file that was read
// from being used, by the reader's result.
std::string ActiveInterfaceFault(int read)
{
    // Every result other than MIVVEL_NOT_IN_LIST gets the second wording, so the caller must first
    // sort out a missing file and an unknown identifier, as OnCreate does.
    const char *what =
        read == MIVVEL_NOT_IN_LIST
            ? "names an unknown interface in [Remote] ActiveIf (None, RS-232C, GPIB or Ethernet)"
            : "has no [Remote] ActiveIf setting (it is empty or damaged)";
    return std::string("The settings file SuData_Orveli.txt ") + what + ": remote control is off.";
}

} // namespace

// --- the host's built-in window services ----------------------------------------

BOOL IQvRmRemoteHost::IsWindow(HWND window)
{
    return port::IsWindow(window);
}

LRESULT IQvRmRemoteHost::SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return port::SendMessage(window, message, wParam, lParam);
}

// --- life cycle -----------------------------------------------------------------

CQvRmRemoteMng::CQvRmRemoteMng() = default;

CQvRmRemoteMng::~CQvRmRemoteMng()
{
    // The display is taken down only if its window still exists.
    if (m_display != nullptr && m_display->IsWindow()) {
        m_display->Hide();
        m_display->Destroy();
    }
    std::lock_guard<std::mutex> lock(m_statusLock);
    m_sharedBits.clear();
}

// Returns 0 in every case: a missing setting or a failed remote stack is logged or reported, and
// the tester starts without remote control. With createMode 1 the manager starts in the remote
// state and uses no interface of its own.
int CQvRmRemoteMng::OnCreate(uint32_t createMode)
{
    char text[kInterfaceTextSize] = {};
    int value = -1;
    if (const int read = Mivvel(kSettingActiveInterface, text, &value); read != MIVVEL_OK) {
        // The failed read may have left something in the buffer; empty text makes the comparisons
        // below end at kInterfaceNone.
        text[0] = '\0';
        if (m_host != nullptr) {
            m_host->OperationLog("Remote active I/F not found.");
            // A folder without the file has no remote control set up (only
            // the log says so); a file that holds no usable setting is
            // damaged. Started for remote control, there is no interface
            // to choose.
            if (read != MIVVEL_NO_FILE && read != MIVVEL_UNKNOWN_ID && createMode != 1)
                m_host->ReportStartFileFault(ActiveInterfaceFault(read), "Remote");
        }
    } else if (m_host != nullptr) {
        m_host->OperationLog(std::string("Remote active I/F [") + text + "].");
    }

    m_bPanelLock.store(false);
    m_bRemote.store(false);
    if (createMode == 1) {
        m_bRemote.store(true);
        // Overrides whatever interface the settings file named, so the stack is not created in
        // this mode.
        std::strcpy(text, "None");
    }

    // The manager's own command handlers, the common handler first.
    AddHandler(std::make_unique<CQvRmCommonRemote>(this));
    // The order counts, because the pipeline stops at the first handler that answers anything but
    // 113. Both are registered before the stack is created, so that commands arriving from it find
    // them.
    AddHandler(std::make_unique<CQvRmCommonClosedRemote>());

    if (SameText(text, "GPIB")) {
        m_interfaceKind = kInterfaceGpib;
    } else if (SameText(text, "Ethernet")) {
        m_interfaceKind = kInterfaceEthernet;
    } else {
        m_interfaceKind = kInterfaceNone;
        if (m_host != nullptr)
            m_host->OperationLog("ActiveIf(SuData_Orveli.txt) is not selected.");
    }

    if (m_interfaceKind != kInterfaceNone) {
        {
            // The gate closes before the stack is created, since the stack may call in as soon as
            // it exists. This thread's identifier is kept so that calls made back on it during
            // creation pass through instead of waiting for themselves. The gate stays closed when
            // OnCreate returns; EndStartUp has to open it.
            std::lock_guard<std::mutex> lock(m_startUpLock);
            m_bStartingUp = true;
            m_startUpThread = std::this_thread::get_id();
        }
        // A failure is only logged. m_interfaceKind keeps its value, so OnExit still calls
        // RmtIfExitModule.
        const int32_t result = RmtIfCreateModule != nullptr ? RmtIfCreateModule(0) : 0;
        if (m_host != nullptr)
            m_host->OperationLog(result != 0 ? "Remote create filed. Err[" + std::to_string(result) + "]"
                                             : std::string("Remote create success."));
    }

    m_resultDisplay.store(1);
    if (m_display != nullptr && !m_display->IsWindow())
        m_display->Create(m_host != nullptr ? m_host->GetMainWindow() : nullptr);
    return 0;
}

int CQvRmRemoteMng::OnExit()
{
    EndStartUp(); // a call held at the start would keep the stack from stopping
    CloseModalDialogs();
    // Resetting the kind to none keeps a second OnExit from shutting the stack down twice.
    if (m_interfaceKind != kInterfaceNone) {
        if (RmtIfExitModule != nullptr)
            RmtIfExitModule();
        m_interfaceKind = kInterfaceNone;
    }
    // The handlers go only after the stack has been told to exit, because its commands run through
    // them.
    m_handlers.clear();
    std::lock_guard<std::mutex> lock(m_statusLock);
    m_sharedBits.clear();
    return 0;
}

int CQvRmRemoteMng::OnConnect(HWND)
{
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        m_sharedBits.clear();
    }
    SetTarget(m_host != nullptr ? m_host->GetFirstChannel() : nullptr);
    return 0;
}

void CQvRmRemoteMng::Initialize()
{
    // The steps build on each other: the condition is emptied, the registers are preset, and only
    // then is kInitialSettingBit raised. SetCondition is used directly because SetStatusRegister
    // would lock m_statusLock a second time and deadlock; it also means that AfterConditionChange
    // does not run here.
    std::lock_guard<std::mutex> lock(m_statusLock);
    m_operationStatus.SetCondition(0, true);
    m_sharedBits.clear();
    m_operationStatus.Preset();
    m_operationStatus.SetCondition(static_cast<uint16_t>(m_operationStatus.m_condition | kInitialSettingBit),
                                   true);
}

void CQvRmRemoteMng::EndStartUp()
{
    {
        std::lock_guard<std::mutex> lock(m_startUpLock);
        m_bStartingUp = false;
    }
    m_startUpEnded.notify_all();
}

void CQvRmRemoteMng::AwaitStartUp()
{
    std::unique_lock<std::mutex> lock(m_startUpLock);
    // The thread that ran OnCreate never waits. Others sleep until EndStartUp, or go straight on
    // when no start-up is under way.
    if (std::this_thread::get_id() != m_startUpThread)
        m_startUpEnded.wait(lock, [this] { return !m_bStartingUp; });
}

void CQvRmRemoteMng::SetTarget(HQVCHANNEL channel)
{
    m_hTarget.store(channel);
}

// --- remote and panel lock --------------------------------------------------------

int32_t CQvRmRemoteMng::SetRemote()
{
    AwaitStartUp();
    m_bRemote.store(true);
    return SetPanelLock(1);
}

int32_t CQvRmRemoteMng::SetLocal()
{
    AwaitStartUp();
    // Cleared before the unlock, so that SetPanelLock does not ask the stack to go to local again.
    m_bRemote.store(false);
    return SetPanelLock(0);
}

// Returns 1 once the new state is in force and announced, 0 when an unlock has been handed to the
// remote stack.
int32_t CQvRmRemoteMng::SetPanelLock(BOOL lock)
{
    if (lock != 0) {
        m_bPanelLock.store(true);
        CloseModalDialogs();
    } else {
        // Leaving the lock outside remote control also ends a result display switched to 0.
        // SetResultDisplay(1) returns before it touches the panel lock, so the two methods do not
        // call each other endlessly.
        if (!m_bRemote.load() && m_resultDisplay.load() == 0)
            SetResultDisplay(1);
        if (m_bRemote.load()) {
            // The remote stack calls AmIfSetLocal once it has gone to local.
            const int32_t answer = RmtIfSetLocal != nullptr ? RmtIfSetLocal() : 0;
            // A nonzero answer means the stack finishes the change itself. The panel stays locked
            // and nothing is announced until that later call arrives with m_bRemote cleared.
            if (answer != 0)
                return 0;
        }
        m_bPanelLock.store(false);
    }
    if (m_host != nullptr) {
        m_host->SetLEDStatus(kLedPanelLock, IsPanelLock());
        m_host->PostDelayMessage(kPanelStateChanged, 0, 0);
        m_host->NotifyPanelLock(IsPanelLock());
    }
    return 1;
}

int32_t CQvRmRemoteMng::RequestPanelLock(BOOL lock)
{
    if (lock != 0 && m_host != nullptr)
        m_host->ReleasePressedButton();
    return SetPanelLock(lock);
}

int32_t CQvRmRemoteMng::SetResultDisplay(BOOL show)
{
    // Only the exact value 1 hides m_display. Any other value, 0 or 2 alike, locks the panel if it
    // is not locked yet, shows m_display without activating it and is stored as given.
    if (show == 1) {
        if (m_display != nullptr && m_display->IsWindow())
            m_display->Hide();
        m_resultDisplay.store(1);
        return 1;
    }
    if (!IsPanelLock())
        SetPanelLock(1);
    if (m_display != nullptr && m_display->IsWindow())
        m_display->ShowNoActivate();
    m_resultDisplay.store(show);
    return 1;
}

// --- modal-dialog registry --------------------------------------------------------

bool CQvRmRemoteMng::IsAllowedDialog(HWND window) const
{
    // Null, the -1 handle and the main window are kept out of the registry, so CloseModalDialogs
    // cannot send a close to the main window. Without a host the main window cannot be recognized
    // and is not checked for.
    return window != nullptr && window != kInvalidWindow &&
           (m_host == nullptr || window != m_host->GetMainWindow());
}

int32_t CQvRmRemoteMng::RegistModalDlgHandle(HWND window)
{
    if (!IsAllowedDialog(window))
        return 0;
    std::lock_guard<std::mutex> lock(m_dialogLock);
    // A window is held once. A second entry would survive its single release and leave a stale
    // handle behind.
    if (std::find(m_modalDialogs.begin(), m_modalDialogs.end(), window) != m_modalDialogs.end())
        return 0;
    m_modalDialogs.push_back(window);
    return 1;
}

int32_t CQvRmRemoteMng::ReleaseModalDlgHandle(HWND window)
{
    if (!IsAllowedDialog(window))
        return 0;
    std::lock_guard<std::mutex> lock(m_dialogLock);
    auto it = std::find(m_modalDialogs.begin(), m_modalDialogs.end(), window);
    if (it == m_modalDialogs.end())
        return 0;
    m_modalDialogs.erase(it);
    return 1;
}

void CQvRmRemoteMng::CloseModalDialogs()
{
    std::vector<HWND> dialogs;
    {
        std::lock_guard<std::mutex> lock(m_dialogLock);
        // The swap empties the registry in one step. A dialog that releases itself while it is
        // being closed finds no entry and gets 0, and dialogs opened meanwhile go into a fresh
        // list. Without a host the handles are simply forgotten.
        dialogs.swap(m_modalDialogs);
    }
    if (m_host == nullptr)
        return;
    // Sent without the lock: a closing dialog releases itself.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        // Newest first: dialogs registered as A, B, C are closed as C, B, A, so a nested dialog
        // goes before the one beneath it. Each handle is checked just before use, because closing
        // one dialog may have destroyed another.
        HWND window = *it;
        if (!m_host->IsWindow(window) || !m_host->IsWindowVisible(window))
            continue;
        // A dialog with control 7 gets the message a click on that button would send, so its own
        // button code runs; the others get a plain WM_CLOSE.
        HWND control = m_host->GetDlgItem(window, kCloseControlId);
        if (control != nullptr)
            m_host->SendMessage(window, port::WM_COMMAND, kCloseControlId, reinterpret_cast<LPARAM>(control));
        else
            m_host->SendMessage(window, port::WM_CLOSE, 0, 0);
    }
}

HWND CQvRmRemoteMng::GetActiveModalDialog() const
{
    std::vector<HWND> dialogs;
    {
        std::lock_guard<std::mutex> lock(m_dialogLock);
        // Works on a copy so that the host is not called under m_dialogLock.
        dialogs = m_modalDialogs;
    }
    if (m_host == nullptr)
        return nullptr;
    // Goes in order of registration and takes the first enabled window; a dialog disabled by a
    // nested one is passed over.
    for (HWND window : dialogs)
        if (m_host->IsWindowEnabled(window))
            return window;
    return nullptr;
}

// --- status registers -------------------------------------------------------------

uint16_t *CQvRmRemoteMng::RegisterField(uint32_t reg)
{
    // The pointer leads into data guarded by m_statusLock, so callers must hold the lock for as
    // long as they use it. 0x105 selects the condition register; 5 without the group bit, or
    // 0x106, gives null.
    if ((reg & kOperationGroup) == 0)
        return nullptr;
    switch (reg & 0xFF) {
    case kEvent:
        return &m_operationStatus.m_event;
    case kEnable:
        return &m_operationStatus.m_enable;
    case kPositive:
        return &m_operationStatus.m_positive;
    case kNegative:
        return &m_operationStatus.m_negative;
    case kCondition:
        return &m_operationStatus.m_condition;
    default:
        return nullptr;
    }
}

bool CQvRmRemoteMng::WriteRegister(uint16_t *field, uint16_t value)
{
    // The condition goes through SetCondition rather than a plain store. The true result tells the
    // caller to run AfterConditionChange once it has released the lock.
    if (field == &m_operationStatus.m_condition) {
        m_operationStatus.SetCondition(value, true);
        return true;
    }
    *field = value;
    return false;
}

void CQvRmRemoteMng::AfterConditionChange()
{
    // Outside the status lock: IsMeasuring reads the condition again.
    if (m_host == nullptr)
        return;
    m_host->SetLEDStatus(kMeasuringLed, m_host->IsMeasuring() != 0 ? 1 : 0);
    m_host->PostDelayMessage(kCommandStateChanged, 0, 0);
}

int32_t CQvRmRemoteMng::SetStatusRegister(uint32_t reg, uint16_t value)
{
    bool condition = false;
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        uint16_t *field = RegisterField(reg);
        if (field == nullptr)
            return 0;
        condition = WriteRegister(field, value);
    }
    // The lock's scope has ended by now. m_statusLock is not recursive, so a host that reads the
    // condition from here would otherwise deadlock.
    if (condition)
        AfterConditionChange();
    return 1;
}

int32_t CQvRmRemoteMng::GetStatusRegister(uint32_t reg, uint16_t *value)
{
    std::lock_guard<std::mutex> lock(m_statusLock);
    uint16_t *field = RegisterField(reg);
    if (field == nullptr || value == nullptr)
        return 0;
    // Reading the event register delivers only the enabled bits but clears all of them: event
    // 0x0011 with enable 0x0010 returns 0x0010 and leaves 0, so the masked bit 0x0001 is lost too.
    if (field == &m_operationStatus.m_event) {
        *value = static_cast<uint16_t>(m_operationStatus.m_event & m_operationStatus.m_enable);
        m_operationStatus.m_event = 0;
    } else {
        *value = *field;
    }
    return 1;
}

int32_t CQvRmRemoteMng::SetStatusBit(uint32_t reg, uint16_t bits, BOOL set)
{
    bool condition = false;
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        uint16_t *field = RegisterField(reg);
        if (field == nullptr)
            return 0;
        // Reading and writing back happen under one lock, so changes to other bits are not lost.
        // Clearing 0x0003 in 0x0013 leaves 0x0010.
        const uint16_t value =
            set != 0 ? static_cast<uint16_t>(*field | bits) : static_cast<uint16_t>(*field & ~bits);
        condition = WriteRegister(field, value);
    }
    if (condition)
        AfterConditionChange();
    return 1;
}

int32_t CQvRmRemoteMng::GetStatusBit(uint32_t reg, uint16_t bits, BOOL *result)
{
    std::lock_guard<std::mutex> lock(m_statusLock);
    uint16_t *field = RegisterField(reg);
    if (field == nullptr || result == nullptr)
        return 0;
    uint16_t value = *field;
    // Event bits count only while enabled, as in GetStatusRegister, but this query clears nothing.
    // One matching bit is enough for a result of 1.
    if (field == &m_operationStatus.m_event)
        value = static_cast<uint16_t>(value & m_operationStatus.m_enable);
    *result = (value & bits) != 0 ? 1 : 0;
    return 1;
}

// Keeps a condition bit on for as long as at least one owner wants it. If owners 3 and 5 both set
// 0x0010, the clear from 3 changes nothing and the clear from 5 turns the bit off. Repeated sets
// by one owner count once, and owner 0 is refused.
int32_t CQvRmRemoteMng::SetSharedStatusBit(uint32_t owner, uint16_t bits, BOOL set)
{
    if (owner == 0)
        return 0;
    bool desired = false;
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        // The list is kept per mask value, so owners of 0x0030 and of 0x0010 are counted
        // separately. The lookup creates an empty list for a new mask.
        std::vector<uint32_t> &owners = m_sharedBits[bits];
        auto it = std::find(owners.begin(), owners.end(), owner);
        if (set != 0 && it == owners.end())
            owners.push_back(owner);
        else if (set == 0 && it != owners.end())
            owners.erase(it);
        desired = !owners.empty();
        // Drops the list once it is empty. The reference owners is invalid after this, which is
        // why desired is worked out first.
        if (owners.empty())
            m_sharedBits.erase(bits);
        // When the condition already agrees, the method ends here and spares the lamp update and
        // the state message.
        const bool current = (m_operationStatus.m_condition & bits) != 0;
        if (current == desired)
            return 1;
    }
    // Another thread may change the bits in between; the set below is a
    // complete operation of its own.
    return SetStatusBit(kConditionRegister, bits, desired ? 1 : 0);
}

int32_t CQvRmRemoteMng::GetStatusMemory(uint32_t reg, void *block)
{
    // Takes exactly 0x100, not the number of a single register. The block must have room for ten
    // bytes: event, enable, positive, negative and condition, two bytes each. Copying bytewise
    // means it need not be aligned.
    if (reg != kOperationGroup || block == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(m_statusLock);
    const uint16_t values[5] = {m_operationStatus.m_event, m_operationStatus.m_enable,
                                m_operationStatus.m_positive, m_operationStatus.m_negative,
                                m_operationStatus.m_condition};
    auto *out = static_cast<unsigned char *>(block);
    for (std::size_t i = 0; i < 5; ++i)
        std::memcpy(out + i * sizeof(uint16_t), &values[i], sizeof(uint16_t));
    return 1;
}

uint16_t CQvRmRemoteMng::GetOperationCondition()
{
    std::lock_guard<std::mutex> lock(m_statusLock);
    return m_operationStatus.m_condition;
}

void CQvRmRemoteMng::ClearOperationEvent()
{
    // Serves the clear-status case of RequestCommonCommand, which then leaves the rest to the
    // driver. No register value is handed out, unlike a read through GetStatusRegister.
    std::lock_guard<std::mutex> lock(m_statusLock);
    m_operationStatus.ClearEvent();
}
