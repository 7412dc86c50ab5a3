// Ethernet result sheets under test: the framework's sheet fixture
// (ResultSheetFixture.h: blocks at the module's offsets, the manager's
// AmIfReadMeasureData, the window's update tick) with a TMeasData100G and
// the Ethernet counter blocks. Include it in one source per test program: it
// defines the manager's entry points.
#pragma once

#include "ResultSheetFixture.h"
#include "engine/MeasData100G.h"

#include <cstddef>
#include <cstdint>

namespace sheettest
{

// The two counter blocks: size and where the four distributions start.
struct TCounterLayout {
    std::uint32_t id;
    std::size_t size, dist, list;
};
inline constexpr TCounterLayout kCurrentLayout{ethernet::kBlockCurrentCounters, 2330, 854, 548};
inline constexpr TCounterLayout kAccumLayout{ethernet::kBlockAccumCounters, 2465, 845, 548};

// Counter blocks with fresh data and no valid item yet.
class TCounterBlocks
{
  public:
    explicit TCounterBlocks(std::uint32_t seconds = 1)
        : Current(kCurrentLayout.size), Accum(kAccumLayout.size)
    {
        Current.Word(2, 1, 2).Word(4, seconds, 4);
        Accum.Word(2, 1, 2).Word(4, seconds, 4);
    }
    // Distribution `which` (0 Tx frame, 1 Rx frame, 2 Tx gap, 3 Rx gap),
    // bucket 0..7 of one side.
    TCounterBlocks &Dist(ethernet::TCounterDataType side, int which, int bucket, std::uint64_t value,
                         std::uint8_t flag = 1)
    {
        const TCounterLayout &l = side == framework::cdCurrent ? kCurrentLayout : kAccumLayout;
        Side(side).Item(l.dist + static_cast<std::size_t>(9 * (8 * which + bucket)), value, flag);
        return *this;
    }
    // An item of list A (current) or list B (accumulated) by its position.
    TCounterBlocks &ListItem(ethernet::TCounterDataType side, int position, std::uint64_t value,
                             std::uint8_t flag = 1)
    {
        const TCounterLayout &l = side == framework::cdCurrent ? kCurrentLayout : kAccumLayout;
        Side(side).Item(l.list + static_cast<std::size_t>(9 * position), value, flag);
        return *this;
    }
    TBlock &Side(ethernet::TCounterDataType side) { return side == framework::cdCurrent ? Current : Accum; }
    void Install()
    {
        Blocks[kCurrentLayout.id] = Current.Bytes();
        Blocks[kAccumLayout.id] = Accum.Bytes();
    }
    TBlock Current;
    TBlock Accum;
};

// The Ethernet data and measurement control of one channel.
struct TChannel : TDataChannel<ethernet::TMeasData100G> {
    explicit TChannel(std::int32_t startupMode = 0) : TDataChannel(startupMode) {}
};

} // namespace sheettest
