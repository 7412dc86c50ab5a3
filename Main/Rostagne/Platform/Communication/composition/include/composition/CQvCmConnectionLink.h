// The composition's view of a unit-link connection: the connection object
// itself (CQvCmConnection or CQvCmExtConnection), whose own QVLOGICINFO and
// address are the ones the composition hands out.
#pragma once

#include <memory>

#include "composition/CQvCmComposition.h"
#include "session/CQvCmConnection.h"

class CQvCmConnectionLink : public CQvCmLink
{
  public:
    CQvCmConnectionLink(std::unique_ptr<CQvCmConnection> connection, const CmEndpoint &endpoint);
    ~CQvCmConnectionLink() override;

    CQvCmConnection &Connection() { return *m_connection; }

    QVLOGICINFO &LogicInfo() override { return *m_connection->GetLogicInfo(); }
    int Ping(uint32_t timeoutMs) override { return m_connection->Ping(timeoutMs); }
    int IsPingReplied() override { return m_connection->IsPingReplied(); }
    int Open() override { return m_connection->Open(); }
    int WaitConnect(uint32_t timeoutMs) override { return m_connection->WaitConnect(timeoutMs); }
    void Disconnect(int mainOnly) override { m_connection->Disconnect(mainOnly); }
    int Accept() override { return m_connection->Accept(); }
    int CreatePingEvent() override { return m_connection->CreatePingEvent(); }
    void CloseAll() override { m_connection->CloseAll(); }
    std::vector<QVMODULEINFO *> ListModuleInfo() override;
    void ForceKeepAlive() override { m_connection->ForceKeepAlive(); }
    void KeepAliveTick() override { m_connection->KeepAlive(); }

  private:
    std::unique_ptr<CQvCmConnection> m_connection;
};

// Makes CQvCmConnection for unit connections and CQvCmExtConnection for the
// extension, sharing `context` (which must outlive the links).
CmLinkFactory UnitLinkFactory(CQvCmLinkContext &context);
