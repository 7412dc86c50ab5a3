/*
 * Creates and hands out the one Manager that owns the HID transport and both device objects. A
 * static object fills the slot at load time, manager() fills it if it is still empty, and
 * installManager swaps it.
 */
#include "usb_manager.h"

#include "QvText.h"
#include "port/paths.h"
#include "port/profile.h"

#include <cctype>

namespace gessamy
{

// The devices refer to the transport owned here; being declared after it, they are destroyed
// first.
Manager::Manager(std::unique_ptr<HidTransport> transport, const ManagerSettings &settings)
    : transport_(std::move(transport))
{
    std::optional<DummyAnswers> answers;
    if (settings.dummyResponse)
        answers = DummyAnswers::load(settings.dummyFile);
    for (int i = 0; i < 2; ++i) {
        DeviceSettings d;
        d.order.bigEndian = !settings.noEndianConvert;
        d.dummy = answers; // each device keeps its own read positions
        d.sleep = settings.sleep;
        devices_[static_cast<std::size_t>(i)] = std::make_unique<UsbDevice>(i, *transport_, std::move(d));
    }
}

ManagerSettings Manager::systemSettings()
{
    ManagerSettings s;
    const std::string ini = port::programPath("SysFile/Orvelin.ini");
    s.noEndianConvert = port::profileInt(ini, "Communication", "NoEndianConvert", 0) != 0;
    s.dummyResponse = qvtext::EqualNoCase(port::profileString(ini, "System", "USBDummyResponse", ""), "TRUE");
    s.dummyFile = port::programPath("USBDummyResponse.ini");
    return s;
}

UsbDevice *Manager::device(int index)
{
    if (index < 0 || index > 1)
        return nullptr;
    return devices_[static_cast<std::size_t>(index)].get();
}

namespace
{

// A function-local static exists on first use, whatever the order of static initialization.
std::unique_ptr<Manager> &slot()
{
    static std::unique_ptr<Manager> m;
    return m;
}

// Made when the library loads, so the settings are read once.
struct LoadTime {
    LoadTime()
    {
        // An exception leaving a static initializer would end the process; manager() tries again
        // later.
        try {
            slot() = std::make_unique<Manager>(makeHidapiTransport(), Manager::systemSettings());
        } catch (...) {
        }
    }
} g_loadTime;

} // namespace

Manager &manager()
{
    if (!slot())
        slot() = std::make_unique<Manager>(makeHidapiTransport(), Manager::systemSettings());
    return *slot();
}

// Destroys the previous manager, so device pointers taken from it become invalid.
void installManager(std::unique_ptr<Manager> m)
{
    slot() = std::move(m);
}

} // namespace gessamy
