#include "manager/CQvCmCommunicationMng.h"

#include "CmKeyDriver.h"

#include "composition/CQvCmComposition.h"
#include "composition/CQvCmNodes.h"
#include "composition/CQvCmConnectionLink.h"
#include "composition/CmCompositionDump.h"
#include "session/CQvCmConnection.h"
#include "session/CQvCmLinkContext.h"
#include "session/CQvCmTransferThread.h"
#include "session/CQvCmUsbEncoder.h"
#include "transport/CQvCmICMP.h"

#include "CQvLog.h"
#include "Gessamy.h"

#include "port/msgbox.h"
#include "port/paths.h"
#include "port/profile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace {

constexpr const char *kSource = "Main\\Rostagne\\Platform\\Communication\\CQvCmCommunicationMng";

std::unique_ptr<CQvCmCommunicationMng> &InstanceSlot()
{
    static std::unique_ptr<CQvCmCommunicationMng> manager;
    return manager;
}

} // namespace

// Message boxes asked for on the keep-alive timer thread are shown by a box
// thread of their own: the timer thread goes on at once (with the box's
// default answer), so no box ever waits for the user while a tick holds a
// connection's exchange lock. Boxes of every other thread are shown as
// before, modally on the asking thread.
class CmDeferredBoxService : public port::MessageBoxService {
public:
    CmDeferredBoxService(std::shared_ptr<port::MessageBoxService> inner, std::function<bool()> deferHere)
        : m_inner(std::move(inner)), m_deferHere(std::move(deferHere))
    {
    }
    ~CmDeferredBoxService() override
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    int show(HWND owner, const std::string &text, const std::string &caption, UINT type) override
    {
        if (!m_deferHere()) {
            return Show(owner, text, caption, type);
        }
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_queue.push_back({owner, text, caption, type});
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Run(); });
        }
        m_wake.notify_all();
        return port::defaultAnswer(type);
    }

    std::shared_ptr<port::MessageBoxService> Inner() const { return m_inner; }

private:
    struct Box {
        HWND owner;
        std::string text;
        std::string caption;
        UINT type;
    };

    int Show(HWND owner, const std::string &text, const std::string &caption, UINT type)
    {
        if (m_inner)
            return m_inner->show(owner, text, caption, type);
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        return port::defaultAnswer(type);
    }

    void Run()
    {
        std::unique_lock<std::mutex> g(m_lock);
        for (;;) {
            m_wake.wait(g, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            Box box = std::move(m_queue.front());
            m_queue.pop_front();
            g.unlock();
            Show(box.owner, box.text, box.caption, box.type);
            g.lock();
        }
    }

    std::shared_ptr<port::MessageBoxService> m_inner;
    std::function<bool()> m_deferHere;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Box> m_queue;
    std::thread m_thread;
    bool m_quit = false;
};

CQvCmCommunicationMng &CQvCmCommunicationMng::Instance()
{
    auto &slot = InstanceSlot();
    if (!slot)
        slot = std::make_unique<CQvCmCommunicationMng>();
    return *slot;
}

void CQvCmCommunicationMng::ReplaceInstance(std::unique_ptr<CQvCmCommunicationMng> manager)
{
    InstanceSlot() = std::move(manager);
}

CQvCmCommunicationMng::CQvCmCommunicationMng(CmManagerEnvironment environment) : m_env(std::move(environment))
{
    m_context = new CQvCmLinkContext;
    m_context->endian = LoadLinkEndian(ProgramPath("SysFile\\Orvelin.ini"));
    m_transfer = new CQvCmTransferThread;
    m_context->reportLoss = [this](QVUNITINF *unit, CQvCmConnection *connection) {
        NotifyConnectionLost(unit != nullptr ? unit->hUnit : nullptr,
                             connection != nullptr ? connection->GetLogicInfo()->hConnection : nullptr);
    };
    if (m_env.useUsbEncoder) {
        m_encoder = new CQvCmUsbEncoder;
        m_context->encoder = m_encoder;
    }

    CmCompositionEnvironment ce;
    ce.makeLink = [this, make = UnitLinkFactory(*m_context)](CmLinkKind kind, QVUNITINF *unit, uint32_t logicId,
                                                               const CmEndpoint &endpoint) {
        CmEndpoint moved = endpoint;
        if (m_env.moveEndpoint)
            m_env.moveEndpoint(moved);
        return make(kind, unit, logicId, moved);
    };
    if (m_env.hostAddresses)
        ce.addresses = m_env.hostAddresses;
    ce.filterMode = [this] { return m_filterMode.load(); };
    ce.programDir = m_env.programDir;
    ce.sleep = [this](unsigned ms) { Sleep(ms); };
    ce.closeUsb = [] { UcIfDisconnect(0); };
    m_composition = std::make_unique<CQvCmComposition>(std::move(ce));
}

CQvCmCommunicationMng::~CQvCmCommunicationMng()
{
    StopTimer();
    if (m_runningTime.joinable()) {
        {
            std::lock_guard<std::mutex> g(m_runningTimeLock);
            m_runningTimeStop = true;
        }
        m_runningTimeWake.notify_all();
        m_runningTime.join();
    }
    m_transfer->Stop();
    m_composition->DisconnectAll();
    m_composition.reset();
    FreeReconnectHandles();
    delete m_transfer;
    delete m_context;
    delete m_encoder;
    if (m_boxes) {
        auto current = port::setMessageBoxService(m_boxes->Inner());
        if (current != m_boxes)
            port::setMessageBoxService(current);
    }
}

std::string CQvCmCommunicationMng::ProgramPath(const std::string &relative) const
{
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
    if (m_created)
        return 0;
    m_flags = flags;
    const std::string ini = ProgramPath("SysFile\\Orvelin.ini");
    if (flags != 0) {
        for (const char *folder : {"ModuleAppDll", "ExtendDll", "SysFile", "Log", "Tmp"}) {
            std::error_code ec;
            std::filesystem::create_directories(ProgramPath(folder), ec);
        }
        CQvLog *log = CQvLog::GetInstance();
        unsigned long bits = 0;
        if (port::profileInt(ini, "Log", "EnableOperationLog", 0) != 0)
            bits |= 1;
        if (port::profileInt(ini, "Log", "EnableExceptionLog", 0) != 0)
            bits |= 2;
        if (port::profileInt(ini, "Log", "EnableDebugLog", 0) != 0)
            bits |= 4;
        log->SetLogLimit(static_cast<unsigned long>(port::profileInt(ini, "Log", "MaxLog", 1000)));
        log->SetOutputType(bits);
        const std::string logDir = ProgramPath("Log") + "/";
        log->SetOutputDir(logDir.c_str());
        if (bits != 0)
            log->Open();
        log->OperationLog("Log initialized finish.(Communication)", kSource, __LINE__);
    }

    m_context->sendTimeoutMs = static_cast<uint32_t>(
        port::profileInt(ini, "Communication", "SendTimeout", static_cast<int>(m_context->sendTimeoutMs)));
    m_context->receiveTimeoutMs = static_cast<uint32_t>(
        port::profileInt(ini, "Communication", "ReceiveTimeout", static_cast<int>(m_context->receiveTimeoutMs)));
    std::string onError = port::profileString(ini, "Communication", "OnErrorDisconnect", "TRUE");
    if (onError.size() > 4)
        onError.resize(4);
    m_context->onErrorDisconnect = port::namesEqualNoCase(onError, "TRUE") ? 1 : 0;
    m_context->createFlags = flags;

    if (!CQvCmICMP::LoadIcmp())
        return QV_CM_NO_ICMP;

    if (!m_boxes) {
        m_boxes = std::make_shared<CmDeferredBoxService>(
            port::setMessageBoxService(nullptr),
            [this] { return std::this_thread::get_id() == m_timerThreadId.load(); });
        port::setMessageBoxService(m_boxes);
    }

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
    if (m_flags != 0) {
        CQvLog *log = CQvLog::GetInstance();
        log->OperationLog("Log closed.(Communication)", kSource, __LINE__);
        log->Close();
    }
    FreeReconnectHandles();
    if (m_boxes) {
        auto current = port::setMessageBoxService(m_boxes->Inner());
        if (current != m_boxes)
            port::setMessageBoxService(current);  // someone else's service came after ours: keep it
        m_boxes.reset();
    }
    m_created = 0;
    return 0;
}

int CQvCmCommunicationMng::SetConnectionLost(QVCONNECTIONLOSTPROC callback, int32_t value)
{
    std::lock_guard<std::mutex> g(m_callbackLock);
    m_callback = callback;
    m_callbackValue = value;
    return 0;
}

int CQvCmCommunicationMng::SetUnitFilterMode(int mode)
{
    m_filterMode = mode;
    return 0;
}

// A connection's loss reaches the callback once: the error paths of one
// failure (the socket, the exchange, the error disconnect) may each report
// it. A reconnect or a new connect arms the report again. Reports without a
// connection (the USB devices) are passed on every time.
void CQvCmCommunicationMng::NotifyConnectionLost(HQVUNIT unit, HQVCONNECTION connection)
{
    QVCONNECTIONLOSTPROC callback = nullptr;
    int32_t value = 0;
    {
        std::lock_guard<std::mutex> g(m_callbackLock);
        if (connection != nullptr && !m_reported.insert(connection).second)
            return;
        callback = m_callback;
        value = m_callbackValue;
    }
    if (connection == nullptr)
        unit = nullptr;
    if (callback != nullptr)
        callback(unit, connection, value);
}

// ---- connect and disconnect --------------------------------------------------

void CQvCmCommunicationMng::TakeDown()
{
    StopTimer();
    Sleep(100);
    m_transfer->Stop();
    m_composition->DisconnectAll();
}

bool CQvCmCommunicationMng::KeyDriverRunning()
{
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
    const bool driverRan = KeyDriverRunning();
    bool driverStopped = true;
    if (driverRan) {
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
        std::lock_guard<std::mutex> g(m_callbackLock);
        m_reported.clear();
    }
    if (driverStopped) {
        if (m_composition->Build() == 0) {
            if (m_transfer->Start((m_flags & 128u) != 0 ? 1 : 0))
                StartTimer();
        }
    } else {
        CQvLog::GetInstance()->ExceptionLog(std::runtime_error("The key driver did not end; units not connected."),
                                            kSource, __LINE__);
    }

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
    TakeDown();
    return 0;
}

int CQvCmCommunicationMng::UnitDisconnect(HQVUNIT unit) { return m_composition->DisconnectUnit(unit); }

int CQvCmCommunicationMng::ConnectionDisconnect(HQVCONNECTION connection)
{
    return m_composition->DisconnectConnection(connection);
}

int CQvCmCommunicationMng::ConnectionReconnect(HQVCONNECTION connection)
{
    const int r = m_composition->ReconnectConnection(connection);
    if (r == 0) {
        std::lock_guard<std::mutex> g(m_callbackLock);
        m_reported.erase(connection);
    }
    StartTimer();
    return r;
}

// ---- lookups -----------------------------------------------------------------

CQvCmConnection *CQvCmCommunicationMng::FindConnection(const void *handle)
{
    auto *link = dynamic_cast<CQvCmConnectionLink *>(m_composition->FindConnection(handle));
    return link != nullptr ? &link->Connection() : nullptr;
}

CQvCmConnection *CQvCmCommunicationMng::FindSlotConnection(const void *slotOrChannel)
{
    auto *link = dynamic_cast<CQvCmConnectionLink *>(m_composition->FindConnectionOfSlot(slotOrChannel));
    return link != nullptr ? &link->Connection() : nullptr;
}

bool CQvCmCommunicationMng::FindChannelTarget(const void *channel, CQvCmConnection *&connection, uint32_t &module,
                                              uint32_t &channelId)
{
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
    if (m_timer.joinable())
        return true;
    {
        std::lock_guard<std::mutex> g(m_timerLock);
        m_timerStop = false;
    }
    try {
        m_timer = std::thread([this] { TimerLoop(); });
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

void CQvCmCommunicationMng::StopTimer()
{
    if (!m_timer.joinable())
        return;
    {
        std::lock_guard<std::mutex> g(m_timerLock);
        m_timerStop = true;
    }
    m_timerWake.notify_all();
    m_timer.join();
    m_timerThreadId = std::thread::id{};
}

void CQvCmCommunicationMng::TimerLoop()
{
    m_timerThreadId = std::this_thread::get_id();
    const auto period = std::chrono::milliseconds(m_env.tickMs);
    auto next = std::chrono::steady_clock::now() + period;
    std::unique_lock<std::mutex> g(m_timerLock);
    for (;;) {
        if (m_timerWake.wait_until(g, next, [this] { return m_timerStop; }))
            return;
        g.unlock();
        // Under the connection-set lock: a connection leaves the set before it is freed.
        m_composition->ForEachConnection([](CQvCmLink &link) { link.KeepAliveTick(); });
        g.lock();
        next += period;
        const auto now = std::chrono::steady_clock::now();
        if (next < now)
            next = now + period;  // ticks missed while a unit was slow are not run in a burst
    }
}

// ---- reconnect handles ---------------------------------------------------------

void *CQvCmCommunicationMng::CreateReconnectHandle()
{
    auto *handle = new (std::nothrow) ReconnectHandle;
    if (handle == nullptr)
        return nullptr;
    m_composition->ForEachConnection([this, handle](CQvCmLink &link) {
        QVLOGICINFO &logic = link.LogicInfo();
        for (CQvCmConnection *c : handle->connections)
            if (c->GetUnitInfo() == logic.lpUnitInfo && c->GetConnectionNumber() == logic.dwLogicID)
                return;
        auto *copy = new (std::nothrow) CQvCmConnection(*m_context, logic.lpUnitInfo, logic.dwLogicID,
                                                        link.Endpoint().address, link.Endpoint().port);
        if (copy != nullptr)
            handle->connections.push_back(copy);
    });
    m_reconnectHandles.push_back(handle);
    return handle;
}

int CQvCmCommunicationMng::IsReconnectEnabled(void *handle)
{
    auto it = std::find(m_reconnectHandles.begin(), m_reconnectHandles.end(), handle);
    if (it == m_reconnectHandles.end())
        return 0;
    for (CQvCmConnection *c : (*it)->connections) {
        c->CreatePingEvent();
        const bool answered = c->Ping(1000) == 1 && c->IsPingReplied() == 1;
        c->CloseAll();
        if (!answered)
            return 0;
    }
    return 1;
}

int CQvCmCommunicationMng::CloseReconnectHandle(void *handle)
{
    auto it = std::find(m_reconnectHandles.begin(), m_reconnectHandles.end(), handle);
    if (it == m_reconnectHandles.end())
        return 0;
    for (CQvCmConnection *c : (*it)->connections)
        delete c;
    delete *it;
    m_reconnectHandles.erase(it);
    return 1;
}

void CQvCmCommunicationMng::FreeReconnectHandles()
{
    for (ReconnectHandle *h : m_reconnectHandles) {
        for (CQvCmConnection *c : h->connections)
            delete c;
        delete h;
    }
    m_reconnectHandles.clear();
}

// ---- USB -----------------------------------------------------------------------

int CQvCmCommunicationMng::MapUsbResult(int32_t device, int32_t result, bool notify)
{
    switch (result) {
    case UC_OK:
        return QV_OK;
    case UC_ERR_ARGUMENT:
        return QV_CM_REFUSED;
    case UC_ERR_NOT_CONNECTED:
        UcIfDisconnect(device);
        if (notify)
            NotifyConnectionLost(nullptr, nullptr);
        return QV_CM_NOT_CONNECTED;
    default:
        UcIfDisconnect(device);
        if (notify)
            NotifyConnectionLost(nullptr, nullptr);
        return QV_CM_CLOSED;
    }
}

// ---- running time ----------------------------------------------------------------

bool CQvCmCommunicationMng::RunningTimeSecond(unsigned &seconds)
{
    if (++seconds < kRunningTimePeriod)
        return false;
    seconds = 0;
    return true;
}

bool CQvCmCommunicationMng::UnitOneIsRunningTimeModel()
{
    QVUNITINF *unit = m_composition->CompositeInfo()->aUnitInfo[0];
    if (unit == nullptr || m_composition->FindUnit(unit->hUnit) == nullptr || unit->lpModuleInfo == nullptr)
        return false;
    return std::strncmp(unit->lpModuleInfo->szModuleName, "Quendal", sizeof unit->lpModuleInfo->szModuleName) == 0;
}

namespace {

uint32_t ReadStoredCount(const std::string &file)
{
    const std::string text = port::profileString(file, "Quendal", "Plimsk", "0");
    char *end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || v > std::numeric_limits<uint32_t>::max())
        return 0;
    return static_cast<uint32_t>(v);
}

bool WriteStoredCount(const std::string &file, uint64_t count)
{
    return port::writeProfileString(file, "Quendal", "Plimsk", std::to_string(count));
}

} // namespace

int CQvCmCommunicationMng::ApplyRunningTime()
{
    const std::string file = ProgramPath("Plimsk.txt");
    const uint32_t count = ReadStoredCount(file);
    if (!WriteStoredCount(file, count))
        return QV_CM_GENERAL;
    if (count == 0)
        return 0;
    // The unit's counter is reached only through the sub-CPU connection of
    // unit 1; without it the stored count stays for a later apply.
    if (m_composition->SubCPUConnectionOfUnit1() == nullptr)
        return QV_CM_UNIT_RESULT_1;
    return QV_CM_GENERAL;
}

int CQvCmCommunicationMng::StartPlimsk()
{
    if (!UnitOneIsRunningTimeModel())
        return QV_CM_UNIT_RESULT_3;
    const int r = ApplyRunningTime();
    if (!m_runningTime.joinable()) {
        {
            std::lock_guard<std::mutex> g(m_runningTimeLock);
            m_runningTimeStop = false;
        }
        m_runningTime = std::thread([this] { RunningTimeLoop(); });
    }
    return r;
}

int CQvCmCommunicationMng::EndPlimsk()
{
    if (!m_runningTime.joinable())
        return QV_CM_GENERAL;
    {
        std::lock_guard<std::mutex> g(m_runningTimeLock);
        m_runningTimeStop = true;
    }
    m_runningTimeWake.notify_all();
    m_runningTime.join();
    m_runningTimeStop = false;
    if (!UnitOneIsRunningTimeModel())
        return QV_CM_UNIT_RESULT_3;
    return ApplyRunningTime();
}

void CQvCmCommunicationMng::RunningTimeLoop()
{
    const std::string file = ProgramPath("Plimsk.txt");
    const auto second = std::chrono::milliseconds(m_env.runningTimeSecondMs);
    unsigned seconds = 0;
    std::unique_lock<std::mutex> g(m_runningTimeLock);
    for (;;) {
        if (m_runningTimeWake.wait_for(g, second, [this] { return m_runningTimeStop; }))
            return;
        if (!RunningTimeSecond(seconds))
            continue;
        const uint32_t count = ReadStoredCount(file);
        WriteStoredCount(file, count == std::numeric_limits<uint32_t>::max() ? count : count + 1ull);
    }
}
