// The manager's view of the unit-link session classes. The session code and
// the composition describe the same plain records in two headers that must
// not meet in one translation unit, so the manager reaches the connection,
// its settings and the large-data worker through these functions, which see
// the records only as incomplete types.
#pragma once

#include "QvTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct QVUNITINF;
struct QVLOGICINFO;
struct QVMODULEINFO;
class CQvCmConnection;
class CQvCmTransferThread;
struct CQvCmLinkContext;
class CQvCmEncoderReader;

namespace cmsession {

struct LinkSettings {
    uint32_t sendTimeoutMs = 5000;
    uint32_t receiveTimeoutMs = 75000;
    int onErrorDisconnect = 1;
    uint32_t createFlags = 0;
};

// Loss report: the unit handle and the connection handle of the link that failed.
using LossReport = std::function<void(HQVUNIT, HQVCONNECTION)>;

CQvCmLinkContext *NewContext();
void DeleteContext(CQvCmLinkContext *context);
void Configure(CQvCmLinkContext &context, const LinkSettings &settings);
LinkSettings Settings(const CQvCmLinkContext &context);
void SetLossReport(CQvCmLinkContext &context, LossReport report);
void SetEncoder(CQvCmLinkContext &context, CQvCmEncoderReader *encoder);
// The rotary-encoder reader over USB device 1 (owned by the caller).
CQvCmEncoderReader *NewUsbEncoder();
void DeleteEncoder(CQvCmEncoderReader *encoder);

// A unit connection (extension: the controller-less position of unit 2).
CQvCmConnection *NewConnection(CQvCmLinkContext &context, bool extension, QVUNITINF *unit, uint32_t number,
                               const std::string &dotted, uint16_t port);
void DeleteConnection(CQvCmConnection *connection);
QVLOGICINFO *LogicInfo(CQvCmConnection *connection);
int Ping(CQvCmConnection *connection, uint32_t timeoutMs);
int IsPingReplied(CQvCmConnection *connection);
int Open(CQvCmConnection *connection);
int WaitConnect(CQvCmConnection *connection, uint32_t timeoutMs);
void Disconnect(CQvCmConnection *connection, int mainOnly);
int Accept(CQvCmConnection *connection);
int CreatePingEvent(CQvCmConnection *connection);
void CloseAll(CQvCmConnection *connection);
int ForceKeepAlive(CQvCmConnection *connection);
int KeepAlive(CQvCmConnection *connection);
void ListModuleInfo(CQvCmConnection *connection, std::vector<QVMODULEINFO *> &list);

CQvCmTransferThread *NewTransferThread();
void DeleteTransferThread(CQvCmTransferThread *thread);
int StartTransferThread(CQvCmTransferThread *thread, int suspended);
void StopTransferThread(CQvCmTransferThread *thread);
int ResumeTransferThread(CQvCmTransferThread *thread);

} // namespace cmsession
