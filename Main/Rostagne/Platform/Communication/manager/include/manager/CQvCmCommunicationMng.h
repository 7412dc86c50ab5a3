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
// tick. The library opens no dialog: an error disconnect's message goes to
// the registered box callback, told whether its thread may wait for the user
// (never the timer thread).
//
// Its parts by concern: the log set-up (CmManagerLog), the keep-alive timer
// (CmKeepAliveTimer), the reconnect handles (CmReconnectHandles), the USB
// result map (CmUsbResults) and the running-time count (CmRunningTime).
#pragma once

#include "CmIf.h" // the callback types
#include "QvCmRecords.h"
#include "session/CmAddressPlan.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CQvCmComposition;
class CQvCmConnection;
class CQvCmTransferThread;
class CQvCmEncoderReader;
struct CQvCmLinkContext;
struct CmDisconnectBox;
class CmKeepAliveTimer;
class CmReconnectHandles;
class CmRunningTime;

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

class CQvCmCommunicationMng
{
  public:
    static constexpr int kKeyDriverPolls = 50;
    static constexpr unsigned kKeyDriverPollMs = 100;
    static constexpr unsigned kRunningTimePeriod = 600; // seconds per stored count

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
    int SetDisconnectBox(QVDISCONNECTBOXPROC callback, int32_t value);
    int Connect();
    int Disconnect();
    int UnitDisconnect(HQVUNIT unit);
    int ConnectionDisconnect(HQVCONNECTION connection);
    int ConnectionReconnect(HQVCONNECTION connection);
    int SetUnitFilterMode(int mode);
    // A lost connection (null for a USB device), with the error disconnect's
    // message when the failure asks for one: the box callback gets it first,
    // then the loss callback, which hears of a connection once.
    void NotifyConnectionLost(HQVUNIT unit, HQVCONNECTION connection, const CmDisconnectBox *box = nullptr);

    void *CreateReconnectHandle();
    int IsReconnectEnabled(void *handle);
    int CloseReconnectHandle(void *handle);

    bool StartTimer();
    void StopTimer();
    bool TimerRunning() const;

    // USB result mapping of the data and program calls (device 0 or 1).
    int MapUsbResult(int32_t device, int32_t result, bool notify);

    int StartPlimsk();
    int EndPlimsk();
    // One second of the running-time count: true when a stored count is due.
    static bool RunningTimeSecond(unsigned &seconds);

    bool IsCreated() const { return m_created != 0; }
    uint32_t CreateFlags() const { return m_flags; }
    CQvCmComposition &Composition() { return *m_composition; }
    CQvCmTransferThread *TransferThread() { return m_transfer.get(); }
    CQvCmLinkContext &LinkContext() { return *m_context; }
    // The unit connection behind a connection handle, or null.
    CQvCmConnection *FindConnection(const void *handle);
    // The connection, module number and channel number of a channel, or false.
    bool FindChannelTarget(const void *channel, CQvCmConnection *&connection, uint32_t &module,
                           uint32_t &channelId);
    // The connection of a slot (or a channel's slot), or null.
    CQvCmConnection *FindSlotConnection(const void *slotOrChannel);
    // The first logic-board connection of unit 1, or null.
    CQvCmConnection *UnitOneLogicBoardConnection();
    std::string ProgramPath(const std::string &relative) const;

  private:
    void TakeDown();
    void Sleep(unsigned ms);
    bool KeyDriverRunning();
    bool StartKeyDriver(const std::vector<std::string> &args);
    bool UnitOneIsRunningTimeModel();
    int ApplyRunningTime();

    CmManagerEnvironment m_env;
    uint32_t m_flags = 0;
    int m_created = 0;
    std::unique_ptr<CQvCmLinkContext> m_context;
    std::unique_ptr<CQvCmEncoderReader> m_encoder;
    std::unique_ptr<CQvCmTransferThread> m_transfer;
    // Declared before the composition, so that a late loss report of a link
    // being freed still finds the timer it asks about.
    std::unique_ptr<CmKeepAliveTimer> m_timer;
    std::unique_ptr<CQvCmComposition> m_composition;
    std::unique_ptr<CmReconnectHandles> m_reconnectHandles;
    std::unique_ptr<CmRunningTime> m_runningTime;

    std::mutex m_callbackLock;
    QVCONNECTIONLOSTPROC m_callback = nullptr;
    int32_t m_callbackValue = 0;
    QVDISCONNECTBOXPROC m_boxCallback = nullptr;
    int32_t m_boxCallbackValue = 0;
    std::set<const void *> m_reported; // connections whose loss was reported
    std::atomic<int> m_filterMode{1};
};
