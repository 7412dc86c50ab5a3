/*
 * Constructors that fill in the records of units, slots, channels and links. Each record gets its
 * node's handle, by which the composition finds the way back from record to node.
 */
#include "composition/CQvCmNodes.h"

#include <utility>

CQvCmUnit::CQvCmUnit(CQvCmComposition *composition, QVCOMPOSITEINFO *root, uint32_t number)
    : m_composition(composition)
{
    m_info.dwUnitID = number;
    m_info.hUnit = Handle();
    m_info.lpCompositInfo = root;
    m_info.nSlotCount = QV_UNIT_SLOT_COUNT;
}

CQvCmUnit::~CQvCmUnit() = default;

CQvCmSlot::CQvCmSlot(uint32_t number, QVLOGICINFO *logic, QVMODULEINFO *module)
{
    m_info.dwSlotID = number;
    m_info.hSlot = Handle();
    // The unit is taken over from the link's record, so lpUnitInfo must be set there before slots
    // are made.
    m_info.lpUnitInfo = logic != nullptr ? logic->lpUnitInfo : nullptr;
    m_info.lpLogicInfo = logic;
    m_info.nChannelCount = module != nullptr ? module->lChannelCount : 0;
    m_info.lpModuleInfo = module;
}

CQvCmSlot::~CQvCmSlot() = default;

CQvCmChannel::CQvCmChannel(uint32_t number, QVSLOTINFO *slot, QVMODULEINFO *module)
{
    m_info.dwChannelID = number;
    m_info.hChannel = Handle();
    m_info.lpSlotInfo = slot;
    // A channel without its own module record shares the slot's; with no slot either, it has none.
    m_info.lpModuleInfo = module != nullptr ? module : (slot != nullptr ? slot->lpModuleInfo : nullptr);
}

CQvCmChannel::~CQvCmChannel() = default;

CQvCmLink::~CQvCmLink() = default;

CQvCmOwnedLink::CQvCmOwnedLink(QVUNITINF *unit, uint32_t logicId, const CmEndpoint &endpoint)
    : CQvCmLink(endpoint)
{
    m_logicInfo.dwLogicID = logicId;
    m_logicInfo.hConnection = reinterpret_cast<HQVCONNECTION>(this);
    m_logicInfo.lpUnitInfo = unit;
}
