/*
 * Keeps the one table that assigns item ids to setting groups, and with it decides which
 * parameters travel together and in what order. The table starts as a copy of the built-in rows
 * and can be extended or regrouped at run time; lookups and sends read the same rows, so they see
 * a change at once. It has no lock of its own, so changes must not overlap with a walk over it.
 * Fixed lists beside it give the group titles, a send order and the group id used towards the
 * module.
 */
#include "framework/CommDef.h"

#include <iterator>
#include <vector>

namespace framework
{

namespace
{

// The built-in rows, in table order.
constexpr TSetDataEntry kBuiltInRows[] = {
    {0, 1},     {1, 432},   {1, 433},   {1, 434},   {1, 435},   {1, 436},   {15, 400},  {15, 401},
    {15, 402},  {15, 403},  {15, 404},  {15, 405},  {15, 406},  {15, 407},  {15, 408},  {15, 409},
    {15, 410},  {15, 411},  {15, 412},  {15, 413},  {15, 414},  {15, 415},  {15, 416},  {15, 417},
    {15, 418},  {15, 419},  {2, 48},    {2, 49},    {2, 52},    {3, 64},    {3, 65},    {3, 66},
    {3, 67},    {3, 68},    {3, 80},    {3, 83},    {3, 84},    {3, 72},    {3, 73},    {3, 74},
    {3, 75},    {3, 69},    {3, 70},    {3, 71},    {4, 96},    {4, 97},    {4, 99},    {4, 100},
    {4, 101},   {4, 102},   {5, 112},   {5, 98},    {5, 113},   {5, 114},   {5, 148},   {42, 129},
    {6, 128},   {6, 130},   {43, 131},  {7, 145},   {7, 146},   {7, 147},   {8, 160},   {8, 161},
    {8, 162},   {8, 163},   {8, 164},   {8, 165},   {8, 166},   {8, 167},   {8, 168},   {8, 169},
    {8, 170},   {8, 171},   {8, 172},   {8, 173},   {8, 174},   {10, 192},  {10, 193},  {10, 194},
    {11, 208},  {11, 209},  {11, 210},  {12, 256},  {12, 336},  {12, 337},  {12, 338},  {12, 258},
    {12, 259},  {12, 260},  {12, 339},  {12, 340},  {12, 341},  {12, 262},  {12, 263},  {12, 264},
    {12, 342},  {12, 343},  {12, 344},  {12, 266},  {12, 267},  {12, 268},  {12, 345},  {12, 346},
    {12, 347},  {12, 270},  {12, 271},  {12, 272},  {12, 348},  {12, 349},  {12, 350},  {12, 274},
    {12, 275},  {12, 276},  {12, 351},  {12, 352},  {12, 353},  {12, 278},  {12, 279},  {12, 280},
    {12, 354},  {12, 355},  {12, 356},  {12, 282},  {12, 283},  {12, 284},  {12, 357},  {12, 358},
    {12, 359},  {12, 286},  {12, 287},  {12, 288},  {12, 360},  {12, 361},  {12, 362},  {12, 290},
    {12, 291},  {12, 292},  {12, 363},  {12, 364},  {12, 365},  {12, 294},  {12, 295},  {5, 304},
    {13, 240},  {13, 241},  {13, 242},  {13, 243},  {13, 244},  {13, 245},  {13, 246},  {14, 320},
    {14, 321},  {14, 322},  {1, 368},   {1, 369},   {1, 370},   {1, 384},   {1, 385},   {32, 16},
    {32, 17},   {32, 18},   {32, 19},   {32, 20},   {32, 21},   {32, 22},   {32, 23},   {32, 24},
    {32, 25},   {32, 26},   {32, 27},   {32, 28},   {32, 29},   {32, 30},   {32, 31},   {32, 32},
    {32, 33},   {5, 115},   {5, 116},   {5, 117},   {5, 118},   {5, 119},   {5, 120},   {37, 121},
    {5, 149},   {35, 176},  {36, 1616}, {36, 1617}, {36, 1618}, {37, 1632}, {37, 1643}, {37, 1644},
    {38, 1664}, {38, 1665}, {38, 1666}, {38, 1667}, {39, 1680}, {40, 1696}, {40, 1697}, {40, 1698},
    {40, 1699}, {40, 1700}, {40, 1701}, {40, 1702}, {40, 1703}, {40, 1704}, {41, 1712}, {41, 1713},
    {41, 1714}, {41, 1715}, {41, 1716}, {41, 1717}, {48, 1728}, {48, 1729}, {48, 1732}, {48, 1733},
    {48, 1734}, {48, 1735}, {53, 1752}, {53, 1753}, {53, 1754}, {53, 1755}, {53, 1756}, {53, 1757},
    {53, 1758}, {53, 1759}, {53, 1760}, {53, 1761}, {53, 1762}, {53, 1763}, {53, 1764}, {53, 1765},
    {53, 1766}, {53, 1767}, {53, 1768}, {53, 1769}, {49, 1740}, {49, 1741}, {49, 1742}, {49, 1743},
    {49, 1744}, {49, 1745}, {49, 1746}, {49, 1747}, {49, 1748}, {49, 1749}, {49, 1750}, {51, 2816},
    {51, 2817}, {51, 2818}, {51, 2819},
};
// Stops the build when a row is lost or added without the count being changed as well.
static_assert(std::size(kBuiltInRows) == 251);

// Built on the first call, so other files can use the table even while their own static objects
// are being set up.
std::vector<TSetDataEntry> &table()
{
    static std::vector<TSetDataEntry> rows(std::begin(kBuiltInRows), std::end(kBuiltInRows));
    return rows;
}

// Searched in order, the first match wins.
struct TSetIDTitle {
    // Signed and 64 bits wide, so the -1 that FindSetID gives for an unknown item can be looked up
    // here and simply matches no row.
    std::int64_t SetID;
    const char *Title;
};
constexpr TSetIDTitle kTitles[] = {
    {1, "Test Pattern Settings"},
    {15, "Lane Mapping Settings"},
    {2, "Relative Skew Settings"},
    {3, "Error/Alarm Settings"},
    {4, "Ethernet Settings"},
    {5, "Port Settings"},
    {6, "Clock Settings"},
    {42, "Clock Settings"},
    {7, "Test Pattern Settings"},
    {32, "Test Pattern Settings"},
    {8, "Error/Alarm Settings"},
    {9, "Counter Settings"},
    {35, "TIM/PLM Settings"},
    {33, "OH Settings"},
    {36, "GFP-T Settings"},
    {37, "TP/TS Settings"},
    {38, "APS Settings"},
    {40, "Capture Settings"},
    {10, "Test Pattern Settings"},
    {11, "Error/Alarm Settings"},
    {12, "Transceiver Settings"},
    {51, "Flow Settings"},
    {48, "Protocol Settings (ARP/ICMP)"},
    {49, "Protocol Settings (Resolve)"},
    {52, "Protocol Settings (Stream)"},
    {53, "Protocol Settings (Ping)"},
};

} // namespace

// The span points into the vector. Adding a row may move the storage, so do not hold a span across
// AddSetDataEntry.
std::span<const TSetDataEntry> SetDataTable()
{
    return table();
}

// Does not look for duplicates. A second row for an item would send it with both groups, while
// FindSetID would still report the first, so callers test with FindSetID beforehand, as
// CreateCommonParameters does.
void AddSetDataEntry(std::uint32_t set_id, std::uint16_t item_id)
{
    table().push_back({set_id, item_id});
}

// Regroups the first row of the item and returns its index; with the built-in rows, item 432 gives
// 1. An item that is not found gives the row count, not a negative number; -1 means that the table
// is empty.
int ChangeSetDataEntry(std::uint16_t item_id, int set_id)
{
    auto &rows = table();
    if (rows.empty())
        return -1;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].ItemID == item_id) {
            rows[i].SetID = static_cast<std::uint32_t>(set_id);
            return static_cast<int>(i);
        }
    return static_cast<int>(rows.size());
}

// Gives the group as the table has it, before MapSetID: item 129 yields 42, not 6.
std::int64_t FindSetID(std::uint16_t item_id)
{
    for (const auto &row : table())
        if (row.ItemID == item_id)
            return row.SetID;
    return -1;
}

// Holds each id from 0 to 53 once. Groups 44, 49 and 50 come ahead of 1, and 42 comes directly
// before 6; the others follow in ascending order.
std::span<const std::uint32_t> SendAllOrder()
{
    static constexpr std::uint32_t kOrder[] = {
        0,  44, 49, 50, 1,  2,  3,  4,  5,  42, 6,  7,  8,  9,  10, 11, 12, 13,
        14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
        32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 45, 46, 47, 48, 51, 52, 53,
    };
    return kOrder;
}

// Some groups are kept apart in the table but share an id in the packet. SendParameters collects
// the rows of the unmapped id, so sending group 42 carries only the items of 42, under id 6.
std::uint32_t MapSetID(std::uint32_t set_id)
{
    switch (set_id) {
    case 42:
    case 43:
        return 6;
    case 44:
        return 1;
    default:
        return set_id;
    }
}

void SetIDTitle(std::int64_t set_id, std::string &title)
{
    for (const auto &t : kTitles)
        if (t.SetID == set_id) {
            title = t.Title;
            return;
        }
    // Clears the text for a group without a title, such as 13, so that the caller's earlier title
    // does not remain.
    title.clear();
}

} // namespace framework
