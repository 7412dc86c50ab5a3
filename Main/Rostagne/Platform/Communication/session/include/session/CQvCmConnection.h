// One TCP connection to one controller of a hardware unit: the exchange of
// one request and its response under the connection's locks, the keep-alive
// tick, the error disconnect with its loss report, and every module command
// and large-data procedure of the unit link.
//
// Locks, always taken in this order: the keep-alive lock, the exchange lock,
// the socket's own lock. Commands that need several receives hold the
// exchange lock across all of them, so no other frame can come in between.
#pragma once

#include "codec/ByteIo.h"
#include "session/CQvCmLinkContext.h"
#include "transport/CQvCmICMP.h"
#include "transport/CQvCmSocket.h"

#include "port/sync.h"

#include "QvCmRecords.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CQvCmTransferThread;
class CmFramePair;

// How one request/response exchange runs.
enum class CmExchangeMode {
    Command,   // a command: the normal receive time-out
    KeepAlive, // the keep-alive tick's: skipped while keep-alive is off
    LongWait,  // the long receive time-out (last chunk of a long large-data write)
};

class CQvCmConnection
{
  public:
    CQvCmConnection(CQvCmLinkContext &context, QVUNITINF *unit, uint32_t number, const uint8_t address[4],
                    uint16_t port);
    virtual ~CQvCmConnection();
    CQvCmConnection(const CQvCmConnection &) = delete;
    CQvCmConnection &operator=(const CQvCmConnection &) = delete;

    virtual int Ping(uint32_t timeoutMs);
    virtual int IsPingReplied();
    // 1 connect under way; 0 not started; 1202 no socket made.
    virtual int Open();
    virtual int WaitConnect(uint32_t timeoutMs);
    virtual void Disconnect(int bMainOnly);
    virtual int Accept();
    virtual int Send(const void *buffer, std::size_t length, uint32_t timeoutMs, std::size_t &sent);
    virtual int Receive(void *buffer, std::size_t length, uint32_t timeoutMs, std::size_t &received);
    virtual int ReadModuleInfo();
    virtual int KeepAlive();

    // One request, one response of known length.
    int Exchange(const uint8_t *request, std::size_t requestLength, uint8_t *response,
                 std::size_t responseLength, CmExchangeMode mode = CmExchangeMode::Command);
    int Exchange(CmFramePair &frames, CmExchangeMode mode = CmExchangeMode::Command);
    // Reads bytes that came after a complete response (exchange lock held).
    void DrainSurplus(std::string_view name);
    int CreatePingEvent();
    void CloseAll();
    int ForceKeepAlive();
    void ClearKeepAliveCount();
    void ListModuleInfo(std::vector<QVMODULEINFO *> &list);

    QVLOGICINFO *GetLogicInfo() { return &m_logicInfo; }
    uint32_t GetConnectionNumber() const { return m_logicInfo.dwLogicID; }
    QVUNITINF *GetUnitInfo() const { return m_logicInfo.lpUnitInfo; }
    const uint8_t *GetAddress() const { return m_address; }
    uint16_t GetPort() const { return m_port; }
    int GetKeepAliveCount();
    int IsKeepAliveEnabled();

    // Module commands. Names are 10 bytes, object names 64; outputs are
    // written only when the result is 0.
    int WriteModuleName(uint32_t module, const uint8_t name[10]);
    int ReadModuleName(uint32_t module, uint8_t name[10]);
    int WriteModuleSerialNumber(uint32_t module, const uint8_t serial[10]);
    int ReadModuleSerialNumber(uint32_t module, uint8_t serial[10]);
    int WriteModuleOption(uint32_t value1, uint32_t value2, uint32_t value3);
    int ReadModuleAllOption(uint32_t module, QVOPTIONINFO options[10]);
    int WriteModuleMACAddress(const uint8_t mac[6]);
    int ReadModuleMACAddress(uint8_t mac[6]);
    int ClearModuleCustomizeHistory(uint32_t module, uint16_t fpgaNumber);
    int SetModuleMode(uint32_t mode);
    int ResetModule();
    int SetDipSW(uint32_t module, const uint16_t words[3]);
    int GetDipSW(uint32_t module, uint16_t words[3]);
    int SetHardwereVersion(uint32_t module, uint32_t index, const uint8_t version[3]);
    int GetHardwereVersion(uint32_t module, uint32_t index, uint8_t version[3]);
    int SetFPGAType(const uint8_t first[4], const uint8_t second[16]);
    int SetObjectName(uint32_t number1, uint32_t kind, uint32_t number2, const uint8_t name[64]);
    int ReadObjectName(uint32_t number1, uint32_t kind, uint32_t number2, uint8_t name[64]);
    int WriteItems(uint32_t module, uint32_t channel, uint32_t count, QVPARAMITEM *items);
    int ReadItems(uint32_t module, uint32_t channel, uint32_t count, QVPARAMITEM *items);
    int WriteData(uint32_t module, uint32_t channel, uint32_t count, const QVDATAITEM *items);
    int ReadData(uint32_t module, uint32_t channel, uint32_t count, QVDATAITEM *items);
    int ReadDataEx(uint32_t module, uint32_t count, const QVDATAITEM *request, uint32_t *resultCount,
                   QVDATAITEM *result);
    int ReadMeasureData(uint32_t module, uint32_t count, const QVMEASUREREQUEST *request,
                        uint32_t *resultCount, QVMEASURERESULT *result);
    int ReadMonitorData(uint32_t *count, QVMONITORITEM *items);
    int WriteModuleIO(uint32_t address, uint32_t value);
    int ReadModuleIO(uint32_t address, uint32_t *value);
    int GetModuleRuntime(uint32_t index, uint32_t *value);
    int ResetModuleRuntime(uint32_t index);
    int OperateModule(uint32_t operation, uint32_t *value);
    int InstructOperationList(uint32_t count, QVOPERATIONITEM *items);

    // Large data over the main port (run by the transfer worker).
    void LargeDataWrite(QVLARGEDATAREQUEST *request, CQvCmTransferThread *worker, port::Event &cancel);
    void LargeDataRead(QVLARGEDATAREQUEST *request, CQvCmTransferThread *worker, port::Event &cancel);
    static void ReportTransfer(QVLARGEDATAREQUEST *request, int result, uint32_t total, uint32_t done,
                               CQvCmTransferThread *worker);

    static constexpr std::array<const char *, 4> kLongTimeoutModels{"Dastrelm", "Vorrinax", "Pelvorin",
                                                                    "Keltravo"};

  protected:
    // Hands the loss (and the error disconnect's message, if any) to the manager.
    void ReportLoss(const CmDisconnectBox *box = nullptr);
    // Closes the link and reports the loss with "Connection Disconnect." and `caption`.
    void ErrorDisconnect(const std::string &caption);
    void LogDebug(const std::string &text);
    void LogOperation(const std::string &text);
    bool DebugOn() const { return m_logDebug; }
    std::string AddressText(const char *format) const;
    std::vector<std::unique_ptr<QVMODULEINFO>> &ModuleRecords() { return m_modules; }

    CQvCmLinkContext &m_context;

  private:
    // A command whose request and response lengths are fixed by the command
    // table: the body written after the header, the reply read on success.
    int FixedExchange(uint32_t command, const std::function<void(CmByteWriter &)> &body,
                      const std::function<void(CmByteReader &)> &reply);
    int ItemExchange(uint32_t command, uint32_t module, uint32_t channel, uint32_t count, QVPARAMITEM *items,
                     bool write);
    void FillEncoderEntry(QVMODULEINFO &record);
    void DumpModuleRecord(std::size_t index, const QVMODULEINFO &record);
    bool UseLongTimeout(const QVLARGEDATAREQUEST &request) const;

    uint8_t m_address[4];
    uint16_t m_port;
    QVLOGICINFO m_logicInfo{};
    CQvCmICMP m_ping;
    CQvCmSocket m_socket;
    std::vector<std::unique_ptr<QVMODULEINFO>> m_modules;
    // Atomics, so that an exchange (holding the exchange lock) can clear the
    // count and a disconnect switch keep-alive off without the keep-alive
    // lock, which is only ever taken before the exchange lock.
    std::atomic<int> m_keepAliveCount{0};
    port::CriticalSection m_exchangeLock;
    port::CriticalSection m_keepAliveLock;
    std::atomic<int> m_keepAliveEnabled{1};
    bool m_logDebug = false;
    bool m_logOperation = false;
    bool m_logException = false;
    std::atomic<int> m_forcedKeepAlive{0};
};
