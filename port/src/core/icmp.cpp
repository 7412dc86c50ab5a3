/*
 * Sends an ICMP echo request and waits for the matching reply. An unprivileged datagram socket is
 * tried first and a raw one second, and the choice changes how replies are read: raw ones carry
 * the IP header and may belong to other programs. systemPinger hands out a pinger only when one of
 * the two can be opened, and each echo then opens and closes its own socket.
 */
#include "port/icmp.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace port
{
namespace
{

// The Internet checksum: 16-bit big-endian words are added, an odd last byte counts as the high
// half of a word, and carries are folded back in. A sum of 0x1FFFE folds to 0xFFFF, whose
// complement is 0.
uint16_t Checksum(const uint8_t *data, std::size_t n)
{
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < n; i += 2)
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (n & 1)
        sum += static_cast<uint32_t>(data[n - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// The caller closes the descriptor; raw has a meaning only when the result is not negative.
int OpenSocket(bool &raw)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    raw = false;
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    return fd;
}

class SystemPinger : public Pinger
{
  public:
    // False covers a timeout, a failed send and a missing socket alike; the caller cannot tell
    // them apart.
    bool echo(const uint8_t address[4], int timeoutMs) override
    {
        bool raw = false;
        int fd = OpenSocket(raw);
        if (fd < 0)
            return false;
        const uint16_t id = static_cast<uint16_t>(::getpid() ^ 0x5A5A);
        // Taken from an atomic counter, so concurrent calls on one pinger use different numbers;
        // it wraps after 65535.
        const uint16_t seq = static_cast<uint16_t>(++sequence_);
        // An 8-byte header and 32 data bytes, all zero at first; the checksum must be computed
        // while its own field is still 0.
        uint8_t packet[8 + 32] = {};
        packet[0] = ICMP_ECHO;
        packet[4] = static_cast<uint8_t>(id >> 8);
        packet[5] = static_cast<uint8_t>(id);
        packet[6] = static_cast<uint8_t>(seq >> 8);
        packet[7] = static_cast<uint8_t>(seq);
        const uint16_t sum = Checksum(packet, sizeof packet);
        packet[2] = static_cast<uint8_t>(sum >> 8);
        packet[3] = static_cast<uint8_t>(sum);

        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        std::memcpy(&sa.sin_addr.s_addr, address, 4);
        bool answered = false;
        if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&sa), sizeof sa) ==
            static_cast<ssize_t>(sizeof packet)) {
            // One deadline for the whole wait. Unrelated packets send the loop round again with
            // the time left, so they cannot extend it.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            while (!answered) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                end - std::chrono::steady_clock::now())
                                .count();
                if (left < 0)
                    break;
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                    break;
                uint8_t reply[1500];
                sockaddr_in from{};
                socklen_t fromLen = sizeof from;
                ssize_t n =
                    ::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
                if (n <= 0 || from.sin_addr.s_addr != sa.sin_addr.s_addr)
                    continue;
                std::size_t off = 0;
                if (raw) {
                    // The low four bits of the first byte give the IP header's length in 32-bit
                    // words: 0x45 means 5 * 4 = 20 bytes to skip.
                    off = static_cast<std::size_t>(reply[0] & 0x0F) * 4;
                    if (static_cast<std::size_t>(n) < off + 8)
                        continue;
                }
                if (static_cast<std::size_t>(n) < off + 8 || reply[off] != ICMP_ECHOREPLY)
                    continue;
                const uint16_t rseq = static_cast<uint16_t>(reply[off + 6] << 8 | reply[off + 7]);
                // The kernel rewrites the identifier of datagram sockets.
                const uint16_t rid = static_cast<uint16_t>(reply[off + 4] << 8 | reply[off + 5]);
                // The sequence number has to match on both kinds of socket, the identifier only on
                // a raw one, where echoes of other processes arrive too.
                answered = rseq == seq && (!raw || rid == id);
            }
        }
        ::close(fd);
        return answered;
    }

  private:
    std::atomic<uint16_t> sequence_{0};
};

} // namespace

std::shared_ptr<Pinger> systemPinger()
{
    // A trial open, closed again at once: null tells the caller early that pinging is not possible
    // here.
    bool raw = false;
    int fd = OpenSocket(raw);
    if (fd < 0)
        return nullptr;
    ::close(fd);
    return std::make_shared<SystemPinger>();
}

} // namespace port
