/*
 * Lays the settings file over a set of defaults: DefaultRelaySettings picks the address plan, and
 * ReadRelaySettings copies it and replaces the fields key by key. The readers take the default as
 * an argument, so a bad value costs only its own field. IsAllowedMaster then judges a peer against
 * the resulting range.
 */
#include "RelaySettings.h"

#include "port/profile.h"
#include "port/socket.h"

namespace
{

constexpr const char *kSection = "Seldane";

int ReadCount(const std::string &path, const char *key, int defaultValue)
{
    const int value = port::profileInt(path, kSection, key, defaultValue);
    // Only a negative value is replaced: -5 gives the default, while 0 is kept as 0.
    return value < 0 ? defaultValue : value;
}

uint16_t ReadPort(const std::string &path, const char *key, uint16_t defaultValue)
{
    const int value = port::profileInt(path, kSection, key, defaultValue);
    // The range is checked on the int, before the cast: 65537 would otherwise wrap to port 1.
    return value >= 1 && value <= 65535 ? static_cast<uint16_t>(value) : defaultValue;
}

std::array<uint8_t, 4> ReadAddress(const std::string &path, const char *key,
                                   const std::array<uint8_t, 4> &def)
{
    const std::string text = port::profileString(path, kSection, key);
    // Parsing goes into a separate array, so a text that fails halfway leaves nothing in the
    // result.
    std::array<uint8_t, 4> out{};
    if (text.empty() || !port::parseIpv4(text, out.data()))
        return def;
    return out;
}

uint32_t AsNumber(const std::array<uint8_t, 4> &a)
{
    return static_cast<uint32_t>(a[0]) << 24 | static_cast<uint32_t>(a[1]) << 16 |
           static_cast<uint32_t>(a[2]) << 8 | a[3];
}

} // namespace

RelaySettings DefaultRelaySettings(bool onUnitsNetwork)
{
    RelaySettings s;
    if (onUnitsNetwork) {
        s.niosAddress = {169, 254, 1, 2};
        s.masterFirst = {169, 254, 0, 1};
        s.masterLast = {169, 254, 0, 16};
    } else {
        s.niosAddress = {127, 0, 0, 1};
        s.masterFirst = {127, 0, 0, 1};
        s.masterLast = {127, 0, 0, 1};
    }
    return s;
}

RelaySettings ReadRelaySettings(const std::string &path, bool onUnitsNetwork)
{
    const RelaySettings d = DefaultRelaySettings(onUnitsNetwork);
    RelaySettings s = d;
    s.niosAddress = ReadAddress(path, "SD_NIOS_IP_ADDRESS", d.niosAddress);
    s.niosConnectTimeout = ReadCount(path, "SD_NIOS_CONNECT_TIMEOUT", d.niosConnectTimeout);
    s.niosSendTimeout = ReadCount(path, "SD_NIOS_SEND_TIMEOUT", d.niosSendTimeout);
    s.niosReceiveTimeout = ReadCount(path, "SD_NIOS_RECEIVE_TIMEOUT", d.niosReceiveTimeout);
    s.niosPingTimeout = ReadCount(path, "SD_NIOS_PING_TIMEOUT", d.niosPingTimeout);
    s.niosPingRetryCount = ReadCount(path, "SD_NIOS_PING_RETRY_COUNT", d.niosPingRetryCount);
    s.masterSendTimeout = ReadCount(path, "SD_MASTER_SEND_TIMEOUT", d.masterSendTimeout);
    s.masterReceiveTimeout = ReadCount(path, "SD_MASTER_RECEIVE_TIMEOUT", d.masterReceiveTimeout);
    // The parsed bytes are only a check; the setting keeps the text itself.
    std::array<uint8_t, 4> listen{};
    const std::string listenText = port::profileString(path, kSection, "SD_LISTEN_ADDRESS");
    if (!listenText.empty() && port::parseIpv4(listenText, listen.data()))
        s.listenAddress = listenText;
    s.commPort = ReadPort(path, "SD_COMM_PORT", d.commPort);
    s.controlPort = ReadPort(path, "SD_CONTROL_PORT", d.controlPort);
    s.niosPort = ReadPort(path, "SD_NIOS_PORT", d.niosPort);
    s.masterFirst = ReadAddress(path, "SD_MASTER_FIRST", d.masterFirst);
    s.masterLast = ReadAddress(path, "SD_MASTER_LAST", d.masterLast);
    return s;
}

bool IsAllowedMaster(const RelaySettings &settings, const std::array<uint8_t, 4> &peer)
{
    // Both ends belong to the range, and a first address above the last lets no peer through.
    const uint32_t p = AsNumber(peer);
    return AsNumber(settings.masterFirst) <= p && p <= AsNumber(settings.masterLast);
}
