// The Ethernet parameter table: the id schemes, the registration (order,
// titles, kinds, ranges, defaults, flags, groups) of both builds, the chart
// items against the counter catalogue, the setting-group rows of a second
// channel window, and the table through a settings file and a report. The
// manager's file channel and module data writes are stand-ins defined here.
#include "FakeFileChannel.h"
#include "app/EthernetParams.h"
#include "engine/ChartCounters.h"

#include "framework/AppBase.h"
#include "framework/Channel.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include "AmIf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using ethernet::FastSettingParamID;
using ethernet::StreamModifierParamID;
using ethernet::StreamParamID;
using ethernet::VlanFilterParamID;
using framework::TParameter;
using framework::TParamMgr;

using fakes::FakeFile;

// What reached the module: every packet's group and item ids.
struct Packet {
    std::uint16_t group;
    std::vector<std::uint16_t> items;
};
// While either pointer is null, AmIfWriteModuleData refuses every write with 1002 and records
// nothing. A test that wants packets needs both set, PacketParams to a table whose widths match
// the items being sent.
std::vector<Packet> *Packets = nullptr;
const TParamMgr *PacketParams = nullptr; // for the widths of the items

// Made-up handles that only tell the two channels apart. They point at no object, so nothing may
// dereference them.
HQVCHANNEL const kChannel1 = reinterpret_cast<HQVCHANNEL>(0x1000);
HQVCHANNEL const kChannel2 = reinterpret_cast<HQVCHANNEL>(0x2000);

// High byte first: the bytes 0x04 0xD0 give 1232.
std::uint16_t Be16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

} // namespace

extern "C" {

// Takes the place of the manager's write and records which items a packet carries. The walk starts
// behind the first 16 bytes; each item is a big-endian id, two bytes that are skipped, and a value
// whose width comes from the parameter of that id. With an 8-byte value an item takes 12 bytes, so
// items start at 16, 28, 40 and so on. The table in PacketParams therefore has to know every id
// that is sent. Exactly one data item a call is accepted.
int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t count, const QVDATAITEM *items)
{
    if (Packets == nullptr || PacketParams == nullptr || count != 1)
        return 1002;
    const auto *p = static_cast<const std::uint8_t *>(items->lpData);
    Packet packet{items->wDataID, {}};
    std::size_t pos = 16;
    while (pos + 4 <= items->dwSize) {
        const std::uint16_t id = Be16(p + pos);
        const TParameter *param = PacketParams->FindFromID(id);
        // Without the width of this item the start of the next one is unknown, so the walk ends
        // here and the whole packet goes unrecorded.
        if (param == nullptr)
            return 1003;
        packet.items.push_back(id);
        pos += 4 + static_cast<std::size_t>(param->BinarySize());
    }
    Packets->push_back(packet);
    return 0;
}

// No test here expects a message box, so one that is raised fails the running test with its text.
// The return value lets the caller carry on instead of blocking on a dialog.
int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    ADD_FAILURE() << "message box: " << text;
    return 1;
}

} // extern "C"

namespace
{

// ---- Ids ------------------------------------------------------------------------

struct StreamIdCase {
    int stream;
    int item;
    std::uint16_t id;
};

// The expected ids follow from a base and a stride for each item range: items 0..39 start at 448
// with 48 ids a stream, 40..63 at 2880, 64..84 at 2304, 85..116 at 1792 and 121..150 at 4096 with
// 32 ids a stream, and 117..120 at 3456 with 4. Stream 15, item 63 is 2880 + 15 * 32 + 23 = 3383.
// The cases take the first and last item of each range, where a wrong bound shows.
TEST(EthernetParamIds, StreamItemsMapIntoTheirSixRanges)
{
    const StreamIdCase cases[] = {
        {0, 0, 448},     {1, 0, 496},    {15, 39, 1207},  {0, 40, 2880},     {15, 63, 3383},
        {0, 64, 2304},   {15, 84, 2804}, {0, 85, 1792},   {15, 116, 2303},   {0, 117, 3456},
        {15, 120, 3519}, {0, 121, 4096}, {15, 150, 4605}, {256 + 1, 0, 496}, // only the stream's low 8 bits
                                                                             // count
    };
    for (const StreamIdCase &c : cases)
        EXPECT_EQ(StreamParamID(c.stream, c.item), c.id) << "stream " << c.stream << " item " << c.item;
}

// Within 64..84 the next modifier lies 8 ids further, within 121..150 it is the next id. The
// refused items include the direct neighbours of both ranges, 63, 85, 120 and 151, so a bound that
// is off by one is noticed.
TEST(EthernetParamIds, ModifierItemsStepBy8OrBy1AndOtherItemsRaise)
{
    for (int s : {0, 7, 15}) {
        EXPECT_EQ(StreamModifierParamID(s, 64, 0), StreamParamID(s, 64));
        EXPECT_EQ(StreamModifierParamID(s, 64, 2), StreamParamID(s, 64) + 16);
        EXPECT_EQ(StreamModifierParamID(s, 84, 1), StreamParamID(s, 84) + 8);
        EXPECT_EQ(StreamModifierParamID(s, 121, 1), StreamParamID(s, 121) + 1);
        EXPECT_EQ(StreamModifierParamID(s, 145, 2), StreamParamID(s, 145) + 2);
        EXPECT_EQ(StreamModifierParamID(s, 150, 2), StreamParamID(s, 150) + 2);
    }
    for (int item : {0, 63, 85, 100, 120, 151}) {
        try {
            StreamModifierParamID(0, item, 0);
            ADD_FAILURE() << "item " << item << " was taken";
        } catch (const framework::EParameterError &e) {
            EXPECT_EQ(e.Message(), "Wrong item number for ITEMID_STREAM_MODIFIER") << "item " << item;
        }
    }
}

TEST(EthernetParamIds, FastSettingVlanFilterAndAddressNumbers)
{
    // Items 6, 7 and 11 of a stream share three consecutive ids from 1232 on: stream 15, item 11
    // is 1232 + 15 * 3 + 2 = 1279. Items without a fast setting give 0, which callers have to tell
    // from a real id. Stream 129 lands on the ids of stream 1.
    const StreamIdCase fast[] = {{0, 6, 1232},   {0, 7, 1233}, {0, 11, 1234}, {15, 6, 1277},
                                 {15, 11, 1279}, {0, 8, 0},    {3, 0, 0},     {128 + 1, 6, 1235}};
    for (const StreamIdCase &c : fast)
        EXPECT_EQ(FastSettingParamID(c.stream, c.item), c.id) << "stream " << c.stream << " item " << c.item;
    // Four ids are set aside for each filter and three are used: filter 15, number 2 is 3392 + 15
    // * 4 + 2 = 3454.
    EXPECT_EQ(VlanFilterParamID(0, 0), 3392);
    EXPECT_EQ(VlanFilterParamID(1, 1), 3397);
    EXPECT_EQ(VlanFilterParamID(15, 2), 3454);
    EXPECT_EQ(ethernet::DefaultIPv4Address(), 0x0000A8C0u);
}

// ---- The registration -------------------------------------------------------------

// The order of the table after the common parameters, as the settings file
// and the report list it.
std::vector<std::uint16_t> ExpectedEthernetOrder()
{
    // Written out by hand rather than read from the table, so that a parameter moved in the
    // registration fails the tests. The sequence is not ascending by id; 3842, for one, stands
    // between 433 and 434.
    std::vector<std::uint16_t> ids = {432, 433, 3842, 434, 3843, 435, 436, 3840, 3841, 3844};
    for (int s = 0; s < 16; ++s) {
        auto add = [&](int item) { ids.push_back(StreamParamID(s, item)); };
        for (int item : {0, 124, 125, 1, 140, 141, 142, 2, 3, 4, 5, 121, 122, 123})
            add(item);
        for (int item = 6; item <= 32; ++item)
            add(item);
        // Items 40..63 come ahead of 33..39: the extended header pattern data follows directly on
        // the header pattern data that ends with item 32.
        for (int item = 40; item <= 63; ++item)
            add(item);
        for (int item = 33; item <= 39; ++item)
            add(item);
        for (int item = 85; item <= 120; ++item)
            add(item);
        // The number of filters exists once for the whole table, but it is registered inside the
        // block of stream 0, just ahead of the first VLAN filter. Moving it out of the loop would
        // change the order.
        if (s == 0)
            ids.push_back(3939);
        for (int v = 0; v < 3; ++v)
            ids.push_back(VlanFilterParamID(s, v));
        // All seven items of one modifier come before the next modifier. The type, item 69, stands
        // second, right after the enable, and not in the order of its id.
        for (int m = 0; m < 3; ++m)
            for (int item : {64, 69, 65, 66, 67, 68, 70})
                ids.push_back(StreamModifierParamID(s, item, m));
        for (int item : {126, 127, 131, 135, 143, 144})
            add(item);
        // Here the field name and the field offset alternate for each modifier: with stream 0 the
        // ids run 4120, 4123, 4121, 4124, 4122, 4125.
        for (int m = 0; m < 3; ++m) {
            ids.push_back(StreamModifierParamID(s, 145, m));
            ids.push_back(StreamModifierParamID(s, 148, m));
        }
    }
    for (std::uint16_t id :
         {3845, 3846, 3847, 64,   69,   70,   71,   65,   66,   67,   80,   83,   84,   72,
          73,   74,   75,   96,   97,   99,   100,  101,  102,  3857, 3888, 3896, 3889, 3897,
          3890, 3898, 3952, 3953, 112,  98,   113,  114,  148,  3936, 3937, 3938, 3940, 3941,
          3942, 1728, 1729, 1735, 1732, 1733, 1734, 1744, 1740, 1741, 1745, 1749, 1750, 1743,
          1742, 1748, 1747, 1746, 1752, 1753, 1754, 1755, 1756, 1757, 1758, 1759, 1760, 1761,
          1762, 1763, 1764, 1765, 1766, 1767, 1768, 1769, 2816, 2817, 2818, 2819})
        ids.push_back(id);
    // The sixteen flow ids, 2820 to 2835, are listed as a block before the sixteen field values,
    // 2836 to 2851; they are not paired up by flow.
    for (std::uint16_t i = 0; i < 16; ++i)
        ids.push_back(static_cast<std::uint16_t>(2820 + i));
    for (std::uint16_t i = 0; i < 16; ++i)
        ids.push_back(static_cast<std::uint16_t>(2836 + i));
    for (std::uint16_t id : {3947, 3944, 3945, 3946})
        ids.push_back(id);
    return ids;
}

std::vector<std::uint16_t> Ids(const TParamMgr &mgr, int from = 0)
{
    std::vector<std::uint16_t> ids;
    for (int i = from; i < mgr.Count(); ++i)
        ids.push_back(mgr[i]->ID());
    return ids;
}

// The application object of one build, as the plug-in's main block makes it.
class Build
{
  public:
    // Registration and the channel windows reach the application through the global AppInstance,
    // so a Build has to exist before either is used and only one may live at a time. Mode 4 is the
    // 40 Gbit/s build, and any other mode is treated as the 100 Gbit/s one.
    explicit Build(int mode)
    {
        framework::AppInstance = new framework::TAppBase(mode == 4 ? 0x500 : 0x400, "Ethernet", mode);
    }
    ~Build()
    {
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
    }
    // A copy would delete the same application object a second time.
    Build(const Build &) = delete;
    Build &operator=(const Build &) = delete;
};

class EthernetParams : public ::testing::TestWithParam<int>
{
  protected:
    int Mode() const { return GetParam(); }
    std::int64_t MaxGap() const { return Mode() == 4 ? 600003575808 : 1500017328128; }

    void SetUp() override
    {
        // The common parameters are also registered on their own, as the yardstick for where the
        // Ethernet table begins in mgr: RegisterEthernetParameters puts the same common ones in
        // front by itself.
        framework::CreateCommonParameters(common, Mode());
        ethernet::RegisterEthernetParameters(mgr, Mode());
    }

    // Looks up a parameter and checks its class in one step. An unknown id and a parameter of
    // another kind both record a failure and give null; the function returns a value, so it cannot
    // use an assertion that leaves the test.
    template <class P> P *Get(std::uint16_t id)
    {
        auto *p = dynamic_cast<P *>(mgr.FindFromID(id));
        EXPECT_NE(p, nullptr) << "parameter " << id << " of the kind asked for";
        return p;
    }

    // Members are built in this order and destroyed in reverse, so the application object is there
    // before the tables and goes after them.
    Build build{GetParam()};
    TParamMgr common{true};
    TParamMgr mgr{true};
};

TEST_P(EthernetParams, TheCommonParametersComeFirstThenTheTableInItsOrder)
{
    // Checked first because the slice of the first common.Count() ids below would otherwise run
    // past the end.
    ASSERT_GE(mgr.Count(), common.Count());
    EXPECT_EQ(Ids(mgr).size(), Ids(common).size() + ExpectedEthernetOrder().size());
    const std::vector<std::uint16_t> all = Ids(mgr);
    EXPECT_EQ(std::vector<std::uint16_t>(all.begin(), all.begin() + common.Count()), Ids(common));
    EXPECT_EQ(Ids(mgr, common.Count()), ExpectedEthernetOrder());
    // Guards the hand-written list itself: 10 leading ids, 141 for each of 16 streams, the single
    // 3939, 48 VLAN filter ids and a tail of 3 + 21 + 6 + 48 + 40 = 118, which makes 2433 in all.
    // A parameter added to the table needs both the list and this sum changed.
    EXPECT_EQ(ExpectedEthernetOrder().size(), 10u + 16u * 141u + 1u + 48u + 3u + 21u + 6u + 48u + 40u);
    // Every id once.
    EXPECT_EQ(std::set<std::uint16_t>(all.begin(), all.end()).size(), all.size());
}

constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
// Only reals read this value as infinity. For the 64-bit hex and binary rows the same number is an
// ordinary upper limit.
constexpr std::int64_t kInf = kI64Max;

// One row a parameter: id, title, kind, range or item count, default,
// flags and binary size.
enum Kind { kInt, kHex, kReal, kList, kBool, kMac, kString, kBits, kLanes, kBinary };

struct Row {
    std::uint16_t id;
    const char *title;
    Kind kind;
    std::int64_t min; // the item count of a list; the maximum length of a string
    std::int64_t max; // kI64Max stands for +infinity of a real
    const char *def;  // the save form of the default
    framework::TParamFlags flags;
};

// A dynamic_cast also succeeds for objects of a derived class, so a class has to be asked for
// before its base. Reordering the tests could turn a lane or bit parameter into a plainer kind
// without any cast failing.
Kind KindOf(const TParameter *p)
{
    using namespace framework;
    if (dynamic_cast<const TLaneNoParameter *>(p))
        return kLanes;
    if (dynamic_cast<const TBitParameter *>(p))
        return kBits;
    if (dynamic_cast<const TBinaryParameter *>(p))
        return kBinary;
    if (auto *i = dynamic_cast<const TIntParameter *>(p))
        return i->Format() == fpHex ? kHex : kInt;
    if (dynamic_cast<const TRealParameter *>(p))
        return kReal;
    if (dynamic_cast<const TBoolParameter *>(p))
        return kBool;
    if (dynamic_cast<const TListParameter *>(p))
        return kList;
    if (dynamic_cast<const TMacAddressParameter *>(p))
        return kMac;
    // Whatever matched none of the casts counts as a string, so a new parameter class needs its
    // own test above.
    return kString;
}

void ExpectRow(const TParamMgr &mgr, const Row &r)
{
    using namespace framework;
    SCOPED_TRACE(testing::Message() << "parameter " << r.id);
    const TParameter *p = mgr.FindFromID(r.id);
    // Leaves only this helper, so the rows after a missing parameter are still checked; the trace
    // names the id at fault.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Title(), r.title);
    EXPECT_EQ(KindOf(p), r.kind);
    EXPECT_EQ(p->Flags(), r.flags);
    EXPECT_EQ(p->SaveValue(), r.def);
    // For a string the min column is its fixed binary size, whatever the length of the text, and
    // there is no range to compare. The kinds after this branch all take 8 bytes, even a switch or
    // a MAC address.
    if (r.kind == kString) {
        EXPECT_EQ(p->BinarySize(), static_cast<int>(r.min));
        return;
    }
    EXPECT_EQ(p->BinarySize(), 8);
    if (auto *i = dynamic_cast<const TIntParameter *>(p)) {
        EXPECT_EQ(i->MinValue(), r.min);
        EXPECT_EQ(i->MaxValue(), r.max);
    } else if (auto *d = dynamic_cast<const TRealParameter *>(p)) {
        EXPECT_EQ(d->MinValue(), static_cast<double>(r.min));
        // Infinity has no integer form, so kI64Max in the row stands in for it and is checked as
        // such, not converted to a double.
        if (r.max == kI64Max)
            EXPECT_TRUE(std::isinf(d->MaxValue()) && d->MaxValue() > 0);
        else
            EXPECT_EQ(d->MaxValue(), static_cast<double>(r.max));
        EXPECT_EQ(d->Precision(), 0);
    } else if (auto *l = dynamic_cast<const TListParameter *>(p)) {
        EXPECT_EQ(l->ListCount(), static_cast<int>(r.min));
    }
}

constexpr auto N = framework::pfNoSet;
constexpr auto NSNP = framework::pfNoSet | framework::pfNoPrint;

TEST_P(EthernetParams, EveryKindHasItsTitleRangeDefaultFlagsAndSize)
{
    // The titles are compared letter by letter, so a changed title has to be changed here as well.
    // The numbers in modifier titles do not all start alike: items 64 to 84 begin at "Modifier 3
    // Enable" for modifier 0, while the names from item 145 on call modifier 1 "Modifier 2". The
    // bare id 1207 is stream 15, item 39.
    const Row rows[] = {
        {StreamParamID(0, 0), "Enable", kBool, 2, 0, "On", 0},
        {StreamParamID(0, 1), "Frame Size Type", kList, 2, 0, "Fixed", 0},
        {StreamParamID(3, 2), "Effective Frame Size Value", kInt, 60, 32700, "64", 0},
        {StreamParamID(0, 7), "Gap Size Value Byte (frac)", kInt, 0, 65535, "0", 0},
        {StreamParamID(0, 11), "Burst/Frame Count", kInt, 1, 1099511627775, "1", 0},
        {StreamParamID(0, 12), "Burst Gap", kInt, 9, 65535, "12", 0},
        {StreamParamID(0, 14), "Destination MAC Address Value", kMac, 0, 0, "00 00 00 00 00 00", 0},
        {StreamParamID(0, 15), "Destination MAC Address Type", kList, 4, 0, "Fixed", 0},
        {StreamParamID(0, 18), "Destination MAC Address Count", kInt, 1, 281474976710656, "1", 0},
        {StreamParamID(0, 21), "Source MAC Address Offset", kInt, 0, 5, "0", 0},
        {StreamParamID(0, 22), "Source MAC Address Length", kInt, 1, 6, "1", 0},
        {StreamParamID(0, 24), "Header Pattern Length", kInt, 2, 255, "2", 0},
        {StreamParamID(0, 25), "Header Pattern Data (1/8)", kBinary, kI64Min, kI64Max, "0", 0},
        {StreamParamID(0, 32), "Header Pattern Data (8/8)", kBinary, kI64Min, kI64Max, "0", 0},
        {StreamParamID(0, 63), "Header Pattern Data Ext (24/24)", kBinary, kI64Min, kI64Max, "0", 0},
        {StreamParamID(0, 85), "Header Pattern Data (1/32)", kBinary, kI64Min, kI64Max, "0", 0},
        {StreamParamID(0, 33), "Error Insertion", kList, 2, 0, "None", 0},
        {StreamParamID(0, 34), "Test Frame Enable", kBool, 2, 0, "On", 0},
        {StreamParamID(9, 35), "Flow ID", kInt, 0, 65535, "9", 0},
        {StreamParamID(0, 36), "Offset to Ethernet Type", kInt, 0, 254, "0", 0},
        {StreamParamID(0, 38), "IP Header Type", kList, 4, 0, "None", 0},
        {1207, "Frame Type", kHex, kI64Min, kI64Max, "0x0000000000000000", 0},
        {StreamModifierParamID(0, 64, 0), "Modifier 3 Enable", kBool, 2, 0, "Off", 0},
        {StreamModifierParamID(0, 64, 2), "Modifier 5 Enable", kBool, 2, 0, "Off", 0},
        {StreamModifierParamID(2, 65, 1), "Value from", kInt, 0, 4294967295, "0", 0},
        {StreamModifierParamID(0, 66, 0), "Value to", kInt, 0, 4294967295, "255", 0},
        {StreamModifierParamID(0, 67, 0), "Value step", kInt, 1, 4294967295, "1", 0},
        {StreamModifierParamID(0, 68, 0), "Mask", kHex, 1, 4294967295, "0x0000FFFF", 0},
        {StreamModifierParamID(0, 69, 0), "Type", kList, 4, 0, "Fixed", 0},
        {StreamModifierParamID(0, 70, 0), "Byte Offset", kInt, 8, 274, "20", 0},
        {StreamParamID(1, 117), "Enable", kBool, 2, 0, "Off", 0},
        {StreamParamID(0, 118), "Frame Type", kHex, kI64Min, kI64Max, "0x0000000000000000", 0},
        {StreamParamID(0, 121), "Gap Size Value", kReal, 0, kInf, "12", N},
        {StreamParamID(0, 124), "Auto Name", kBool, 2, 0, "On", N},
        {StreamParamID(0, 125), "User Defined Name", kString, 80, 0, "", N},
        {StreamParamID(0, 140), "Frame Size Value", kInt, 60, 32700, "64", N},
        {StreamParamID(0, 143), "Frame Format", kString, 128, 0, "NONE", N},
        {StreamParamID(0, 144), "Modifier Order", kBinary, kI64Min, kI64Max, "0", N},
        {StreamModifierParamID(0, 145, 1), "Modifier 2 Field Name", kString, 32, 0, "ETH_TYPE", N},
        {StreamModifierParamID(0, 148, 2), "Modifier 3 Field Offset", kInt, 0, 2135, "16", N},
        {3939, "Number of Filter", kInt, 0, 16, "2", N},
        {VlanFilterParamID(5, 0), "VLAN Stack", kList, 4, 0, "3", 0},
        {VlanFilterParamID(0, 1), "VLAN1 TPID", kHex, 0, 0xFFFF, "0x88A8", 0},
        {VlanFilterParamID(0, 2), "VLAN2 TPID", kHex, 0, 0xFFFF, "0x8100", 0},
        {433, "Duration Type", kList, 2, 0, "Continuous", framework::pfNoPrint},
        {434, "Duratin Count", kInt, 1, 1099511627775, "1", 0},
        {3843, "Duration Time", kReal, 1, 600, "10", N},
        {435, "Test Pattern", kList, 4, 0, "PRBS31", 0},
        {436, "Test Pattern Word16", kHex, 0, 0xFFFF, "0x5555", 0},
        {3840, "Control Unit", kList, 5, 0, "Gap Size (byte)", N},
        {3841, "Stream ID", kInt, 1, 16, "1", N | framework::pfNoSave | framework::pfNoPrint},
        {3845, "Frame Format", kString, 128, 0, "NONE", N},
        {3846, "Frame Format", kString, 128, 0, "", N},
        {64, "Error/Alarm Type", kList, 3, 0, "PCS Error", 0},
        {65, "PCS Error Type", kList, 8, 0, "Invalid Sync Header (00)", 0},
        {69, "Ethernet Error Type", kList, 3, 0, "LF", 0},
        {71, "Ethernet Error Rate", kList, 7, 0, "1.0E-5", 0},
        {73, "Timing Alternate Normal", kInt, 1, 156250000, "1", 0},
        {74, "Error Rate (Frac)", kInt, 1, 999, "100", 0},
        {75, "Error Rate (Exp)", kList, 11, 0, "E-2", 0},
        {80, "Lane No.", kLanes, 0, Mode() == 4 ? 15 : 1048575, "Lane 0", 0},
        {96, "Oversize Frame Threshold", kInt, 1518, 32700, "1518", 0},
        {97, "Undersize Frame Threshold", kInt, 64, 64, "64", 0},
        {99, "Trigger Condition", kBits, 0, 511, "None", framework::pfNoPrint},
        {100, "Test Frame Sequence Error Detect", kBool, 2, 0, "Off", 0},
        {3857, "Gap Size Count Unit", kList, 2, 0, "byte", NSNP},
        {3952, "Counter Items to Hide (All Lanes)", kString, 512, 0, "", N},
        {112, "Loopback Mode", kList, 2, 0, "Normal", 0},
        {148, "Rx MPLS-TP Control Word", kBool, 2, 0, "On", 0},
        {3937, "MAC Resolve Stream", kList, 19, 0, "All Streams", N},
        {3938, "Resolve Type", kList, 3, 0, "Resolve and Ping", N},
        {3942, "Packet Size (Step)", kInt, 1, 32636, "1", N},
        {1728, "ARP/NA Reply On/Off", kBits, 0, 65535, "None", 0},
        {1741, "Ping Excute On/Off", kBits, 0, 65535, "None", 0},
        {1742, "ARP, NS/NA Timeout (s)", kInt, 3, 10, "3", 0},
        {1745, "Gateway IP Address (IPv4)", kBinary, 0, 4294967295, "0x0000A8C0", 0},
        {1750, "Gateway IP Address (IPv6)", kBinary, kI64Min, kI64Max, "0x0000000000000000", 0},
        {1758, "Target IP Address (IPv4)", kBinary, 0, 4294967295, "0x0000A8C0", 0},
        {1757, "Target MAC Address", kMac, 0, 0, "00 00 00 00 00 00", 0},
        {1762, "VLAN Data", kHex, kI64Min, kI64Max, "0x0000000000000000", 0},
        {1764, "Send Count", kInt, 1, 32637, "4", 0},
        {1766, "MAC Resolve", kBool, 2, 0, "On", 0},
        {2817, "User Defined Field Offset", kInt, 0, 261567, "96", 0},
        {2819, "Flow Count Enable", kBits, 0, 65535, "None", 0},
        {2835, "Flow Count 16 Flow ID", kInt, 0, 65535, "15", 0},
        {2851, "Flow Count 16 Field Value", kInt, 0, 4294967295, "15", 0},
        {3946, "User Defined Field Absolute Offset", kInt, 0, 2048, "96", N},
        {3947, "Value Format", kList, 2, 0, "Decimal", N},
    };
    for (const Row &r : rows)
        ExpectRow(mgr, r);
}

// The gap limits follow the build's largest gap.
TEST_P(EthernetParams, GapLimitsFollowTheBuild)
{
    // Stream 15 is looked at because a limit set for the first streams only would go unnoticed on
    // stream 0.
    for (int item : {6, 8, 9}) {
        const auto *p = Get<framework::TIntParameter>(StreamParamID(15, item));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->MinValue(), 9);
        EXPECT_EQ(p->MaxValue(), MaxGap()) << "item " << item;
        EXPECT_EQ(p->Value(), 12);
    }
    // Both limits keep the minimum plus six steps within the largest gap while the other value is
    // at its default, 2 for the minimum and 1 for the step. On the 100 Gbit/s build the largest
    // step is 250002888021, and 2 + 6 * 250002888021 is exactly 1500017328128. On the 40 Gbit/s
    // build the division drops a remainder, so the sum ends 4 short of the limit.
    EXPECT_EQ(Get<framework::TIntParameter>(101)->MaxValue(), MaxGap() - 6);
    EXPECT_EQ(Get<framework::TIntParameter>(102)->MaxValue(), (MaxGap() - 2) / 6);
}

// Lists whose item values are not the positions.
TEST_P(EthernetParams, ListItemValuesAndMnemonics)
{
    struct ListCase {
        std::uint16_t id;
        std::vector<int> values;
        std::vector<std::string> mnemonics; // empty: not checked
    };
    std::vector<int> streams;
    for (int s = 0; s < 16; ++s)
        streams.push_back(s);
    // The entries behind the sixteen streams have negative values, so they cannot collide with a
    // stream number. "All Streams" is -1 and is the default.
    streams.insert(streams.end(), {-1, -2, -3});
    // In 433 value 1 is left out: its second item has the value 2, the same value that "REPEAT"
    // has in the three-item list 3842. In 71 the values start at 1, so position 2, "1.0E-5", is
    // value 3. Code that takes a position for a value goes wrong on both.
    const ListCase cases[] = {
        {433, {0, 2}, {"CONT", "REPEAT"}},
        {3842, {0, 1, 2}, {"CONT", "Time", "REPEAT"}},
        {71, {1, 2, 3, 4, 5, 6, 7}, {"R1E_3", "R1E_4", "R1E_5", "R1E_6", "R1E_7", "R1E_8", "R1E_9"}},
        {3937, streams, {}},
        {75, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}},
        {VlanFilterParamID(0, 0), {0, 1, 2, 3}, {"0", "1", "2", "3"}},
        {StreamParamID(0, 20), {0, 1, 2, 3}, {"OFF", "Increment", "RANDOM", "Decrement"}},
        {StreamModifierParamID(0, 69, 2), {0, 1, 2, 3}, {"OFF", "INCREMENT", "RANDOM", "DECREMENT"}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.id);
        const auto *list = Get<framework::TListParameter>(c.id);
        ASSERT_NE(list, nullptr);
        std::vector<int> values;
        std::vector<std::string> mnemonics;
        for (int i = 0; i < list->ListCount(); ++i) {
            values.push_back(list->ItemValue(i));
            mnemonics.push_back(list->ItemMnemonic(i));
        }
        EXPECT_EQ(values, c.values);
        if (!c.mnemonics.empty()) {
            EXPECT_EQ(mnemonics, c.mnemonics);
        }
    }
    EXPECT_EQ(mgr.GetIntValue(71, 0), 3) << "1.0E-5 is value 3";
    EXPECT_EQ(mgr.GetIntValue(3937, 0), -1) << "All Streams";
    // The text counts streams from 1 and the value from 0, so "Stream 16" is value 15.
    EXPECT_EQ(Get<framework::TListParameter>(3937)->ListItem(15), "Stream 16");
}

TEST_P(EthernetParams, AFreshTableEnablesStreamZeroAndTheFirstTwoVlanFilters)
{
    for (int s = 0; s < 16; ++s) {
        SCOPED_TRACE(testing::Message() << "stream " << s);
        EXPECT_EQ(mgr.GetIntValue(StreamParamID(s, 0), -1), s == 0 ? 1 : 0);
        EXPECT_EQ(mgr.GetIntValue(StreamParamID(s, 117), -1), s == 0 ? 1 : 0);
        EXPECT_EQ(mgr.GetIntValue(StreamParamID(s, 35), -1), s);
        // Filter 0 matches two tags, 0x88A8 outside and 0x8100 inside, and filter 1 a single
        // 0x8100 tag. The other filters have stack value 3 and no tag ids; they lie beyond the
        // default filter count of 2.
        const std::int64_t stack = s == 0 ? 2 : s == 1 ? 1 : 3;
        const std::int64_t outer = s == 0 ? 0x88A8 : s == 1 ? 0x8100 : 0;
        const std::int64_t inner = s == 0 ? 0x8100 : 0;
        EXPECT_EQ(mgr.GetIntValue(VlanFilterParamID(s, 0), -1), stack);
        EXPECT_EQ(mgr.GetIntValue(VlanFilterParamID(s, 1), -1), outer);
        EXPECT_EQ(mgr.GetIntValue(VlanFilterParamID(s, 2), -1), inner);
        EXPECT_EQ(mgr.GetIntValue(static_cast<std::uint16_t>(2820 + s), -1), s);
        // The three field offsets start 8 apart, at 0, 8 and 16.
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(mgr.GetIntValue(StreamModifierParamID(s, 148, m), -1), 8 * m);
    }
    EXPECT_EQ(mgr.GetIntValue(3939, -1), 2);
    EXPECT_EQ(mgr.GetIntValue(2819, -1), 0xFFFF);
}

// The chart lines list "None" and then the counters the catalogue gives,
// whatever it holds; the lane numbers go up to the larger of 16 and the
// lane count.
TEST_P(EthernetParams, ChartItemsListTheChartableCountersAndTheLaneNumbers)
{
    const std::vector<ethernet::TChartCounter> counters = ethernet::ChartableCounters();
    const std::array<std::int32_t, 3> defaults = ethernet::DefaultChartCounters();
    // The 40 Gbit/s build has 4 lanes, so 16 wins; the 100 Gbit/s build has 20 lanes, so its
    // numbers run from 0 to 19.
    const int numbers = Mode() == 4 ? 16 : 20;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i + 1);
        const auto *item = Get<framework::TListParameter>(static_cast<std::uint16_t>(3888 + i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Title(), "Chart Item " + std::to_string(i + 1));
        ASSERT_EQ(item->ListCount(), static_cast<int>(counters.size()) + 1);
        EXPECT_EQ(item->ListItem(0), "None");
        EXPECT_EQ(item->ItemValue(0), -1);
        // "None" takes position 0, so counter c of the catalogue sits at position c + 1, with the
        // counter's id as its value.
        for (std::size_t c = 0; c < counters.size(); ++c) {
            EXPECT_EQ(item->ListItem(static_cast<int>(c) + 1), counters[c].Name);
            EXPECT_EQ(item->ItemValue(static_cast<int>(c) + 1), counters[c].Id);
        }
        const int def = defaults[static_cast<std::size_t>(i)];
        // A default counter that the catalogue does not offer falls back to "None", so the check
        // holds for any content of the catalogue.
        EXPECT_EQ(item->SelectedValue(), item->IndexOfValue(def) >= 0 ? def : -1);

        const auto *no = Get<framework::TListParameter>(static_cast<std::uint16_t>(3896 + i));
        ASSERT_NE(no, nullptr);
        EXPECT_EQ(no->Title(), "Chart Item No. " + std::to_string(i + 1));
        EXPECT_EQ(no->Flags(), NSNP);
        ASSERT_EQ(no->ListCount(), numbers);
        for (int n = 0; n < numbers; ++n) {
            EXPECT_EQ(no->ListItem(n), std::to_string(n));
            EXPECT_EQ(no->ItemValue(n), n);
        }
        EXPECT_EQ(no->SelectedIndex(), 0);
    }
}

// The group each parameter is sent in (the rows are the plug-in's, the
// same for every build).
TEST_P(EthernetParams, ParametersGoInTheirSettingGroups)
{
    struct GroupCase {
        std::uint16_t id;
        std::int64_t group;
    };
    // The cases take ids from both ends of the ranges, so a row missing for the last stream is
    // noticed as well as one for the first. A group of -1 means that no row covers the id and it
    // is not sent: this holds for the window's own settings from item 121 on, for 3939 and for the
    // chart items.
    const GroupCase cases[] = {
        {StreamParamID(0, 0), 1},
        {1207, 1},
        {StreamParamID(0, 40), 44},
        {StreamParamID(15, 63), 44},
        {StreamModifierParamID(0, 64, 0), 50},
        {StreamModifierParamID(15, 70, 2), 50},
        {StreamParamID(0, 85), 52},
        {3519, 52},
        {VlanFilterParamID(0, 0), 5},
        {VlanFilterParamID(15, 2), 5},
        {FastSettingParamID(0, 6), 17},
        {FastSettingParamID(15, 11), 17},
        {3938, 49},
        {2820, 51},
        {2851, 51},
        {StreamParamID(0, 121), -1},
        {StreamParamID(0, 144), -1},
        {StreamModifierParamID(3, 150, 2), -1},
        {3939, -1},
        {3888, -1},
    };
    for (const GroupCase &c : cases)
        EXPECT_EQ(framework::FindSetID(c.id), c.group) << "parameter " << c.id;
}

INSTANTIATE_TEST_SUITE_P(Builds, EthernetParams, ::testing::Values(0, 4),
                         [](const auto &info) { return info.param == 4 ? "FortyGbE" : "HundredGbE"; });

// ---- Windows, files and packets ------------------------------------------------------

class TEthernetForm : public framework::TChannel
{
  public:
    // Each window fills its own parameter set, while the group rows are shared by the windows. The
    // startup mode comes from AppInstance, so the application object has to exist before a window
    // is made.
    TEthernetForm(HWND parent, HQVCHANNEL channel) : TChannel(parent, channel)
    {
        ethernet::RegisterEthernetParameters(Parameters(), framework::AppInstance->StartupMode);
    }
};

// A value other than the default of every parameter, by kind.
void ChangeEveryValue(TParamMgr &mgr)
{
    using namespace framework;
    for (int i = 0; i < mgr.Count(); ++i) {
        TParameter *p = mgr[i];
        // Binary parameters are asked for before integers for the same reason as in KindOf. One
        // that ends at 0xFFFFFFFF holds 32 bits and gets a value that fits; the others get a
        // negative 64-bit number, which also shows a lost sign or a lost upper half.
        if (auto *b = dynamic_cast<TBinaryParameter *>(p)) {
            b->SetValue(b->MaxValue() == 0xFFFFFFFF ? 0x0A000001 : -0x0102030405060708);
        } else if (auto *n = dynamic_cast<TIntParameter *>(p)) {
            // The maximum, or the minimum where the maximum is already set. A range of one value
            // leaves no choice: parameter 97, with 64 to 64, keeps its default.
            n->SetValue(n->Value() != n->MaxValue() ? n->MaxValue() : n->MinValue());
        } else if (auto *r = dynamic_cast<TRealParameter *>(p)) {
            // Infinity would be no useful test value, so an open range gets a plain number with a
            // fraction. A closed one gets its minimum, for example 1 in place of 10 for 3843.
            r->SetValue(std::isinf(r->MaxValue()) ? 1234.5 : r->MinValue());
        } else if (auto *l = dynamic_cast<TListParameter *>(p)) {
            l->SetSelectedIndex(l->SelectedIndex() == l->ListCount() - 1 ? 0 : l->ListCount() - 1);
        } else if (auto *m = dynamic_cast<TMacAddressParameter *>(p)) {
            // The last byte comes from the position in the table, so that neighbouring addresses
            // differ and a mix-up of two parameters shows.
            m->SetValue({0x00, 0x11, 0x22, 0x33, 0x44, static_cast<std::uint8_t>(i)});
        } else if (auto *s = dynamic_cast<TStringParameter *>(p)) {
            s->SetValue("set " + std::to_string(i));
        }
    }
}

// The binary form lets parameters of every kind be compared the same way, without asking for their
// class.
std::vector<std::uint8_t> BinaryOf(const TParameter &p)
{
    framework::TMemoryStream stream;
    p.WriteBinary(stream);
    return stream.Bytes();
}

class EthernetWindows : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Recording is only half enabled here: PacketParams stays null until a test chooses a
        // table, so writes made while the windows are created are refused with 1002 and do not end
        // up in packets.
        Packets = &packets;
        // Has to be set before AddChannel, which makes its window through this function; otherwise
        // the windows would lack the Ethernet table.
        framework::AppInstance->DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
            return std::make_unique<TEthernetForm>(parent, channel);
        };
        framework::AppInstance->AddChannel(nullptr, kChannel1);
        framework::AppInstance->AddChannel(nullptr, kChannel2);
        first = framework::AppInstance->FindChannel(kChannel1);
        second = framework::AppInstance->FindChannel(kChannel2);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
    }
    void TearDown() override
    {
        // Both globals point into this fixture or its windows. The member build is destroyed last,
        // after packets is gone, so a write during the shutdown of the application must find null
        // here.
        Packets = nullptr;
        PacketParams = nullptr;
    }

    Build build{0};
    std::vector<Packet> packets;
    framework::TChannel *first = nullptr;
    framework::TChannel *second = nullptr;
};

// Every channel window registers the table, but the group rows are the
// plug-in's: a second window must not make every item go out twice.
TEST_F(EthernetWindows, ASecondWindowSendsEveryItemOnce)
{
    std::size_t streamRows = 0;
    for (const framework::TSetDataEntry &row : framework::SetDataTable())
        if (row.SetID == 1)
            ++streamRows;
    // With two windows registered this has to stay at 650 rows; rows added once a window would
    // give 1300.
    EXPECT_EQ(streamRows, 10u + 16u * 40u) << "432-436, 368-370, 384, 385 and items 0..39 of 16 streams";

    for (framework::TChannel *form : {first, second}) {
        packets.clear();
        // The widths have to come from the window that sends, so the pointer moves along with the
        // loop.
        PacketParams = &form->Parameters();
        form->SendAllSettings();
        // A multiset keeps repeated ids, so an item that goes out twice makes the comparison fail;
        // a plain set would hide it.
        std::multiset<std::uint16_t> sent;
        for (const Packet &p : packets)
            sent.insert(p.items.begin(), p.items.end());
        std::multiset<std::uint16_t> sendable;
        for (int i = 0; i < form->Parameters().Count(); ++i) {
            const TParameter *p = form->Parameters()[i];
            // An item is due to be sent when it lacks pfNoSet and also has a group; either
            // condition alone would expect too much.
            if (!p->HasFlag(framework::pfNoSet) && framework::FindSetID(p->ID()) >= 0)
                sendable.insert(p->ID());
        }
        EXPECT_EQ(sent, sendable);
        EXPECT_EQ(sent.count(StreamParamID(0, 0)), 1u);
    }
}

// The whole table, every value changed, through a settings file and back.
TEST_F(EthernetWindows, ASettingsFileOfTheTableRoundTrips)
{
    TParamMgr &params = first->Parameters();
    // The values are changed first and their binary forms kept, so a parameter that is lost on the
    // way cannot pass by having its default in both windows.
    ChangeEveryValue(params);
    std::vector<std::vector<std::uint8_t>> changed;
    for (int i = 0; i < params.Count(); ++i)
        changed.push_back(BinaryOf(*params[i]));

    FakeFile file;
    ASSERT_TRUE(framework::AppInstance->DoSave(kChannel1, &file, "C:\\Data\\table.E10",
                                               framework::kFileTypeSettings));
    // Records in registration order, without the unsaved ones.
    std::vector<std::uint16_t> recorded;
    // The record count stands at offset 144, followed by the records: a 4-byte id, a 4-byte length
    // and the data, all numbers low byte first. A record with 8 data bytes moves the position by
    // 16. The walk relies on each stored length, so one wrong length derails everything after it.
    std::size_t pos = 144;
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(file.bytes[at] | file.bytes[at + 1] << 8 |
                                          file.bytes[at + 2] << 16 | file.bytes[at + 3] << 24);
    };
    const std::uint32_t count = u32(pos);
    pos += 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        recorded.push_back(static_cast<std::uint16_t>(u32(pos)));
        pos += 8 + u32(pos + 4);
    }
    // Exactly four bytes follow the last record, which also proves that the lengths added up.
    EXPECT_EQ(pos + 4, file.bytes.size());
    std::vector<std::uint16_t> saved;
    for (int i = 0; i < params.Count(); ++i)
        if (!params[i]->HasFlag(framework::pfNoSave))
            saved.push_back(params[i]->ID());
    EXPECT_EQ(recorded, saved);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), 3841), 0);

    // The loaded set replaces the window's: the first window's set gives
    // the widths of what is sent.
    PacketParams = &first->Parameters();
    ASSERT_TRUE(framework::AppInstance->DoLoad(kChannel2, &file, "C:\\Data\\table.E10",
                                               framework::kFileTypeSettings));
    TParamMgr &loaded = second->Parameters();
    // An assertion, because the loop uses positions in the loaded set as indexes into changed.
    ASSERT_EQ(loaded.Count(), params.Count());
    for (int i = 0; i < loaded.Count(); ++i) {
        const TParameter *p = loaded[i];
        SCOPED_TRACE(testing::Message() << "parameter " << p->ID() << " " << p->Title());
        // What is not saved keeps the window's own value, and what is marked pfNoReset is left out
        // too, so neither has to match the first window.
        if (p->HasFlag(framework::pfNoSave) || p->HasFlag(framework::pfNoReset)) {
            continue;
        }
        EXPECT_EQ(BinaryOf(*p), changed[static_cast<std::size_t>(i)]);
    }
    // The first window had this parameter at its maximum, 16, so finding 1 shows that the value
    // did not travel with the file.
    EXPECT_EQ(loaded.GetIntValue(3841, -1), 1) << "the stream the commands address is not saved";
    EXPECT_FALSE(packets.empty()) << "the loaded table is sent";
}

// The report: the printable settings of the report groups, in registration
// order under their group headings.
TEST_F(EthernetWindows, TheReportListsTitlesInRegistrationOrder)
{
    FakeFile file;
    ASSERT_TRUE(
        framework::AppInstance->DoSave(kChannel1, &file, "C:\\Data\\report.csv", framework::kFileTypeReport));
    std::string expected = "[Unit]\r\n"
                           "Velmora,Orvelin,Report,csv,3.02\r\n"
                           "[MODULE_INFO]\r\n"
                           "Unit 1,100GbE\r\n"
                           "[Transceiver Settings]\r\n";
    // Ten lanes for each kind, all lanes of the first kind before the second one begins.
    for (const char *kind : {"Rx Equalizer Control", "Rx Equalizer DC Gain"})
        for (int lane = 0; lane < 10; ++lane)
            expected += std::string(kind) + " Lane" + std::to_string(lane) + ",0\r\n";
    // These are the ids 96, 97, 100, 101 and 102. The trigger condition, 99, lies between them in
    // the table but carries pfNoPrint, so it has no line.
    expected += "[Ethernet Settings]\r\n"
                "Oversize Frame Threshold,1518\r\n"
                "Undersize Frame Threshold,64\r\n"
                "Test Frame Sequence Error Detect,Off\r\n"
                "Gap Size Count Min,2\r\n"
                "Gap Size Count Step,1\r\n";
    EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), expected);
}

// A window that reports every group lists every printable title of the
// table in registration order.
class TReportAllForm : public TEthernetForm
{
  public:
    using TEthernetForm::TEthernetForm;
    // Lifts the filter by group, so that pfNoPrint alone decides which parameters of the table
    // appear.
    bool IsReportGroup(int32_t) override { return true; }
};

TEST(EthernetReport, EveryPrintableTitleInRegistrationOrder)
{
    // This test has no fixture, so it makes its own application object, first of all, and has it
    // destroyed last. Packets is null here, so any write to the module is refused.
    Build build(4);
    framework::AppInstance->DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
        return std::make_unique<TReportAllForm>(parent, channel);
    };
    framework::AppInstance->AddChannel(nullptr, kChannel1);
    framework::TChannel *form = framework::AppInstance->FindChannel(kChannel1);
    ASSERT_NE(form, nullptr);
    FakeFile file;
    ASSERT_TRUE(framework::AppInstance->DoSave(kChannel1, &file, "C:\\r.csv", framework::kFileTypeReport));
    const std::string text(file.bytes.begin(), file.bytes.end());

    // The titles of the table's printable parameters, in the expected order.
    const TParamMgr &params = form->Parameters();
    std::vector<std::string> titles;
    for (std::uint16_t id : ExpectedEthernetOrder()) {
        const TParameter *p = params.FindFromID(id);
        ASSERT_NE(p, nullptr);
        // Titles rather than ids are collected because the report shows no ids; a title that
        // occurs for several streams is collected once for each.
        if (!p->HasFlag(framework::pfNoPrint))
            titles.push_back(p->Title());
    }
    EXPECT_EQ(std::find(titles.begin(), titles.end(), "Duration Type"), titles.begin() + 1)
        << "433 is not printed; 3842 is";
    // Each title starts a line of its own, one after the other, from the
    // first title of the table on (the common parameters come before it).
    std::size_t at = text.find("\r\nTransmission Type,");
    ASSERT_NE(at, std::string::npos);
    for (const std::string &title : titles) {
        // A title that holds a comma, such as "ARP, NS/NA Timeout (s)", stands in double quotes in
        // the report. The line break in front and the comma behind keep a title from matching
        // inside a longer one.
        const std::string quoted = title.find(',') != std::string::npos ? "\"" + title + "\"" : title;
        const std::size_t next = text.find("\n" + quoted + ",", at);
        ASSERT_NE(next, std::string::npos) << title << " after offset " << at;
        // Moves past the line break of the line just found, so the next search needs a later line.
        // Repeated titles such as "Frame Type" therefore each need a line of their own, and a line
        // in the wrong place leaves a later title without a match.
        at = next + 1;
    }
}

} // namespace
