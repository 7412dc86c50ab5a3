// CmIf exports over the composition: lifetime, composition queries,
// reconnect handles, the USB boards, direct access and the running time.
#include "CmIf.h"

#include "composition/CQvCmComposition.h"
#include "composition/CmCompositionDump.h"
#include "manager/CQvCmCommunicationMng.h"

#include "CQvLog.h"
#include "Gessamy.h"

#include <cstdio>
#include <exception>
#include <string>

namespace
{

// Stands in for __FILE__ in each log entry made here, so the log shows this fixed path whatever
// directory the library is built in.
constexpr const char *kLifetimeSource = "Main\\Rostagne\\Platform\\Communication\\CmIfAPI";

// Looked up again on each use instead of being cached, because ReplaceInstance can put another
// manager in place and a stored reference would still name the old one.
CQvCmCommunicationMng &Mng()
{
    return CQvCmCommunicationMng::Instance();
}

// No exception leaves the library.
template <typename F, typename R> R Guard(R failure, F &&body)
{
    // R is deduced from the failure argument alone, and the body's result converts to it. That is
    // why callers write int32_t{...} or cast nullptr: the type of that argument becomes the return
    // type.
    try {
        return body();
    } catch (const std::exception &e) {
        // __LINE__ expands to this line whichever export threw, so the entry's line number does
        // not tell the exports apart; only the exception's own text can.
        CQvLog::GetInstance()->ExceptionLog(e, kLifetimeSource, __LINE__);
    } catch (...) {
    }
    // Reached only after one of the handlers. An exception not derived from std::exception gets
    // here without a log entry, so the failure value is its only trace.
    return failure;
}

// The text goes out as given, so callers supply their own closing newline. The line number logged
// is that of this helper, not of the caller.
void LogLine(const char *text)
{
    CQvLog::GetInstance()->OperationLog(text, kLifetimeSource, __LINE__);
}

// Eight is a minimum width, not a limit: 0x1F gives 0000001F, while a 64-bit pointer may give up
// to 16 digits. Those and the terminator fit the 32-byte buffer.
std::string Hex8(uint64_t v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(v));
    return buf;
}

} // namespace

extern "C" {

// The exports take no lock of their own. The manager requires that lifetime calls do not overlap,
// so the caller must run Create, Connect, Disconnect and Exit one after another.
int32_t CmIfCreate(uint32_t flags)
{
    return Guard<>(int32_t{QV_CM_GENERAL}, [&] { return Mng().Create(flags); });
}

int32_t CmIfExit(void)
{
    return Guard<>(int32_t{0}, [] { return Mng().Exit(); });
}

// The manager keeps the pointer and calls it when a connection is lost, long after this call has
// returned, so the function must stay callable until then.
int32_t CmIfSetConnectionLost(QVCONNECTIONLOSTPROC callback, int32_t value)
{
    return Guard<>(int32_t{0}, [&] { return Mng().SetConnectionLost(callback, value); });
}

// The manager can report from its timer thread, so the callback must heed what it is told about
// waiting for the user and not assume the thread that registered it.
int32_t CmIfSetDisconnectBox(QVDISCONNECTBOXPROC callback, int32_t value)
{
    return Guard<>(int32_t{0}, [&] { return Mng().SetDisconnectBox(callback, value); });
}

int32_t CmIfSetUnitFilterMode(int32_t mode)
{
    return Guard<>(int32_t{0}, [&] { return Mng().SetUnitFilterMode(mode); });
}

int32_t CmIfConnect(void)
{
    return Guard<>(int32_t{0}, [] {
        const int r = Mng().Connect();
        // The fixed text takes 26 characters and the longest int 11, so the line fits with room
        // for the terminator.
        char line[64];
        std::snprintf(line, sizeof line, "CmIfConnect() returns \"%d\".\n", r);
        LogLine(line);
        // Runs after Connect whatever r is, so the log also shows the composition that a failed
        // connect left behind.
        WriteCompositionDump(*CQvLog::GetInstance(), Mng().Composition().CompositeInfo(), kLifetimeSource,
                             __LINE__);
        return r;
    });
}

int32_t CmIfDisconnect(void)
{
    return Guard<>(int32_t{0}, [] {
        const int r = Mng().Disconnect();
        char line[64];
        std::snprintf(line, sizeof line, "CmIfDisconnect() returns \"%d\".\n", r);
        LogLine(line);
        return r;
    });
}

int32_t CmIfUnitDisconnect(HQVUNIT unit)
{
    return Guard<>(int32_t{QV_CM_GENERAL}, [&] { return Mng().UnitDisconnect(unit); });
}

int32_t CmIfConnectionDisconnect(HQVCONNECTION connection)
{
    return Guard<>(int32_t{QV_CM_GENERAL}, [&] { return Mng().ConnectionDisconnect(connection); });
}

int32_t CmIfConnectionReconnect(HQVCONNECTION connection)
{
    return Guard<>(int32_t{QV_CM_GENERAL}, [&] { return Mng().ConnectionReconnect(connection); });
}

void *CmIfCreateReconnectHandle(void)
{
    // The cast makes the return type void *; a bare nullptr would make it std::nullptr_t, to which
    // the handle could not convert.
    return Guard<>(static_cast<void *>(nullptr), [] { return Mng().CreateReconnectHandle(); });
}

int32_t CmIfIsReconnectEnabled(void *handle)
{
    return Guard<>(int32_t{0}, [&] { return Mng().IsReconnectEnabled(handle); });
}

int32_t CmIfCloseReconnectHandle(void *handle)
{
    return Guard<>(int32_t{0}, [&] { return Mng().CloseReconnectHandle(handle); });
}

struct QVCOMPOSITEINFO *CmIfGetCompositionInfo(void)
{
    return Mng().Composition().CompositeInfo();
}

struct QVUNITINF *CmIfGetUnitInfo(void *handle)
{
    CQvCmUnit *unit = Mng().Composition().FindUnit(handle);
    // The address of a member of the live unit, not a copy: it is valid only while the composition
    // keeps that unit, so callers must not free it or hold it past the unit's life. The slot and
    // channel queries below follow the same rule.
    return unit != nullptr ? &unit->m_info : nullptr;
}

struct QVSLOTINFO *CmIfGetSlotInfo(void *handle)
{
    CQvCmSlot *slot = Mng().Composition().FindSlot(handle);
    return slot != nullptr ? &slot->m_info : nullptr;
}

struct QVCHANNELINFO *CmIfGetChannelInfo(HQVCHANNEL handle)
{
    CQvCmChannel *channel = Mng().Composition().FindChannel(handle);
    return channel != nullptr ? &channel->m_info : nullptr;
}

struct QVLOGICINFO *CmIfGetLogicInfo(void *handle)
{
    return Mng().Composition().FindLogicInfo(handle);
}

HQVUNIT CmIfGetUnit(void *handle)
{
    CQvCmUnit *unit = Mng().Composition().FindUnit(handle);
    // Gives the handle of the unit that was found rather than echoing the argument, and null when
    // the lookup finds nothing.
    return unit != nullptr ? unit->Handle() : nullptr;
}

HQVSLOT CmIfGetSlot(void *handle)
{
    CQvCmSlot *slot = Mng().Composition().FindSlot(handle);
    return slot != nullptr ? slot->Handle() : nullptr;
}

HQVCONNECTION CmIfGetConnection(void *handle)
{
    CQvCmLink *link = Mng().Composition().FindConnectionOfSlot(handle);
    return link != nullptr ? link->Handle() : nullptr;
}

int32_t CmIfIsEnableFPGASwitch(void *handle)
{
    return Mng().Composition().IsEnableFPGASwitch(handle);
}

int32_t CmIfIsPLDSubFlashVersionConflict(void *handle)
{
    return Mng().Composition().IsPLDSubFlashVersionConflict(handle);
}

struct QVFPGAINFO *CmIfGetSubFPGAInfo(void *handle)
{
    return Mng().Composition().GetSubFPGAInfo(handle);
}
int32_t CmIfGetFXStartCondition(void *handle)
{
    return Mng().Composition().GetFXStartCondition(handle);
}
int32_t CmIfGetLXStartCondition(void *handle)
{
    return Mng().Composition().GetLXStartCondition(handle);
}

int32_t CmIfSetLXStartSet(void *handle, int32_t value)
{
    CQvCmComposition &composition = Mng().Composition();
    CQvCmUnit *unit = composition.FindUnit(handle);
    // The order of the checks decides which code the caller sees: an unknown handle with value 2
    // gives QV_CM_UNKNOWN_HANDLE, and QV_CM_REFUSED comes only once unit, switch and connection
    // have all passed.
    if (unit == nullptr)
        return QV_CM_UNKNOWN_HANDLE;
    if (!composition.IsEnableFPGASwitch(unit->Handle()))
        return QV_CM_FPGA_SWITCH_DISABLED;
    // Shares its code with the failed unit lookup, so QV_CM_UNKNOWN_HANDLE can also mean that the
    // unit is known but its main-frame connection is not.
    if (composition.FindConnection(unit->m_info.hMainFrameConnection) == nullptr)
        return QV_CM_UNKNOWN_HANDLE;
    if (value != 0 && value != 1)
        return QV_CM_REFUSED;
    return QV_CM_GENERAL; // nothing is sent
}

// ---- direct access: the sub-CPU connection of unit 1 is never made here ------

int32_t CmIfSetDirectAccessMode(int32_t)
{
    return QV_CM_UNIT_RESULT_1;
}

int32_t CmIfDirectAccessSend(const void *, uint32_t, uint32_t, uint32_t *sent)
{
    // The count is cleared although the call fails, so a caller that reads it without checking the
    // result sees zero bytes. A null pointer is accepted.
    if (sent != nullptr)
        *sent = 0;
    return QV_CM_UNIT_RESULT_1;
}

int32_t CmIfDirectAccessReceive(void *, uint32_t, uint32_t, uint32_t *received)
{
    // As for sending, the count becomes zero; the receive buffer is left untouched.
    if (received != nullptr)
        *received = 0;
    return QV_CM_UNIT_RESULT_1;
}

// ---- USB boards ----------------------------------------------------------------

int32_t CmIfReadFilterBankData(uint32_t address, uint8_t *data, uint32_t size)
{
    return Guard<>(int32_t{QV_CM_GENERAL}, [&] {
        const std::string line = "CmIfReadFilterBankData(dwAddress = " + Hex8(address) +
                                 ", pbyData = " + Hex8(reinterpret_cast<uintptr_t>(data)) +
                                 ", dwDataSize = " + Hex8(size) + ") called.\n";
        // Logged before the transfer, so the call is on record even when the transfer fails or
        // throws. Address 0x100 appears as 00000100.
        LogLine(line.c_str());
        // The board number stands twice, once for the result mapping and once for the transfer.
        // Both must agree, or the result would be mapped for the other board; the filter bank is 0
        // and the encoder 1.
        return Mng().MapUsbResult(
            0, UcIfReadData(0, static_cast<int32_t>(address), data, static_cast<int32_t>(size)), true);
    });
}

int32_t CmIfWriteFilterBankData(uint32_t address, uint8_t *data, uint32_t size)
{
    return Guard<>(int32_t{QV_CM_GENERAL}, [&] {
        const std::string line = "CmIfWriteFilterBankData(dwAddress = " + Hex8(address) +
                                 ", pbyData = " + Hex8(reinterpret_cast<uintptr_t>(data)) +
                                 ", dwDataSize = " + Hex8(size) + ") called.\n";
        LogLine(line.c_str());
        return Mng().MapUsbResult(
            0, UcIfWriteData(0, static_cast<int32_t>(address), data, static_cast<int32_t>(size)), true);
    });
}

int32_t CmIfReadEncoderData(uint32_t address, uint8_t *data, uint32_t size)
{
    return Guard<>(int32_t{QV_CM_GENERAL}, [&] {
        // The transfer runs first, as an argument, and MapUsbResult then turns its raw result into
        // the code returned. Unlike the filter bank calls, the encoder calls write no log line.
        return Mng().MapUsbResult(
            1, UcIfReadData(1, static_cast<int32_t>(address), data, static_cast<int32_t>(size)), true);
    });
}

int32_t CmIfWriteEncoderData(uint32_t address, uint8_t *data, uint32_t size)
{
    return Guard<>(int32_t{QV_CM_GENERAL}, [&] {
        return Mng().MapUsbResult(
            1, UcIfWriteData(1, static_cast<int32_t>(address), data, static_cast<int32_t>(size)), true);
    });
}

int32_t CmIfUSBConnect(int32_t device)
{
    // The one mapped USB call here that passes false for notify; the data, program and state calls
    // pass true.
    return Guard<>(int32_t{QV_CM_GENERAL},
                   [&] { return Mng().MapUsbResult(device, UcIfConnect(device), false); });
}

int32_t CmIfUSBDisconnect(int32_t device)
{
    return Guard<>(int32_t{0}, [&] {
        // The result is not looked at: the caller gets 0 whatever happens, even after an
        // exception.
        UcIfDisconnect(device);
        return 0;
    });
}

int32_t CmIfWriteRomData(int32_t device, uint32_t address, const uint8_t *data, uint32_t length)
{
    return Guard<>(int32_t{QV_CM_GENERAL}, [&] {
        // Here the caller picks the device, and the same number goes to both the transfer and the
        // mapping.
        return Mng().MapUsbResult(
            device,
            UcIfWriteRomData(device, static_cast<int32_t>(address), data, static_cast<int32_t>(length)),
            true);
    });
}

int32_t CmIfDownload(int32_t device, uint32_t address, const uint8_t *data, uint32_t length)
{
    return Guard<>(int32_t{QV_CM_GENERAL}, [&] {
        return Mng().MapUsbResult(
            device, UcIfDownload(device, static_cast<int32_t>(address), data, static_cast<int32_t>(length)),
            true);
    });
}

int32_t CmIfChangeActiveState(int32_t device, int32_t state)
{
    return Guard<>(int32_t{QV_CM_GENERAL},
                   [&] { return Mng().MapUsbResult(device, UcIfChangeActiveState(device, state), true); });
}

int32_t CmIfReadCurrentProgram(int32_t device, int32_t *program)
{
    return Guard<>(int32_t{QV_CM_GENERAL},
                   [&] { return Mng().MapUsbResult(device, UcIfReadCurrentProgram(device, program), true); });
}

int32_t CmIfReboot(int32_t device)
{
    return Guard<>(int32_t{QV_CM_GENERAL},
                   [&] { return Mng().MapUsbResult(device, UcIfReboot(device), true); });
}

// ---- running time ----------------------------------------------------------------

int32_t CmIfStartPlimsk(void)
{
    // No state is kept in this export; the running-time count lives in the manager, and so does
    // any pairing with CmIfEndPlimsk.
    return Guard<>(int32_t{QV_CM_GENERAL}, [] { return Mng().StartPlimsk(); });
}

int32_t CmIfEndPlimsk(void)
{
    return Guard<>(int32_t{QV_CM_GENERAL}, [] { return Mng().EndPlimsk(); });
}

} // extern "C"
