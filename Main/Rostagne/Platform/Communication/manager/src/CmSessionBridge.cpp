/*
 * Gives callers plain functions over the session classes, which are complete types here and
 * incomplete ones in the header. A caller makes a context, configures it, makes connections on it
 * and hands each object back to the matching Delete function. Most functions pass straight on to
 * the object; the work done here is copying settings, turning records into handles and parsing
 * addresses.
 */
#include "manager/CmSessionBridge.h"

#include "session/CQvCmConnection.h"
#include "session/CQvCmExtConnection.h"
#include "session/CQvCmLinkContext.h"
#include "session/CQvCmTransferThread.h"
#include "session/CQvCmUsbEncoder.h"

#include <cstdio>

namespace cmsession {

CQvCmLinkContext *NewContext()
{
    auto *context = new CQvCmLinkContext;
    // Loaded without a path, so the loader's default settings file applies, and set before any
    // connection can use the context.
    context->endian = LoadLinkEndian();
    return context;
}

void DeleteContext(CQvCmLinkContext *context) { delete context; }

void Configure(CQvCmLinkContext &context, const LinkSettings &settings)
{
    context.sendTimeoutMs = settings.sendTimeoutMs;
    context.receiveTimeoutMs = settings.receiveTimeoutMs;
    // This field is read and written with store and load because it may change while links run;
    // the others are plain, so settings belong before the links are opened.
    context.onErrorDisconnect.store(settings.onErrorDisconnect);
    context.createFlags = settings.createFlags;
}

LinkSettings Settings(const CQvCmLinkContext &context)
{
    // Returns a copy: changing it has no effect until it is given to Configure.
    LinkSettings s;
    s.sendTimeoutMs = context.sendTimeoutMs;
    s.receiveTimeoutMs = context.receiveTimeoutMs;
    s.onErrorDisconnect = context.onErrorDisconnect.load();
    s.createFlags = context.createFlags;
    return s;
}

void SetLossReport(CQvCmLinkContext &context, LossReport report)
{
    // An empty report is stored as null. Wrapped in the lambda it would look like a set function
    // and throw when called.
    if (!report) {
        context.reportLoss = nullptr;
        return;
    }
    context.reportLoss = [report](QVUNITINF *unit, CQvCmConnection *connection) {
        report(unit != nullptr ? unit->hUnit : nullptr,
               connection != nullptr ? connection->GetLogicInfo()->hConnection : nullptr);
    };
}

// The context gets the pointer alone, so the caller must keep the encoder alive while it is set
// there and delete it afterwards.
void SetEncoder(CQvCmLinkContext &context, CQvCmEncoderReader *encoder) { context.encoder = encoder; }
CQvCmEncoderReader *NewUsbEncoder() { return new CQvCmUsbEncoder; }
void DeleteEncoder(CQvCmEncoderReader *encoder) { delete encoder; }

CQvCmConnection *NewConnection(CQvCmLinkContext &context, bool extension, QVUNITINF *unit, uint32_t number,
                               const std::string &dotted, uint16_t port)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    if (std::sscanf(dotted.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return nullptr;
    const uint8_t address[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                                static_cast<uint8_t>(d)};
    if (extension)
        return new CQvCmExtConnection(context, unit, number, address, port);
    return new CQvCmConnection(context, unit, number, address, port);
}

// Null may be deleted, but the calls below use the pointer unchecked, so a null from NewConnection
// must not reach them.
void DeleteConnection(CQvCmConnection *connection) { delete connection; }
QVLOGICINFO *LogicInfo(CQvCmConnection *connection) { return connection->GetLogicInfo(); }
int Ping(CQvCmConnection *connection, uint32_t timeoutMs) { return connection->Ping(timeoutMs); }
int IsPingReplied(CQvCmConnection *connection) { return connection->IsPingReplied(); }
int Open(CQvCmConnection *connection) { return connection->Open(); }
int WaitConnect(CQvCmConnection *connection, uint32_t timeoutMs) { return connection->WaitConnect(timeoutMs); }
void Disconnect(CQvCmConnection *connection, int mainOnly) { connection->Disconnect(mainOnly); }
int Accept(CQvCmConnection *connection) { return connection->Accept(); }
int CreatePingEvent(CQvCmConnection *connection) { return connection->CreatePingEvent(); }
void CloseAll(CQvCmConnection *connection) { connection->CloseAll(); }
int ForceKeepAlive(CQvCmConnection *connection) { return connection->ForceKeepAlive(); }
int KeepAlive(CQvCmConnection *connection) { return connection->KeepAlive(); }
void ListModuleInfo(CQvCmConnection *connection, std::vector<QVMODULEINFO *> &list)
{
    connection->ListModuleInfo(list);
}

CQvCmTransferThread *NewTransferThread() { return new CQvCmTransferThread; }
void DeleteTransferThread(CQvCmTransferThread *thread) { delete thread; }
// The suspended argument and the result pass through unchanged; Resume is the counterpart for a
// thread started suspended.
int StartTransferThread(CQvCmTransferThread *thread, int suspended) { return thread->Start(suspended); }
void StopTransferThread(CQvCmTransferThread *thread) { thread->Stop(); }
int ResumeTransferThread(CQvCmTransferThread *thread) { return thread->Resume(); }

} // namespace cmsession
