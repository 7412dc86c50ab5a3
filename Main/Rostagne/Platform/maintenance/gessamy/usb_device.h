// One of the two USB boards: finding it, the request/answer exchange with
// its busy retries, and the commands.
#pragma once

#include "dummy_answers.h"
#include "hid_transport.h"
#include "usb_report.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace gessamy
{

constexpr uint16_t kVendorId = 0x0409;
constexpr uint16_t kProductId = 0x01CF;
constexpr int kCommandTimeoutMs = 120000;
constexpr int kEncoderTimeoutMs = 2000;
constexpr int kBusyAttempts = 10;
constexpr std::size_t kBlockBoundary = 1024;

struct DeviceSettings {
    ByteOrder order;
    // Dummy-response mode: answers from these lists, nothing is sent.
    std::optional<DummyAnswers> dummy;
    // Pauses (1000 ms before reconnecting); tests pass one that does not wait.
    std::function<void(int ms)> sleep;
};

class UsbDevice
{
  public:
    UsbDevice(int index, HidTransport &transport, DeviceSettings settings);

    int connect();
    int disconnect();
    bool connected() const { return handle_ != nullptr || dummyConnected_; }

    int writeData(int address, const uint8_t *data, int length);
    int readData(int address, uint8_t *buffer, int length);
    int writeRomData(int address, const uint8_t *data, int length);
    int download(int address, const uint8_t *data, int length);
    int readCurrentProgram(int &program);
    int reboot();
    int readVersion(int32_t version[2]);
    int changeActiveState(int state);
    int readEncoder(int &kind, int &enterEdge, int &value);

  private:
    struct Deadline;
    int exchange(uint8_t command, const uint8_t *payload, std::size_t length, Answer &answer,
                 Report &storage);
    // exchange() whose answer must echo the command with exactly
    // answerLength payload bytes (UC_ERR_ANSWER otherwise).
    int request(uint8_t command, const uint8_t *payload, std::size_t length, uint16_t answerLength,
                Answer &answer, Report &storage);
    int sendReport(const Report &r);
    int receiveReport(Report &r, bool &crcOk);
    int blockWrite(uint8_t area, int address, const uint8_t *data, int length);
    int identify(int &type);
    int remainingMs() const;
    void startCommand(int timeoutMs);

    int index_;
    HidTransport &transport_;
    DeviceSettings settings_;
    Crc16 crc_;
    std::unique_ptr<HidDevice> handle_;
    bool dummyConnected_ = false;
    std::size_t outputLength_ = kReportSize;
    std::size_t inputLength_ = kReportSize;
    uint8_t lastCommand_ = 0;
    int64_t startMs_ = 0;
    int timeoutMs_ = kCommandTimeoutMs;
};

} // namespace gessamy
