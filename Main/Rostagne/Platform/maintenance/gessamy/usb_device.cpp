/*
 * Carries out the commands of one USB board by exchanging 64-byte reports over a HID handle, or by
 * drawing the answers from dummy lists. A command checks its arguments and the connection, sets a
 * deadline with startCommand and then usually goes through request and exchange, which build,
 * send, receive and parse the reports. The deadline is shared state: sendReport and receiveReport
 * spend what is left of it, so it has to be started first. changeActiveState and readEncoder read
 * reports directly, since events can arrive that answer no request. connect must succeed before
 * the other commands reach a board.
 */
#include "usb_device.h"

#include <Gessamy.h>

#include <chrono>
#include <thread>
#include <vector>

namespace gessamy
{

namespace
{

// Taken from the steady clock, so setting the system time cannot stretch or shorten a running
// deadline.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Each byte is widened before the shift, because p[3] << 24 could overflow a signed int. Bytes 01
// 02 00 00 give 0x0201, or 513, on any host.
uint32_t le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reports an event-reading loop drops at most in dummy mode, where no time
// passes between answers (the answer lists hold at most 1024 entries).
constexpr int kDummyDropLimit = 1025;

} // namespace

// Only a reference to the transport is kept, so it must outlive this object. An empty sleep is
// replaced by a real wait, which lets download and reboot call it unchecked.
UsbDevice::UsbDevice(int index, HidTransport &transport, DeviceSettings settings)
    : index_(index), transport_(transport), settings_(std::move(settings))
{
    if (!settings_.sleep)
        settings_.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

// The time allowed covers the whole command: all the single-byte exchanges of writeData, all the
// blocks of blockWrite and any busy retries draw on it together.
void UsbDevice::startCommand(int timeoutMs)
{
    startMs_ = nowMs();
    timeoutMs_ = timeoutMs;
}

// Never negative. The callers take 0 as a time-out and return before touching the handle.
int UsbDevice::remainingMs() const
{
    int64_t left = startMs_ + timeoutMs_ - nowMs();
    return left < 0 ? 0 : static_cast<int>(left);
}

int UsbDevice::sendReport(const Report &r)
{
    if (settings_.dummy) {
        // The answer lists are chosen by command, so receiveReport needs to know what was last
        // sent.
        lastCommand_ = r[1];
        return 0;
    }
    if (!handle_)
        return UC_ERR_NOT_CONNECTED;
    const int left = remainingMs();
    if (left <= 0)
        return UC_ERR_TIMEOUT;
    switch (handle_->write(r.data(), r.size(), left)) {
    case HidIo::Ok:
        return 0;
    case HidIo::Timeout:
        return UC_ERR_TIMEOUT;
    default:
        return UC_ERR_IO;
    }
}

// A bad CRC is not a failure here: the return value is 0 and crcOk is false, leaving the caller to
// decide. crcOk says something about the report only when 0 is returned.
int UsbDevice::receiveReport(Report &r, bool &crcOk)
{
    crcOk = true;
    if (settings_.dummy) {
        // Command bytes 0x50 to 0x5F draw from the event list, others from the list of their own
        // command.
        r = lastCommand_ >= 0x50 && lastCommand_ <= 0x5F ? settings_.dummy->nextEvent()
                                                         : settings_.dummy->next(lastCommand_);
        return 0;
    }
    if (!handle_)
        return UC_ERR_NOT_CONNECTED;
    const int left = remainingMs();
    if (left <= 0)
        return UC_ERR_TIMEOUT;
    r.fill(0);
    switch (handle_->read(r.data(), r.size(), left)) {
    case HidIo::Ok:
        break;
    case HidIo::Timeout:
        return UC_ERR_TIMEOUT;
    default:
        return UC_ERR_IO;
    }
    crcOk = crcMatches(r, settings_.order, crc_);
    return 0;
}

// Sends the same request again while the board answers busy, up to kBusyAttempts times and without
// a pause. Status is judged only after the CRC holds, and a status other than error or busy counts
// as success. The answer's payload points into storage, so the caller must keep that report alive
// as long as it uses the answer. The echoed command and the length are left to the caller.
int UsbDevice::exchange(uint8_t command, const uint8_t *payload, std::size_t length, Answer &answer,
                        Report &storage)
{
    Report request;
    if (!buildRequest(request, command, payload, length, settings_.order, crc_))
        return UC_ERR_ARGUMENT;
    for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
        int rc = sendReport(request);
        if (rc != 0)
            return rc;
        bool crcOk = false;
        rc = receiveReport(storage, crcOk);
        if (rc != 0)
            return rc;
        if (!crcOk)
            return UC_ERR_CRC_OR_BUSY;
        answer = parseAnswer(storage, settings_.order);
        if (answer.status == kStatusError)
            return UC_ERR_BOARD;
        if (answer.status != kStatusBusy)
            return 0;
    }
    return UC_ERR_CRC_OR_BUSY;
}

int UsbDevice::request(uint8_t command, const uint8_t *payload, std::size_t length, uint16_t answerLength,
                       Answer &answer, Report &storage)
{
    int rc = exchange(command, payload, length, answer, storage);
    if (rc != 0)
        return rc;
    // Callers rely on this length check when they read payload bytes without testing the length
    // again.
    return (answer.command == command && answer.length == answerLength) ? 0 : int{UC_ERR_ANSWER};
}

// Runs on the deadline that connect has started; type is set only on success.
int UsbDevice::identify(int &type)
{
    Answer a;
    Report r;
    int rc = request(0x05, nullptr, 0, 1, a, r);
    if (rc != 0)
        return rc;
    type = a.payload[0];
    return 0;
}

// Both boards share one vendor and product id, so each candidate is opened and asked for its type.
// One deadline covers the whole search. An earlier connection is dropped first, and a failed
// search leaves the device unconnected.
int UsbDevice::connect()
{
    disconnect();
    startCommand(kCommandTimeoutMs);
    // Device index 0 expects the board that answers type 1, and the other index expects type 0.
    const int wanted = index_ == 0 ? 1 : 0;
    if (settings_.dummy) {
        // Two virtual boards with the expected ids and 64-byte reports.
        for (int board = 0; board < 2; ++board) {
            dummyConnected_ = true;
            int type = -1;
            if (identify(type) == 0 && type == wanted)
                return 0;
            dummyConnected_ = false;
        }
        return UC_ERR_NO_BOARD;
    }
    for (const HidDeviceInfo &info : transport_.enumerate()) {
        if (info.vendorId != kVendorId || info.productId != kProductId)
            continue;
        handle_ = transport_.open(info.path);
        if (!handle_)
            continue;
        outputLength_ = handle_->outputReportLength();
        inputLength_ = handle_->inputReportLength();
        int type = -1;
        if (identify(type) == 0 && type == wanted)
            return 0;
        // Closes a board that failed or gave the other type before the next candidate is tried.
        handle_.reset();
    }
    return UC_ERR_NO_BOARD;
}

int UsbDevice::disconnect()
{
    handle_.reset();
    dummyConnected_ = false;
    return 0;
}

// Sends one request per byte, so a failure part way leaves the earlier bytes written. Length 0
// gives UC_ERR_IO even without a connection, because it is tested first.
int UsbDevice::writeData(int address, const uint8_t *data, int length)
{
    if (data == nullptr || length < 0 || address < 0)
        return UC_ERR_ARGUMENT;
    if (length == 0)
        return UC_ERR_IO;
    // The last address must fit in 16 bits: 0xFFFF with length 1 passes, with length 2 it does
    // not. The 64-bit sum cannot overflow.
    if (static_cast<int64_t>(address) + length - 1 > 0xFFFF)
        return UC_ERR_ARGUMENT;
    if (!connected())
        return UC_ERR_NOT_CONNECTED;
    startCommand(kCommandTimeoutMs);
    for (int i = 0; i < length; ++i) {
        uint8_t p[5] = {2, 1, 0, 0, data[i]};
        settings_.order.put16(&p[2], static_cast<uint16_t>(address + i));
        Answer a;
        Report r;
        int rc = exchange(0x00, p, sizeof p, a, r);
        if (rc != 0)
            return rc;
        if (a.command != 0 && a.length != 0)
            return UC_ERR_ANSWER;
    }
    return 0;
}

// Reads one byte per request, at most 1024. Whatever code a failed request returns, the caller
// gets UC_ERR_IO.
int UsbDevice::readData(int address, uint8_t *buffer, int length)
{
    if (buffer == nullptr || length > 1024 || length < 0 || address < 0 ||
        static_cast<int64_t>(address) + length - 1 > 0xFFFF)
        return UC_ERR_ARGUMENT;
    if (length == 0 || !connected())
        return UC_ERR_IO;
    startCommand(kCommandTimeoutMs);
    // Bytes are gathered here first, so the caller's buffer stays unchanged when a later request
    // fails.
    std::vector<uint8_t> got(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        uint8_t p[3] = {2, 0, 0};
        settings_.order.put16(&p[1], static_cast<uint16_t>(address + i));
        Answer a;
        Report r;
        if (request(0x01, p, sizeof p, 1, a, r) != 0)
            return UC_ERR_IO;
        got[static_cast<std::size_t>(i)] = a.payload[0];
    }
    std::copy(got.begin(), got.end(), buffer);
    return 0;
}

// Announces area, length and address with 0x10, sends the data in 0x11 pieces and closes with
// 0x13. The first error stops the sequence and is returned. With length 0 only the opening and
// closing requests go out.
int UsbDevice::blockWrite(uint8_t area, int address, const uint8_t *data, int length)
{
    if (data == nullptr || address < 0 || address > 0xFFFF || length < 0 || length > 0xFFFF)
        return UC_ERR_ARGUMENT;
    if (!connected())
        return UC_ERR_NOT_CONNECTED;
    startCommand(kCommandTimeoutMs);
    // These steps expect an answer that echoes the command and carries no payload.
    auto simple = [&](uint8_t command, const uint8_t *payload, std::size_t n) {
        Answer a;
        Report r;
        return request(command, payload, n, 0, a, r);
    };
    uint8_t head[5] = {area, 0, 0, 0, 0};
    settings_.order.put16(&head[1], static_cast<uint16_t>(length));
    settings_.order.put16(&head[3], static_cast<uint16_t>(address));
    int rc = simple(0x10, head, sizeof head);
    std::size_t offset = 0;
    const std::size_t total = static_cast<std::size_t>(length);
    while (rc == 0 && offset < total) {
        // At most 56 bytes, never across a 1024-byte boundary of the data.
        std::size_t n = std::min({kMaxPayload, total - offset, kBlockBoundary - offset % kBlockBoundary});
        // The first 1024 bytes take 18 pieces of 56 and one of 16 (1008 + 16), so the next piece
        // starts exactly at offset 1024. The boundary counts from the start of the data, not from
        // the address.
        rc = simple(0x11, data + offset, n);
        offset += n;
    }
    if (rc == 0)
        rc = simple(0x13, nullptr, 0);
    return rc;
}

int UsbDevice::writeRomData(int address, const uint8_t *data, int length)
{
    return blockWrite(1, address, data, length);
}

// After a successful write the board is given a second and then restarted, so success also means
// that the connection was made anew. A failed write skips the reboot.
int UsbDevice::download(int address, const uint8_t *data, int length)
{
    int rc = blockWrite(0, address, data, length);
    if (rc != 0)
        return rc;
    settings_.sleep(1000);
    return reboot();
}

int UsbDevice::readCurrentProgram(int &program)
{
    if (!connected())
        return UC_ERR_NOT_CONNECTED;
    startCommand(kCommandTimeoutMs);
    Answer a;
    Report r;
    int rc = request(0x14, nullptr, 0, 1, a, r);
    if (rc != 0)
        return rc;
    // The letter is taken as a hexadecimal digit: 'A' is 10 and 'B' is 11. program keeps its old
    // value on any error.
    if (a.payload[0] == 'A')
        program = 10;
    else if (a.payload[0] == 'B')
        program = 11;
    else
        return UC_ERR_ANSWER;
    return 0;
}

// The board must acknowledge before the handle is dropped. The handle is closed before the pause,
// and connect then searches the device list afresh; if that fails, its code is returned and the
// device stays unconnected.
int UsbDevice::reboot()
{
    if (!connected())
        return UC_ERR_NOT_CONNECTED;
    startCommand(kCommandTimeoutMs);
    Answer a;
    Report r;
    int rc = request(0x60, nullptr, 0, 0, a, r);
    if (rc != 0)
        return rc;
    disconnect();
    settings_.sleep(1000);
    return connect();
}

int UsbDevice::readVersion(int32_t version[2])
{
    if (version == nullptr)
        return UC_ERR_ARGUMENT;
    if (!connected())
        return UC_ERR_NOT_CONNECTED;
    startCommand(kCommandTimeoutMs);
    Answer a;
    Report r;
    int rc = request(0x70, nullptr, 0, 8, a, r);
    if (rc != 0)
        return rc;
    // The version words are little-endian whatever the byte order.
    version[0] = static_cast<int32_t>(le32(a.payload));
    version[1] = static_cast<int32_t>(le32(a.payload + 4));
    return 0;
}

// Sends the request once, without the busy retries of exchange, and then reads until a 0x30 report
// arrives. Busy is therefore reported as UC_ERR_BUSY, and running out of time as
// UC_ERR_STATE_TIMEOUT.
int UsbDevice::changeActiveState(int state)
{
    if (state < 0 || state > 255)
        return UC_ERR_ARGUMENT;
    if (!connected())
        return UC_ERR_NOT_CONNECTED;
    startCommand(kCommandTimeoutMs);
    Report request;
    const uint8_t p = static_cast<uint8_t>(state);
    buildRequest(request, 0x30, &p, 1, settings_.order, crc_);
    (void)sendReport(request); // a lost request shows as the time-out below
    for (int dropped = 0;; ++dropped) {
        // Dummy answers never consult the deadline, so a count has to end the loop instead.
        if (settings_.dummy && dropped >= kDummyDropLimit)
            return UC_ERR_STATE_TIMEOUT;
        Report r;
        bool crcOk = false;
        int rc = receiveReport(r, crcOk);
        if (rc == UC_ERR_TIMEOUT)
            return UC_ERR_STATE_TIMEOUT;
        if (rc != 0)
            return rc;
        // Tested before the CRC, so a damaged report of another kind is dropped and does not fail
        // the command.
        if (r[1] != 0x30)
            continue; // encoder events and the like
        if (!crcOk)
            return UC_ERR_CRC_OR_BUSY;
        Answer a = parseAnswer(r, settings_.order);
        if (a.status == kStatusError)
            return UC_ERR_BOARD;
        if (a.status == kStatusBusy)
            return UC_ERR_BUSY;
        return a.length == 0 ? 0 : int{UC_ERR_ANSWER};
    }
}

// Sends nothing and waits up to kEncoderTimeoutMs for one report. Kind 0 sets only enterEdge and
// kind 1 only value; the other output keeps what it held. A report that is neither is consumed and
// gives UC_ERR_ANSWER.
int UsbDevice::readEncoder(int &kind, int &enterEdge, int &value)
{
    if (!connected())
        return UC_ERR_NOT_CONNECTED;
    startCommand(kEncoderTimeoutMs);
    lastCommand_ = 0x5F; // dummy mode: the event list
    Report r;
    bool crcOk = false;
    int rc = receiveReport(r, crcOk);
    timeoutMs_ = kCommandTimeoutMs;
    if (rc != 0)
        return rc;
    if (!crcOk)
        return UC_ERR_CRC_OR_BUSY;
    Answer a = parseAnswer(r, settings_.order);
    if (a.status == kStatusError)
        return UC_ERR_BOARD;
    if (a.status == kStatusBusy)
        return UC_ERR_BUSY;
    if (a.command == 0x50 && a.length == 1) {
        kind = 0;
        enterEdge = a.payload[0];
        return 0;
    }
    if (a.command == 0x51 && a.length == 2) {
        kind = 1;
        // The value follows the configured byte order: payload 01 02 is 258 in big-endian.
        value = settings_.order.get16(a.payload);
        return 0;
    }
    return UC_ERR_ANSWER;
}

} // namespace gessamy
