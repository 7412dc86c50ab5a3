/*
 * Wraps a CQvCmConnection as a CQvCmLink, so that the composition can drive it without knowing its
 * type, and supplies the factory that makes such links. The link owns its connection and passes
 * the module list on from it.
 */
#include "composition/CQvCmConnectionLink.h"

#include <new>
#include <utility>

#include "session/CQvCmExtConnection.h"

CQvCmConnectionLink::CQvCmConnectionLink(std::unique_ptr<CQvCmConnection> connection,
                                         const CmEndpoint &endpoint)
    : CQvCmLink(endpoint), m_connection(std::move(connection))
{
}

CQvCmConnectionLink::~CQvCmConnectionLink() = default;

std::vector<QVMODULEINFO *> CQvCmConnectionLink::ListModuleInfo()
{
    std::vector<QVMODULEINFO *> list;
    m_connection->ListModuleInfo(list);
    return list;
}

// The context is captured by reference and must outlive the factory. If the connection cannot be
// allocated, the result is null, which AddLink treats as no link made.
CmLinkFactory UnitLinkFactory(CQvCmLinkContext &context)
{
    return [&context](CmLinkKind kind, QVUNITINF *unit, uint32_t logicId,
                      const CmEndpoint &endpoint) -> std::unique_ptr<CQvCmLink> {
        std::unique_ptr<CQvCmConnection> connection;
        if (kind == CmLinkKind::Extension)
            connection.reset(new (std::nothrow)
                                 CQvCmExtConnection(context, unit, logicId, endpoint.address, endpoint.port));
        else
            connection.reset(new (std::nothrow)
                                 CQvCmConnection(context, unit, logicId, endpoint.address, endpoint.port));
        if (!connection)
            return nullptr;
        return std::make_unique<CQvCmConnectionLink>(std::move(connection), endpoint);
    };
}
