// Node objects of the composition. Each embeds its record; the record's own
// handle field holds the node's address, which is the handle callers see.
// Handles are only ever followed after the composition has found them in its
// set of that kind (CQvCmComposition), never cast back blindly.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "composition/CmRecordLayout.h"
#include "session/CmAddressPlan.h"

class CQvCmComposition;

class CQvCmUnit
{
  public:
    CQvCmUnit(CQvCmComposition *composition, QVCOMPOSITEINFO *root, uint32_t number);
    virtual ~CQvCmUnit();
    CQvCmUnit(const CQvCmUnit &) = delete;
    CQvCmUnit &operator=(const CQvCmUnit &) = delete;

    HQVUNIT Handle() { return reinterpret_cast<HQVUNIT>(this); }

    CQvCmComposition *m_composition;
    QVUNITINF m_info{};
    QVFPGAINFO m_aSubFPGAInfo[QV_UNIT_SUBFPGA_COUNT]{};
    int32_t m_FXStartCondition = 0;
    int32_t m_LXStartCondition = 0;
};

class CQvCmSlot
{
  public:
    // `module` may be null (a slot built from channel records only).
    CQvCmSlot(uint32_t number, QVLOGICINFO *logic, QVMODULEINFO *module);
    virtual ~CQvCmSlot();
    CQvCmSlot(const CQvCmSlot &) = delete;
    CQvCmSlot &operator=(const CQvCmSlot &) = delete;

    HQVSLOT Handle() { return reinterpret_cast<HQVSLOT>(this); }

    QVSLOTINFO m_info{};
};

class CQvCmChannel
{
  public:
    // `module` null: the channel shares the slot's record.
    CQvCmChannel(uint32_t number, QVSLOTINFO *slot, QVMODULEINFO *module);
    virtual ~CQvCmChannel();
    CQvCmChannel(const CQvCmChannel &) = delete;
    CQvCmChannel &operator=(const CQvCmChannel &) = delete;

    HQVCHANNEL Handle() { return reinterpret_cast<HQVCHANNEL>(this); }

    QVCHANNELINFO m_info{};
};

// What the composition needs of a unit connection. The unit-link connection
// classes are reached through an adapter; tests give fakes. The connection's
// QVLOGICINFO is the connection object's own (LogicInfo()), and its
// hConnection is the handle callers see, so that the connection and the
// composition name it alike. Results are those of the connection: 1 success,
// 0 failure, except where noted.
class CQvCmLink
{
  public:
    explicit CQvCmLink(const CmEndpoint &endpoint) : m_endpoint(endpoint) {}
    virtual ~CQvCmLink();
    CQvCmLink(const CQvCmLink &) = delete;
    CQvCmLink &operator=(const CQvCmLink &) = delete;

    virtual QVLOGICINFO &LogicInfo() = 0;
    HQVCONNECTION Handle() { return LogicInfo().hConnection; }
    const CmEndpoint &Endpoint() const { return m_endpoint; }

    // 1 when an echo request was sent.
    virtual int Ping(uint32_t timeoutMs) = 0;
    // 1 when the echo was answered.
    virtual int IsPingReplied() = 0;
    // 1 connect under way, 0 not started, 1202 no socket made.
    virtual int Open() = 0;
    // 1 connected within the time-out.
    virtual int WaitConnect(uint32_t timeoutMs) = 0;
    virtual void Disconnect(int mainOnly) = 0;
    // 1 when the first exchange read the module records.
    virtual int Accept() = 0;
    // 0 when made now, 1102 when there already was one.
    virtual int CreatePingEvent() = 0;
    virtual void CloseAll() = 0;
    // The records read by Accept, in order. They stay where they are until
    // the next Accept or the destruction of the link.
    virtual std::vector<QVMODULEINFO *> ListModuleInfo() = 0;
    virtual void ForceKeepAlive() = 0;
    // One tick of the once-a-second keep-alive timer.
    virtual void KeepAliveTick() {}

  private:
    CmEndpoint m_endpoint;
};

// A link that carries its own QVLOGICINFO, its handle being its own address.
class CQvCmOwnedLink : public CQvCmLink
{
  public:
    CQvCmOwnedLink(QVUNITINF *unit, uint32_t logicId, const CmEndpoint &endpoint);
    QVLOGICINFO &LogicInfo() override { return m_logicInfo; }

  private:
    QVLOGICINFO m_logicInfo{};
};
