/*
 * Builds and runs one composition of unit connections and the services around it: the keep-alive
 * timer, the large-data worker, the reconnect handles and the running-time thread. Create loads
 * the link settings into the shared context and Connect takes the old composition down before it
 * builds a new one. Losses found by a connection come back through the context's reportLoss to
 * NotifyConnectionLost, which passes them to the registered callbacks. Threads of the timer and of
 * callers meet there, so the callbacks and the set of reported handles share m_callbackLock.
 */
#include "manager/CQvCmCommunicationMng.h"

#include "CmKeepAliveTimer.h"
#include "CmKeyDriver.h"
#include "CmManagerLog.h"
#include "CmReconnectHandles.h"
#include "CmRunningTime.h"
#include "CmUsbResults.h"

#include "composition/CQvCmComposition.h"
#include "composition/CQvCmConnectionLink.h"
#include "composition/CQvCmNodes.h"
#include "session/CQvCmConnection.h"
#include "session/CQvCmLinkContext.h"
#include "session/CQvCmTransferThread.h"
#include "session/CQvCmUsbEncoder.h"
#include "transport/CQvCmICMP.h"

#include "CQvLog.h"
#include "Gessamy.h"
#include "QvText.h"

#include "port/paths.h"
#include "port/profile.h"

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace
{

constexpr const char *kSource = "Main\\Rostagne\\Platform\\Communication\\CQvCmCommunicationMng";

// The slot is a function-local static, so it exists before its first use whatever the order of
// static initialisation in other units.
std::unique_ptr<CQvCmCommunicationMng> &InstanceSlot()
{
    static std::unique_ptr<CQvCmCommunicationMng> manager;
    return manager;
}

// The manager's public period and the counting thread's period are two constants, and the build
// stops when they part.
static_assert(CQvCmCommunicationMng::kRunningTimePeriod == CmRunningTime::kPeriodSeconds);

} // namespace

CQvCmCommunicationMng &CQvCmCommunicationMng::Instance()
{
    auto &slot = InstanceSlot();
    // Builds a manager with the default environment on first use, and again after ReplaceInstance
    // was given null.
    if (!slot)
        slot = std::make_unique<CQvCmCommunicationMng>();
    return *slot;
}

void CQvCmCommunicationMng::ReplaceInstance(std::unique_ptr<CQvCmCommunicationMng> manager)
{
    // The assignment destroys the previous manager, whose destructor stops its threads and
    // disconnects, so references from an earlier Instance call end here.
    InstanceSlot() = std::move(manager);
}

CQvCmCommunicationMng::CQvCmCommunicationMng(CmManagerEnvironment environment)
    : m_env(std::move(environment)), m_context(std::make_unique<CQvCmLinkContext>()),
      m_transfer(std::make_unique<CQvCmTransferThread>()),
      m_reconnectHandles(std::make_unique<CmReconnectHandles>()),
      m_runningTime(std::make_unique<CmRunningTime>(m_env.runningTimeSecondMs))
{
    // The byte order is read once here from the settings file, while the timeouts are read in each
    // Create that gets past its created check.
    m_context->endian = LoadLinkEndian(ProgramPath("SysFile\\Orvelin.ini"));
    // The session code reports with its own records. They are turned into handles here, since
    // callbacks and the reported set know handles alone, and a missing record becomes a null
    // handle.
    m_context->reportLoss = [this](QVUNITINF *unit, CQvCmConnection *connection, const CmDisconnectBox *box) {
        NotifyConnectionLost(unit != nullptr ? unit->hUnit : nullptr,
                             connection != nullptr ? connection->GetLogicInfo()->hConnection : nullptr, box);
    };
    // The context holds a plain pointer, and the manager keeps the ownership of the encoder.
    if (m_env.useUsbEncoder) {
        m_encoder = std::make_unique<CQvCmUsbEncoder>();
        m_context->encoder = m_encoder.get();
    }

    CmCompositionEnvironment ce;
    ce.makeLink = [this, make = UnitLinkFactory(*m_context)](CmLinkKind kind, QVUNITINF *unit,
                                                             uint32_t logicId, const CmEndpoint &endpoint) {
        // The endpoint arrives as const, so the hook changes a copy: the link is made with the
        // moved address while the caller's endpoint stays as it was.
        CmEndpoint moved = endpoint;
        if (m_env.moveEndpoint)
            m_env.moveEndpoint(moved);
        return make(kind, unit, logicId, moved);
    };
    if (m_env.hostAddresses)
        ce.addresses = m_env.hostAddresses;
    // Read from the atomic at each call, so a mode set after construction is seen without making
    // the composition anew.
    ce.filterMode = [this] { return m_filterMode.load(); };
    ce.programDir = m_env.programDir;
    ce.sleep = [this](unsigned ms) { Sleep(ms); };
    ce.closeUsb = [] { UcIfDisconnect(0); };
    m_composition = std::make_unique<CQvCmComposition>(std::move(ce));
    // Under the connection-set lock: a connection leaves the set before it is freed.
    m_timer = std::make_unique<CmKeepAliveTimer>(m_env.tickMs, [this] {
        m_composition->ForEachConnection([](CQvCmLink &link) { link.KeepAliveTick(); });
    });
}

CQvCmCommunicationMng::~CQvCmCommunicationMng()
{
    // The timer goes first because its tick walks the composition. The two other threads end next,
    // and the connections are let go when none of these threads runs.
    m_timer->Stop();
    m_runningTime->Stop();
    m_transfer->Stop();
    m_composition->DisconnectAll();
}

std::string CQvCmCommunicationMng::ProgramPath(const std::string &relative) const
{
    // Without a program folder in the environment, the port layer's own program path is used.
    if (m_env.programDir.empty())
        return port::programPath(relative);
    return port::nativePath(relative, m_env.programDir);
}

void CQvCmCommunicationMng::Sleep(unsigned ms)
{
    if (m_env.sleep)
        m_env.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- create and exit --------------------------------------------------------

int CQvCmCommunicationMng::Create(uint32_t flags)
{
    // A second Create without an Exit between changes nothing: its flags and any edited settings
    // are ignored.
    if (m_created)
        return 0;
    m_flags = flags;
    const std::string ini = ProgramPath("SysFile\\Orvelin.ini");
    if (flags != 0)
        CmSetUpLog(ini, [this](const std::string &name) { return ProgramPath(name); });

    // The present value serves as the default, so a missing key leaves the timeout alone. After an
    // Exit and a new Create, that is the value of the earlier Create.
    m_context->sendTimeoutMs = static_cast<uint32_t>(
        port::profileInt(ini, "Communication", "SendTimeout", static_cast<int>(m_context->sendTimeoutMs)));
    m_context->receiveTimeoutMs = static_cast<uint32_t>(port::profileInt(
        ini, "Communication", "ReceiveTimeout", static_cast<int>(m_context->receiveTimeoutMs)));
    std::string onError = port::profileString(ini, "Communication", "OnErrorDisconnect", "TRUE");
    // The first four characters decide, without regard to case: "true" and "TRUE;x" give 1, while
    // "1" and "yes" give 0.
    if (onError.size() > 4)
        onError.resize(4);
    m_context->onErrorDisconnect = qvtext::EqualNoCase(onError, "TRUE") ? 1 : 0;
    m_context->createFlags = flags;

    // m_created is still 0 on this return, so a later Create runs through all steps again.
    if (!CQvCmICMP::LoadIcmp())
        return QV_CM_NO_ICMP;

    // The composition is reset before the reported set is cleared, so a handle recorded by an
    // earlier composition cannot silence the first loss of a new connection.
    m_composition->Reset();
    {
        std::lock_guard<std::mutex> g(m_callbackLock);
        m_reported.clear();
    }
    m_created = 1;
    return 0;
}

int CQvCmCommunicationMng::Exit()
{
    m_composition->Clear();
    CQvCmICMP::UnloadIcmp();
    // Matches the test in Create: with flags 0 the log was not set up here and is not closed here.
    if (m_flags != 0)
        CmCloseLog();
    m_reconnectHandles->CloseAll();
    m_created = 0;
    return 0;
}

int CQvCmCommunicationMng::SetConnectionLost(QVCONNECTIONLOSTPROC callback, int32_t value)
{
    // The callback and its value change under one lock, so a report on another thread cannot pair
    // a new callback with an old value.
    std::lock_guard<std::mutex> g(m_callbackLock);
    m_callback = callback;
    m_callbackValue = value;
    return 0;
}

int CQvCmCommunicationMng::SetDisconnectBox(QVDISCONNECTBOXPROC callback, int32_t value)
{
    std::lock_guard<std::mutex> g(m_callbackLock);
    m_boxCallback = callback;
    m_boxCallbackValue = value;
    return 0;
}

int CQvCmCommunicationMng::SetUnitFilterMode(int mode)
{
    // Stored for the composition, which asks for it through its filterMode function; nothing is
    // rebuilt here.
    m_filterMode = mode;
    return 0;
}

// A connection's loss reaches the callback once: the error paths of one
// failure (the socket, the exchange, the error disconnect) may each report
// it. A reconnect or a new connect arms the report again. Reports without a
// connection (the USB devices) are passed on every time. An error
// disconnect's message goes to the box callback each time, before the loss:
// on the thread that met the error, which may wait for the user unless it is
// the keep-alive timer's.
void CQvCmCommunicationMng::NotifyConnectionLost(HQVUNIT unit, HQVCONNECTION connection,
                                                 const CmDisconnectBox *box)
{
    // Without a connection the unit is dropped too, so the callbacks get either a connection
    // handle or two nulls.
    if (connection == nullptr)
        unit = nullptr;
    if (box != nullptr) {
        // The pair is copied under the lock and called outside it. The callback may wait for the
        // user or set callbacks itself, and would block other reports or lock the mutex twice if
        // it ran under the lock.
        QVDISCONNECTBOXPROC boxCallback = nullptr;
        int32_t boxValue = 0;
        {
            std::lock_guard<std::mutex> g(m_callbackLock);
            boxCallback = m_boxCallback;
            boxValue = m_boxCallbackValue;
        }
        // The last but one argument tells whether the callback may wait: 0 on the timer thread,
        // where waiting would hold up the keep-alive of the connections, and 1 on other threads.
        if (boxCallback != nullptr)
            boxCallback(unit, connection, box->text, box->caption, m_timer->OnTimerThread() ? 0 : 1,
                        boxValue);
    }
    QVCONNECTIONLOSTPROC callback = nullptr;
    int32_t value = 0;
    {
        std::lock_guard<std::mutex> g(m_callbackLock);
        // insert gives false in its second member when the handle is already in the set, so of two
        // threads that report the same link, one goes on. The handle is recorded even when no
        // callback is set, so a callback set afterwards does not hear of that loss.
        if (connection != nullptr && !m_reported.insert(connection).second)
            return;
        callback = m_callback;
        value = m_callbackValue;
    }
    if (callback != nullptr)
        callback(unit, connection, value);
}

// ---- connect and disconnect --------------------------------------------------

void CQvCmCommunicationMng::TakeDown()
{
    // The order matters: stopping the timer waits for a running tick, so none meets a connection
    // that is being closed. The worker is stopped before the connections go as well.
    StopTimer();
    Sleep(100);
    m_transfer->Stop();
    m_composition->DisconnectAll();
}

bool CQvCmCommunicationMng::KeyDriverRunning()
{
    // A function in the environment takes the place of the process check.
    if (m_env.keyDriverRunning)
        return m_env.keyDriverRunning();
    return cmkeydriver::IsRunning();
}

bool CQvCmCommunicationMng::StartKeyDriver(const std::vector<std::string> &args)
{
    return cmkeydriver::Start(args);
}

int CQvCmCommunicationMng::Connect()
{
    // Remembered before anything is changed, because a driver that did not run beforehand must not
    // be started at the end.
    const bool driverRan = KeyDriverRunning();
    bool driverStopped = true;
    if (driverRan) {
        // Stays false when the "-KILL" start is refused or the driver still runs after the last
        // poll, and then no units are connected. The wait is at most kKeyDriverPolls times
        // kKeyDriverPollMs.
        driverStopped = false;
        if (StartKeyDriver({"-KILL"})) {
            for (int poll = 0; poll < kKeyDriverPolls; ++poll) {
                Sleep(kKeyDriverPollMs);
                if (!KeyDriverRunning()) {
                    driverStopped = true;
                    break;
                }
            }
        }
    }

    // The old composition goes in every case: a caller that sees 0 must
    // never go on with connections of a previous connect.
    TakeDown();
    {
        // Cleared after the take-down, so handles recorded while the old connections closed are
        // removed too, and every new connection starts with its report armed.
        std::lock_guard<std::mutex> g(m_callbackLock);
        m_reported.clear();
    }
    if (driverStopped) {
        const int built = m_composition->Build();
        if (built == 0) {
            // Bit 128 of the create flags is handed to the worker's Start as its suspended
            // argument. The keep-alive timer starts only when the units were built and the worker
            // started.
            if (m_transfer->Start((m_flags & 128u) != 0 ? 1 : 0))
                StartTimer();
        } else {
            // 1001 also stands for a unit selection that cannot be read.
            const std::string why = "The units could not be connected (code=" + std::to_string(built) + ")" +
                                    (built == QV_CM_GENERAL ? "; is the unit selection SysFile\\SelUnit.txt "
                                                              "missing, unreadable or without its own unit?"
                                                            : ".");
            // The failure goes to the log alone: the return value is 0 in this case too, so a
            // caller must look at the composition to learn whether units are connected.
            CQvLog::GetInstance()->ExceptionLog(std::runtime_error(why), kSource, __LINE__);
        }
    } else {
        CQvLog::GetInstance()->ExceptionLog(
            std::runtime_error("The key driver did not end; units not connected."), kSource, __LINE__);
    }

    // Checked afresh, not taken from driverStopped: a driver that ended after the last poll is
    // started again as well, and one that still runs is not started twice.
    if (driverRan && !KeyDriverRunning()) {
        if (StartKeyDriver({})) {
            // Bounded: a driver that does not come back is logged, and connect ends.
            bool back = false;
            for (int poll = 0; poll < kKeyDriverPolls && !back; ++poll) {
                Sleep(kKeyDriverPollMs);
                back = KeyDriverRunning();
            }
            if (!back)
                CQvLog::GetInstance()->ExceptionLog(std::runtime_error("The key driver did not start again."),
                                                    kSource, __LINE__);
        }
    }
    return 0;
}

int CQvCmCommunicationMng::Disconnect()
{
    // The reported set is left alone here; the next successful reconnect or the next Connect arms
    // the reports.
    TakeDown();
    return 0;
}

int CQvCmCommunicationMng::UnitDisconnect(HQVUNIT unit)
{
    return m_composition->DisconnectUnit(unit);
}

int CQvCmCommunicationMng::ConnectionDisconnect(HQVCONNECTION connection)
{
    return m_composition->DisconnectConnection(connection);
}

int CQvCmCommunicationMng::ConnectionReconnect(HQVCONNECTION connection)
{
    const int r = m_composition->ReconnectConnection(connection);
    if (r == 0) {
        std::lock_guard<std::mutex> g(m_callbackLock);
        // Armed only on success: after a failed reconnect the link is still the one whose loss was
        // already reported.
        m_reported.erase(connection);
    }
    // Started whatever the result, as other connections may need their keep-alive. A timer that
    // runs already is left as it is.
    StartTimer();
    return r;
}

// ---- lookups -----------------------------------------------------------------

CQvCmConnection *CQvCmCommunicationMng::FindConnection(const void *handle)
{
    // dynamic_cast of null gives null, so an unknown handle and a link of another class both end
    // as null.
    auto *link = dynamic_cast<CQvCmConnectionLink *>(m_composition->FindConnection(handle));
    return link != nullptr ? &link->Connection() : nullptr;
}

CQvCmConnection *CQvCmCommunicationMng::FindSlotConnection(const void *slotOrChannel)
{
    auto *link = dynamic_cast<CQvCmConnectionLink *>(m_composition->FindConnectionOfSlot(slotOrChannel));
    return link != nullptr ? &link->Connection() : nullptr;
}

bool CQvCmCommunicationMng::FindChannelTarget(const void *channel, CQvCmConnection *&connection,
                                              uint32_t &module, uint32_t &channelId)
{
    // Goes from the channel to its slot's record, from there by handle to the slot node, and then
    // to the connection. A broken step gives false. The module and channel numbers are written on
    // success alone, but connection may have been set to null.
    CQvCmChannel *node = m_composition->FindChannel(channel);
    if (node == nullptr || node->m_info.lpSlotInfo == nullptr)
        return false;
    CQvCmSlot *slot = m_composition->FindSlot(node->m_info.lpSlotInfo->hSlot);
    if (slot == nullptr)
        return false;
    connection = FindSlotConnection(slot->Handle());
    if (connection == nullptr)
        return false;
    module = slot->m_info.dwSlotID;
    channelId = node->m_info.dwChannelID;
    return true;
}

CQvCmConnection *CQvCmCommunicationMng::UnitOneLogicBoardConnection()
{
    QVCOMPOSITEINFO *root = m_composition->CompositeInfo();
    QVUNITINF *unit = root->aUnitInfo[0];
    // The unit record must also be known to the composition by its handle before its logic-board
    // entry is followed.
    if (unit == nullptr || m_composition->FindUnit(unit->hUnit) == nullptr)
        return nullptr;
    QVLOGICINFO *logic = unit->aLogicBoardLogicInfo[0];
    if (logic == nullptr)
        return nullptr;
    return FindConnection(logic->hConnection);
}

// ---- keep-alive timer ----------------------------------------------------------

bool CQvCmCommunicationMng::StartTimer()
{
    // False means that the thread could not be made; a timer that runs already gives true.
    return m_timer->Start();
}

void CQvCmCommunicationMng::StopTimer()
{
    m_timer->Stop();
}

bool CQvCmCommunicationMng::TimerRunning() const
{
    return m_timer->Running();
}

// ---- reconnect handles ---------------------------------------------------------

void *CQvCmCommunicationMng::CreateReconnectHandle()
{
    return m_reconnectHandles->Create(*m_composition, *m_context);
}

int CQvCmCommunicationMng::IsReconnectEnabled(void *handle)
{
    return m_reconnectHandles->IsEnabled(handle);
}

int CQvCmCommunicationMng::CloseReconnectHandle(void *handle)
{
    return m_reconnectHandles->Close(handle);
}

// ---- USB -----------------------------------------------------------------------

int CQvCmCommunicationMng::MapUsbResult(int32_t device, int32_t result, bool notify)
{
    const CmUsbOutcome outcome = CmMapUsbResult(result);
    // A lost device is disconnected even when notify is false; notify decides only about the
    // callback. The null connection passes the once-only check, so each such loss is reported.
    if (outcome.deviceLost) {
        UcIfDisconnect(device);
        if (notify)
            NotifyConnectionLost(nullptr, nullptr);
    }
    return outcome.result;
}

// ---- running time ----------------------------------------------------------------

bool CQvCmCommunicationMng::RunningTimeSecond(unsigned &seconds)
{
    return CmRunningTime::Second(seconds);
}

bool CQvCmCommunicationMng::UnitOneIsRunningTimeModel()
{
    QVUNITINF *unit = m_composition->CompositeInfo()->aUnitInfo[0];
    if (unit == nullptr || m_composition->FindUnit(unit->hUnit) == nullptr || unit->lpModuleInfo == nullptr)
        return false;
    // The compare covers the whole name, so a longer name that starts the same does not match, and
    // it is bounded by the field, so an unterminated name is not read past its end.
    return std::strncmp(unit->lpModuleInfo->szModuleName, "Quendal",
                        sizeof unit->lpModuleInfo->szModuleName) == 0;
}

int CQvCmCommunicationMng::ApplyRunningTime()
{
    return CmRunningTime::Apply(ProgramPath("Plimsk.txt"),
                                m_composition->SubCPUConnectionOfUnit1() != nullptr);
}

int CQvCmCommunicationMng::StartPlimsk()
{
    if (!UnitOneIsRunningTimeModel())
        return QV_CM_UNIT_RESULT_3;
    // Applied before the counting thread starts, so on a first start the two do not write the file
    // at the same time. The thread starts whatever the result, which is handed back to the caller.
    const int r = ApplyRunningTime();
    m_runningTime->Start(ProgramPath("Plimsk.txt"));
    return r;
}

int CQvCmCommunicationMng::EndPlimsk()
{
    // Stop joins the thread, so the count is final when it is applied. The thread ends even if
    // unit 1 is no longer of the right model, and that is checked afterwards.
    if (!m_runningTime->Stop())
        return QV_CM_GENERAL;
    if (!UnitOneIsRunningTimeModel())
        return QV_CM_UNIT_RESULT_3;
    return ApplyRunningTime();
}
