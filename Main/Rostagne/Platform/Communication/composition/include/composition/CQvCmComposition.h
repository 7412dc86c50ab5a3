// The composition: the tree of units, unit connections, slots and channels,
// the sets that every handle is checked against, the build from the unit
// selection and its teardown and reconnect.
//
// The composition owns every node and connection in its sets; module records
// belong to the connection that read them. Handles are node addresses and
// resolve only while the node is in its set, so a stale or foreign value
// yields null (or 1003) and is never followed.
//
// Threads: the build and every removal run on the caller's thread. The
// keep-alive tick walks the connections through ForEachConnection: it holds
// the walk lock for the whole walk and the connection-set lock only while it
// copies the set. A dropped connection leaves the set first, is closed, and
// is freed only once no walk is running, so a tick never meets a freed
// connection, and handle lookups never wait for a keep-alive exchange.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "composition/CQvCmNodes.h"
#include "composition/CmRecordLayout.h"
#include "composition/CmUnitSelection.h"
#include "session/CmAddressPlan.h"

enum class CmLinkKind { Unit, Extension };

// Makes the connection object for an address; null when it cannot be made.
using CmLinkFactory = std::function<std::unique_ptr<CQvCmLink>(CmLinkKind kind, QVUNITINF *unit,
                                                               uint32_t logicId, const CmEndpoint &endpoint)>;

struct CmCompositionEnvironment {
    CmLinkFactory makeLink;
    // The PC's addresses (address plan); default: the system's.
    CmAddressProvider addresses;
    // The unit-filter mode at the time of the build; default: 1.
    std::function<int()> filterMode;
    // Folder holding Selector.ini and SysFile\; empty: the program folder.
    std::string programDir;
    // The pause after each ping start; default: a real sleep.
    std::function<void(unsigned ms)> sleep;
    // Closes the filter-bank USB device at the end of a full disconnect.
    std::function<void()> closeUsb;
};

class CQvCmComposition
{
  public:
    // Step time-outs of the build.
    static constexpr uint32_t kPingTimeoutMs = 1000;
    static constexpr unsigned kPingPauseMs = 3;
    static constexpr uint32_t kConnectTimeoutMs = 2000;

    explicit CQvCmComposition(CmCompositionEnvironment environment);
    virtual ~CQvCmComposition();
    CQvCmComposition(const CQvCmComposition &) = delete;
    CQvCmComposition &operator=(const CQvCmComposition &) = delete;

    // Create: root with four empty entries, empty sets, address plan chosen.
    void Reset();
    // Exit: root and sets cleared; the nodes were freed by the disconnect.
    void Clear();

    QVCOMPOSITEINFO *CompositeInfo() { return &m_compositeInfo; }
    const CmAddressPlan &AddressPlan() const { return m_plan; }
    int OwnUnitNumber() const { return m_ownUnit; }

    // Lookups: membership tests, null for anything not in the set.
    CQvCmUnit *FindUnit(const void *unitSlotOrChannel);
    CQvCmSlot *FindSlot(const void *slotOrChannel);
    CQvCmChannel *FindChannel(const void *channel);
    CQvCmLink *FindConnection(const void *connection);
    CQvCmLink *FindConnectionOfSlot(const void *slotOrChannel);
    QVLOGICINFO *FindLogicInfo(const void *slotChannelOrConnection);
    // Never made in this system: always null unless a sub-CPU link exists.
    CQvCmLink *SubCPUConnectionOfUnit1();

    // Unit queries (0 when the value names no unit).
    int IsEnableFPGASwitch(const void *handle);
    int IsPLDSubFlashVersionConflict(const void *handle);
    QVFPGAINFO *GetSubFPGAInfo(const void *handle);
    int32_t GetFXStartCondition(const void *handle);
    int32_t GetLXStartCondition(const void *handle);

    // 0, or 1001, 1103, 1104, 1203, 1204.
    int Build();
    int DisconnectAll();
    // 0, or 1003 when the value is not a unit handle.
    int DisconnectUnit(const void *unit);
    // 0, or 1003.
    int DisconnectConnection(const void *connection);
    // 0, 1003, 1203 or 1204.
    int ReconnectConnection(const void *connection);

    // Runs `fn` on every connection in set order (the keep-alive walk).
    void ForEachConnection(const std::function<void(CQvCmLink &)> &fn);

    // The unit controllers a build of the current unit selection would link,
    // without building anything: the own unit first, then (filter mode 1)
    // the other units marked in the selection; the own unit alone in filter
    // mode 0, whose other units are those that answer. Empty when the
    // selection cannot be read.
    std::vector<CmEndpoint> SelectedUnitControllers() const;

    std::size_t UnitCount() const { return m_units.size(); }
    std::size_t SlotCount() const { return m_slots.size(); }
    std::size_t ChannelCount() const { return m_channels.size(); }
    std::size_t ConnectionCount();

  private:
    // The named steps of Build.
    int ReadSelection();
    int CreateUnitsAndLinks();
    int RunLinkStep(int abortCode, const std::function<bool(CQvCmLink &)> &operation);
    int RunLinkSteps();
    void PruneUnits();

    void TearDown();
    CQvCmUnit *UnitOf(QVUNITINF *info);
    CQvCmSlot *SlotOf(QVSLOTINFO *info);
    CQvCmLink *LinkOf(const QVLOGICINFO *info);
    CQvCmUnit *AddUnit(uint32_t number);
    CQvCmLink *AddLink(CmLinkKind kind, CQvCmUnit &unit, uint32_t logicId, const CmEndpoint &endpoint);
    void DropLink(CQvCmLink *link);
    void RemoveSlot(CQvCmSlot *slot);
    void RemoveSlotsOf(const QVLOGICINFO *logic);
    void RemoveUnit(CQvCmUnit *unit);
    void BuildSlots(CQvCmLink &link);
    void ApplyDoubleWidthRule(CQvCmUnit &unit);
    void ForceKeepAliveAll();
    std::vector<CQvCmLink *> LinkSnapshot();
    bool AbortsBuild(const CQvCmLink &link) const;

    CmCompositionEnvironment m_env;
    QVCOMPOSITEINFO m_compositeInfo{};
    std::set<CQvCmUnit *> m_units;
    std::set<CQvCmSlot *> m_slots;
    std::set<CQvCmChannel *> m_channels;
    std::map<const void *, CQvCmLink *> m_connections; // by handle
    std::mutex m_connectionLock;                       // guards m_connections
    std::mutex m_walkLock; // held by a keep-alive walk; a drop waits for it before freeing
    CmAddressPlan m_plan;  // chosen at Reset
    int m_filterMode = 1;  // of the running build
    int m_ownUnit = 0;
    CmUnitSelection m_selection;
};
