// CmIf exports that talk to a unit: the connection-addressed and the
// channel-addressed module commands, large data and the composition data.
// Every handle is looked up in the composition first; an unknown one gives
// QV_CM_UNKNOWN_HANDLE before anything is sent.
#include "CmIf.h"

#include "codec/Frame.h"

#include "manager/CQvCmCommunicationMng.h"
#include "session/CQvCmConnection.h"
#include "session/CQvCmTransferThread.h"

#include "CQvLog.h"

#include <cstring>
#include <exception>

namespace
{

constexpr const char *kCommandsSource = "Main\\Rostagne\\Platform\\Communication\\CmIfAPI";

CQvCmCommunicationMng &Mng()
{
    return CQvCmCommunicationMng::Instance();
}

// Keeps exceptions from crossing the extern "C" boundary by turning them into QV_CM_GENERAL. Those
// derived from std::exception are logged first; others leave no log entry. A body that returns
// normally has its code passed through unchanged.
template <typename F> int32_t Guard(F &&body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        CQvLog::GetInstance()->ExceptionLog(e, kCommandsSource, __LINE__);
    } catch (...) {
    }
    return QV_CM_GENERAL;
}

// Runs `body` on the connection of a connection handle.
template <typename F> int32_t OnConnection(HQVCONNECTION handle, F &&body)
{
    // The lookup runs inside Guard as well, so an exception thrown by the manager also ends as a
    // result code.
    return Guard([&]() -> int32_t {
        CQvCmConnection *connection = Mng().FindConnection(handle);
        if (connection == nullptr)
            return QV_CM_UNKNOWN_HANDLE;
        // The body gets a reference, so the exports below need no null check on the connection.
        // Their argument checks run here, after the lookup: an unknown handle together with a null
        // buffer reports QV_CM_UNKNOWN_HANDLE, not QV_CM_REFUSED.
        return body(*connection);
    });
}

// Runs `body` on the connection of a channel, with its module and channel number.
template <typename F> int32_t OnChannel(HQVCHANNEL handle, F &&body)
{
    return Guard([&]() -> int32_t {
        CQvCmConnection *connection = nullptr;
        uint32_t module = 0;
        uint32_t channel = 0;
        // The lookup fills all three locals from the one handle, which is why the channel exports
        // take no module number.
        if (!Mng().FindChannelTarget(handle, connection, module, channel))
            return QV_CM_UNKNOWN_HANDLE;
        return body(*connection, module, channel);
    });
}

// The connection takes byte pointers where the exports have char pointers. Two overloads keep a
// const input const, so a buffer meant for reading cannot slip into a call that writes to it.
const uint8_t *Bytes(const void *p)
{
    return static_cast<const uint8_t *>(p);
}
uint8_t *Bytes(void *p)
{
    return static_cast<uint8_t *>(p);
}

// One exchange per record, stopping at the first non-zero result.
template <typename Item, typename F> int32_t ItemByItem(uint32_t count, Item *items, F &&one)
{
    // A null array is accepted with count 0, which then returns 0 without any exchange.
    if (count != 0 && items == nullptr)
        return QV_CM_REFUSED;
    for (uint32_t i = 0; i < count; ++i) {
        // There is no rollback. If the second of three records fails, the first has already been
        // exchanged, the third is not tried, and the caller gets the code but not the position.
        const int32_t r = one(items[i]);
        if (r != 0)
            return r;
    }
    return 0;
}

// Last step for both new requests and those handed in again by the caller. Null means that nothing
// was queued; an empty or null buffer is turned away before the handle is looked up.
QVLARGEDATAREQUEST *Queue(const QVLARGEDATAREQUEST &request)
{
    if (request.lpData == nullptr || request.dwSize == 0)
        return nullptr;
    // The worker follows the connection handle: only a connection of the
    // composition is ever queued.
    if (Mng().FindConnection(request.hConnection) == nullptr)
        return nullptr;
    return Mng().TransferThread()->Enqueue(request);
}

// Turns a channel handle into a request addressed by connection, module and channel, then passes
// it to Queue. The result is a pointer rather than a code, so it cannot use Guard and has its own
// try block; an unknown handle, a refused request and an exception all come back as null.
QVLARGEDATAREQUEST *RequestLarge(HQVCHANNEL handle, uint32_t direction, uint32_t kind, uint32_t dataType,
                                 uint32_t param1, uint32_t param2, void *data, uint32_t size,
                                 QVLARGEDATAPROC callback, uint32_t userValue)
{
    try {
        CQvCmConnection *connection = nullptr;
        uint32_t module = 0;
        uint32_t channel = 0;
        if (!Mng().FindChannelTarget(handle, connection, module, channel))
            return nullptr;
        // Value-initialised, so a field that is not assigned below is zero.
        QVLARGEDATAREQUEST request{};
        request.dwDirection = direction;
        request.dwKind = kind;
        // Queue looks this handle up once more before the request goes to the worker.
        request.hConnection = connection->GetLogicInfo()->hConnection;
        request.dwModuleNumber = module;
        request.dwChannelNumber = channel;
        request.dwDataType = dataType;
        // Only the pointer goes into the request; the data is not copied here.
        request.lpData = data;
        request.dwSize = size;
        request.dwParam1 = param1;
        request.dwParam2 = param2;
        request.lpCallback = callback;
        request.dwUserValue = userValue;
        return Queue(request);
    } catch (const std::exception &e) {
        CQvLog::GetInstance()->ExceptionLog(e, kCommandsSource, __LINE__);
    } catch (...) {
    }
    return nullptr;
}

} // namespace

extern "C" {

// ---- connection-addressed ------------------------------------------------------

int32_t CmIfWriteModuleName(HQVCONNECTION h, uint32_t module, const char *name)
{
    // The null check guards the name only; the module number is forwarded unchecked, so its range
    // is for the connection to judge.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return name == nullptr ? QV_CM_REFUSED : c.WriteModuleName(module, Bytes(name));
    });
}

int32_t CmIfReadModuleName(HQVCONNECTION h, uint32_t module, char *name)
{
    // No buffer size is passed along, so the caller must supply a buffer large enough for the name
    // that the connection writes.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return name == nullptr ? QV_CM_REFUSED : c.ReadModuleName(module, Bytes(name));
    });
}

int32_t CmIfWriteModuleSerialNumber(HQVCONNECTION h, uint32_t module, const char *serial)
{
    // The serial goes out as a bare pointer without a length, as the module name does.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return serial == nullptr ? QV_CM_REFUSED : c.WriteModuleSerialNumber(module, Bytes(serial));
    });
}

int32_t CmIfReadModuleSerialNumber(HQVCONNECTION h, uint32_t module, char *serial)
{
    // The same buffer rule as for reading the name applies: the size is not known here.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return serial == nullptr ? QV_CM_REFUSED : c.ReadModuleSerialNumber(module, Bytes(serial));
    });
}

int32_t CmIfWriteModuleOption(HQVCONNECTION h, uint32_t value1, uint32_t value2, uint32_t value3)
{
    // Plain values need no check before the call, so the connection's result is returned as it is.
    return OnConnection(
        h, [&](CQvCmConnection &c) -> int32_t { return c.WriteModuleOption(value1, value2, value3); });
}

int32_t CmIfReadModuleAllOption(HQVCONNECTION h, uint32_t module, struct QVOPTIONINFO *options)
{
    // The array comes without an element count, so it must have room for as many options as the
    // connection fills in.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return options == nullptr ? QV_CM_REFUSED : c.ReadModuleAllOption(module, options);
    });
}

int32_t CmIfWriteModuleMACAddress(HQVCONNECTION h, const uint8_t *mac)
{
    // Neither a length nor a module number is taken; the address is the only thing to check.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return mac == nullptr ? QV_CM_REFUSED : c.WriteModuleMACAddress(mac);
    });
}

int32_t CmIfReadModuleMACAddress(HQVCONNECTION h, uint8_t *mac)
{
    // The caller provides the space for the whole address, since no length is passed.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return mac == nullptr ? QV_CM_REFUSED : c.ReadModuleMACAddress(mac);
    });
}

int32_t CmIfClearModuleCustomizeHistory(HQVCONNECTION h, uint32_t module, uint16_t fpgaNumber)
{
    return OnConnection(
        h, [&](CQvCmConnection &c) -> int32_t { return c.ClearModuleCustomizeHistory(module, fpgaNumber); });
}

int32_t CmIfSetModuleMode(HQVCONNECTION h, uint32_t mode)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t { return c.SetModuleMode(mode); });
}

int32_t CmIfResetModule(HQVCONNECTION h)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t { return c.ResetModule(); });
}

int32_t CmIfSetDipSW(HQVCONNECTION h, uint32_t module, const uint16_t *words)
{
    // The number of words is not passed, so the array must hold as many as the connection reads.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return words == nullptr ? QV_CM_REFUSED : c.SetDipSW(module, words);
    });
}

int32_t CmIfGetDipSW(HQVCONNECTION h, uint32_t module, uint16_t *words)
{
    // Here the connection writes into the array, again without a count to limit it.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return words == nullptr ? QV_CM_REFUSED : c.GetDipSW(module, words);
    });
}

int32_t CmIfSetHardwereVersion(HQVCONNECTION h, uint32_t module, uint32_t index, const uint8_t *version)
{
    // Both module and index are forwarded unchecked; only the pointer is tested.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return version == nullptr ? QV_CM_REFUSED : c.SetHardwereVersion(module, index, version);
    });
}

int32_t CmIfGetHardwereVersion(HQVCONNECTION h, uint32_t module, uint32_t index, uint8_t *version)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return version == nullptr ? QV_CM_REFUSED : c.GetHardwereVersion(module, index, version);
    });
}

int32_t CmIfSetFPGAType(HQVCONNECTION h, const uint8_t *first, const uint8_t *second)
{
    // Both buffers are needed. If either is null the call is refused, so a type is not written by
    // halves because of a missing argument.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return first == nullptr || second == nullptr ? QV_CM_REFUSED : c.SetFPGAType(first, second);
    });
}

int32_t CmIfSetObjectName(HQVCONNECTION h, uint32_t number1, uint32_t kind, uint32_t number2,
                          const char *name)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        // Only kinds 0 and 1 are let through; a kind of 2 is refused here without an exchange.
        if (kind > 1 || name == nullptr)
            return QV_CM_REFUSED;
        return c.SetObjectName(number1, kind, number2, Bytes(name));
    });
}

int32_t CmIfReadObjectName(HQVCONNECTION h, uint32_t number1, uint32_t kind, uint32_t number2, char *name)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        // Accepts the same kinds as CmIfSetObjectName, so a name that can be set can also be
        // addressed for reading.
        if (kind > 1 || name == nullptr)
            return QV_CM_REFUSED;
        return c.ReadObjectName(number1, kind, number2, Bytes(name));
    });
}

int32_t CmIfWriteModuleIO(HQVCONNECTION h, uint32_t address, uint32_t value)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t { return c.WriteModuleIO(address, value); });
}

int32_t CmIfReadModuleIO(HQVCONNECTION h, uint32_t address, uint32_t *value)
{
    // The pointer receives the result and is therefore required, while the address is forwarded
    // unchecked.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return value == nullptr ? QV_CM_REFUSED : c.ReadModuleIO(address, value);
    });
}

int32_t CmIfGetModuleRuntime(HQVCONNECTION h, uint32_t index, uint32_t *value)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return value == nullptr ? QV_CM_REFUSED : c.GetModuleRuntime(index, value);
    });
}

int32_t CmIfResetModuleRuntime(HQVCONNECTION h, uint32_t index)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t { return c.ResetModuleRuntime(index); });
}

int32_t CmIfOperateModule(HQVCONNECTION h, uint32_t operation, uint32_t *value)
{
    // value is required whatever the operation is, even if the caller has no use for the result.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        return value == nullptr ? QV_CM_REFUSED : c.OperateModule(operation, value);
    });
}

int32_t CmIfInstructOperation(HQVCONNECTION h, int32_t slot, int32_t code, int32_t *state)
{
    // A single operation runs as a list of one, so it shares the path of
    // CmIfInstructOperationList. The state is copied out only on success, which leaves *state
    // untouched after an error; a null state is allowed for callers that need just the code.
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        QVOPERATIONITEM item{slot, code, 0};
        const int32_t r = c.InstructOperationList(1, &item);
        if (r == 0 && state != nullptr)
            *state = item.lState;
        return r;
    });
}

int32_t CmIfInstructOperationList(HQVCONNECTION h, uint32_t count, struct QVOPERATIONITEM *items)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        // A count of 0 with a null array is not refused and still reaches the connection, unlike
        // in ItemByItem, where an empty list ends without a call.
        return count != 0 && items == nullptr ? QV_CM_REFUSED : c.InstructOperationList(count, items);
    });
}

int32_t CmIfReadMonitorData(HQVCONNECTION h, uint32_t *count, struct QVMONITORITEM *items)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        // count is passed on as a pointer and also tells whether items may be null: that is
        // accepted only while *count is 0. The null test on count comes first because the second
        // test dereferences it.
        return count == nullptr || (*count != 0 && items == nullptr) ? QV_CM_REFUSED
                                                                     : c.ReadMonitorData(count, items);
    });
}

int32_t CmIfReadModuleDataEx(HQVCONNECTION h, uint32_t module, uint32_t count,
                             const struct QVDATAITEM *request, uint32_t *resultCount,
                             struct QVDATAITEM *result)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        // The warning does not stop the call, and a count of 0 triggers it too. It is logged
        // before the arguments are checked, so a call that is then refused can also leave an
        // entry.
        if (count != 1)
            CQvLog::GetInstance()->DebugLog(
                "!!!!!!! Warning !!!!!!! ReadModuleDataEx() called with multi item. !!!!!!! Warning !!!!!!!",
                kCommandsSource, __LINE__);
        // Each array may be null only if its own count is 0. *resultCount must be set by the
        // caller beforehand, because it is read here as well as handed to the connection.
        if ((count != 0 && request == nullptr) || resultCount == nullptr ||
            (*resultCount != 0 && result == nullptr))
            return QV_CM_REFUSED;
        return c.ReadDataEx(module, count, request, resultCount, result);
    });
}

int32_t CmIfReadMeasureData(HQVCONNECTION h, uint32_t module, uint32_t count,
                            const struct QVMEASUREREQUEST *request, uint32_t *resultCount,
                            struct QVMEASURERESULT *result)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        // Follows the same rules as CmIfReadModuleDataEx, but takes several requests without a
        // warning.
        if ((count != 0 && request == nullptr) || resultCount == nullptr ||
            (*resultCount != 0 && result == nullptr))
            return QV_CM_REFUSED;
        return c.ReadMeasureData(module, count, request, resultCount, result);
    });
}

int32_t CmIfWriteLogicParam(HQVCONNECTION h, uint32_t module, uint32_t count, struct QVPARAMITEM *items)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        // There is no channel handle to supply a channel, so parameters go to channel 1 here,
        // whereas the two logic data calls below use channel 0. Each item is its own exchange with
        // a count of 1.
        return ItemByItem(count, items, [&](QVPARAMITEM &item) { return c.WriteItems(module, 1, 1, &item); });
    });
}

int32_t CmIfWriteLogicData(HQVCONNECTION h, uint32_t module, uint32_t count, const struct QVDATAITEM *items)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        // A failure leaves the earlier items written, so repeating the whole call writes them
        // again.
        return ItemByItem(count, items,
                          [&](const QVDATAITEM &item) { return c.WriteData(module, 0, 1, &item); });
    });
}

int32_t CmIfReadLogicData(HQVCONNECTION h, uint32_t module, uint32_t count, struct QVDATAITEM *items)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        // Each item is handed over by reference, so results land directly in the caller's array.
        return ItemByItem(count, items, [&](QVDATAITEM &item) { return c.ReadData(module, 0, 1, &item); });
    });
}

int32_t CmIfModuleSend(HQVCONNECTION h, const void *buffer, uint32_t length, uint32_t timeoutMs,
                       uint32_t *sent)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        if (buffer == nullptr && length != 0)
            return QV_CM_REFUSED;
        // The count is copied out even if Send fails, so the caller sees how much it reported as
        // done. After an unknown handle or a refusal *sent is not touched, so it should be
        // initialised by the caller.
        std::size_t done = 0;
        const int32_t r = c.Send(buffer, length, timeoutMs, done);
        if (sent != nullptr)
            *sent = static_cast<uint32_t>(done);
        return r;
    });
}

int32_t CmIfModuleReceive(HQVCONNECTION h, void *buffer, uint32_t length, uint32_t timeoutMs,
                          uint32_t *received)
{
    return OnConnection(h, [&](CQvCmConnection &c) -> int32_t {
        if (buffer == nullptr && length != 0)
            return QV_CM_REFUSED;
        // Mirrors CmIfModuleSend: *received is set on success and on an error code from Receive,
        // but not on an unknown handle or a refusal. A null received is allowed.
        std::size_t done = 0;
        const int32_t r = c.Receive(buffer, length, timeoutMs, done);
        if (received != nullptr)
            *received = static_cast<uint32_t>(done);
        return r;
    });
}

// ---- channel-addressed ---------------------------------------------------------

int32_t CmIfWriteModuleParam(HQVCHANNEL h, uint32_t count, struct QVPARAMITEM *items)
{
    // Sends one exchange per item, so the count has no upper limit here. CmIfWriteModuleParamPack
    // hands all items over in one call instead.
    return OnChannel(h, [&](CQvCmConnection &c, uint32_t module, uint32_t channel) -> int32_t {
        return ItemByItem(count, items,
                          [&](QVPARAMITEM &item) { return c.WriteItems(module, channel, 1, &item); });
    });
}

int32_t CmIfWriteModuleParamPack(HQVCHANNEL h, uint32_t count, struct QVPARAMITEM *items)
{
    return OnChannel(h, [&](CQvCmConnection &c, uint32_t module, uint32_t channel) -> int32_t {
        // The items share a single call, so more than kMaxItems are refused rather than split; the
        // caller has to divide a longer list.
        if (count > cmframe::kMaxItems || (count != 0 && items == nullptr))
            return QV_CM_REFUSED;
        return c.WriteItems(module, channel, count, items);
    });
}

int32_t CmIfReadModuleParam(HQVCHANNEL h, uint32_t count, struct QVPARAMITEM *items)
{
    // Reads all items in one call and therefore has the limit of the packed write, although the
    // name has no Pack in it.
    return OnChannel(h, [&](CQvCmConnection &c, uint32_t module, uint32_t channel) -> int32_t {
        if (count > cmframe::kMaxItems || (count != 0 && items == nullptr))
            return QV_CM_REFUSED;
        return c.ReadItems(module, channel, count, items);
    });
}

int32_t CmIfWriteModuleData(HQVCHANNEL h, uint32_t count, const struct QVDATAITEM *items)
{
    // Goes item by item like CmIfWriteModuleParam, so the limit of kMaxItems is not applied.
    return OnChannel(h, [&](CQvCmConnection &c, uint32_t module, uint32_t channel) -> int32_t {
        return ItemByItem(count, items,
                          [&](const QVDATAITEM &item) { return c.WriteData(module, channel, 1, &item); });
    });
}

int32_t CmIfReadModuleData(HQVCHANNEL h, uint32_t count, struct QVDATAITEM *items)
{
    // If an item fails, those before it have already been read, and those after it are left as the
    // caller passed them.
    return OnChannel(h, [&](CQvCmConnection &c, uint32_t module, uint32_t channel) -> int32_t {
        return ItemByItem(count, items,
                          [&](QVDATAITEM &item) { return c.ReadData(module, channel, 1, &item); });
    });
}

// ---- large data -----------------------------------------------------------------

struct QVLARGEDATAREQUEST *CmIfRequestModuleLargeDataWrite(HQVCHANNEL h, uint32_t dataType, uint32_t param1,
                                                           uint32_t param2, void *data, uint32_t size,
                                                           QVLARGEDATAPROC callback, uint32_t userValue)
{
    // 1 and 5 become dwDirection and dwKind of the request; the read below passes 0 and 1. The two
    // exports differ in nothing else, so these values must stay paired.
    return RequestLarge(h, 1, 5, dataType, param1, param2, data, size, callback, userValue);
}

struct QVLARGEDATAREQUEST *CmIfRequestModuleLargeDataRead(HQVCHANNEL h, uint32_t dataType, uint32_t param1,
                                                          uint32_t param2, void *data, uint32_t size,
                                                          QVLARGEDATAPROC callback, uint32_t userValue)
{
    return RequestLarge(h, 0, 1, dataType, param1, param2, data, size, callback, userValue);
}

// Takes a request that is already filled in, so there is no channel lookup; Queue still checks its
// buffer, size and connection handle. An exception gives null without a log entry.
struct QVLARGEDATAREQUEST *CmIfRequestModuleLargeDataTransfer(struct QVLARGEDATAREQUEST *request)
{
    try {
        return request != nullptr ? Queue(*request) : nullptr;
    } catch (...) {
    }
    return nullptr;
}

int32_t CmIfCancelModuleLargeDataTransfer(struct QVLARGEDATAREQUEST *request)
{
    // Returns 0 as soon as Cancel returns, so the code does not tell whether a transfer was really
    // stopped. The request pointer is passed on unchecked.
    return Guard([&] {
        Mng().TransferThread()->Cancel(request);
        return 0;
    });
}

int32_t CmIfResumeLargeDataTransfer(void)
{
    // Resume reports a bool, so a false result and an exception both reach the caller as
    // QV_CM_GENERAL.
    return Guard([] { return Mng().TransferThread()->Resume() ? QV_OK : QV_CM_GENERAL; });
}

// ---- composition data -------------------------------------------------------------

int32_t CmIfWriteCompositionData(const void *block)
{
    // Needs no handle, because the manager supplies the connection. If it has none the result is
    // QV_CM_GENERAL, and this is tested before the block, so a null block is refused only when a
    // connection exists.
    return Guard([&]() -> int32_t {
        CQvCmConnection *c = Mng().UnitOneLogicBoardConnection();
        if (c == nullptr)
            return QV_CM_GENERAL;
        if (block == nullptr)
            return QV_CM_REFUSED;
        // Exactly 128 bytes are read from block, so the caller must provide at least that many.
        // The item points to this local copy, which stays alive until WriteData has returned.
        uint8_t copy[128];
        std::memcpy(copy, block, sizeof copy);
        const QVDATAITEM item{2843, copy, sizeof copy};
        return c->WriteData(70, 0, 1, &item);
    });
}

int32_t CmIfReadCompositionData(void *block)
{
    return Guard([&]() -> int32_t {
        CQvCmConnection *c = Mng().UnitOneLogicBoardConnection();
        if (c == nullptr)
            return QV_CM_GENERAL;
        if (block == nullptr)
            return QV_CM_REFUSED;
        // Unlike the write, there is no local copy: the item points straight at the caller's
        // block, which must have room for 128 bytes. Module 70 and channel 0 match the write, but
        // the item number is 2844 instead of 2843.
        QVDATAITEM item{2844, block, 128};
        return c->ReadData(70, 0, 1, &item);
    });
}

} // extern "C"
