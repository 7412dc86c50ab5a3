/*
 * Supplies one fixed module record, slot 1 with one channel, without asking a unit for it.
 */
#include "session/CQvCmExtConnection.h"

#include <cstring>

int CQvCmExtConnection::ReadModuleInfo()
{
    auto record = std::make_unique<QVMODULEINFO>();
    std::memset(record.get(), 0, sizeof(QVMODULEINFO));
    record->lSlotNumber = 1;
    record->lChannelCount = 1;
    std::strcpy(record->szModuleName, "Ext");
    ModuleRecords().push_back(std::move(record));
    return 0;
}
