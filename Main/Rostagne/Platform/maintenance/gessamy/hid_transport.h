// Access to HID devices, behind an interface so that tests use boards that
// live in the test process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gessamy
{

enum class HidIo { Ok, Timeout, Error };

struct HidDeviceInfo {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

// One open device. Reports are given and taken with their report id in
// byte 0.
class HidDevice
{
  public:
    virtual ~HidDevice() = default;
    virtual HidIo write(const uint8_t *report, std::size_t size, int timeoutMs) = 0;
    virtual HidIo read(uint8_t *report, std::size_t size, int timeoutMs) = 0;
    virtual std::size_t outputReportLength() const = 0;
    virtual std::size_t inputReportLength() const = 0;
};

class HidTransport
{
  public:
    virtual ~HidTransport() = default;
    // The present HID interfaces, in order.
    virtual std::vector<HidDeviceInfo> enumerate() = 0;
    // Opens one for reading and writing; null when it cannot be opened.
    virtual std::unique_ptr<HidDevice> open(const std::string &path) = 0;
};

// The system's HID devices through hidapi.
std::unique_ptr<HidTransport> makeHidapiTransport();

} // namespace gessamy
