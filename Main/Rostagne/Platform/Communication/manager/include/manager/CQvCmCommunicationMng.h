// The communication manager: the one object behind every CmIf export. It
// reads the communication settings, owns the composition, the large-data
// worker and the reconnect handles, stops the front-panel key driver while
// it connects, drives the once-a-second keep-alive of every connection from
// its timer thread, reports a lost connection once to the registered
// callback, maps the USB results and counts the running time.
//
// Threads: the lifetime calls run on the caller's thread and must not
// overlap. The timer thread walks the connections under the composition's
// connection-set lock, so a disconnect never frees a connection under a
// tick. A message box asked for on the timer thread is handed to a box
// thread and never shown while the tick holds a connection's locks.
#pragma once

#include "QvCmRecords.h"
#include "session/CmAddressPlan.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CQvCmComposition;
class CQvCmConnection;
class CQvCmTransferThread;
class CQvCmEncoderReader;
struct CQvCmLinkContext;
class CmDeferredBoxService;

typedef int32_t (*QVCONNECTIONLOSTPROC)(HQVUNIT unit, HQVCONNECTION connection, int32_t value);

// What the manager takes from its surroundings; tests replace parts of it.
struct CmManagerEnvironment {
    // Folder holding SysFile\, Selector.ini and Plimsk.txt; empty: the program folder.
    std::string programDir;
    // The PC's addresses for the address plan; empty: the system's.
    CmAddressProvider hostAddresses;
    // Moves a planned endpoint elsewhere (tests: to ephemeral ports); empty: none moved.
    std::function<void(CmEndpoint &endpoint)> moveEndpoint;
    // True while the key driver runs; empty: the process list.
    std::function<bool()> keyDriverRunning;
    // Sleeps; empty: a real sleep.
    std::function<void(unsigned ms)> sleep;
    // The keep-alive period in ms (1000).
    unsigned tickMs = 1000;
    // The length of one running-time second in ms (1000).
    unsigned runningTimeSecondMs = 1000;
    // Reads the rotary encoder over USB for the own module record (true).
    bool useUsbEncoder = true;
};

class CQvCmCommunicationMng {
public:
    static constexpr int kKeyDriverPolls = 50;
    static constexpr unsigned kKeyDriverPollMs = 100;
    static constexpr unsigned kRunningTimePeriod = 600;  // seconds per stored count

    explicit CQvCmCommunicationMng(CmManagerEnvironment environment = {});
    virtual ~CQvCmCommunicationMng();
    CQvCmCommunicationMng(const CQvCmCommunicationMng &) = delete;
    CQvCmCommunicationMng &operator=(const CQvCmCommunicationMng &) = delete;

    // The process's manager (made on first use).
    static CQvCmCommunicationMng &Instance();
    // Puts a manager in place of the process's one (tests); null: a new default one.
    static void ReplaceInstance(std::unique_ptr<CQvCmCommunicationMng> manager);

    int Create(uint32_t flags);
    int Exit();
    int SetConnectionLost(QVCONNECTIONLOSTPROC callback, int32_t value);
    int Connect();
    int Disconnect();
    int UnitDisconnect(HQVUNIT unit);
    int ConnectionDisconnect(HQVCONNECTION connection);
    int ConnectionReconnect(HQVCONNECTION connection);
    int SetUnitFilterMode(int mode);
    void NotifyConnectionLost(HQVUNIT unit, HQVCONNECTION connection);

    void *CreateReconnectHandle();
    int IsReconnectEnabled(void *handle);
    int CloseReconnectHandle(void *handle);

    bool StartTimer();
    void StopTimer();
    bool TimerRunning() const { return m_timer.joinable(); }

    // USB result mapping of the data and program calls (device 0 or 1).
    int MapUsbResult(int32_t device, int32_t result, bool notify);

    int StartPlimsk();
    int EndPlimsk();
    // One second of the running-time count: true when a stored count is due.
    static bool RunningTimeSecond(unsigned &seconds);

    bool IsCreated() const { return m_created != 0; }
    uint32_t CreateFlags() const { return m_flags; }
    CQvCmComposition &Composition() { return *m_composition; }
    CQvCmTransferThread *TransferThread() { return m_transfer; }
    CQvCmLinkContext &LinkContext() { return *m_context; }
    // The unit connection behind a connection handle, or null.
    CQvCmConnection *FindConnection(const void *handle);
    // The connection, module number and channel number of a channel, or false.
    bool FindChannelTarget(const void *channel, CQvCmConnection *&connection, uint32_t &module, uint32_t &channelId);
    // The connection of a slot (or a channel's slot), or null.
    CQvCmConnection *FindSlotConnection(const void *slotOrChannel);
    // The first logic-board connection of unit 1, or null.
    CQvCmConnection *UnitOneLogicBoardConnection();
    std::string ProgramPath(const std::string &relative) const;
    // The thread id of the timer thread (none while it does not run).
    std::thread::id TimerThreadId() const { return m_timerThreadId.load(); }

private:
    struct ReconnectHandle {
        std::vector<CQvCmConnection *> connections;
    };

    void TakeDown();
    void TimerLoop();
    void Sleep(unsigned ms);
    bool KeyDriverRunning();
    bool StartKeyDriver(const std::vector<std::string> &args);
    bool UnitOneIsRunningTimeModel();
    int ApplyRunningTime();
    void RunningTimeLoop();
    void FreeReconnectHandles();

    CmManagerEnvironment m_env;
    uint32_t m_flags = 0;
    int m_created = 0;
    std::unique_ptr<CQvCmComposition> m_composition;
    CQvCmLinkContext *m_context = nullptr;
    CQvCmTransferThread *m_transfer = nullptr;
    CQvCmEncoderReader *m_encoder = nullptr;
    std::mutex m_callbackLock;
    QVCONNECTIONLOSTPROC m_callback = nullptr;
    int32_t m_callbackValue = 0;
    std::set<const void *> m_reported;  // connections whose loss was reported
    std::vector<ReconnectHandle *> m_reconnectHandles;
    std::atomic<int> m_filterMode{1};

    std::thread m_timer;
    std::atomic<std::thread::id> m_timerThreadId{};
    std::mutex m_timerLock;
    std::condition_variable m_timerWake;
    bool m_timerStop = false;

    std::shared_ptr<CmDeferredBoxService> m_boxes;

    std::thread m_runningTime;
    std::mutex m_runningTimeLock;
    std::condition_variable m_runningTimeWake;
    bool m_runningTimeStop = false;
};
