// Capture: the trigger map and the manager's states, the memory read over a
// stand-in of the manager's module data read (with hostile replies), the
// three decode passes and the table texts, the pcap file and the text export.
#include "CaptureImage.h"
#include "engine/CaptureData.h"
#include "engine/CaptureExport.h"
#include "framework/CommControl.h"
#include "framework/ParamConv.h"
#include "port/paths.h"

#include "AmIf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ethernet;
using capture_test::Image;
namespace fs = std::filesystem;

namespace
{

// --- The module's capture memory behind AmIfReadModuleDataEx ------------------------

struct FakeMemory {
    // Not owned. It must point at a live image before the first read that gets past the result
    // check, because the reply is built from it.
    const Image *image = nullptr;
    std::int32_t total = -1;                   // -1: the image's block count
    std::vector<std::pair<int, int>> requests; // start, count
    // The buffer size the caller offered on each read, kept to check that it matches the number of
    // blocks asked for.
    std::vector<std::uint32_t> bufferSizes;
    // Any value but 0 is returned at once, before the request is logged, so refused reads do not
    // appear in requests.
    int32_t result = 0;
    // Applied to the reply of each read (read number from 0, the reply).
    std::function<void(int, std::vector<std::uint8_t> &, std::uint16_t &, std::uint32_t &)> tamper;
};
// The C function below has no parameter that could carry test state, so it finds the memory
// through this pointer. The CaptureRead fixture sets it for the length of a test; a read outside
// that time would go through null.
FakeMemory *Memory = nullptr;

// Builds the value from single bytes, so the host's own byte order plays no part. With NeedSwap
// the first byte is the high one: 01 02 gives 0x0102, and 0x0201 without it.
std::uint16_t Word(const std::uint8_t *p)
{
    return framework::NeedSwap() ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                                 : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}
// Writes in the order that Word reads. Nothing checks the range, so at + 1 must lie inside the
// vector.
void PutWord(std::vector<std::uint8_t> &v, std::size_t at, std::uint16_t w)
{
    v[at] = static_cast<std::uint8_t>(framework::NeedSwap() ? w >> 8 : w & 0xFF);
    v[at + 1] = static_cast<std::uint8_t>(framework::NeedSwap() ? w & 0xFF : w >> 8);
}

} // namespace

// Answers the manager's block reads from the current FakeMemory. It takes the start and count from
// the request, builds a correct reply, lets tamper spoil it, and only then applies the size check
// and hands it over, so a spoiled reply takes the same way as a good one.
extern "C" int32_t AmIfReadModuleDataEx(HQVCONNECTION, uint32_t, uint32_t, const QVDATAITEM *request,
                                        uint32_t *resultCount, QVDATAITEM *result)
{
    FakeMemory &m = *Memory;
    if (m.result != 0)
        return m.result;
    // A request is for item 3 and carries four bytes: the start block and the block count, 16 bits
    // each.
    EXPECT_EQ(request->wDataID, 3u);
    EXPECT_EQ(request->dwSize, 4u);
    const auto *param = static_cast<const std::uint8_t *>(request->lpData);
    const int start = Word(param);
    const int count = Word(param + 2);
    m.requests.emplace_back(start, count);
    m.bufferSizes.push_back(result->dwSize);
    const int blocks = static_cast<int>(m.image->control.size());
    const int total = m.total < 0 ? blocks : m.total;
    // Cuts the request to what exists: with 40 blocks, a start of 32 and a count of 16 give 8. A
    // start past the end would go negative and is held at 0, which yields a reply of the head
    // alone.
    const int n = std::max(0, std::min(count, std::min(total, blocks) - start));
    // The reply is an 8-byte head with the block count at byte 2 and the total at byte 6, then 64
    // data bytes for each block, then 16 control bytes for each block. That makes 80 bytes a
    // block, so 16 blocks take 1288 bytes.
    std::vector<std::uint8_t> reply(8 + static_cast<std::size_t>(n) * 80, 0);
    PutWord(reply, 2, static_cast<std::uint16_t>(n));
    PutWord(reply, 6, static_cast<std::uint16_t>(total));
    std::copy_n(m.image->rxd.begin() + start * 64, n * 64, reply.begin() + 8);
    for (int k = 0; k < n; ++k) {
        const std::size_t at = 8 + static_cast<std::size_t>(n) * 64 + static_cast<std::size_t>(k) * 16;
        const std::uint64_t w = m.image->control[static_cast<std::size_t>(start + k)];
        // The control word goes out with its most significant byte first whatever NeedSwap says;
        // only the 16-bit head and request fields follow that switch.
        for (int i = 0; i < 8; ++i)
            reply[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w >> (56 - 8 * i));
        std::copy_n(m.image->rxc.begin() + (start + k) * 8, 8,
                    reply.begin() + static_cast<std::ptrdiff_t>(at) + 8);
    }
    std::uint16_t id = 3;
    std::uint32_t entries = 1;
    // The request has already been logged, so the read number is the list's size minus one. This
    // runs last, so it may change the length, the item id and the entry count as well as the
    // bytes.
    if (m.tamper)
        m.tamper(static_cast<int>(m.requests.size()) - 1, reply, id, entries);
    *resultCount = entries;
    if (entries == 0)
        return 0;
    if (reply.size() > result->dwSize)
        return 1303; // the link's check: an answer larger than the buffer
    std::memcpy(result->lpData, reply.data(), reply.size());
    // dwSize works both ways: on entry it is the room in the caller's buffer, on return the length
    // of the answer.
    result->dwSize = static_cast<uint32_t>(reply.size());
    result->wDataID = id;
    return 0;
}

namespace
{

// The fields of a decoded record that the tests compare, in the order the tables below list them.
// The defaulted comparison covers every field, so a field added here takes part in each check.
struct Rec {
    TCaptureRecordType type;
    std::int32_t offset, size, preamble;
    TCaptureRecordFlags flags;
    bool operator==(const Rec &) const = default;
};
// GoogleTest prints through this when a comparison fails. The switch back to decimal matters
// because std::hex stays set on the stream and would garble the numbers of the next record.
std::ostream &operator<<(std::ostream &os, const Rec &r)
{
    return os << "{type " << r.type << ", " << r.offset << ", " << r.size << ", pre " << r.preamble
              << ", flags 0x" << std::hex << r.flags << std::dec << "}";
}

std::vector<Rec> Records(const TCaptureData &data)
{
    std::vector<Rec> out;
    for (const TCaptureRecord &r : data.Records())
        out.push_back({r.RecType, r.Offset, r.Size, r.PreambleSize, r.Flags});
    return out;
}

// --- Trigger map and states ------------------------------------------------------------

TEST(CaptureTriggers, ParameterBitsMapToEventsAndHighBitsAreIgnored)
{
    // The rows take the nine low bits one at a time. 0xFFFFFE00 sets just bits 9 to 31 and has to
    // map to nothing, while all ones give the nine events together, 0x01FF.
    const struct {
        std::uint32_t value;
        TCaptureTriggers expected;
    } cases[] = {
        {0, 0},
        {1u << 0, Bit(ctGood)},
        {1u << 1, Bit(ctLf)},
        {1u << 2, Bit(ctRf)},
        {1u << 3, Bit(ctMiiErr)},
        {1u << 4, Bit(ctFcs)},
        {1u << 5, Bit(ctUndersize)},
        {1u << 6, Bit(ctFragment)},
        {1u << 7, Bit(ctOversize)},
        {1u << 8, Bit(ctOaf)},
        {0xFFFFFE00u, 0},
        {0xFFFFFFFFu, 0x01FF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MapTriggerCondition(c.value), c.expected) << "value 0x" << std::hex << c.value;
}

// The owner's side as the channel window wires it: the stop goes through
// OnStop as the function's stop would.
struct Owner {
    TCaptureManager mgr{0};
    // The callbacks in the order they came, as text, so that one string comparison checks which
    // ran, how often and in what order.
    std::string log;
    // The callbacks hold this pointer, so an Owner has to stay where it was built; a copy would
    // still log into the first object.
    explicit Owner()
    {
        // OnStop is called from inside the manager's own callback, so the manager has to accept a
        // stop while it is still handling the tick that asked for it. The 1 or 0 logged is its
        // answer.
        mgr.OnSendStop = [this](TCaptureManager &m) {
            log += std::string("send-stop(") + (m.OnStop() ? "1" : "0") + ") ";
        };
        // Logs the state as it is during the call, which shows that the state has already moved on
        // when the data is asked for.
        mgr.OnDataNeeded = [this](TCaptureManager &m) { log += "need@" + std::to_string(m.State()) + " "; };
        mgr.OnDataChanged = [this](TCaptureManager &) { log += "changed "; };
    }
};

TEST(CaptureManager, StatesFollowStartStopAndTheTicks)
{
    // The two digits of a tick are the arguments of NotifyStatus: running, then triggered. Tick01
    // is a trigger reported while the capture is not running.
    enum Step { Tick00, Tick10, Tick11, Tick01, Stop };
    const struct {
        const char *name;
        std::uint32_t cond;
        std::vector<Step> steps;
        TCaptureState state;
        bool triggered;
        // The expected log. Its first entry comes from OnStart, which throws away the old data. In
        // the first row Tick00 leaves the wait in place, Tick10 sends the stop, the second Tick10
        // changes nothing as the capture still runs, and the last Tick00 asks for the data.
        const char *log;
    } cases[] = {
        {"no trigger: stopped once running, read once stopped",
         0,
         {Tick00, Tick10, Tick10, Tick00},
         csAnalyze,
         false,
         "changed send-stop(1) need@4 "},
        {"trigger: stopped and read once running and triggered",
         2,
         {Tick10, Tick01, Tick11},
         csAnalyze,
         true,
         "changed send-stop(1) need@4 "},
        {"trigger never seen: the module stopping leaves it waiting",
         2,
         {Tick10, Tick00, Tick00},
         csWaitTrig,
         false,
         "changed "},
        {"trigger never seen: a stop, then a tick without the capture",
         2,
         {Tick10, Stop, Tick10, Tick00},
         csAnalyze,
         false,
         "changed need@4 "},
        {"stop before running: read once not running",
         0,
         {Stop, Tick00},
         csAnalyze,
         false,
         "changed need@4 "},
        {"ticks in analysis do nothing",
         0,
         {Tick10, Tick00, Tick10, Tick11, Tick00},
         csAnalyze,
         false,
         "changed send-stop(1) need@4 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Owner o;
        ASSERT_TRUE(o.mgr.OnStart(c.cond));
        // The wait after a start depends on the condition: any trigger bit means waiting for the
        // trigger, none means waiting for the capture to run.
        EXPECT_EQ(o.mgr.State(), c.cond != 0 ? csWaitTrig : csWaitStart);
        for (Step s : c.steps) {
            if (s == Stop)
                EXPECT_TRUE(o.mgr.OnStop());
            else
                o.mgr.NotifyStatus(s == Tick10 || s == Tick11, s == Tick11 || s == Tick01);
        }
        EXPECT_EQ(o.mgr.State(), c.state);
        EXPECT_EQ(o.mgr.Triggered(), c.triggered);
        EXPECT_EQ(o.log, c.log);
    }
}

TEST(CaptureManager, TicksAndAStartInsideTheReadLoopDoNotReenterIt)
{
    // The data callback stays on the stack while messages are handled, so the manager can be
    // called again from within it. A new start must be taken then, but ticks must not advance it,
    // or a second read would begin inside the first.
    Owner o;
    int needs = 0;
    o.mgr.OnDataNeeded = [&](TCaptureManager &m) {
        ++needs;
        // The loop pumps messages: a tick, then a new start and its ticks.
        m.NotifyStatus(false, false);
        // Accepted even in the middle of a read. The two ticks after it would normally carry this
        // start through to another read.
        EXPECT_TRUE(m.OnStart(0));
        m.NotifyStatus(true, false);
        m.NotifyStatus(false, false);
    };
    o.mgr.OnStart(0);
    o.mgr.OnStop();
    o.mgr.NotifyStatus(false, false);
    // One call and csWaitStart together show that the inner start was kept and the inner ticks
    // were dropped. Had they counted, there would be a second need and a later state.
    EXPECT_EQ(needs, 1);
    EXPECT_EQ(o.mgr.State(), csWaitStart);
    // After the loop the new capture runs as usual.
    o.mgr.NotifyStatus(true, false);
    EXPECT_EQ(o.mgr.State(), csWaitStop);
    o.log.clear();
    // Replaced by a handler that only counts, since the first one would start yet another capture.
    o.mgr.OnDataNeeded = [&](TCaptureManager &) { ++needs; };
    o.mgr.NotifyStatus(false, false);
    EXPECT_EQ(needs, 2);
    EXPECT_EQ(o.mgr.State(), csAnalyze);
}

TEST(CaptureManager, StopIsRefusedOutsideTheWaitsAndAbortLeavesTheAnalysis)
{
    Owner o;
    // A new manager is in csStop, where there is nothing to stop and an abort changes nothing.
    EXPECT_EQ(o.mgr.State(), csStop);
    EXPECT_FALSE(o.mgr.OnStop());
    o.mgr.Abort();
    EXPECT_EQ(o.mgr.State(), csStop);
    o.mgr.OnStart(0);
    // Accepted because the manager is in csWaitStart. It moves on to csWaitStop, which is why the
    // same call right after it is refused.
    ASSERT_TRUE(o.mgr.OnStop());
    EXPECT_FALSE(o.mgr.OnStop()); // csWaitStop
    o.mgr.NotifyStatus(false, false);
    ASSERT_EQ(o.mgr.State(), csAnalyze);
    EXPECT_FALSE(o.mgr.OnStop());
    o.mgr.Abort();
    EXPECT_EQ(o.mgr.State(), csStop);
    // A start resets whatever was there.
    o.mgr.OnStart(0x11);
    // 0x11 has bits 0 and 4 set, which map to the good-frame and FCS events.
    EXPECT_EQ(o.mgr.TriggerCond(), Bit(ctGood) | Bit(ctFcs));
    EXPECT_EQ(o.mgr.State(), csWaitTrig);
    EXPECT_EQ(o.mgr.TotalBlocks(), 0);
    EXPECT_FALSE(o.mgr.Data().Valid());
}

// --- Memory read ------------------------------------------------------------------------

class CaptureRead : public ::testing::Test
{
  protected:
    void SetUp() override { Memory = &memory; }
    // Clears the pointer before the memory it refers to goes away, and puts the shared byte order
    // back to big-endian, because one test leaves it on little-endian.
    void TearDown() override
    {
        Memory = nullptr;
        framework::SetNeedSwap(true);
    }

    // Started without a trigger, stopped, the capture no longer running.
    void ToAnalysis(TCaptureManager &mgr, std::uint32_t cond = 0)
    {
        // The managers in these tests have no OnDataNeeded handler, so the last tick only changes
        // the state and no block is read. The tests then call GetNextData themselves.
        mgr.OnStart(cond);
        mgr.OnStop();
        mgr.NotifyStatus(false, false);
        // An ASSERT inside a helper leaves only the helper; the calling test goes on, so later
        // failures may follow from this one.
        ASSERT_EQ(mgr.State(), csAnalyze);
    }
    // GetNextData until it answers false; the number of calls.
    int ReadAll(TCaptureManager &mgr)
    {
        // The last, false call is counted too: 40 blocks take two true answers and a final false
        // one, which makes 3. False also means a failed read, so callers check the state as well.
        // The bound of 100 keeps a read that never ends from hanging the test.
        framework::TCommControl comm(nullptr);
        int calls = 1;
        while (mgr.GetNextData(comm) && calls < 100)
            ++calls;
        return calls;
    }

    FakeMemory memory;
};

TEST_F(CaptureRead, FortyBlocksAreReadAsSixteenSixteenAndEightInBothByteOrders)
{
    Image image(40);
    // Every third position is a control character and the rest are data, with bytes that change
    // from one position to the next, so a shifted or swapped block cannot match by chance.
    for (int p = 0; p < 40 * 64; ++p)
        (p % 3 == 0 ? image.Ctrl(p, static_cast<std::uint8_t>(p))
                    : image.Data(p, static_cast<std::uint8_t>(p * 7)));
    // The word's bytes differ from each other and the lowest holds the block number, so both a
    // wrong byte order and a wrong block order would show.
    for (int b = 0; b < 40; ++b)
        image.control[static_cast<std::size_t>(b)] = 0x0102030405060700ull + static_cast<std::uint64_t>(b);
    image.Frame(200, 100);
    memory.image = &image;
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        framework::SetNeedSwap(big);
        memory.requests.clear();
        memory.bufferSizes.clear();
        TCaptureManager mgr(0);
        int changes = 0;
        mgr.OnDataChanged = [&](TCaptureManager &) { ++changes; };
        ToAnalysis(mgr);
        // Drops the notification made by the start, so that the count below is for the finished
        // read alone.
        changes = 0;
        EXPECT_EQ(ReadAll(mgr), 3);
        // The first request asks for 16 blocks before the total is known. The total of 40 in the
        // reply then limits the last request to the 8 blocks left, and the buffer shrinks with it,
        // from 1288 to 648 bytes.
        EXPECT_EQ(memory.requests, (std::vector<std::pair<int, int>>{{0, 16}, {16, 16}, {32, 8}}));
        EXPECT_EQ(memory.bufferSizes, (std::vector<std::uint32_t>{16 * 80 + 8, 16 * 80 + 8, 8 * 80 + 8}));
        EXPECT_EQ(mgr.State(), csStop);
        EXPECT_EQ(changes, 1);
        const TCaptureData &data = mgr.Data();
        ASSERT_TRUE(data.Valid());
        ASSERT_EQ(data.DataSize(), 40 * 64);
        for (int p = 0; p < 40 * 64; ++p) {
            ASSERT_EQ(data.GetRXD(p), image.rxd[static_cast<std::size_t>(p)]) << p;
            // The first position of a group of eight is the top bit: position 9 is bit 6 of
            // control byte 1.
            ASSERT_EQ(data.GetRXC(p), (image.rxc[static_cast<std::size_t>(p / 8)] >> (7 - p % 8)) & 1) << p;
        }
        EXPECT_TRUE(std::equal(image.control.begin(), image.control.end(), data.RawData().Control.begin()));
    }
}

TEST_F(CaptureRead, AModuleWithNoBlocksGivesAValidEmptyCapture)
{
    Image image(0);
    memory.image = &image;
    TCaptureManager mgr(0);
    ToAnalysis(mgr);
    // One read is needed to learn that the total is 0. Its reply is the head alone, and it
    // completes the capture instead of counting as a failure.
    EXPECT_EQ(ReadAll(mgr), 1);
    EXPECT_EQ(mgr.State(), csStop);
    EXPECT_TRUE(mgr.Data().Valid());
    EXPECT_EQ(mgr.Data().DataSize(), 0);
    EXPECT_EQ(mgr.Data().VisibleCount(), 0);
    EXPECT_EQ(mgr.Data().Records().size(), 0u);
}

TEST_F(CaptureRead, HostileOrFailedRepliesEndTheReadAndChangeNothing)
{
    using Tamper = std::function<void(std::vector<std::uint8_t> &, std::uint16_t &, std::uint32_t &)>;
    const struct {
        const char *name;
        int read; // the read that goes wrong (0-based)
        Tamper tamper;
        std::int32_t total = -1;
        int32_t result = 0;
    } cases[] = {
        {"more blocks than asked for", 0, [](auto &r, auto &, auto &) { PutWord(r, 2, 17); }},
        {"a count beyond the reply", 1,
         [](auto &r, auto &, auto &) {
             // The count stays below the 16 asked for, so only a comparison with the length can
             // catch it: 15 blocks need 1208 bytes and the reply has 1128.
             PutWord(r, 2, 15);
             r.resize(8 + 14 * 80);
         }},
        {"a reply one byte short", 0, [](auto &r, auto &, auto &) { r.pop_back(); }},
        {"a reply shorter than its head", 0, [](auto &r, auto &, auto &) { r.resize(7); }},
        {"a total beyond the memory", 0, [](auto &r, auto &, auto &) { PutWord(r, 6, 2049); }},
        {"a total below the blocks returned", 0, [](auto &r, auto &, auto &) { PutWord(r, 6, 3); }},
        {"no blocks while blocks remain", 1,
         [](auto &r, auto &, auto &) {
             // The reply agrees with itself, a count of 0 and the head alone, but 24 blocks are
             // still due. Taking it as progress would repeat the same request without end.
             PutWord(r, 2, 0);
             r.resize(8);
         }},
        {"an answer for another item", 0, [](auto &, auto &id, auto &) { id = 4; }},
        {"no answer entry", 0, [](auto &, auto &, auto &entries) { entries = 0; }},
        {"a refused read", 0, nullptr, -1, 1302},
    };
    Image image(40);
    for (int p = 0; p < 40 * 64; ++p)
        image.Data(p, static_cast<std::uint8_t>(p));
    memory.image = &image;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        memory.requests.clear();
        memory.total = c.total;
        memory.result = 0;
        memory.tamper = [&](int read, std::vector<std::uint8_t> &r, std::uint16_t &id,
                            std::uint32_t &entries) {
            // Reads before the chosen one pass unchanged, so a failure at read 1 happens with 16
            // blocks already stored.
            if (read == c.read && c.tamper)
                c.tamper(r, id, entries);
        };
        TCaptureManager mgr(0);
        ToAnalysis(mgr);
        framework::TCommControl comm(nullptr);
        for (int k = 0; k < c.read; ++k)
            ASSERT_TRUE(mgr.GetNextData(comm));
        // Taken just before the failing read, so the checks below can show that it left the
        // progress as it was.
        const std::int32_t total = mgr.TotalBlocks(), next = mgr.NextBlock();
        // Set only after the good reads are done, since a nonzero result refuses any read. The
        // refused-read row is the one with such a value.
        memory.result = c.read == 0 ? c.result : 0;
        EXPECT_FALSE(mgr.GetNextData(comm));
        // A failed read leaves the manager in analysis; only a completed one takes it to csStop.
        EXPECT_EQ(mgr.State(), csAnalyze);
        EXPECT_EQ(mgr.TotalBlocks(), total);
        EXPECT_EQ(mgr.NextBlock(), next);
        EXPECT_FALSE(mgr.Data().Valid());
        EXPECT_EQ(mgr.Data().DataSize(), 0);
        // The next start reads afresh.
        memory.tamper = nullptr;
        memory.result = 0;
        memory.total = -1;
        // The same manager is started again straight from the failed analysis, and all three reads
        // follow, so no earlier block is carried over.
        ToAnalysis(mgr);
        EXPECT_EQ(ReadAll(mgr), 3);
        EXPECT_EQ(mgr.Data().DataSize(), 40 * 64);
    }
}

// --- Decoding -----------------------------------------------------------------------------

constexpr TCaptureRecordFlags F(std::initializer_list<TCaptureMarker> markers)
{
    TCaptureRecordFlags f = 0;
    for (TCaptureMarker m : markers)
        f |= Bit(m);
    return f;
}

TEST(CaptureDecode, RecordsFlagsAndTriggerOfSmallImages)
{
    const struct {
        const char *name;
        // One block is 64 byte positions, so the sizes of a row's records add up to 64 times this
        // number.
        int blocks;
        std::function<void(Image &)> build;
        TCaptureTriggers cond;
        std::vector<Rec> records;
        // The position that carries the trigger marker, counted from the start of the capture, or
        // -1 if there is none.
        std::int32_t trigger;
    } cases[] = {
        {"frame, gap, then a preamble that leads nowhere",
         4,
         [](Image &i) {
             // A frame's record includes its 8 preamble bytes, so it covers 0 to 71. The gap runs
             // from 72 to 83, and the start character at 84 with no frame behind it turns the
             // rest, 256 - 84 = 172 bytes, into a malformed stretch.
             i.Frame(0, 64); // MAC 8..71
             i.Ctrl(84, 0xFB);
             i.Preamble(84);
         },
         0,
         {{crFrame, 0, 72, 8, 0}, {crGap, 72, 12, 0, 0}, {crOther, 84, 172, 0, 0}},
         -1},
        {"FCS and undersize at the frame's last byte",
         2,
         [](Image &i) {
             // The events are given at the terminate position, but the flags belong to the frame
             // that ends just before it, bytes 4 to 51. The four bytes ahead of the first frame
             // form a malformed stretch of their own.
             i.Frame(4, 40); // MAC 12..51, terminate at 52
             i.Event(52, 32);
             i.Event(52, 33);
         },
         0,
         {{crOther, 0, 4, 0, 0}, {crFrame, 4, 48, 8, F({cfFcsErr, cfUndersize})}, {crOther, 52, 76, 0, 0}},
         -1},
        {"a frame end in the next block's first byte: the event goes to the block's last byte",
         2,
         [](Image &i) {
             // Block 0 has no terminate character, as the frame's falls at 64 in block 1. The
             // event then goes to byte 63, which is also the frame's last byte, so the flag still
             // reaches the right record.
             i.Frame(0, 56); // MAC 8..63, terminate at 64
             i.Event(63, 34);
         },
         0,
         {{crFrame, 0, 64, 8, F({cfOversize})}, {crOther, 64, 64, 0, 0}},
         -1},
        {"only the first trigger counts",
         3,
         [](Image &i) {
             // The trigger sits on the frame's last byte, 72 - 1 = 71. The second event in block 2
             // leaves no marker, and the second frame has no flag.
             i.Frame(0, 64); // terminate at 72, block 1
             i.Event(72, 63);
             i.Frame(100, 64); // terminate at 172, block 2
             i.Event(172, 63);
         },
         Bit(ctGood),
         {{crFrame, 0, 72, 8, F({cfTrigger})},
          {crGap, 72, 28, 0, 0},
          {crFrame, 100, 72, 8, 0},
          {crOther, 172, 20, 0, 0}},
         71},
        {"a trigger of another class falls to the block's last byte",
         1,
         [](Image &i) {
             // The condition asks for a local fault, so the frame end at 48 is no match for the
             // trigger event. The marker goes to byte 63 and thus to the stretch after the frame.
             i.Frame(0, 40); // terminate at 48
             i.Event(48, 63);
         },
         Bit(ctLf),
         {{crFrame, 0, 48, 8, 0}, {crOther, 48, 16, 0, F({cfTrigger})}},
         63},
        {"no trigger condition: no trigger marker",
         1,
         [](Image &i) {
             i.Frame(0, 40);
             i.Event(48, 63);
         },
         0,
         {{crFrame, 0, 48, 8, 0}, {crOther, 48, 16, 0, 0}},
         -1},
        {"local fault ordered set, triggering",
         1,
         [](Image &i) {
             // A sequence character with 1 three bytes later is a local fault. Its marker is put
             // seven bytes after the character, 10 + 7 = 17, and the trigger lands on the same
             // byte.
             i.Ctrl(10, 0x9C);
             i.Data(13, 1);
             i.Event(10, 38);
             i.Event(10, 63);
         },
         Bit(ctLf),
         {{crOther, 0, 64, 0, F({cfLF, cfTrigger})}},
         17},
        {"MII error at its byte, remote fault seven bytes after the set",
         1,
         [](Image &i) {
             i.Ctrl(5, 0xFE);
             i.Event(5, 37);
             i.Ctrl(20, 0x9C);
             i.Data(23, 2);
             // The event position picks the block and not the byte: given at 5, it still finds the
             // ordered set that starts at 20. No trigger event is set in this case, so the offset
             // stays -1 despite the condition.
             i.Event(5, 39);
         },
         Bit(ctMiiErr),
         {{crOther, 0, 64, 0, F({cfMiiErr, cfRF})}},
         -1},
        {"a MAC end without a frame closes a malformed stretch; a MAC start after a frame opens one",
         3,
         [](Image &i) {
             // Bytes 0 to 3 close as malformed and 4 to 69 become a gap of 66. After the frame,
             // 118 to 139 and 140 to 191 stay two records, because the MAC start at 140 begins a
             // new one; neighbours of the same type are not joined.
             i.MacEnd(3);
             i.Frame(70, 40); // MAC 78..117, terminate at 118
             i.MacStart(140);
         },
         0,
         {{crOther, 0, 4, 0, 0},
          {crGap, 4, 66, 0, 0},
          {crFrame, 70, 48, 8, 0},
          {crOther, 118, 22, 0, 0},
          {crOther, 140, 52, 0, 0}},
         -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Image image(c.blocks);
        c.build(image);
        TCaptureData data(0);
        image.LoadInto(data, c.cond);
        EXPECT_TRUE(data.Valid());
        EXPECT_EQ(Records(data), c.records);
        EXPECT_EQ(data.TriggerOffset(), c.trigger);
    }
}

TEST(CaptureDecode, LateOrderedSetsAndMarkerPositions)
{
    Image image(2);
    image.Ctrl(57, 0x9C); // j = 57: its LF would lie beyond the block
    image.Data(60, 1);
    image.Event(57, 38);
    image.Ctrl(64 + 56, 0x9C); // j = 56: placed at j + 7 = 63
    image.Data(64 + 59, 2);
    image.Event(64, 39);
    TCaptureData data(0);
    image.LoadInto(data);
    // Both sets end up on the last byte of their block in different ways. 57 + 7 = 64 leaves block
    // 0, so the marker falls back to 63, while 56 + 7 = 63 just fits and gives 127 in the whole
    // capture.
    EXPECT_EQ(data.GetMarker(63), Bit(cfLF));
    EXPECT_EQ(data.GetMarker(64 + 63), Bit(cfRF));
    for (int p = 0; p < 128; ++p)
        if (p != 63 && p != 127) {
            EXPECT_EQ(data.GetMarker(p), 0) << p;
        }
}

TEST(CaptureDecode, MiiDecodeAndControlBits)
{
    // The control bit decides before the byte does: 0x07 is idle as a control character and plain
    // data without the bit, and 0xFE is an error only as a control character.
    const struct {
        bool control;
        std::uint8_t byte;
        TMiiDecode decode;
        char ch;
    } cases[] = {{false, 0x07, mdData, 'D'}, {true, 0x07, mdIdle, 'I'},  {true, 0xFB, mdStart, 'S'},
                 {true, 0xFD, mdTerm, 'T'},  {true, 0x9C, mdSeq, 'Q'},   {true, 0xFE, mdError, '!'},
                 {true, 0x5C, mdOther, '?'}, {true, 0x00, mdOther, '?'}, {false, 0xFE, mdData, 'D'}};
    Image image(1);
    int p = 0;
    for (const auto &c : cases)
        c.control ? image.Ctrl(p++, c.byte) : image.Data(p++, c.byte);
    TCaptureData data(0);
    image.LoadInto(data);
    p = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(data.GetMiiDecode(p), c.decode) << p;
        EXPECT_EQ(MiiDecodeChar(data.GetMiiDecode(p)), c.ch) << p;
        ++p;
    }
    // Position 9 is bit 6 of control byte 1.
    data.RawData().RXC[1] = 0x40;
    EXPECT_EQ(data.GetRXC(9), 1);
    EXPECT_EQ(data.GetRXC(8), 0);
    EXPECT_EQ(data.GetRXC(10), 0);
    // Outside the capture: zero and data.
    for (int off : {-1, 64, 1000000}) {
        EXPECT_EQ(data.GetRXD(off), 0);
        EXPECT_EQ(data.GetRXC(off), 0);
        EXPECT_EQ(data.GetMiiDecode(off), mdData);
    }
}

TEST(CaptureDecode, SummaryNamesSourceThenDestinationForFramesOfTwelveBytesOrMore)
{
    // The two addresses take 12 bytes, so 11 is the largest size that cannot give a summary. The
    // size leaves out the preamble. On the line the destination comes first; the text turns the
    // order round.
    const struct {
        int size;
        const char *summary;
    } cases[] = {{11, ""},
                 {12, "02-AA-BB-CC-DD-EE to 02-00-5E-10-20-FF"},
                 {64, "02-AA-BB-CC-DD-EE to 02-00-5E-10-20-FF"}};
    for (const auto &c : cases) {
        Image image(2);
        image.Frame(0, c.size, {0x02, 0x00, 0x5E, 0x10, 0x20, 0xFF}, {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
        TCaptureData data(0);
        image.LoadInto(data);
        // Stops the test here if no row is visible, since GetRow(0) below needs one.
        ASSERT_GE(data.VisibleCount(), 1);
        EXPECT_EQ(data.GetRow(0).RecType, crFrame);
        EXPECT_EQ(data.GetRow(0).Summary, c.summary) << c.size;
    }
}

// Frame at 0 (trigger), gap, frame at 100, trailing malformed stretch.
void TwoFrames(TCaptureData &data)
{
    // The 192 bytes decode into records at 0, 72, 100 and 172. The first frame also carries the
    // FCS and undersize flags, which the table test relies on, while the second frame is clean of
    // flags.
    Image image(3);
    image.Frame(0, 64);
    image.Event(72, 63);
    image.Event(72, 32);
    image.Event(72, 33);
    image.Frame(100, 64);
    image.LoadInto(data, Bit(ctGood));
}

TEST(CaptureDecode, FilterRebuildsTheRowsAndTheTriggerRow)
{
    TCaptureData data(0);
    TwoFrames(data);
    const struct {
        // A bit for each of the three record types, so 7 shows them all. The last row goes back to
        // 7 after 0, which shows that a filter hides records and does not lose them.
        TCaptureRecordTypes filter;
        std::vector<std::int32_t> offsets;
        std::int32_t trigger_row;
    } cases[] = {
        {7, {0, 72, 100, 172}, 0},
        {Bit(crFrame), {0, 100}, 0},
        {Bit(crGap) | Bit(crOther), {72, 172}, -1},
        {Bit(crOther), {172}, -1},
        {0, {}, -1},
        {7, {0, 72, 100, 172}, 0},
    };
    for (const auto &c : cases) {
        data.SetFilter(c.filter);
        std::vector<std::int32_t> offsets;
        for (int r = 0; r < data.VisibleCount(); ++r)
            offsets.push_back(data.GetRow(r).Offset);
        EXPECT_EQ(offsets, c.offsets) << "filter " << int(c.filter);
        EXPECT_EQ(data.TriggerRow(), c.trigger_row) << "filter " << int(c.filter);
    }
    // Only malformed stretches visible: the trigger row is the first visible
    // record that carries the trigger.
    Image image(1);
    image.Frame(0, 40);
    image.Event(48, 63);
    image.LoadInto(data, Bit(ctLf));
    data.SetFilter(Bit(crOther));
    // The trigger row counts visible rows: the record is the second in the capture but the first
    // one left by the filter.
    EXPECT_EQ(data.TriggerRow(), 0);
    EXPECT_EQ(data.GetRow(0).Offset, 48);
}

TEST(CaptureDecode, TableTextsAndTheirReds)
{
    TCaptureData data(4); // 40 Gbit/s
    TwoFrames(data);
    data.SetFilter(Bit(crFrame));
    // The first frame is undersize, yet its flags column names only FCS; the undersize shows as
    // the red size in column 3. The star and the red number in column 0 mark the trigger.
    const struct {
        int row, column;
        const char *text;
        bool red;
    } cases[] = {
        {0, 0, "1*", true},
        {0, 1, "0.000", false},
        {0, 2, "Frame", false},
        {0, 3, "72", true},
        {0, 4, "02-00-00-00-00-5A to 02-00-00-00-00-DA", false},
        {0, 5, "FCS", true},
        {1, 0, "2", false},
        {1, 1, "0.020", false}, // 100 bytes at 40G: 20 ns
        {1, 3, "72", false},
        {1, 5, "-", false},
    };
    for (const auto &c : cases) {
        const TCaptureCell cell = CaptureTableCell(data, c.row, c.column);
        EXPECT_EQ(cell.Text, c.text) << c.row << "," << c.column;
        EXPECT_EQ(cell.Red, c.red) << c.row << "," << c.column;
    }
    data.SetFilter(7);
    EXPECT_EQ(CaptureTableCell(data, 1, 2).Text, "Gap");
    EXPECT_EQ(CaptureTableCell(data, 3, 2).Text, "Malformed");
    EXPECT_EQ(CaptureTableCell(data, 3, 4).Text, "-");
    // The distance is measured from the row before, not from the trigger: row 3 starts at 172 and
    // row 2 at 100, which gives 72. With only frames visible, the second frame is 100 bytes after
    // the first, hence the 0.020 above.
    EXPECT_EQ(data.RelativeBytes(0), 0);
    EXPECT_EQ(data.RelativeBytes(1), 72);
    EXPECT_EQ(data.RelativeBytes(3), 72);

    // Size and error flags on a malformed stretch: FCS, undersize and
    // oversize are not shown there, the other flags are.
    Image image(1);
    image.Event(0, 32);
    image.Event(0, 33);
    image.Event(0, 63);
    image.LoadInto(data, Bit(ctGood));
    ASSERT_EQ(data.VisibleCount(), 1);
    // The record keeps these flags; it is the table that leaves them out for a malformed stretch.
    EXPECT_EQ(data.GetRow(0).Flags, F({cfFcsErr, cfUndersize, cfTrigger}));
    EXPECT_EQ(CaptureTableCell(data, 0, 5).Text, "-");
    EXPECT_FALSE(CaptureTableCell(data, 0, 3).Red);
    // The earlier events are still in the image, so the text shows that MII is printed while FCS
    // and undersize stay hidden beside it.
    image.Ctrl(3, 0xFE);
    image.Event(0, 37);
    image.LoadInto(data, Bit(ctGood));
    EXPECT_EQ(CaptureTableCell(data, 0, 5).Text, "MII");
}

TEST(CaptureDecode, ByteTimesFollowTheLineRate)
{
    // One byte at 100 Gbit/s is 0.08 ns, so a single byte gives 0 and 13 bytes, 1.04 ns, give 1.
    const struct {
        int mode;
        std::int64_t bytes, ns;
    } cases[] = {{0, 1250000, 100000},
                 {4, 1250000, 250000},
                 {0, 100, 8},
                 {4, 100, 20},
                 {0, 1, 0},
                 {0, 13, 1},
                 {4, 0, 0}};
    for (const auto &c : cases) {
        TCaptureData data(c.mode);
        EXPECT_EQ(data.ByteToNs(c.bytes), c.ns) << c.mode << " " << c.bytes;
    }
}

// --- Files ------------------------------------------------------------------------------------

// A folder of its own, HOME pointing into it while it lives.
class CaptureFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The test's name and the process id make the folder's name, so tests running side by side
        // do not share files. Anything left by an earlier process with the same id is removed
        // first.
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("orvelin_capture_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (const char *home = std::getenv("HOME"))
            oldHome = home;
        ::setenv("HOME", dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (oldHome)
            ::setenv("HOME", oldHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        // The error code form does not throw, so a folder that cannot be removed does not fail the
        // test at its end.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::string Read(const fs::path &p)
    {
        // Binary mode keeps the line ends and zero bytes as they are. A file that cannot be opened
        // reads as empty, so callers that need content have to check for it.
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    fs::path CaptureFolder() const
    {
        return dir / "Documents" / "Velmora" / "Orvelin" / "UserData" / "Capture Data";
    }

    fs::path dir;
    // Empty if HOME was not set at all, which TearDown has to tell from a HOME set to an empty
    // text.
    std::optional<std::string> oldHome;
};

std::uint32_t Le32(const std::string &s, std::size_t at)
{
    // Goes from the highest byte down, so the result does not depend on the host's byte order.
    // There is no range check: at + 3 must be inside the string.
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

TEST_F(CaptureFiles, PcapHoldsEveryFrameWhateverTheFilterWithNanosecondStamps)
{
    Image image(40);
    image.Frame(0, 64);
    image.Frame(1000, 100); // MAC from 1008: 80.64 ns
    image.Frame(2400, 60);  // MAC from 2408: 192.64 ns
    TCaptureData data(0);
    image.LoadInto(data);
    // Hides every frame from the table; the file must still hold all three.
    data.SetFilter(Bit(crGap));
    const fs::path file = dir / "c.pcap";
    ASSERT_TRUE(data.CreatePcapFile(file.string()));
    const std::string s = Read(file);
    // The literal contains zero bytes, so its length has to be given; without it the string would
    // end after five characters.
    const std::string header(
        "\x4D\x3C\xB2\xA1\x02\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF\x00\x00\x01\x00\x00\x00",
        24);
    ASSERT_EQ(s.substr(0, 24), header);
    const struct {
        std::uint32_t ns;
        int mac, size;
    } frames[] = {{0, 8, 64}, {80, 1008, 100}, {192, 2408, 60}};
    // Runs through the file record by record: 24 + 16 + 64 = 104, then 220, then 296, which has to
    // be the file's size. Stamps are for the first byte after the preamble and drop the fraction,
    // so 80.64 ns is stored as 80.
    std::size_t at = 24;
    for (const auto &f : frames) {
        ASSERT_LE(at + 16, s.size());
        EXPECT_EQ(Le32(s, at), 0u);
        EXPECT_EQ(Le32(s, at + 4), f.ns);
        EXPECT_EQ(Le32(s, at + 8), static_cast<std::uint32_t>(f.size));
        EXPECT_EQ(Le32(s, at + 12), static_cast<std::uint32_t>(f.size));
        EXPECT_EQ(s.substr(at + 16, static_cast<std::size_t>(f.size)),
                  std::string(image.rxd.begin() + f.mac, image.rxd.begin() + f.mac + f.size));
        at += 16 + static_cast<std::size_t>(f.size);
    }
    EXPECT_EQ(at, s.size());

    // An empty capture: the header alone. A file that cannot be made: false.
    TCaptureData empty(0);
    ASSERT_TRUE(empty.CreatePcapFile((dir / "e.pcap").string()));
    EXPECT_EQ(Read(dir / "e.pcap"), header);
    EXPECT_FALSE(data.CreatePcapFile((dir / "no folder" / "x.pcap").string()));
}

TEST_F(CaptureFiles, ARecordLongerThanTheSnapshotLengthIsCutToIt)
{
    // One byte past the header's 65,535: the record holds 65,535 bytes and
    // says the frame had 65,536.
    Image image(1026);
    // With its preamble the frame needs 65,544 bytes, and 1,026 blocks hold 65,664, so the image
    // does not cut it short.
    image.Frame(0, 65536);
    TCaptureData data(0);
    image.LoadInto(data);
    const fs::path file = dir / "long.pcap";
    ASSERT_TRUE(data.CreatePcapFile(file.string()));
    const std::string s = Read(file);
    ASSERT_EQ(s.size(), 24u + 16u + 65535u);
    // The header's length limit must agree with the cut made in the record below, where the stored
    // length is 65,535 and the original length stays 65,536.
    EXPECT_EQ(Le32(s, 16), 65535u);
    EXPECT_EQ(Le32(s, 24 + 8), 65535u);
    EXPECT_EQ(Le32(s, 24 + 12), 65536u);
    EXPECT_EQ(s.substr(40), std::string(image.rxd.begin() + 8, image.rxd.begin() + 8 + 65535));
}

// One block: idles, a 40-byte frame with an FCS error, idles.
void SmallCapture(TCaptureData &data)
{
    // Gives three rows: bytes 0 and 1, the frame from 2 to 49, and the rest from 50. Row 1 is
    // therefore the frame, and 3 is the first row number past the end.
    Image image(1);
    image.Frame(2, 40);
    image.Event(50, 32);
    image.LoadInto(data);
}

std::string Golden()
{
    const fs::path source = orvelin_test_folders::folder("ORVELIN_SOURCE_DIR");
    // Opened as binary because the expected text has CR LF line ends that must compare byte for
    // byte.
    std::ifstream f(source / "Main/ModuleApp/100G/ethernet/tests/data/capture_export.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST_F(CaptureFiles, TextExportMatchesTheGoldenFile)
{
    TCaptureData data(0);
    SmallCapture(data);
    const std::string golden = Golden();
    // A golden file that was not found also reads as empty; stopping here keeps the searches below
    // from working on nothing.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(CaptureExportText(data, kAllExportTypes, 1, "Velmora 100GbE 1.00"), golden);

    // Parts of it by the types asked for.
    const std::size_t decode = golden.find("\r\n--------- Decode");
    const std::size_t table = golden.find("\r\n=== Table");
    const std::size_t selected = golden.find("\r\n=== Selected");
    const std::size_t all = golden.find("\r\n=== All");
    ASSERT_NE(all, std::string::npos);
    // Each search text starts with the CR LF of the line before, so adding 2 puts that line end
    // into the head and starts the next part at its own first character.
    const std::string head = golden.substr(0, decode + 2);
    const std::string decodePart = golden.substr(decode + 2, table - decode - 2);
    EXPECT_EQ(CaptureExportText(data, Bit(cfTableAll), 1, "Velmora 100GbE 1.00"),
              head + golden.substr(table + 2, selected - table - 2));
    // A selected row of -1, or of 3 where only 0 to 2 exist, is not an error: the decode heading
    // is written and no record follows.
    EXPECT_EQ(CaptureExportText(data, Bit(cfDetailSelected), -1, "Velmora 100GbE 1.00"), head + decodePart);
    EXPECT_EQ(CaptureExportText(data, Bit(cfDetailSelected), 3, "Velmora 100GbE 1.00"), head + decodePart);
    // The last part is taken without skipping its CR LF, because decodePart stops just before the
    // line break that follows it.
    EXPECT_EQ(CaptureExportText(data, Bit(cfDetailAll), -1, "Velmora 100GbE 1.00"),
              head + decodePart + golden.substr(all));
}

TEST_F(CaptureFiles, ExportNamesFilesInTheCaptureFolder)
{
    TCaptureData data(0);
    SmallCapture(data);

    // The manager makes the folder at start-up.
    fs::create_directories(CaptureFolder());
    TCaptureExportInfo info;
    info.FileTypes = kAllExportTypes;
    info.SelectedRow = 1;
    info.ModelName = "100GbE";
    info.Version = "1.00";
    info.BaseName = "run 1";
    ASSERT_TRUE(ExportCaptureData(data, info));
    // The returned path mixes both separators, yet the files are found below in ordinary nested
    // folders. The text form and the place on disk are checked separately for that reason.
    const std::string folder = CaptureDataFolder();
    EXPECT_EQ(folder, (dir / "Documents").string() + "/Velmora\\Orvelin\\UserData\\Capture Data");
    EXPECT_EQ(info.PcapFilePath, folder + "\\run 1.pcap");
    EXPECT_EQ(info.TextFilePath, folder + "\\run 1.txt");
    // The file header, one record header and the 40 frame bytes, 80 in all.
    EXPECT_EQ(Read(CaptureFolder() / "run 1.pcap").size(), 24u + 16u + 40u);
    // The title line names the application given.
    EXPECT_EQ(Read(CaptureFolder() / "run 1.txt"), Golden());
    // Without one the title is the maker's name alone.
    TCaptureExportInfo untitled;
    untitled.FileTypes = Bit(cfTableAll);
    untitled.BaseName = "untitled";
    ASSERT_TRUE(ExportCaptureData(data, untitled));
    const std::string text = Read(CaptureFolder() / "untitled.txt");
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Velmora  ");

    // A base name is a plain file name: nothing is written for a path.
    for (const char *bad : {"../escape", "a/b", "a\\b", "..", "c:x"}) {
        TCaptureExportInfo b;
        b.FileTypes = kAllExportTypes;
        b.BaseName = bad;
        // The name is refused as a whole, and no path is filled in that a caller could take for a
        // written file.
        EXPECT_FALSE(ExportCaptureData(data, b)) << bad;
        EXPECT_TRUE(b.PcapFilePath.empty()) << bad;
    }
    // Looks where two of the names would have led: one folder up, and into a subfolder called a.
    EXPECT_FALSE(fs::exists(CaptureFolder().parent_path() / "escape.pcap"));
    EXPECT_FALSE(fs::exists(CaptureFolder() / "a"));

    // Without a base name: unique names, the counter from 0 for each
    // extension; only the requested files are written. Two files that met a
    // change of the second are made again a second later, in a second that
    // no file of the case has named yet.
    std::vector<std::string> names;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        names.clear();
        for (int k = 0; k < 2; ++k) {
            TCaptureExportInfo u;
            u.FileTypes = Bit(cfPcap);
            ASSERT_TRUE(ExportCaptureData(data, u));
            names.push_back(fs::path(port::nativePath(u.PcapFilePath)).filename().string());
        }
        // The first 23 characters are the prefix of 8 and the time stamp. Only when they agree do
        // the two names collide, and only then must the counter go from 0 to 1.
        if (names[0].substr(0, 23) == names[1].substr(0, 23))
            break; // both in the same second
    }
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].substr(0, 8), "Capture_");
    // After the U come unit, slot and port with two digits each, all 1 if the caller sets none; 2,
    // 3 and 4 below give U020304.
    EXPECT_EQ(names[0].substr(23), "_U010101_0.pcap");
    EXPECT_EQ(names[1].substr(23), "_U010101_1.pcap");
    // The channel given names the files.
    TCaptureExportInfo channel;
    channel.FileTypes = Bit(cfPcap);
    channel.UnitID = 2;
    channel.SlotID = 3;
    channel.PortID = 4;
    ASSERT_TRUE(ExportCaptureData(data, channel));
    EXPECT_EQ(fs::path(port::nativePath(channel.PcapFilePath)).filename().string().substr(23),
              "_U020304_0.pcap");
}

TEST_F(CaptureFiles, AFileThatCannotBeMadeFailsTheExport)
{
    TCaptureData data(0);
    SmallCapture(data);
    // No capture folder: the files cannot be created.
    for (TCaptureExportTypes types :
         {TCaptureExportTypes(Bit(cfPcap)), TCaptureExportTypes(Bit(cfTableAll))}) {
        // The fixture makes only the outer folder, and the export does not create the missing
        // ones. Both kinds of file are tried alone, so each has to report its own failure.
        TCaptureExportInfo info;
        info.FileTypes = types;
        EXPECT_FALSE(ExportCaptureData(data, info)) << int(types);
    }
}

// A write that fails part way (a full disk: here the process's file size
// limit, which fails a write past it as a full disk does) leaves no file of
// the export's name, nor a part of one, and a file of that name from before
// as it was; the export fails.
TEST_F(CaptureFiles, AWriteThatFailsLeavesNoPartOfAFile)
{
    TCaptureData data(0);
    SmallCapture(data);
    // The pcap's 24-byte head fits under the limit, its first frame does not;
    // the text's head line does not either.
    constexpr rlim_t kLimit = 30;
    struct Limit {
        rlimit old{};
        void (*oldHandler)(int) = SIG_DFL;
        Limit()
        {
            ::getrlimit(RLIMIT_FSIZE, &old);
            // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored,
            // the signal lets the write fail with an error that the export can handle.
            oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            // Only the soft limit is lowered. The hard one is copied unchanged, because an
            // ordinary process could not raise it again afterwards.
            rlimit tight = old;
            tight.rlim_cur = kLimit;
            ::setrlimit(RLIMIT_FSIZE, &tight);
        }
        // The limit goes back before the handler does, so there is no moment when a write could
        // meet the tight limit with the default action in place.
        ~Limit()
        {
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }
    };
    const struct {
        const char *name;
        TCaptureExportTypes types;
        const char *file;
    } kCases[] = {{"pcap", Bit(cfPcap), "cap1.pcap"}, {"text", Bit(cfTableAll), "cap1.txt"}};
    for (const auto &c : kCases)
        for (bool before : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (before ? ", over a file from before" : ", no file before"));
            const fs::path file = CaptureFolder() / c.file;
            // Each round starts with an empty folder, so the listing at the end shows only what
            // this round left.
            fs::remove_all(CaptureFolder());
            fs::create_directories(CaptureFolder());
            if (before)
                std::ofstream(file, std::ios::binary) << "kept";
            TCaptureExportInfo info;
            info.FileTypes = c.types;
            info.BaseName = "cap1";
            {
                // The limit holds for every file the process writes, so this block ends it right
                // after the export, before the checks and any test output.
                Limit limit;
                EXPECT_FALSE(ExportCaptureData(data, info));
            }
            if (before)
                EXPECT_EQ(Read(file), "kept");
            else
                EXPECT_FALSE(fs::exists(file));
            // Only what was there before: no part of the new file.
            std::vector<std::string> names;
            for (const fs::directory_entry &e : fs::directory_iterator(CaptureFolder()))
                names.push_back(e.path().filename().string());
            // Comparing the whole listing also catches a partly written file left under some other
            // name, which the check of the final name would miss.
            EXPECT_EQ(names, before ? std::vector<std::string>{c.file} : std::vector<std::string>{});
        }
}

} // namespace
