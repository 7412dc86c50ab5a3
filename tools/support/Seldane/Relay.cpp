/*
 * Carries blocks both ways between the unit controller and a master, and answers control requests,
 * with one worker for each link. Each worker's Open makes its link and its Transfer handles one
 * block or request, returning false when the link fails. The two data workers share BlockPasser:
 * each receives on its own socket and sends on the other's. The control worker also reaches into
 * the unit-controller worker, so that one must exist before the control worker starts and until it
 * has stopped.
 */
#include "Relay.h"

#include "port/net_interfaces.h"

#include <chrono>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

std::string Dotted(const std::array<uint8_t, 4> &a)
{
    return port::dotted(a);
}

// Accepts on `server` until an allowed master is connected: a peer outside
// the range is logged with its address and closed at once. False when the
// accept fails or the worker stops.
bool AcceptAllowed(support::ServerSocket &server, const support::LinkWorker &worker,
                   const RelaySettings &settings, RelayLog &log)
{
    while (!worker.IsStopping()) {
        if (server.ListenAccept() != support::kSocketOk)
            return false;
        const std::array<uint8_t, 4> peer = server.PeerAddress();
        if (IsAllowedMaster(settings, peer))
            return true;
        log.Write(kEvMasterRefused, Dotted(peer));
        // The refused peer must be let go before the next turn can accept another one on the same
        // server socket.
        server.Close();
    }
    return false;
}

uint32_t BigEndian32(const uint8_t *p)
{
    // Each byte is widened to unsigned before its shift, since a promoted int could not hold a top
    // byte from 0x80 up. The bytes 00 00 07 01 give 0x0701.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

} // namespace

// Passes each block that comes on one socket on to the other: up to 15000
// bytes, sent on as soon as they have come.
class Relay::BlockPasser : public support::LinkWorker
{
  public:
    // The event numbers let the shared code log either direction. The first three concern the
    // receiving link, but sent concerns the other one: NiosWorker passes kEvMasterSent there.
    struct Events {
        int connected, closed, received, sent;
    };

    // The base class gets the from socket, which Transfer then uses as m_link; the to socket is
    // the other data worker's link and is only sent on here.
    BlockPasser(support::SocketBase &from, int fromTimeoutMs, support::SocketBase &to, int toTimeoutMs,
                RelayLog &log, Events events)
        : LinkWorker(from), m_to(to), m_fromTimeout(fromTimeoutMs), m_toTimeout(toTimeoutMs), m_log(log),
          m_events(events)
    {
    }

  protected:
    bool Transfer() override
    {
        std::size_t received = 0;
        if (m_link.ReceiveSome(m_block.data(), m_block.size(), m_fromTimeout, &received) !=
            support::kSocketOk)
            return false;
        // Logged before the send, so a block that could not be passed on leaves a received entry
        // without a sent entry after it.
        OnReceived(received);
        std::size_t sent = 0;
        if (m_to.SendAll(m_block.data(), received, m_toTimeout, &sent) != support::kSocketOk)
            return false;
        OnSent(sent);
        return true;
    }

    void OnConnected() override { m_log.Write(m_events.connected); }
    void OnClosed() override { m_log.Write(m_events.closed); }
    void OnReceived(std::size_t) override { m_log.Write(m_events.received); }
    void OnSent(std::size_t) override { m_log.Write(m_events.sent); }

  private:
    support::SocketBase &m_to;
    int m_fromTimeout;
    int m_toTimeout;
    RelayLog &m_log;
    Events m_events;
    // Allocated once per worker and reused for each block; only the first received bytes are valid
    // after a receive.
    std::vector<uint8_t> m_block = std::vector<uint8_t>(kRelayBlock);
};

// Unit controller to master. Without a master the send fails, which drops
// the unit link.
class Relay::NiosWorker : public Relay::BlockPasser
{
  public:
    NiosWorker(Relay &relay)
        : BlockPasser(relay.m_nios, relay.m_settings.niosReceiveTimeout, relay.m_master,
                      relay.m_settings.masterSendTimeout, relay.m_log,
                      {kEvNiosConnected, kEvNiosClosed, kEvNiosReceived, kEvMasterSent}),
          m_relay(relay)
    {
    }
    // The worker thread calls the overrides of this class, so it must have stopped before the
    // derived part is destroyed. Stopping in a base destructor would be too late.
    ~NiosWorker() override { Stop(); }

  protected:
    // Pings until the controller answers, then connects.
    bool Open() override
    {
        const RelaySettings &s = m_relay.m_settings;
        while (!IsStopping()) {
            m_relay.m_log.Write(kEvPingSent);
            const auto sent = Clock::now();
            if (m_relay.m_pinger->echo(s.niosAddress.data(), s.niosPingTimeout)) {
                m_relay.m_log.Write(kEvPingAnswered);
                break;
            }
            m_relay.m_log.Write(kEvPingTimeout);
            // An echo that fails at once still waits its time before the next.
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
            // With a time-out of 1000 ms, an echo that fails after 200 ms is followed by a pause
            // of 800 ms, and one that used its full time by none.
            if (spent.count() < s.niosPingTimeout)
                Pause(static_cast<int>(s.niosPingTimeout - spent.count()));
        }
        // The loop ends on an answer or on a stop, so the stop is checked again before connecting.
        return !IsStopping() && m_relay.m_nios.Connect(s.niosConnectTimeout) == support::kSocketOk;
    }

  private:
    Relay &m_relay;
};

// Master to unit controller.
class Relay::MasterWorker : public Relay::BlockPasser
{
  public:
    MasterWorker(Relay &relay)
        : BlockPasser(relay.m_master, relay.m_settings.masterReceiveTimeout, relay.m_nios,
                      relay.m_settings.niosSendTimeout, relay.m_log,
                      {kEvMasterCommConnected, kEvMasterCommClosed, kEvMasterReceived, kEvNiosSent}),
          m_relay(relay)
    {
    }
    ~MasterWorker() override { Stop(); }

  protected:
    bool Open() override { return AcceptAllowed(m_relay.m_master, *this, m_relay.m_settings, m_relay.m_log); }

  private:
    Relay &m_relay;
};

class Relay::ControlWorker : public support::LinkWorker
{
  public:
    ControlWorker(Relay &relay) : LinkWorker(relay.m_control), m_relay(relay) {}
    ~ControlWorker() override { Stop(); }

  protected:
    bool Open() override
    {
        return AcceptAllowed(m_relay.m_control, *this, m_relay.m_settings, m_relay.m_log);
    }

    void OnConnected() override
    {
        // Set before the entry is written, so that the connect entry already carries this master's
        // address. The log is shared, so entries of the data workers without an address of their
        // own carry it too.
        m_relay.m_log.SetPeer(Dotted(m_relay.m_control.PeerAddress()));
        m_relay.m_log.Write(kEvMasterControlConnected);
    }

    // One request. The head is bounded by the master's receive time-out, so
    // a silent or half-open master cannot hold the only control link.
    bool Transfer() override
    {
        const RelaySettings &s = m_relay.m_settings;
        support::ServerSocket &link = m_relay.m_control;
        uint8_t head[6];
        std::size_t n = 0;
        if (link.ReceiveAll(head, sizeof head, s.masterReceiveTimeout, &n) != support::kSocketOk)
            return false;
        // The head is a two-byte kind and a four-byte length: 00 01 00 00 00 04 is kind 1 with a
        // body of 4 bytes.
        const uint16_t kind = static_cast<uint16_t>(head[0] << 8 | head[1]);
        const uint32_t length = BigEndian32(head + 2);
        uint8_t command[4] = {0, 0, 0, 0};
        int32_t result = kControlInvalid;
        if (length == 4) {
            if (link.ReceiveAll(command, sizeof command, s.masterReceiveTimeout, &n) != support::kSocketOk)
                return false;
            // The kind is checked in Handle, after the command has been read, so a request of an
            // unknown kind still has its body consumed and its command echoed.
            result = Handle(kind, BigEndian32(command));
        } else {
            m_relay.m_log.Write(kEvInvalidRequest);
            uint8_t piece[kControlDiscardPiece];
            // The unwanted body is read and dropped so that the next request starts at its own
            // head. A length of 2500 takes pieces of 1024, 1024 and 452 bytes; a length of 0 reads
            // nothing. The time-out applies to each piece, not to the whole body.
            for (uint32_t left = length; left > 0;) {
                const std::size_t take = left < sizeof piece ? left : sizeof piece;
                if (link.ReceiveAll(piece, take, s.masterReceiveTimeout, &n) != support::kSocketOk)
                    return false;
                left -= static_cast<uint32_t>(take);
            }
        }
        // The length field of 8 covers the command and the result, which with the 6 bytes of head
        // makes 14. After a request of the wrong length the command bytes are zero.
        uint8_t response[14] = {static_cast<uint8_t>(kControlResponseKind >> 8),
                                static_cast<uint8_t>(kControlResponseKind & 0xFF),
                                0,
                                0,
                                0,
                                8,
                                command[0],
                                command[1],
                                command[2],
                                command[3]};
        const uint32_t r = static_cast<uint32_t>(result);
        // Low byte first: kControlLinkDown, -5, is 0xFFFFFFFB and goes out as FB FF FF FF.
        for (int i = 0; i < 4; ++i)
            response[10 + i] = static_cast<uint8_t>(r >> (8 * i));
        if (link.SendAll(response, sizeof response, s.masterSendTimeout, &n) != support::kSocketOk)
            return false;
        m_relay.m_log.Write(kEvResponseSent);
        return true;
    }

    void OnClosed() override
    {
        m_relay.m_log.Write(kEvMasterControlClosed);
        // Reset after the close entry, which still needs the master's address.
        m_relay.m_log.SetPeer("0.0.0.0");
    }

  private:
    int32_t Handle(uint16_t kind, uint32_t command)
    {
        if (kind == kControlRequestKind && command == kControlRestartLink) {
            m_relay.m_log.Write(kEvRestartCommand);
            // The unit-controller worker then pings and connects again; its
            // flag goes down first, so a query that follows sees the link down.
            m_relay.m_niosWorker->ClearConnected();
            m_relay.m_nios.Close();
            return kControlOk;
        }
        if (kind == kControlRequestKind && command == kControlQueryLink) {
            m_relay.m_log.Write(kEvLinkQuery);
            return m_relay.m_niosWorker->IsConnected() ? kControlOk : kControlLinkDown;
        }
        m_relay.m_log.Write(kEvInvalidRequest);
        return kControlInvalid;
    }

    Relay &m_relay;
};

// The settings are copied, but the log is held by reference and the workers write to it, so it
// must outlive the relay.
Relay::Relay(const RelaySettings &settings, std::shared_ptr<port::Pinger> pinger, RelayLog &log)
    : m_settings(settings), m_pinger(std::move(pinger)), m_log(log)
{
}

Relay::~Relay()
{
    Stop();
}

bool Relay::Start()
{
    // NiosWorker::Open uses the pinger without a check, so a missing one is refused here.
    if (!m_pinger)
        return false;
    if (m_nios.SetAddress(m_settings.niosAddress, m_settings.niosPort) != support::kSocketOk ||
        m_master.SetPort(m_settings.commPort, m_settings.listenAddress) != support::kSocketOk ||
        m_control.SetPort(m_settings.controlPort, m_settings.listenAddress) != support::kSocketOk)
        return false;
    // All three workers are made before the first thread starts, because the control worker
    // follows m_niosWorker as soon as a request comes.
    m_niosWorker = std::make_unique<NiosWorker>(*this);
    m_masterWorker = std::make_unique<MasterWorker>(*this);
    m_controlWorker = std::make_unique<ControlWorker>(*this);
    // The first failure skips the remaining starts, so Stop has to deal with workers that never
    // ran as well as running ones.
    if (m_niosWorker->Start() && m_masterWorker->Start() && m_controlWorker->Start())
        return true;
    Stop();
    return false;
}

void Relay::Stop()
{
    // Every link first, so that no worker waits on a socket of another that
    // is not stopping yet; the control worker uses the unit-controller
    // worker, so it goes first.
    for (support::LinkWorker *w : {static_cast<support::LinkWorker *>(m_controlWorker.get()),
                                   static_cast<support::LinkWorker *>(m_masterWorker.get()),
                                   static_cast<support::LinkWorker *>(m_niosWorker.get())})
        if (w != nullptr)
            w->RequestStop();
    // Each reset runs the worker's destructor, which stops it. The pointers are null afterwards,
    // so a second Stop, as from the destructor, finds nothing to do.
    m_controlWorker.reset();
    m_masterWorker.reset();
    m_niosWorker.reset();
}
