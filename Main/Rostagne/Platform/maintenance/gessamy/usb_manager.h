// The library's manager object: the HID transport and the two device
// objects, made once when the library loads from the system settings.
#pragma once

#include "usb_device.h"

#include <array>
#include <memory>

namespace gessamy
{

struct ManagerSettings {
    bool noEndianConvert = false; // [Communication] NoEndianConvert
    bool dummyResponse = false;   // [System] USBDummyResponse
    std::string dummyFile;        // USBDummyResponse.ini of the program folder
    std::function<void(int ms)> sleep;
};

class Manager
{
  public:
    Manager(std::unique_ptr<HidTransport> transport, const ManagerSettings &settings);

    // The settings of SysFile\Orvelin.ini and the dummy file of the program folder.
    static ManagerSettings systemSettings();

    // Device 0 or 1; null for any other index.
    UsbDevice *device(int index);

  private:
    std::unique_ptr<HidTransport> transport_;
    std::array<std::unique_ptr<UsbDevice>, 2> devices_;
};

// The manager behind the UcIf* exports.
Manager &manager();
// Replaces it (tests: a fake transport, settings of their own).
void installManager(std::unique_ptr<Manager> m);

} // namespace gessamy
