/*
 * Builds, searches and takes down the tree of units, links, slots and channels whose records point
 * at each other below m_compositeInfo. Reset sets the address plan; Build then reads the
 * selection, makes units and links, and takes the links through ping, open, connect and accept,
 * dropping those that fail. Accepted links bring the module records from which slots and channels
 * are made. Sets of raw pointers own the nodes and also check handles, so a node leaves its set
 * and the records naming it before it is deleted. m_connectionLock guards the link map; m_walkLock
 * holds off deletion during a walk.
 */
#include "composition/CQvCmComposition.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "composition/CmSlotPlan.h"

namespace
{

// The success result of Ping, IsPingReplied, WaitConnect and Accept. Open differs: there 0 means
// failure and any other value success.
constexpr int kLinkOk = 1;

} // namespace

// Fills in defaults for the address source, filter mode (1) and sleep. makeLink has no default:
// without it AddLink returns null and Build ends with QV_CM_GENERAL. The plan built from false
// stays in force until Reset replaces it.
CQvCmComposition::CQvCmComposition(CmCompositionEnvironment environment)
    : m_env(std::move(environment)), m_plan(false)
{
    if (!m_env.addresses)
        m_env.addresses = SystemAddressProvider();
    if (!m_env.filterMode)
        m_env.filterMode = [] { return 1; };
    if (!m_env.sleep)
        m_env.sleep = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    m_compositeInfo.nUnitCount = QV_COMPOSITE_UNIT_COUNT;
}

// Frees the nodes but, unlike DisconnectAll, does not call closeUsb.
CQvCmComposition::~CQvCmComposition()
{
    TearDown();
}

// The old tree must go before m_compositeInfo is overwritten, because its nodes are reached
// through these records. Build does not renew m_plan, so a change of the PC's addresses or of
// programDir needs another Reset.
void CQvCmComposition::Reset()
{
    if (!m_units.empty() || !m_slots.empty() || !m_channels.empty() || ConnectionCount() != 0)
        TearDown();
    m_compositeInfo = QVCOMPOSITEINFO{};
    m_compositeInfo.nUnitCount = QV_COMPOSITE_UNIT_COUNT;
    m_plan = CmAddressPlan(m_env.addresses, CmLocalPlanFirstPort(m_env.programDir));
}

// Only forgets the nodes: no link is closed and nothing is deleted. TearDown is the call that
// closes links and frees nodes.
void CQvCmComposition::Clear()
{
    m_compositeInfo = QVCOMPOSITEINFO{};
    m_compositeInfo.nUnitCount = QV_COMPOSITE_UNIT_COUNT;
    m_units.clear();
    m_slots.clear();
    m_channels.clear();
    std::lock_guard lock(m_connectionLock);
    m_connections.clear();
}

std::size_t CQvCmComposition::ConnectionCount()
{
    std::lock_guard lock(m_connectionLock);
    return m_connections.size();
}

// --- lookups -----------------------------------------------------------------

CQvCmUnit *CQvCmComposition::UnitOf(QVUNITINF *info)
{
    if (info == nullptr)
        return nullptr;
    // The handle is read out of the record before the set is asked, so the record itself must
    // still be alive. This is why units are deleted after the slots and links that point to them.
    auto *unit = reinterpret_cast<CQvCmUnit *>(info->hUnit);
    return m_units.count(unit) != 0 ? unit : nullptr;
}

CQvCmSlot *CQvCmComposition::SlotOf(QVSLOTINFO *info)
{
    if (info == nullptr)
        return nullptr;
    auto *slot = reinterpret_cast<CQvCmSlot *>(info->hSlot);
    return m_slots.count(slot) != 0 ? slot : nullptr;
}

CQvCmLink *CQvCmComposition::LinkOf(const QVLOGICINFO *info)
{
    return info != nullptr ? FindConnection(info->hConnection) : nullptr;
}

// Accepts a unit, slot or channel handle and climbs from channel to slot to unit. An unknown
// handle is only compared with the sets, not dereferenced. A connection handle gives null.
CQvCmUnit *CQvCmComposition::FindUnit(const void *handle)
{
    auto *unit = static_cast<CQvCmUnit *>(const_cast<void *>(handle));
    if (handle != nullptr && m_units.count(unit) != 0)
        return unit;
    CQvCmSlot *slot = FindSlot(handle);
    return slot != nullptr ? UnitOf(slot->m_info.lpUnitInfo) : nullptr;
}

CQvCmSlot *CQvCmComposition::FindSlot(const void *handle)
{
    if (handle == nullptr)
        return nullptr;
    auto *slot = static_cast<CQvCmSlot *>(const_cast<void *>(handle));
    if (m_slots.count(slot) != 0)
        return slot;
    CQvCmChannel *channel = FindChannel(handle);
    return channel != nullptr ? SlotOf(channel->m_info.lpSlotInfo) : nullptr;
}

CQvCmChannel *CQvCmComposition::FindChannel(const void *handle)
{
    auto *channel = static_cast<CQvCmChannel *>(const_cast<void *>(handle));
    return handle != nullptr && m_channels.count(channel) != 0 ? channel : nullptr;
}

CQvCmLink *CQvCmComposition::FindConnection(const void *handle)
{
    if (handle == nullptr)
        return nullptr;
    // The lock covers the lookup alone. The returned pointer lasts until DropLink deletes the
    // link.
    std::lock_guard lock(m_connectionLock);
    const auto it = m_connections.find(handle);
    return it != m_connections.end() ? it->second : nullptr;
}

CQvCmLink *CQvCmComposition::FindConnectionOfSlot(const void *handle)
{
    CQvCmSlot *slot = FindSlot(handle);
    return slot != nullptr ? LinkOf(slot->m_info.lpLogicInfo) : nullptr;
}

// Takes a slot, channel or connection handle. Once a slot is found its link decides the result;
// the handle is not tried as a connection afterwards.
QVLOGICINFO *CQvCmComposition::FindLogicInfo(const void *handle)
{
    if (CQvCmSlot *slot = FindSlot(handle)) {
        CQvCmLink *link = LinkOf(slot->m_info.lpLogicInfo);
        return link != nullptr ? &link->LogicInfo() : nullptr;
    }
    CQvCmLink *link = FindConnection(handle);
    return link != nullptr ? &link->LogicInfo() : nullptr;
}

// Gives null when unit 1 has been pruned or its first sub-CPU entry is empty. AddLink does not
// fill that entry; it writes to aSlotLogicInfo.
CQvCmLink *CQvCmComposition::SubCPUConnectionOfUnit1()
{
    QVUNITINF *unit = m_compositeInfo.aUnitInfo[0];
    if (unit == nullptr || UnitOf(unit) == nullptr)
        return nullptr;
    return LinkOf(unit->aSubCPULogicInfo[0]);
}

// --- unit queries ----------------------------------------------------------------

namespace
{

// Only the first version byte counts, so a version of 0.9.9 reads as not set and 1.0.0 as set.
bool PldVersionSet(const CQvCmUnit &unit)
{
    return unit.m_info.lpModuleInfo != nullptr && unit.m_info.lpModuleInfo->aPLDInfo[0].aFPGAVersion[0] >= 1;
}

bool AnySubFpga(const CQvCmUnit &unit)
{
    return std::any_of(std::begin(unit.m_aSubFPGAInfo), std::end(unit.m_aSubFPGAInfo),
                       [](const QVFPGAINFO &f) { return f.nFPGANumber != 0; });
}

} // namespace

int CQvCmComposition::IsEnableFPGASwitch(const void *handle)
{
    CQvCmUnit *unit = FindUnit(handle);
    return unit != nullptr && PldVersionSet(*unit) && AnySubFpga(*unit) ? 1 : 0;
}

// The counterpart of IsEnableFPGASwitch: with the PLD version set, exactly one of the two returns
// 1, depending on whether a sub FPGA has a non-zero number. For an unknown unit or an unset
// version both return 0.
int CQvCmComposition::IsPLDSubFlashVersionConflict(const void *handle)
{
    CQvCmUnit *unit = FindUnit(handle);
    return unit != nullptr && PldVersionSet(*unit) && !AnySubFpga(*unit) ? 1 : 0;
}

QVFPGAINFO *CQvCmComposition::GetSubFPGAInfo(const void *handle)
{
    // IsEnableFPGASwitch returns 1 only after FindUnit succeeded for this handle, so the second
    // FindUnit needs no null check.
    return IsEnableFPGASwitch(handle) != 0 ? FindUnit(handle)->m_aSubFPGAInfo : nullptr;
}

int32_t CQvCmComposition::GetFXStartCondition(const void *handle)
{
    // A result of 0 can be the stored value or mean that the switch is not enabled; callers who
    // must tell them apart ask IsEnableFPGASwitch.
    return IsEnableFPGASwitch(handle) != 0 ? FindUnit(handle)->m_FXStartCondition : 0;
}

int32_t CQvCmComposition::GetLXStartCondition(const void *handle)
{
    return IsEnableFPGASwitch(handle) != 0 ? FindUnit(handle)->m_LXStartCondition : 0;
}

// --- nodes -------------------------------------------------------------------------

CQvCmUnit *CQvCmComposition::AddUnit(uint32_t number)
{
    // The number is used as an index without a check, so it must lie between 1 and
    // QV_COMPOSITE_UNIT_COUNT.
    auto *unit = new CQvCmUnit(this, &m_compositeInfo, number);
    m_units.insert(unit);
    m_compositeInfo.aUnitInfo[number - 1] = &unit->m_info;
    return unit;
}

CQvCmLink *CQvCmComposition::AddLink(CmLinkKind kind, CQvCmUnit &unit, uint32_t logicId,
                                     const CmEndpoint &endpoint)
{
    if (!m_env.makeLink || logicId < 1 || logicId > QV_UNIT_LOGIC_COUNT)
        return nullptr;
    std::unique_ptr<CQvCmLink> made = m_env.makeLink(kind, &unit.m_info, logicId, endpoint);
    if (!made)
        return nullptr;
    // From here the composition owns the link through m_connections, and DropLink is what deletes
    // it.
    CQvCmLink *link = made.release();
    unit.m_info.aSlotLogicInfo[logicId - 1] = &link->LogicInfo();
    {
        std::lock_guard lock(m_connectionLock);
        m_connections.emplace(link->Handle(), link);
    }
    // The link is already registered at this point, so DropLink can undo the unit entry and the
    // map entry in the usual way.
    if (link->CreatePingEvent() == QV_CM_PING_EVENT_EXISTS) {
        DropLink(link);
        return nullptr;
    }
    return link;
}

// Closes a link, cuts every reference the tree holds to it, and deletes it. The slots go first
// because RemoveSlot still reads the link's logic record. The caller's pointer is dead afterwards.
void CQvCmComposition::DropLink(CQvCmLink *link)
{
    link->CloseAll();
    // The link's records go with it: nothing may keep pointing into them.
    RemoveSlotsOf(&link->LogicInfo());
    if (CQvCmUnit *unit = UnitOf(link->LogicInfo().lpUnitInfo)) {
        QVUNITINF &u = unit->m_info;
        const uint32_t id = link->LogicInfo().dwLogicID;
        // The entry is cleared only if it still names this link, so another link under the same
        // number is left in place.
        if (id >= 1 && id <= QV_UNIT_LOGIC_COUNT && u.aSlotLogicInfo[id - 1] == &link->LogicInfo())
            u.aSlotLogicInfo[id - 1] = nullptr;
        // The main frame record came from this link's module list and would dangle. With it null,
        // a later BuildSlots can take one from another link.
        if (u.hMainFrameConnection == link->Handle()) {
            u.hMainFrameConnection = nullptr;
            u.lpModuleInfo = nullptr;
        }
    }
    {
        std::lock_guard lock(m_connectionLock);
        // Erasing comes before the wait below: a walk that starts later no longer finds the link,
        // and one already running is waited for.
        m_connections.erase(link->Handle());
    }
    // A keep-alive walk that took its snapshot before may still reach the
    // link (closed by now, so its tick does nothing): free it after the walk.
    {
        std::lock_guard walk(m_walkLock);
    }
    delete link;
}

// Deletes the slot with its channels and takes it out of the unit's and the link's records. Both
// of those must still be alive, since UnitOf and LinkOf read them.
void CQvCmComposition::RemoveSlot(CQvCmSlot *slot)
{
    QVSLOTINFO &s = slot->m_info;
    for (QVCHANNELINFO *&c : s.aChannelInfo) {
        if (c != nullptr) {
            auto *channel = reinterpret_cast<CQvCmChannel *>(c->hChannel);
            if (m_channels.erase(channel) != 0)
                delete channel;
            c = nullptr;
        }
    }
    // The entry may by now name another slot with the same number, because BuildSlots overwrites
    // it; then it must stay.
    if (s.lpUnitInfo != nullptr && UnitOf(s.lpUnitInfo) != nullptr && s.dwSlotID >= 1 &&
        s.dwSlotID <= QV_UNIT_SLOT_COUNT && s.lpUnitInfo->aSlotInfo[s.dwSlotID - 1] == &s)
        s.lpUnitInfo->aSlotInfo[s.dwSlotID - 1] = nullptr;
    if (QVLOGICINFO *logic = s.lpLogicInfo; logic != nullptr && LinkOf(logic) != nullptr) {
        // The count is clamped so that it cannot lead outside the array. The list is then closed
        // up: removing B from A, B, C leaves A, C, nulls in the rest and a count of 2.
        const int n = std::clamp<int32_t>(logic->nSlotCount, 0, QV_LOGIC_SLOT_COUNT);
        auto *end = std::remove(logic->aSlotInfo, logic->aSlotInfo + n, &s);
        std::fill(end, logic->aSlotInfo + QV_LOGIC_SLOT_COUNT, nullptr);
        logic->nSlotCount = static_cast<int32_t>(end - logic->aSlotInfo);
    }
    m_slots.erase(slot);
    delete slot;
}

void CQvCmComposition::RemoveSlotsOf(const QVLOGICINFO *logic)
{
    // RemoveSlot erases from m_slots, which would break a loop running over that set, so the slots
    // are collected first.
    std::vector<CQvCmSlot *> victims;
    for (CQvCmSlot *slot : m_slots)
        if (slot->m_info.lpLogicInfo == logic)
            victims.push_back(slot);
    for (CQvCmSlot *slot : victims)
        RemoveSlot(slot);
}

// Slots and links of the unit must be gone before this call, as their removal still reads the
// unit's record through lpUnitInfo.
void CQvCmComposition::RemoveUnit(CQvCmUnit *unit)
{
    const uint32_t n = unit->m_info.dwUnitID;
    if (n >= 1 && n <= QV_COMPOSITE_UNIT_COUNT && m_compositeInfo.aUnitInfo[n - 1] == &unit->m_info)
        m_compositeInfo.aUnitInfo[n - 1] = nullptr;
    m_units.erase(unit);
    delete unit;
}

// Turns the link's module records into nodes after a successful Accept. The slot plan depends on
// m_ownUnit, so ReadSelection must have run before. A link whose unit is unknown gets no slots.
void CQvCmComposition::BuildSlots(CQvCmLink &link)
{
    CQvCmUnit *unit = UnitOf(link.LogicInfo().lpUnitInfo);
    if (unit == nullptr)
        return;
    QVUNITINF &u = unit->m_info;
    QVLOGICINFO &logic = link.LogicInfo();
    const std::vector<QVMODULEINFO *> records = link.ListModuleInfo();

    // The first board record under either number becomes the link's own module; later ones are
    // ignored.
    for (QVMODULEINFO *r : records)
        if (r != nullptr && (r->lSlotNumber == QV_SLOT_BOARD || r->lSlotNumber == QV_SLOT_BOARD_ALT)) {
            logic.lpModuleInfo = r;
            break;
        }
    // The first link that reports a main frame supplies it for the whole unit, and its handle is
    // kept so that DropLink knows when to clear it. If that link has no board record, the main
    // frame stands in as its module.
    if (u.lpModuleInfo == nullptr) {
        for (QVMODULEINFO *r : records)
            if (r != nullptr && r->lSlotNumber == QV_SLOT_MAIN_FRAME) {
                u.lpModuleInfo = r;
                u.hMainFrameConnection = link.Handle();
                if (logic.lpModuleInfo == nullptr)
                    logic.lpModuleInfo = r;
                break;
            }
    }

    for (const CmSlotPlan &plan : PlanSlots(records, u.dwUnitID, m_ownUnit)) {
        if (plan.slotNumber < 1 || plan.slotNumber > QV_UNIT_SLOT_COUNT)
            continue;
        auto *slot = new CQvCmSlot(plan.slotNumber, &logic, plan.record);
        // The constructor took the count straight from the module record; the plan's count,
        // limited to 8, replaces it.
        slot->m_info.nChannelCount = plan.channelCount;
        m_slots.insert(slot);
        u.aSlotInfo[plan.slotNumber - 1] = &slot->m_info;
        // A slot that no longer fits in the link's list is still created and reachable through the
        // unit and m_slots.
        if (logic.nSlotCount >= 0 && logic.nSlotCount < QV_LOGIC_SLOT_COUNT)
            logic.aSlotInfo[logic.nSlotCount++] = &slot->m_info;
        for (const CmChannelPlan &c : plan.channels) {
            auto *channel = new CQvCmChannel(c.number, &slot->m_info, c.record);
            m_channels.insert(channel);
            // The index relies on PlanSlots giving only channel numbers 1 to 8.
            slot->m_info.aChannelInfo[c.number - 1] = &channel->m_info;
        }
    }
}

// The slots to remove are worked out from a copy taken before any removal. A double-width module
// in slot 3, for example, removes slot 2 if that exists.
void CQvCmComposition::ApplyDoubleWidthRule(CQvCmUnit &unit)
{
    std::array<const QVSLOTINFO *, QV_UNIT_SLOT_COUNT> slots{};
    std::copy(std::begin(unit.m_info.aSlotInfo), std::end(unit.m_info.aSlotInfo), slots.begin());
    for (const uint32_t s : DoubleWidthPrunes(slots))
        if (CQvCmSlot *slot = SlotOf(unit.m_info.aSlotInfo[s - 1]))
            RemoveSlot(slot);
}

// Callers loop over a copy so that DropLink may change the map meanwhile, and so that the lock is
// not held while links do slow work.
std::vector<CQvCmLink *> CQvCmComposition::LinkSnapshot()
{
    std::lock_guard lock(m_connectionLock);
    std::vector<CQvCmLink *> links;
    for (const auto &entry : m_connections)
        links.push_back(entry.second);
    return links;
}

void CQvCmComposition::ForceKeepAliveAll()
{
    for (CQvCmLink *link : LinkSnapshot())
        link->ForceKeepAlive();
}

// Holds m_walkLock for the whole walk, which makes DropLink wait before it deletes. For the same
// reason fn must not drop a link itself.
void CQvCmComposition::ForEachConnection(const std::function<void(CQvCmLink &)> &fn)
{
    std::lock_guard walk(m_walkLock);
    for (CQvCmLink *link : LinkSnapshot())
        fn(*link);
}

bool CQvCmComposition::AbortsBuild(const CQvCmLink &link) const
{
    return m_filterMode == 1 && m_plan.IsLinkLocalHost() && link.Endpoint().address[0] == 169 &&
           link.Endpoint().address[1] == 254;
}

// --- build and teardown ---------------------------------------------------------------

int CQvCmComposition::Build()
{
    // The caller takes the previous composition down; never build over one.
    if (!m_units.empty() || !m_slots.empty() || !m_channels.empty() || ConnectionCount() != 0)
        TearDown();

    int rc = ReadSelection();
    if (rc == QV_OK)
        rc = CreateUnitsAndLinks();
    if (rc == QV_OK)
        rc = RunLinkSteps();
    // After an error part of the tree can remain; the next Build, Reset or DisconnectAll removes
    // it.
    if (rc != QV_OK)
        return rc;
    PruneUnits();
    ForceKeepAliveAll();
    return QV_OK;
}

// The own unit number and the selection: Selector.ini in filter mode 0,
// SelUnit.txt (whose own unit must be selected) in filter mode 1.
int CQvCmComposition::ReadSelection()
{
    // The mode is read once and kept, so that link creation and AbortsBuild work with the same
    // value throughout the build.
    m_filterMode = m_env.filterMode();
    m_selection = CmUnitSelection{};
    if (m_filterMode == 0) {
        m_ownUnit = ReadSelectorUnitId(SelectorIniPath(m_env.programDir));
        if (m_ownUnit < 1 || m_ownUnit > 16)
            return QV_CM_GENERAL;
        return QV_OK;
    }
    // The order matters: ownUnit is known to be 1 to 16, and so usable as an index, only after
    // ReadSelUnitFile has returned true.
    if (!ReadSelUnitFile(SelUnitFilePath(m_env.programDir), m_selection) ||
        !m_selection.selected[m_selection.ownUnit - 1])
        return QV_CM_GENERAL;
    m_ownUnit = m_selection.ownUnit;
    return QV_OK;
}

// Reads mode and files afresh and leaves m_selection alone, so the result can differ from what the
// last build used. The own controller comes first: own unit 2 with 1, 2 and 4 selected gives own,
// 1, 4. An unusable selection gives an empty list, and filter mode 0 gives the own controller
// alone.
std::vector<CmEndpoint> CQvCmComposition::SelectedUnitControllers() const
{
    std::vector<CmEndpoint> controllers;
    if (m_env.filterMode() == 0) {
        const int own = ReadSelectorUnitId(SelectorIniPath(m_env.programDir));
        if (own >= 1 && own <= 16)
            controllers.push_back(m_plan.OwnUnit());
        return controllers;
    }
    CmUnitSelection selection;
    if (!ReadSelUnitFile(SelUnitFilePath(m_env.programDir), selection) ||
        !selection.selected[selection.ownUnit - 1])
        return controllers;
    controllers.push_back(m_plan.OwnUnit());
    for (int n = 1; n <= 16; ++n)
        if (n != selection.ownUnit && selection.selected[n - 1])
            controllers.push_back(m_plan.Unit(n));
    return controllers;
}

// Units 1 to 4; unit 1 gets the own controller's link and one for each
// other unit of the table (filter mode 1: the selected ones, each of which
// must be made), unit 2 the extension link.
int CQvCmComposition::CreateUnitsAndLinks()
{
    for (uint32_t number = 1; number <= QV_COMPOSITE_UNIT_COUNT; ++number) {
        CQvCmUnit *unit = AddUnit(number);
        if (number == 1) {
            if (AddLink(CmLinkKind::Unit, *unit, 1, m_plan.OwnUnit()) == nullptr)
                return QV_CM_GENERAL;
            // Logic numbers advance only when a link was made, so they have no gaps. With own unit
            // 3 and units 1, 3 and 5 selected, the own link is 1, unit 1 gets 2 and unit 5 gets 3.
            uint32_t next = 2;
            for (int n = 1; n <= 16; ++n) {
                if (n == m_ownUnit)
                    continue;
                if (m_filterMode == 1 && !m_selection.selected[n - 1])
                    continue;
                if (AddLink(CmLinkKind::Unit, *unit, next, m_plan.Unit(n)) != nullptr)
                    ++next;
                else if (m_filterMode == 1)
                    return QV_CM_GENERAL;
            }
        } else if (number == 2) {
            // The result is not checked: the build goes on without the extension link.
            AddLink(CmLinkKind::Extension, *unit, 1, m_plan.Extension());
        }
    }
    return QV_OK;
}

// One step over a snapshot of the links: a link whose operation fails is
// dropped; a failure that aborts the build, or an empty set afterwards,
// ends the build with the step's code.
int CQvCmComposition::RunLinkStep(int abortCode, const std::function<bool(CQvCmLink &)> &operation)
{
    for (CQvCmLink *link : LinkSnapshot()) {
        if (operation(*link))
            continue;
        // This must be asked before DropLink, which deletes the link.
        const bool abort = AbortsBuild(*link);
        DropLink(link);
        if (abort)
            return abortCode;
    }
    if (ConnectionCount() == 0) {
        DisconnectAll();
        return abortCode;
    }
    return QV_OK;
}

// Ping start, ping reply, socket open, connect (2000 ms until the first
// failure, then 0 ms), initial accept with the slots and channels it brings.
int CQvCmComposition::RunLinkSteps()
{
    // All links are pinged before any reply is asked for in the next step. The pause follows each
    // ping, a failed one included.
    int rc = RunLinkStep(QV_CM_PING_NOT_STARTED, [this](CQvCmLink &link) {
        const bool sent = link.Ping(kPingTimeoutMs) == kLinkOk;
        m_env.sleep(kPingPauseMs);
        return sent;
    });
    if (rc == QV_OK)
        rc =
            RunLinkStep(QV_CM_PING_NO_REPLY, [](CQvCmLink &link) { return link.IsPingReplied() == kLinkOk; });
    if (rc == QV_OK)
        rc = RunLinkStep(QV_CM_NOT_OPENED, [](CQvCmLink &link) { return link.Open() != 0; });
    if (rc == QV_OK) {
        // Kept outside the lambda so that it carries over between links: if the second of three
        // links times out, the third is given 0 ms.
        uint32_t timeout = kConnectTimeoutMs;
        rc = RunLinkStep(QV_CM_CONNECT_FAILED, [&timeout](CQvCmLink &link) {
            if (link.WaitConnect(timeout) == kLinkOk)
                return true;
            timeout = 0;
            return false;
        });
    }
    if (rc == QV_OK)
        rc = RunLinkStep(QV_CM_CONNECT_FAILED, [this](CQvCmLink &link) {
            if (link.Accept() != kLinkOk)
                return false;
            BuildSlots(link);
            return true;
        });
    return rc;
}

// Units left without any link go; then the double-width modules take the
// slot before theirs.
void CQvCmComposition::PruneUnits()
{
    // A copy is walked because RemoveUnit erases from m_units. The double-width rule needs a
    // second loop, since only the units that remain may be touched.
    for (CQvCmUnit *unit : std::vector<CQvCmUnit *>(m_units.begin(), m_units.end())) {
        const QVUNITINF &u = unit->m_info;
        auto used = [](QVLOGICINFO *const *begin, QVLOGICINFO *const *end) {
            return std::any_of(begin, end, [](const QVLOGICINFO *l) { return l != nullptr; });
        };
        if (!used(std::begin(u.aSubCPULogicInfo), std::end(u.aSubCPULogicInfo)) &&
            !used(std::begin(u.aLogicBoardLogicInfo), std::end(u.aLogicBoardLogicInfo)) &&
            !used(std::begin(u.aSlotLogicInfo), std::end(u.aSlotLogicInfo)))
            RemoveUnit(unit);
    }
    for (CQvCmUnit *unit : std::vector<CQvCmUnit *>(m_units.begin(), m_units.end()))
        ApplyDoubleWidthRule(*unit);
}

// TearDown plus the optional closeUsb call; RunLinkStep also comes here when no link is left.
int CQvCmComposition::DisconnectAll()
{
    TearDown();
    if (m_env.closeUsb)
        m_env.closeUsb();
    return QV_OK;
}

// Disconnects all links while the tree is still whole, then deletes from the leaves up: channels,
// slots, links, units. Each removal reads the record of the level above, so the order cannot be
// changed.
void CQvCmComposition::TearDown()
{
    for (CQvCmLink *link : LinkSnapshot())
        link->Disconnect(0);
    // The slot's entry is cleared with each channel, because RemoveSlot reads every entry that is
    // not null and would otherwise reach a deleted channel.
    for (CQvCmChannel *channel : std::vector<CQvCmChannel *>(m_channels.begin(), m_channels.end())) {
        if (CQvCmSlot *slot = SlotOf(channel->m_info.lpSlotInfo))
            for (QVCHANNELINFO *&c : slot->m_info.aChannelInfo)
                if (c == &channel->m_info)
                    c = nullptr;
        m_channels.erase(channel);
        delete channel;
    }
    for (CQvCmSlot *slot : std::vector<CQvCmSlot *>(m_slots.begin(), m_slots.end()))
        RemoveSlot(slot);
    for (CQvCmLink *link : LinkSnapshot())
        DropLink(link);
    for (CQvCmUnit *unit : std::vector<CQvCmUnit *>(m_units.begin(), m_units.end()))
        RemoveUnit(unit);
}

// Removes all links and slots of one unit but keeps the unit node, so its handle stays valid. Only
// a unit handle is accepted; slot and channel handles are refused, unlike in FindUnit.
int CQvCmComposition::DisconnectUnit(const void *handle)
{
    auto *unit = static_cast<CQvCmUnit *>(const_cast<void *>(handle));
    if (handle == nullptr || m_units.count(unit) == 0)
        return QV_CM_UNKNOWN_HANDLE;
    std::vector<CQvCmLink *> links;
    for (CQvCmLink *link : LinkSnapshot())
        if (link->LogicInfo().lpUnitInfo == &unit->m_info)
            links.push_back(link);
    for (CQvCmLink *link : links)
        link->Disconnect(0);
    std::vector<CQvCmSlot *> slots;
    for (CQvCmSlot *slot : m_slots)
        if (slot->m_info.lpUnitInfo == &unit->m_info)
            slots.push_back(slot);
    for (CQvCmSlot *slot : slots)
        RemoveSlot(slot);
    for (CQvCmLink *link : links)
        DropLink(link);
    unit->m_info.lpModuleInfo = nullptr;
    unit->m_info.hMainFrameConnection = nullptr;
    return QV_OK;
}

// The link stays registered and keeps its slots, so the same handle can be given to
// ReconnectConnection.
int CQvCmComposition::DisconnectConnection(const void *handle)
{
    CQvCmLink *link = FindConnection(handle);
    if (link == nullptr)
        return QV_CM_UNKNOWN_HANDLE;
    link->Disconnect(0);
    return QV_OK;
}

// Runs open, connect and accept again on an existing link, without the ping steps. The old slots
// go first because they point at module records of the earlier accept. On failure the link stays
// registered without slots, and the call can be repeated.
int CQvCmComposition::ReconnectConnection(const void *handle)
{
    CQvCmLink *link = FindConnection(handle);
    if (link == nullptr)
        return QV_CM_UNKNOWN_HANDLE;
    QVLOGICINFO &logic = link->LogicInfo();
    RemoveSlotsOf(&logic);
    logic.nSlotCount = 0;
    std::fill(std::begin(logic.aSlotInfo), std::end(logic.aSlotInfo), nullptr);
    CQvCmUnit *unit = UnitOf(logic.lpUnitInfo);
    // Cleared only if this link supplied the main frame; BuildSlots then takes the record from the
    // new list.
    if (unit != nullptr && unit->m_info.hMainFrameConnection == link->Handle()) {
        unit->m_info.hMainFrameConnection = nullptr;
        unit->m_info.lpModuleInfo = nullptr;
    }
    logic.lpModuleInfo = nullptr;

    if (link->Open() == 0)
        return QV_CM_NOT_OPENED;
    if (link->WaitConnect(kConnectTimeoutMs) != kLinkOk || link->Accept() != kLinkOk)
        return QV_CM_CONNECT_FAILED;
    BuildSlots(*link);
    if (unit != nullptr)
        ApplyDoubleWidthRule(*unit);
    ForceKeepAliveAll();
    return QV_OK;
}
