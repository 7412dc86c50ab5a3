/*
 * Keeps sets of separate connections that are used just for pinging, so a wait for restarting
 * units does not touch the composition's own links. Create copies the connection data, IsEnabled
 * pings one connection after another, and Close or CloseAll frees them.
 */
#include "CmReconnectHandles.h"

#include "composition/CQvCmComposition.h"
#include "composition/CQvCmConnectionLink.h"
#include "session/CQvCmConnection.h"

#include <algorithm>
#include <new>

namespace
{

constexpr uint32_t kPingTimeoutMs = 1000;

} // namespace

CmReconnectHandles::CmReconnectHandles() = default;
// Defined here because the header knows CQvCmConnection only as an incomplete type, which
// unique_ptr cannot delete.
CmReconnectHandles::~CmReconnectHandles() = default;

std::vector<std::unique_ptr<CmReconnectHandles::Handle>>::iterator CmReconnectHandles::Find(void *handle)
{
    return std::find_if(m_handles.begin(), m_handles.end(),
                        [handle](const std::unique_ptr<Handle> &h) { return h.get() == handle; });
}

void *CmReconnectHandles::Create(CQvCmComposition &composition, CQvCmLinkContext &context)
{
    try {
        auto handle = std::make_unique<Handle>();
        composition.ForEachConnection([&](CQvCmLink &link) {
            QVLOGICINFO &logic = link.LogicInfo();
            // Links that share unit and number are taken once, so the same target is not pinged
            // twice.
            for (const auto &c : handle->connections)
                if (c->GetUnitInfo() == logic.lpUnitInfo && c->GetConnectionNumber() == logic.dwLogicID)
                    return;
            handle->connections.push_back(std::make_unique<CQvCmConnection>(
                context, logic.lpUnitInfo, logic.dwLogicID, link.Endpoint().address, link.Endpoint().port));
        });
        // Numbers run from 1 in the order of the selection. The connections point to selectedUnits
        // inside the handle, which lives on the heap and so keeps its address when m_handles
        // grows.
        if (handle->connections.empty()) {
            uint32_t number = 1;
            for (const CmEndpoint &controller : composition.SelectedUnitControllers())
                handle->connections.push_back(std::make_unique<CQvCmConnection>(
                    context, &handle->selectedUnits, number++, controller.address, controller.port));
        }
        m_handles.push_back(std::move(handle));
        return m_handles.back().get();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

int CmReconnectHandles::IsEnabled(void *handle)
{
    auto it = Find(handle);
    if (it == m_handles.end())
        return 0;
    for (const auto &c : (*it)->connections) {
        c->CreatePingEvent();
        const bool answered = c->Ping(kPingTimeoutMs) == 1 && c->IsPingReplied() == 1;
        // Closed before the result is looked at, so the early return leaves nothing open. The
        // first silent connection ends the check, and each ping is given 1000 ms.
        c->CloseAll();
        if (!answered)
            return 0;
    }
    return 1;
}

int CmReconnectHandles::Close(void *handle)
{
    auto it = Find(handle);
    if (it == m_handles.end())
        return 0;
    m_handles.erase(it);
    return 1;
}

void CmReconnectHandles::CloseAll()
{
    m_handles.clear();
}
