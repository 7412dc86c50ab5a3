// The UcIf* exports: argument checks of the border, then the device object.
#include <Gessamy.h>

#include "usb_manager.h"

#include <new>

using gessamy::UsbDevice;

namespace
{

// Finds the device and runs the body on it, whose result becomes the return value. An index
// without a device gives the argument error. The catch keeps C++ exceptions from crossing the C
// border and turns any of them into the I/O error.
template <typename F> int32_t onDevice(int32_t index, F &&body)
{
    try {
        UsbDevice *d = gessamy::manager().device(index);
        if (d == nullptr)
            return UC_ERR_ARGUMENT;
        return body(*d);
    } catch (...) {
        return UC_ERR_IO;
    }
}

} // namespace

extern "C" {

int32_t UcIfConnect(int32_t device)
{
    return onDevice(device, [](UsbDevice &d) { return d.connect(); });
}

int32_t UcIfDisconnect(int32_t device)
{
    return onDevice(device, [](UsbDevice &d) { return d.disconnect(); });
}

int32_t UcIfWriteData(int32_t device, int32_t address, const uint8_t *data, int32_t length)
{
    // Capturing by reference is enough, as onDevice runs the body before it returns.
    return onDevice(device, [&](UsbDevice &d) { return d.writeData(address, data, length); });
}

int32_t UcIfReadData(int32_t device, int32_t address, uint8_t *buffer, int32_t length)
{
    return onDevice(device, [&](UsbDevice &d) { return d.readData(address, buffer, length); });
}

int32_t UcIfWriteRomData(int32_t device, int32_t address, const uint8_t *data, int32_t length)
{
    return onDevice(device, [&](UsbDevice &d) { return d.writeRomData(address, data, length); });
}

int32_t UcIfDownload(int32_t device, int32_t address, const uint8_t *data, int32_t length)
{
    return onDevice(device, [&](UsbDevice &d) { return d.download(address, data, length); });
}

int32_t UcIfChangeActiveState(int32_t device, int32_t state)
{
    // Only device 1 takes this call; any other index is refused before the device is looked up.
    if (device != 1)
        return UC_ERR_ARGUMENT;
    return onDevice(device, [&](UsbDevice &d) { return d.changeActiveState(state); });
}

int32_t UcIfReadCurrentProgram(int32_t device, int32_t *program)
{
    if (program == nullptr)
        return UC_ERR_ARGUMENT;
    return onDevice(device, [&](UsbDevice &d) {
        // The result goes into a local first, so the caller's variable keeps its old value when
        // the read fails.
        int p = 0;
        int rc = d.readCurrentProgram(p);
        if (rc == 0)
            *program = p;
        return rc;
    });
}

int32_t UcIfReboot(int32_t device)
{
    return onDevice(device, [](UsbDevice &d) { return d.reboot(); });
}

int32_t UcIfReadEncoder(int32_t *kind, int32_t *enterEdge, int32_t *value)
{
    if (kind == nullptr || enterEdge == nullptr || value == nullptr)
        return UC_ERR_ARGUMENT;
    // The encoder is always read from device 1, so the caller passes no index.
    return onDevice(1, [&](UsbDevice &d) {
        int k = 0, e = 0, v = 0;
        int rc = d.readEncoder(k, e, v);
        if (rc == 0) {
            *kind = k;
            // Just one of the two outputs is written: kind 0 sets the enter edge and leaves value
            // as it was, any other kind does the reverse. Callers must look at kind first.
            if (k == 0)
                *enterEdge = e;
            else
                *value = v;
        }
        return rc;
    });
}

int32_t UcIfReadVersion(int32_t device, int32_t version[2])
{
    return onDevice(device, [&](UsbDevice &d) { return d.readVersion(version); });
}

} // extern "C"
