// The reconnect handles the launcher waits on while units restart: each
// holds an unconnected copy of every connection of the composition (one per
// unit and connection number) and answers whether all of them answer a ping.
// The launcher lets its composition go before its units restart: a handle
// made without one holds a connection to each unit controller of the unit
// selection instead, so that the wait is for those units and not for none.
// A handle's value is its address; unknown values are refused.
#pragma once

#include "QvCmRecords.h"

#include <memory>
#include <vector>

class CQvCmComposition;
class CQvCmConnection;
struct CQvCmLinkContext;

class CmReconnectHandles
{
  public:
    CmReconnectHandles();
    ~CmReconnectHandles();
    CmReconnectHandles(const CmReconnectHandles &) = delete;
    CmReconnectHandles &operator=(const CmReconnectHandles &) = delete;

    // A new handle over the composition's connections; null when it cannot be made.
    void *Create(CQvCmComposition &composition, CQvCmLinkContext &context);
    // 1 when every connection of the handle answered a ping, else 0 (also for an unknown handle).
    int IsEnabled(void *handle);
    // 1 when the handle was closed, 0 for an unknown one.
    int Close(void *handle);
    void CloseAll();

  private:
    struct Handle {
        QVUNITINF selectedUnits{}; // the unit record of connections made from the selection
        std::vector<std::unique_ptr<CQvCmConnection>> connections;
    };

    std::vector<std::unique_ptr<Handle>>::iterator Find(void *handle);

    std::vector<std::unique_ptr<Handle>> m_handles;
};
