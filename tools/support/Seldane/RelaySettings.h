// The relay's settings: Seldane.ini in the program folder, section
// [Seldane]. A missing or empty key gives the default, a negative number
// too; a text that is not a number reads as 0. An address that does not
// parse gives its default, as does a port outside 1..65535.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct RelaySettings {
    std::array<uint8_t, 4> niosAddress{};  // SD_NIOS_IP_ADDRESS
    int niosConnectTimeout = 2000;         // SD_NIOS_CONNECT_TIMEOUT
    int niosSendTimeout = 5000;            // SD_NIOS_SEND_TIMEOUT
    int niosReceiveTimeout = 75000;        // SD_NIOS_RECEIVE_TIMEOUT
    int niosPingTimeout = 1000;            // SD_NIOS_PING_TIMEOUT
    int niosPingRetryCount = 60;           // SD_NIOS_PING_RETRY_COUNT (read; pings repeat without limit)
    int masterSendTimeout = 5000;          // SD_MASTER_SEND_TIMEOUT
    int masterReceiveTimeout = 75000;      // SD_MASTER_RECEIVE_TIMEOUT
    std::string listenAddress = "0.0.0.0"; // SD_LISTEN_ADDRESS
    uint16_t commPort = 63802;             // SD_COMM_PORT
    uint16_t controlPort = 63803;          // SD_CONTROL_PORT
    uint16_t niosPort = 63802;             // SD_NIOS_PORT
    // The masters allowed on both ports, first to last: the master PCs of
    // the units' network, or 127.0.0.1 on the local plan.
    std::array<uint8_t, 4> masterFirst{}; // SD_MASTER_FIRST
    std::array<uint8_t, 4> masterLast{};  // SD_MASTER_LAST
};

// The defaults: on the units' network the unit controller is 169.254.1.2
// and the masters are 169.254.0.1 to 169.254.0.16; on the local plan both
// are 127.0.0.1.
RelaySettings DefaultRelaySettings(bool onUnitsNetwork);

// Reads the file at `path` (native) over the defaults.
RelaySettings ReadRelaySettings(const std::string &path, bool onUnitsNetwork);

// True when `peer` lies between the settings' first and last master.
bool IsAllowedMaster(const RelaySettings &settings, const std::array<uint8_t, 4> &peer);
