/*
 * Implements the HID interfaces on top of hidapi. The transport initialises the library, lists
 * devices and opens them by path; each opened device owns its handle and closes it on destruction.
 * If initialisation fails, the list is empty and every open gives null.
 */
#include "hid_transport.h"

#include <hidapi.h>

namespace gessamy
{

namespace
{

// Boards of this kind use no numbered reports: hidapi takes the id byte in
// front of a report written and leaves it off a report read.
class HidapiDevice : public HidDevice
{
  public:
    explicit HidapiDevice(hid_device *d) : dev_(d) {}
    ~HidapiDevice() override { hid_close(dev_); }

    HidIo write(const uint8_t *report, std::size_t size, int) override
    {
        // The timeout is not used here, and any count that is not negative passes as success.
        int n = hid_write(dev_, report, size);
        return n < 0 ? HidIo::Error : HidIo::Ok;
    }

    HidIo read(uint8_t *report, std::size_t size, int timeoutMs) override
    {
        if (size < 1)
            return HidIo::Error;
        report[0] = 0;
        // The data goes in behind the id byte set above. A negative timeout becomes 0, because
        // hidapi would take -1 as a wait without end.
        int n = hid_read_timeout(dev_, report + 1, size - 1, timeoutMs < 0 ? 0 : timeoutMs);
        if (n < 0)
            return HidIo::Error;
        if (n == 0)
            return HidIo::Timeout;
        // Clears what a short report did not fill: with 8 bytes read, clearing starts at index 9.
        for (std::size_t i = static_cast<std::size_t>(n) + 1; i < size; ++i)
            report[i] = 0;
        return HidIo::Ok;
    }

    std::size_t outputReportLength() const override { return 64; }
    std::size_t inputReportLength() const override { return 64; }

  private:
    hid_device *dev_;
};

class HidapiTransport : public HidTransport
{
  public:
    HidapiTransport() { ok_ = hid_init() == 0; }
    ~HidapiTransport() override
    {
        // Paired with a successful hid_init only; opened devices should be destroyed before the
        // transport, so that their hid_close comes first.
        if (ok_)
            hid_exit();
    }

    std::vector<HidDeviceInfo> enumerate() override
    {
        std::vector<HidDeviceInfo> out;
        if (!ok_)
            return out;
        // Zero for vendor and product matches every device; choosing among them is left to the
        // caller.
        hid_device_info *list = hid_enumerate(0, 0);
        for (hid_device_info *p = list; p != nullptr; p = p->next)
            out.push_back({p->path ? p->path : "", p->vendor_id, p->product_id});
        hid_free_enumeration(list);
        return out;
    }

    std::unique_ptr<HidDevice> open(const std::string &path) override
    {
        if (!ok_)
            return nullptr;
        hid_device *d = hid_open_path(path.c_str());
        if (d == nullptr)
            return nullptr;
        return std::make_unique<HidapiDevice>(d);
    }

  private:
    bool ok_ = false;
};

} // namespace

std::unique_ptr<HidTransport> makeHidapiTransport()
{
    return std::make_unique<HidapiTransport>();
}

} // namespace gessamy
