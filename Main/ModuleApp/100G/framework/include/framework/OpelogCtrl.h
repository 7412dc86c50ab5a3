// The measurement items a channel adds to the manager's operation log as a
// measurement query, in registration order.
#pragma once

#include "framework/MeasData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace framework
{

struct TOpelogCondition {
    TCounterDataTypes CounterTypes{cdCurrent, cdAccumulated};
    bool EnableElapsedTime = true;
};

struct TOpelogItemEntry {
    std::string name;
    std::string mnemonic;
    TMeasDataType data_type = mdCounter;
    std::int32_t item_id = 0;
    bool enabled = false;
};

class TOpelogControl
{
  public:
    TOpelogControl();

    void InitSettings();
    void RegisterItem(const std::string &name, const std::string &mnemonic, TMeasDataType dataType,
                      std::int32_t itemId, bool enabled);
    void ClearItems();
    void EnableItem(TMeasDataType dataType, std::int32_t itemId, bool enabled);
    bool IsItemEnabled(TMeasDataType dataType, std::int32_t itemId) const;
    void DisableItems();
    bool HasItem(TMeasDataTypes dataTypes) const;
    // "ELAPSED" when enabled, then every enabled item's mnemonic, joined
    // by ","; empty when nothing is selected.
    std::string GetQuery() const;

    const std::vector<std::unique_ptr<TOpelogItemEntry>> &Items() const { return FItems; }
    TOpelogCondition Condition;

  private:
    std::vector<std::unique_ptr<TOpelogItemEntry>> FItems;
};

} // namespace framework
