// A unit position without a controller to talk to: it pings and connects
// without traffic and contributes one module record named "Ext", so that
// the composition holds one slot with one channel for it. Every command on
// it finds no socket and ends with 1210.
#pragma once

#include "session/CQvCmConnection.h"

class CQvCmExtConnection : public CQvCmConnection
{
  public:
    using CQvCmConnection::CQvCmConnection;

    int Ping(uint32_t) override { return 1; }
    int IsPingReplied() override { return 1; }
    int Open() override { return 1; }
    int WaitConnect(uint32_t) override { return 1; }
    void Disconnect(int) override {}
    int ReadModuleInfo() override;
    int KeepAlive() override { return 0; }
};
