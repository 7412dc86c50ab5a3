/*
 * Runs one socket link to a unit as paired request and response frames. Open, WaitConnect and
 * Accept bring it up in that order, and Accept succeeds only once module records are held.
 * Exchange keeps m_exchangeLock from the first byte sent to the last byte received, so two threads
 * cannot mix up their replies. m_keepAliveLock covers the decision to send a keep-alive and is
 * taken before the exchange lock. A broken link goes through Disconnect and then ReportLoss, which
 * tells the owner through the context's callback.
 */
#include "session/CQvCmConnection.h"

#include "CmFramePair.h"
#include "CmHexDump.h"

#include "codec/Frame.h"
#include "codec/ModuleRecord.h"

#include "CQvLog.h"
#include "QvText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{

const char kSource[] = "Main\\Rostagne\\Platform\\Communication\\CQvCmConnection";

using qvtext::Format;

std::string Hex(const uint8_t *bytes, std::size_t n)
{
    return CmHexDump(bytes, n);
}

} // namespace

CQvCmConnection::CQvCmConnection(CQvCmLinkContext &context, QVUNITINF *unit, uint32_t number,
                                 const uint8_t address[4], uint16_t port)
    : m_context(context), m_port(port)
{
    std::memcpy(m_address, address, 4);
    m_logicInfo.dwLogicID = number;
    // The handle is this object's own address. The transfer worker casts a request's hConnection
    // back to CQvCmConnection, so the object must outlive the requests that carry its handle.
    m_logicInfo.hConnection = reinterpret_cast<HQVCONNECTION>(this);
    m_logicInfo.lpUnitInfo = unit;
    if (CQvLog *log = CQvLog::GetInstance()) {
        // The output bits are read once, so a later change of the log's settings does not reach
        // this connection.
        const unsigned long bits = log->GetOutputType();
        m_logDebug = (bits & CQvLog::OUTPUT_DEBUG) != 0;
        m_logOperation = (bits & CQvLog::OUTPUT_OPERATION) != 0;
        m_logException = (bits & CQvLog::OUTPUT_EXCEPTION) != 0;
    }
}

CQvCmConnection::~CQvCmConnection() = default;

void CQvCmConnection::LogDebug(const std::string &text)
{
    if (m_logDebug)
        CQvLog::GetInstance()->DebugLog(text.c_str(), kSource, 0);
}

void CQvCmConnection::LogOperation(const std::string &text)
{
    if (m_logOperation)
        CQvLog::GetInstance()->OperationLog(text.c_str(), kSource, 0);
}

std::string CQvCmConnection::AddressText(const char *format) const
{
    // The format must take the four address bytes first and the port last; the ping message simply
    // leaves the port out.
    return Format(format, m_address[0], m_address[1], m_address[2], m_address[3], m_port);
}

int CQvCmConnection::Ping(uint32_t timeoutMs)
{
    return m_ping.SendPing(m_address, timeoutMs);
}

int CQvCmConnection::IsPingReplied()
{
    const int replied = m_ping.WaitPingReply();
    if (replied)
        LogDebug(AddressText("Ping Reply : %d.%d.%d.%d"));
    return replied;
}

int CQvCmConnection::Open()
{
    if (!m_socket.Create())
        return QV_CM_NO_SOCKET;
    // This only begins the connect, so WaitConnect has to follow before anything is exchanged.
    return m_socket.StartConnect(m_address, m_port);
}

int CQvCmConnection::WaitConnect(uint32_t timeoutMs)
{
    if (!m_socket.WaitConnect(timeoutMs))
        return 0;
    {
        // Taking the lock keeps this switch from falling between the flag test and the lock
        // handover of a keep-alive in Exchange.
        port::CriticalSectionGuard g(m_keepAliveLock);
        m_keepAliveEnabled = 1;
    }
    LogDebug(AddressText("Socket Connected  : %d.%d.%d.%d(%d)"));
    return 1;
}

void CQvCmConnection::Disconnect(int /*bMainOnly*/)
{
    // The flag goes down before the socket closes, so a keep-alive that fails because of this
    // close finds itself disabled and raises no error report. Neither lock is taken, so the call
    // does not wait for a running exchange.
    m_keepAliveEnabled.store(0);
    m_socket.CloseSocket();
    m_socket.Close();
    std::this_thread::yield();
}

int CQvCmConnection::Accept()
{
    if (ReadModuleInfo() != QV_OK)
        return 0;
    LogDebug(AddressText("QINITIAL Accept : %d.%d.%d.%d(%d)"));
    // A unit that answers correctly but lists no modules is refused.
    if (m_modules.empty())
        return 0;
    ClearKeepAliveCount();
    return 1;
}

void CQvCmConnection::ReportLoss(const CmDisconnectBox *box)
{
    if (m_context.reportLoss)
        m_context.reportLoss(m_logicInfo.lpUnitInfo, this, box);
}

void CQvCmConnection::ErrorDisconnect(const std::string &caption)
{
    // The link is already closed when the owner hears of the loss.
    Disconnect(0);
    // The report runs on this thread with the exchange lock held: a top that
    // shows the message at once keeps every other exchange of the link
    // waiting until it is closed.
    const CmDisconnectBox box{"Connection Disconnect.", caption.c_str()};
    // The box and the caption it points to last only for this call, so a receiver that shows the
    // message later must copy the text.
    ReportLoss(&box);
}

int CQvCmConnection::Send(const void *buffer, std::size_t length, uint32_t timeoutMs, std::size_t &sent)
{
    sent = 0;
    // A missing socket is only returned as an error. A send that fails on an open socket also
    // closes the link and reports the loss.
    if (!m_socket.IsOpen())
        return QV_CM_NOT_CONNECTED;
    const int r = m_socket.SendAll(buffer, length, timeoutMs, sent);
    if (r != QV_OK) {
        if (m_logDebug)
            LogOperation(AddressText("Connection Disconnect. [ %d.%d.%d.%d:%d ]"));
        Disconnect(0);
        ReportLoss();
    }
    return r;
}

int CQvCmConnection::Receive(void *buffer, std::size_t length, uint32_t timeoutMs, std::size_t &received)
{
    const int r = m_socket.ReceiveAll(buffer, length, timeoutMs, received);
    // Only a closed connection ends the link here. A timeout goes back to the caller, and Exchange
    // decides whether it is fatal.
    if (r == QV_CM_CLOSED) {
        if (m_logDebug)
            LogOperation(AddressText("Connection Disconnect. [ %d.%d.%d.%d:%d ]"));
        Disconnect(0);
        ReportLoss();
    }
    return r;
}

int CQvCmConnection::Exchange(CmFramePair &frames, CmExchangeMode mode)
{
    return Exchange(frames.request.data(), frames.request.size(), frames.response.data(),
                    frames.response.size(), mode);
}

// Sends the whole request, then waits for exactly responseLength bytes. ReadModuleInfo and
// LargeDataRead already hold m_exchangeLock when they call this, so that lock must allow re-entry
// by the same thread.
int CQvCmConnection::Exchange(const uint8_t *request, std::size_t requestLength, uint8_t *response,
                              std::size_t responseLength, CmExchangeMode mode)
{
    const bool keepAliveMode = mode == CmExchangeMode::KeepAlive;
    if (keepAliveMode) {
        // This lock is held until the exchange lock is won. LargeDataWrite clears the flag under
        // the same lock, so afterwards a keep-alive is either cancelled here or already ahead of
        // the transfer's first frame.
        m_keepAliveLock.enter();
        // A cancelled keep-alive counts as success and leaves the response buffer untouched.
        if (!m_keepAliveEnabled) {
            LogDebug(AddressText("KeepAlive is canceled. [ip:%d.%d.%d.%d][p:%d]"));
            m_keepAliveLock.leave();
            return QV_OK;
        }
    }
    port::CriticalSectionGuard exchange(m_exchangeLock);
    if (keepAliveMode)
        m_keepAliveLock.leave();

    const CQvEndian &e = m_context.endian;
    if (m_logDebug) {
        // The header is decoded for the log alone; the bytes sent are the request as given.
        QVPACKETHEADER h{};
        cmframe::ReadRequestHeader({request, requestLength}, e, h);
        LogDebug(Format("\nSend ::::: PaketType[%04X] BodySize[%08X] Command[%08X]", h.wPacketType,
                        h.dwBodySize, h.dwCommand) +
                 AddressText(" [ip:%d.%d.%d.%d][p:%d]\n") + "Dump ::::: " + Hex(request, requestLength));
    }
    std::size_t sent = 0;
    int r = Send(request, requestLength, m_context.sendTimeoutMs, sent);
    if (r != QV_OK)
        return r;
    // The count is checked apart from the return code, so a partly sent frame is not followed by a
    // wait for its reply.
    if (sent < requestLength)
        return QV_CM_SHORT_SEND;

    std::size_t received = 0;
    r = Receive(response, responseLength,
                mode == CmExchangeMode::LongWait ? m_context.longReceiveTimeoutMs
                                                 : m_context.receiveTimeoutMs,
                received);
    // The dump is built before the result is tested, so a partial response also reaches the log.
    const std::string dump = m_logDebug ? "Dump ::::: " + Hex(response, received) : std::string();
    if (r != QV_OK) {
        LogDebug((r == QV_CM_TIMEOUT ? "\nReceive :: Timeout...\n" : "\nReceive :: Error...\n") + dump);
        // A keep-alive that was switched off while it waited must not raise an error. This also
        // covers a closed socket: Receive has then already run Disconnect, which clears the flag,
        // and reported the loss.
        const bool disabledMeanwhile = keepAliveMode && m_keepAliveEnabled.load() == 0;
        if (m_context.onErrorDisconnect.load() && !disabledMeanwhile)
            ErrorDisconnect(r == QV_CM_TIMEOUT ? "Timeout Error" : "Socket Error");
        return r;
    }
    if (received < responseLength)
        return QV_CM_SHORT_RECEIVE;
    QVRESPONSEHEADER h{};
    cmframe::ReadResponseHeader({response, responseLength}, e, h);
    LogDebug(Format("\nReceive :: PaketType[%04X] BodySize[%08X] Command[%08X] Result[%08X]\n", h.wPacketType,
                    h.dwBodySize, h.dwCommand, static_cast<uint32_t>(h.lResult)) +
             dump);
    // A complete response shows that the link is alive even if its result is an error, so the idle
    // count restarts before the result is translated.
    ClearKeepAliveCount();
    return cmframe::ResultToError(h.lResult);
}

void CQvCmConnection::DrainSurplus(std::string_view name)
{
    // Without the lock this loop could swallow the reply another thread is waiting for.
    port::CriticalSectionGuard exchange(m_exchangeLock);
    std::vector<uint8_t> surplus;
    for (;;) {
        uint8_t b;
        std::size_t got = 0;
        // Bytes are taken singly with a timeout of 1, and the first failed read, usually a
        // timeout, ends the loop.
        if (m_socket.ReceiveAll(&b, 1, 1, got) != QV_OK)
            break;
        surplus.push_back(b);
    }
    if (surplus.empty())
        return;
    const std::string n(name);
    LogDebug(Format("%s over flow : Data[%d byte] = ", n.c_str(), static_cast<int>(surplus.size())) +
             Hex(surplus.data(), surplus.size()));
    // Surplus bytes mean the stream no longer lines up with the frames. The link is dropped if the
    // context asks for that; otherwise the bytes have been logged and discarded.
    if (m_context.onErrorDisconnect.load())
        ErrorDisconnect(n + " over flow");
}

int CQvCmConnection::CreatePingEvent()
{
    return m_ping.CreateReplyEvent() ? 0 : QV_CM_PING_EVENT_EXISTS;
}

void CQvCmConnection::CloseAll()
{
    m_socket.Close();
    m_ping.CloseReplyEvent();
}

int CQvCmConnection::ForceKeepAlive()
{
    // The flag skips only the call count in KeepAlive; the enabled flag and an open socket are
    // still required.
    m_forcedKeepAlive = 1;
    const int r = KeepAlive();
    m_forcedKeepAlive = 0;
    return r;
}

void CQvCmConnection::ClearKeepAliveCount()
{
    m_keepAliveCount.store(0);
}

int CQvCmConnection::GetKeepAliveCount()
{
    return m_keepAliveCount.load();
}

int CQvCmConnection::IsKeepAliveEnabled()
{
    return m_keepAliveEnabled.load();
}

void CQvCmConnection::ListModuleInfo(std::vector<QVMODULEINFO *> &list)
{
    list.clear();
    // The list borrows its pointers from m_modules, so they stay valid only until ReadModuleInfo
    // clears the records again.
    for (auto &m : m_modules)
        list.push_back(m.get());
}

int CQvCmConnection::KeepAlive()
{
    {
        port::CriticalSectionGuard g(m_keepAliveLock);
        if (!m_forcedKeepAlive) {
            // Calls one to four after a reset return at once and the fifth sends. Exchange resets
            // the count after each complete response, so a busy link sends no keep-alives of its
            // own.
            if (++m_keepAliveCount < 5)
                return QV_OK;
            m_keepAliveCount = 0;
        }
        // This lock is released before the exchange starts, which is why Exchange tests the flag
        // again.
        if (!m_keepAliveEnabled || !m_socket.IsOpen())
            return QV_OK;
    }
    uint32_t seconds = 10;
    const QVUNITINF *unit = m_logicInfo.lpUnitInfo;
    if (unit != nullptr && unit->lpModuleInfo != nullptr &&
        std::strncmp(unit->lpModuleInfo->szModuleName, "Orvelin", sizeof unit->lpModuleInfo->szModuleName) ==
            0)
        seconds = 300;
    // Tested last, so this flag overrides both the default of 10 and the 300 chosen by module
    // name.
    if (m_context.createFlags & 1u)
        seconds = 900;
    CmFramePair frames = CmFramePair::ForCommand(XCMD_KEEPALIVE, m_context.endian);
    frames.Body().U32(seconds);
    return Exchange(frames, CmExchangeMode::KeepAlive);
}

// ---- module information ----------------------------------------------------

void CQvCmConnection::FillEncoderEntry(QVMODULEINFO &record)
{
    // Entries 0 to 8 move up to 1 to 9 to free the first place, and the former entry 9 is lost.
    // The areas overlap, so memcpy would not do.
    std::memmove(&record.aOptionInfo[1], &record.aOptionInfo[0], 9 * sizeof(QVOPTIONINFO));
    QVOPTIONINFO &entry = record.aOptionInfo[0];
    std::memset(&entry, 0, sizeof entry);
    // The entry stays in the record even if the encoder cannot be read; the versions not reached
    // are then zero.
    entry.nOptionNumber = 99;
    CQvCmEncoderReader *encoder = m_context.encoder;
    bool ok = encoder != nullptr && encoder->Connect();
    if (ok) {
        ok = encoder->Read(0x3FF0, entry.aHardwareVersion);
        // The addresses are not in rising order: FPGA 0 is read at 0x3FD0, 1 at 0x3FE0 and 2 at
        // 0x3FC0. The first failed read ends the loop.
        const uint32_t addresses[3] = {0x3FD0, 0x3FE0, 0x3FC0};
        for (int i = 0; ok && i < 3; ++i) {
            entry.aFPGAInfo[i].nFPGANumber = static_cast<uint16_t>(i);
            ok = encoder->Read(addresses[i], entry.aFPGAInfo[i].aFPGAVersion);
        }
    }
    if (!ok)
        LogOperation("Rotary Encoder USB Connection failed.");
    // Disconnect is called even after a failed Connect or Read, so an encoder that exists is
    // released on every path.
    if (encoder != nullptr)
        encoder->Disconnect();
}

void CQvCmConnection::DumpModuleRecord(std::size_t index, const QVMODULEINFO &m)
{
    // Leaving early avoids building a long text that would not be logged.
    if (!m_logOperation)
        return;
    // Prints n entries as aligned columns, one row per field; it serves the module's own FPGAs,
    // its PLD and the FPGAs of each option.
    auto fpgaBlock = [](const char *heading, const QVFPGAINFO *f, int n) {
        std::string s = heading;
        for (int i = 0; i < n; ++i)
            s += Format("[%02d]    ", i);
        s += "\nfpga_num       : ";
        for (int i = 0; i < n; ++i)
            s += Format("%-8u", f[i].nFPGANumber);
        s += "\nfpga_ver       : ";
        for (int i = 0; i < n; ++i)
            s += Format("%02X%02X%02X  ", f[i].aFPGAVersion[0], f[i].aFPGAVersion[1], f[i].aFPGAVersion[2]);
        s += "\ncustomize_onoff: ";
        for (int i = 0; i < n; ++i)
            s += Format("%-8d", f[i].lCustomizeHistory);
        return s + "\n";
    };
    std::string s = Format("\n++++++ Module[%02d] ++++++\n", static_cast<int>(index));
    s += Format("Slot_num       : %d\nChannel_num    : %d\nNum_of_Channel : %d\n", m.lSlotNumber,
                m.lChannelNumber, m.lChannelCount);
    s += std::string("Module_name    : ") + m.szModuleName + "\n";
    s += std::string("Serial_num     : ") + m.szSerialNumber + "\n";
    s += Format("hard_ver       : %02X%02X%02X\n", m.aHardwareVersion[0], m.aHardwareVersion[1],
                m.aHardwareVersion[2]);
    s += fpgaBlock("<fpga_info>      ", m.aFPGAInfo, 7);
    s += fpgaBlock("<pld_info>       ", m.aPLDInfo, 1);
    for (int i = 0; i < 10; ++i) {
        const QVOPTIONINFO &o = m.aOptionInfo[i];
        s += Format("<opt_info[%d]>\nopt_num        : %u\nhard_ver       : %02X%02X%02X\n", i,
                    o.nOptionNumber, o.aHardwareVersion[0], o.aHardwareVersion[1], o.aHardwareVersion[2]);
        s += fpgaBlock("<opt_fpga_info>  ", o.aFPGAInfo, 4);
    }
    s += Format("dipsw          : 1[%04X] 2[%04X] 3[%04X]\n", m.aDipSW[0], m.aDipSW[1], m.aDipSW[2]);
    s += Format("boot_ver       : %02X%02X%02X\n", m.aBootVersion[0], m.aBootVersion[1], m.aBootVersion[2]);
    s += Format("app_ver        : %02X%02X%02X\n", m.aApplicationVersion[0], m.aApplicationVersion[1],
                m.aApplicationVersion[2]);
    s += Format("mac_adr        : %02X%02X%02X%02X%02X%02X\n", m.aMacAddress[0], m.aMacAddress[1],
                m.aMacAddress[2], m.aMacAddress[3], m.aMacAddress[4], m.aMacAddress[5]);
    s += Format("ip_adr         : %08X", m.ulIPAddress);
    LogOperation(s);
}

int CQvCmConnection::ReadModuleInfo()
{
    // Held over the reply and all records, because the records follow the reply as plain data and
    // another frame in between would break the sequence.
    port::CriticalSectionGuard exchange(m_exchangeLock);
    const CQvEndian &e = m_context.endian;
    CmFramePair frames = CmFramePair::ForCommand(XCMD_MODULEINFO, e);
    int r = Exchange(frames);
    if (r != QV_OK)
        return r;
    const uint32_t count = frames.Reply().U32();
    // The old records go only after a good reply. If a later record fails, those read so far stay
    // in the list.
    m_modules.clear();
    std::vector<uint8_t> raw(cmframe::AnnouncedRecordSize(XCMD_MODULEINFO));
    for (uint32_t i = 0; i < count; ++i) {
        std::size_t got = 0;
        r = Receive(raw.data(), raw.size(), m_context.receiveTimeoutMs, got);
        if (r != QV_OK)
            return r;
        if (got < raw.size())
            return QV_CM_SHORT_RECEIVE;
        auto record = std::make_unique<QVMODULEINFO>();
        cmrecord::ReadModuleRecord(raw, e, *record);
        DumpModuleRecord(i, *record);
        // For slot 70 the encoder's versions come from a separate reader, not from the unit's
        // record.
        if (record->lSlotNumber == 70)
            FillEncoderEntry(*record);
        m_modules.push_back(std::move(record));
    }
    ClearKeepAliveCount();
    uint8_t discard[128];
    std::size_t got = 0;
    // Takes up to 128 bytes that are already waiting, without a timeout, so they are not read as
    // the start of the next reply. The result does not matter.
    m_socket.ReceiveSome(discard, sizeof discard, 0, got);
    return QV_OK;
}
