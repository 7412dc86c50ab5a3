// The OTN captures: the manager's states and events, the reads of the
// module's capture memory in both byte orders over an emulated OTN module
// (in process, behind a stand-in of the manager's module data read), every
// hostile reply, and the capture files with their exact contents.
#include "RunningBuild.h"
#include "otn/engine/CaptureData.h"
#include "otn/engine/MeasDataOTN.h"

#include "emulator/otn_module.h"
#include "framework/CommControl.h"
#include "framework/LogCtrl.h"
#include "framework/ParamConv.h"
#include "framework/Stream.h"
#include "port/file.h"
#include "port/paths.h"

#include "AmIf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace otn;
using emulator::CaptureReplyFault;
namespace fs = std::filesystem;

namespace
{

// The module behind the stand-in, and what was asked of it.
struct TLink {
    emulator::OtnModule *module = nullptr;
    // Byte order in which the request words are read and in which the emulated module is asked to
    // answer. It has to match framework::SetNeedSwap, which SetUp feeds from the same test
    // parameter.
    bool big = true;
    struct Request {
        std::uint16_t item;
        int first, second;
        std::uint32_t buffer;
    };
    std::vector<Request> requests;
};
TLink Link;

// Joins two bytes to a number from 0 to 65535. The bytes 01 2C give 300 in big-endian order and
// 11265 in little-endian order.
int Word(const std::uint8_t *p, bool big)
{
    return big ? p[0] << 8 | p[1] : p[1] << 8 | p[0];
}

} // namespace

// As the unit link does: an answer larger than the buffer is refused.
extern "C" int32_t AmIfReadModuleDataEx(HQVCONNECTION, uint32_t, uint32_t, const QVDATAITEM *request,
                                        uint32_t *resultCount, QVDATAITEM *result)
{
    const auto *param = static_cast<const std::uint8_t *>(request->lpData);
    // Recorded before the module answers, so a failed or refused read counts too; the test of the
    // hostile replies relies on that. The buffer size has to be taken here, because a good answer
    // overwrites dwSize with its own length.
    Link.requests.push_back(
        {request->wDataID, Word(param, Link.big), Word(param + 2, Link.big), result->dwSize});
    const auto answer = Link.module->moduleData(
        request->wDataID, std::span<const std::uint8_t>(param, request->dwSize), Link.big);
    // A missing answer is told by the result count of 0 and not by the return value, which is 0
    // here just as after a good read.
    if (!answer) {
        *resultCount = 0;
        return 0;
    }
    // Checked before the copy, so that nothing is written past the caller's buffer.
    if (answer->bytes.size() > result->dwSize)
        return 1303;
    std::memcpy(result->lpData, answer->bytes.data(), answer->bytes.size());
    result->dwSize = static_cast<uint32_t>(answer->bytes.size());
    // The id is taken from the answer and not from the request, so a reply for another item
    // reaches the manager with the id it really carries.
    result->wDataID = answer->id;
    *resultCount = 1;
    return 0;
}

namespace
{

// --- States and events ---------------------------------------------------------------

struct TStep {
    // Steps built by Start() and Abort() leave both flags false, and the test loop does not look
    // at them for these two.
    enum { Start, Stop, Tick, Abort } What;
    bool A = false, B = false; // Stop: the answer expected; Tick: start, trigger
};
TStep Start()
{
    return {TStep::Start};
}
TStep Stop(bool answer)
{
    return {TStep::Stop, answer};
}
TStep Tick(bool start, bool trigger)
{
    return {TStep::Tick, start, trigger};
}
TStep Abort()
{
    return {TStep::Abort};
}

// Plays each script on a new manager and compares the final state and the order of the callbacks,
// spelt as letters: C for data changed, S for send stop, N for data needed. "CSN" is a start, a
// trigger that sends the stop, and then the request for the data.
TEST(OtnCaptureManager, StateTablePerType)
{
    struct Case {
        const char *name;
        TCaptureDataType type;
        std::vector<TStep> steps;
        TCaptureState state;
        std::string events;
        bool triggered;
    };
    // For OH a trigger counts when the same tick also reports the start: (true, false) then
    // (false, true) still waits, while (true, false) then (true, true) goes on to the analysis.
    // GMP takes no notice of the trigger and leaves its wait after a stop and a tick without
    // start. A second stop is refused for OH but accepted for GMP.
    const Case cases[] = {
        {"OH waits for a trigger",
         cdOH,
         {Start(), Tick(true, false), Tick(false, true)},
         csWaitTrig,
         "C",
         false},
        {"OH start and trigger in different ticks",
         cdOH,
         {Start(), Tick(true, false), Tick(true, true)},
         csAnalyze,
         "CSN",
         true},
        {"frame start and trigger together", cdFrame, {Start(), Tick(true, true)}, csAnalyze, "CSN", true},
        {"OH stopped twice",
         cdOH,
         {Start(), Stop(true), Stop(false), Tick(true, true)},
         csWaitStop,
         "C",
         false},
        {"OH stopped, then no longer running",
         cdOH,
         {Start(), Stop(true), Tick(false, false)},
         csAnalyze,
         "CN",
         false},
        {"GMP runs until stopped",
         cdGMP,
         {Start(), Tick(false, false), Tick(true, false), Stop(true), Stop(true), Tick(true, false),
          Tick(false, false)},
         csAnalyze,
         "CN",
         false},
        {"GMP stopped before it ran",
         cdGMP,
         {Start(), Stop(true), Tick(false, false)},
         csAnalyze,
         "CN",
         false},
        {"GMP ignores the trigger status", cdGMP, {Start(), Tick(true, true)}, csWaitStop, "C", false},
        {"stop before any start", cdOH, {Stop(false)}, csStop, "", false},
        {"stop while analysing", cdOH, {Start(), Tick(true, true), Stop(false)}, csAnalyze, "CSN", true},
        {"abort while analysing", cdFrame, {Start(), Tick(true, true), Abort()}, csStop, "CSN", true},
        {"abort while waiting", cdOH, {Start(), Abort()}, csWaitTrig, "C", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The manager is given a pointer to this object, so it is declared first and outlives the
        // manager.
        TMeasDataOTN data(10);
        TCaptureManager m(&data);
        std::string events;
        m.OnDataChanged = [&](TCaptureManager &) { events += 'C'; };
        // Called from inside NotifyStatus once the trigger is found. Were the state already
        // csAnalyze at this point, OnStop would answer false, as the case "stop while analysing"
        // shows.
        m.OnSendStop = [&](TCaptureManager &s) {
            events += 'S';
            EXPECT_EQ(s.State(), csWaitTrig); // the owner's stop still finds the wait
            EXPECT_TRUE(s.OnStop());
        };
        // Nothing is read here, so the state stays csAnalyze after the call. The fixture for the
        // reads drains the data in this callback instead and ends in csStop.
        m.OnDataNeeded = [&](TCaptureManager &s) {
            events += 'N';
            EXPECT_EQ(s.State(), csAnalyze);
        };
        for (const TStep &s : c.steps) {
            switch (s.What) {
            case TStep::Start:
                EXPECT_TRUE(m.OnStart(c.type));
                break;
            case TStep::Stop:
                EXPECT_EQ(m.OnStop(), s.A);
                break;
            case TStep::Tick:
                m.NotifyStatus(s.A, s.B);
                break;
            case TStep::Abort:
                m.Abort();
                break;
            }
        }
        EXPECT_EQ(m.State(), c.state);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(m.Triggered(), c.triggered);
        // The case "stop before any start" never calls OnStart, so this line also pins cdOH as the
        // type of a new manager.
        EXPECT_EQ(m.CaptureType(), c.type);
    }
}

// The results of all three types are filled by hand, and one start of type cdOH has to empty them.
// Otherwise the leftovers of an earlier capture could be taken for frames of the new one.
TEST(OtnCaptureManager, StartClearsEveryTypeAndNoDataMeansNothing)
{
    TMeasDataOTN data(10);
    TCaptureManager m(&data);
    data.CaptureData.Valid = TCaptureDataTypes{cdFrame};
    data.CaptureData.OH.Count = 5;
    data.CaptureData.Frame.Count = 2;
    data.CaptureData.Frame.Frames.resize(2);
    data.CaptureData.Gmp.Count = 3;
    data.CaptureData.Gmp.Frames.resize(3);
    ASSERT_TRUE(m.OnStart(cdOH));
    EXPECT_TRUE(data.CaptureData.Valid.Empty());
    EXPECT_EQ(data.CaptureData.OH.Count, 0);
    EXPECT_EQ(data.CaptureData.Frame.Count, 0);
    EXPECT_TRUE(data.CaptureData.Frame.Frames.empty());
    EXPECT_EQ(data.CaptureData.Gmp.Count, 0);
    EXPECT_TRUE(data.CaptureData.Gmp.Frames.empty());
    EXPECT_EQ(m.FrameCount(), 0);
    // -1 stands for no trigger, because 0 is the index of a real frame.
    EXPECT_EQ(m.TriggerPosition(), -1);

    // Without measurement data: nothing read, the "none" answers.
    TCaptureManager none;
    // The states work without measurement data: the start and the tick with the trigger still lead
    // to csAnalyze. It is the read that is refused, and a refused read leaves the state alone.
    none.OnStart(cdOH);
    none.NotifyStatus(true, true);
    ASSERT_EQ(none.State(), csAnalyze);
    framework::TCommControl comm(nullptr);
    EXPECT_FALSE(none.GetNextData(comm));
    EXPECT_EQ(none.State(), csAnalyze);
    EXPECT_EQ(none.FrameCount(), 0);
    EXPECT_EQ(none.TriggerPosition(), -1);
    EXPECT_EQ(none.GetOhValue(0, 1, 1), "--");
}

TEST(OtnCaptureManager, CodesTextsAndRecordDecode)
{
    EXPECT_EQ(CaptureOperationCodes(cdOH).Start, 12);
    EXPECT_EQ(CaptureOperationCodes(cdFrame).Stop, 16);
    EXPECT_EQ(CaptureOperationCodes(cdGMP).Trigger, 20);
    // The status is a five-bit field, so a record can carry 0 to 31. Of these 12, 23 and 31 have
    // no text and give a dash, as do 32 and -1, which lie outside the field.
    const std::pair<int, const char *> texts[] = {{0, "Start Hunt"},
                                                  {6, "Hunt-F"},
                                                  {7, "Accept Received C8"},
                                                  {11, "S-2"},
                                                  {12, "-"},
                                                  {17, "Cm(t) Unchange"},
                                                  {22, "Cm(t) Inc >2"},
                                                  {23, "-"},
                                                  {24, "Cm(t) Dec <2"},
                                                  {31, "-"},
                                                  {32, "-"},
                                                  {-1, "-"}};
    for (const auto &[code, text] : texts)
        EXPECT_STREQ(GmpStatusText(code), text) << code;

    // Flags: bit 5 CRC JC3 error, 4 CRC JC6 error, 1 JC1 valid, 0 JC2 valid;
    // the other bits ignored; words big-endian.
    const std::uint8_t good[8] = {0xAB, 0xCD, 0xCF, 0xF5, 0x38, 0xC0, 0x01, 0x02};
    // The flag byte CF has bits 5 and 4 clear and bits 1 and 0 set, so all four flags decode to
    // 0xFF, good or valid. The status is the low five bits of F5, which is 21. Bytes 38 C0 give Cm
    // 14528 and the last two give CnD 0x0102; the struct lists CnD before Cm.
    const TCaptureDataGmp_Frame a = DecodeGmpRecord(good);
    EXPECT_EQ(a, (TCaptureDataGmp_Frame{0xAB, 0xCD, 0x0102, 0xFF, 0xFF, 0xFF, 0xFF, 14528, 21, {0, 0, 0}}));
    // 0x30 sets both CRC error bits and clears both valid bits, and all four flags become 0: the
    // CRC bits are stored inverted, the valid bits as they are.
    const std::uint8_t bad[8] = {1, 2, 0x30, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(DecodeGmpRecord(bad), (TCaptureDataGmp_Frame{1, 2, 0xFFFF, 0, 0, 0, 0, 0xFFFF, 0, {0, 0, 0}}));
}

// --- Reads over the emulated module -------------------------------------------------------

class OtnCaptureRead : public ::testing::TestWithParam<bool>
{
  protected:
    void SetUp() override
    {
        // The swap setting is shared by the whole process, so the old value is kept for TearDown.
        savedSwap = framework::NeedSwap();
        Link = {};
        Link.big = GetParam();
        framework::SetNeedSwap(Link.big);
        module = std::make_unique<emulator::OtnModule>(emulator::DefaultOtnScenario());
        Link.module = module.get();
        data = std::make_unique<TMeasDataOTN>(otn_test::kDrabwell);
        manager.SetMeasData(data.get());
        // Runs inside NotifyStatus and reads until GetNextData answers false, so the whole capture
        // has been read by the time NotifyStatus returns.
        manager.OnDataNeeded = [this](TCaptureManager &m) {
            while (m.GetNextData(comm))
                ;
        };
    }
    // Gives later tests the swap setting they had before, and drops the pointer to the module,
    // which is destroyed with the fixture.
    void TearDown() override
    {
        framework::SetNeedSwap(savedSwap);
        Link = {};
    }

    // A capture of `type` started, triggered or stopped, and read.
    void Capture(TCaptureDataType type)
    {
        // Makes entry 0 the first read of this capture, also in tests that capture more than once.
        Link.requests.clear();
        module->operated(static_cast<std::uint32_t>(CaptureOperationCodes(type).Start));
        // A failed ASSERT leaves just this helper. The tests therefore wrap the call in
        // ASSERT_NO_FATAL_FAILURE, so that they stop as well.
        ASSERT_TRUE(manager.OnStart(type));
        // GMP is seen running and is then stopped, and the last tick, without start, begins the
        // analysis. The other two types get there by a last tick that reports start and trigger
        // together.
        if (type == cdGMP) {
            manager.NotifyStatus(true, false);
            ASSERT_TRUE(manager.OnStop());
        }
        // OnSendStop is not set in this fixture, so the helper passes the stop to the module
        // itself. It does so before NotifyStatus, because that call already performs the reads.
        module->operated(static_cast<std::uint32_t>(CaptureOperationCodes(type).Stop));
        manager.NotifyStatus(type != cdGMP, type != cdGMP);
        // These two checks hold for the hostile replies as well: a read that breaks off still ends
        // in csStop and leaves the type marked valid.
        EXPECT_EQ(manager.State(), csStop);
        EXPECT_EQ(data->CaptureData.Valid, TCaptureDataTypes{type});
    }
    void Script(const std::function<void(emulator::OtnCaptureScript &)> &change)
    {
        // Changes a copy of the current scenario and hands it back whole, so what an earlier call
        // set stays in force until it is overwritten.
        emulator::OtnScenario s = module->scenario();
        change(s.capture);
        module->setScenario(s);
    }

    bool savedSwap = true;
    std::unique_ptr<emulator::OtnModule> module;
    std::unique_ptr<TMeasDataOTN> data;
    // Declared after data, so it is destroyed before the object it points to.
    TCaptureManager manager;
    framework::TCommControl comm{nullptr};
};

TEST_P(OtnCaptureRead, OhFramesInReadsOfTwentyWithTheirRowFlags)
{
    ASSERT_NO_FATAL_FAILURE(Capture(cdOH));
    // The 512 frames are read 20 at a time: 25 full reads cover frames 0 to 499, and the 26th asks
    // for the 12 that are left.
    ASSERT_EQ(Link.requests.size(), 26u);
    for (std::size_t i = 0; i < 26; ++i) {
        const int count = i < 25 ? 20 : 12;
        EXPECT_EQ(Link.requests[i].item, 4);
        EXPECT_EQ(Link.requests[i].first, static_cast<int>(20 * i));
        EXPECT_EQ(Link.requests[i].second, count);
        // A frame takes 68 bytes, four row flags and four rows of 16, and the reply needs 12 more.
        // That is 1372 bytes for 20 frames and 828 for the last 12.
        EXPECT_EQ(Link.requests[i].buffer, static_cast<std::uint32_t>(count * 68 + 12));
    }
    EXPECT_EQ(manager.FrameCount(), 512);
    EXPECT_EQ(manager.TriggerPosition(), 256);
    EXPECT_TRUE(manager.Triggered());
    // MFAS (row 1, column 7) counts the frames; every eighth frame has two
    // valid rows.
    EXPECT_EQ(manager.GetOhValue(0, 1, 1), "00");
    // The frame index starts at 0, row and column at 1. The count wraps at 256, so frame 300 shows
    // 300 - 256 = 44, hex 2C.
    EXPECT_EQ(manager.GetOhValue(300, 1, 7), "2C");
    EXPECT_EQ(manager.GetOhValue(300, 4, 15), "21");
    EXPECT_EQ(manager.GetOhValue(300, 4, 16), "3F");
    EXPECT_EQ(manager.GetOhValue(7, 2, 1), "10");
    // Frame 7 is an eighth frame: row 2 has a value, but rows 3 and 4 are flagged as not valid and
    // give a dash.
    EXPECT_EQ(manager.GetOhValue(7, 3, 1), "--");
    EXPECT_EQ(manager.GetOhValue(7, 4, 15), "--");
    EXPECT_EQ(manager.GetOhValue(511, 1, 7), "FF");
    EXPECT_EQ(manager.GetOhValue(510, 1, 7), "FE");
    // One step outside each range gives the dash as well: a frame after 511, row 0 and column 17.
    EXPECT_EQ(manager.GetOhValue(512, 1, 1), "--");
    EXPECT_EQ(manager.GetOhValue(0, 0, 1), "--");
    EXPECT_EQ(manager.GetOhValue(0, 1, 17), "--");
}

TEST_P(OtnCaptureRead, FramePartsMakeWholeFramesAndTheRestIsDropped)
{
    // Twelve parts make a frame, so 25 parts are two whole frames and one part over.
    Script([](emulator::OtnCaptureScript &c) { c.frameParts = 25; });
    ASSERT_NO_FATAL_FAILURE(Capture(cdFrame));
    ASSERT_EQ(Link.requests.size(), 25u);
    for (std::size_t i = 0; i < 25; ++i) {
        EXPECT_EQ(Link.requests[i].item, 5);
        // The quotient is the frame and the remainder the part. Read 24 asks for frame 2, part 0;
        // no further part of that frame follows, so it is not counted.
        EXPECT_EQ(Link.requests[i].first, static_cast<int>(i / 12));
        EXPECT_EQ(Link.requests[i].second, static_cast<int>(i % 12));
        EXPECT_EQ(Link.requests[i].buffer, 1376u);
    }
    ASSERT_EQ(manager.FrameCount(), 2);
    EXPECT_EQ(manager.TriggerPosition(), 1);
    // Twelve parts of 1360 bytes make the 16320 bytes of a frame. The second frame is half valid,
    // with 8160.
    EXPECT_EQ(data->CaptureData.Frame.Frames[0].ValidCount, 16320);
    EXPECT_EQ(data->CaptureData.Frame.Frames[1].ValidCount, 8160);
    EXPECT_EQ(manager.GetFrameValue(0, 0), "00");
    EXPECT_EQ(manager.GetFrameValue(0, 16319), "BF"); // 16319 mod 256
    EXPECT_EQ(manager.GetFrameValue(1, 1360), "51");  // a second part: 1361 mod 256
    EXPECT_EQ(manager.GetFrameValue(1, 8159), "E0");
    // This byte lies inside the stored frame but at ValidCount, the first position that is no
    // longer valid, so it is not shown.
    EXPECT_EQ(manager.GetFrameValue(1, 8160), "--");
    EXPECT_EQ(manager.GetFrameValue(2, 0), "--");
    EXPECT_EQ(manager.GetFrameValue(0, 16320), "--");
}

TEST_P(OtnCaptureRead, GmpRecordsInTwoReadsWithTheirBits)
{
    ASSERT_NO_FATAL_FAILURE(Capture(cdGMP));
    ASSERT_EQ(Link.requests.size(), 2u);
    EXPECT_EQ(Link.requests[0].first, 0);
    EXPECT_EQ(Link.requests[0].second, 150);
    EXPECT_EQ(Link.requests[1].first, 150);
    EXPECT_EQ(Link.requests[1].second, 150);
    // 150 records of 8 bytes and 12 bytes more make 1212.
    EXPECT_EQ(Link.requests[0].buffer, 1212u);
    ASSERT_EQ(manager.FrameCount(), 300);
    EXPECT_EQ(manager.TriggerPosition(), -1); // 0xFFFF
    const auto &r = data->CaptureData.Gmp.Frames;
    ASSERT_EQ(r.size(), 300u);
    // Record 8: Cm(t) 14527 + 2, status 17 + 2; record 9 has a CRC error of JC3.
    EXPECT_EQ(r[8], (TCaptureDataGmp_Frame{0x38, 0xC1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 14529, 19, {0, 0, 0}}));
    // In both records the first two bytes spell Cm: 0x38C1 is 14529 and 0x38BF is 14527. The
    // single 0 among the flags is the JC3 CRC.
    EXPECT_EQ(r[9], (TCaptureDataGmp_Frame{0x38, 0xBF, 1, 0xFF, 0xFF, 0, 0xFF, 14527, 17, {0, 0, 0}}));
    EXPECT_EQ(r[299].Cm, 14529u);
    EXPECT_EQ(r[299].CnD, 3);
    EXPECT_EQ(r[299].CRC_JC3, 0);
}

TEST_P(OtnCaptureRead, NoRecordsIsAValidEmptyCapture)
{
    Script([](emulator::OtnCaptureScript &c) {
        c.gmp.clear();
        c.oh.clear();
    });
    // One read is enough to learn that there is nothing to fetch. Capture still checks that the
    // type is marked valid, which tells an empty capture from one that was never taken.
    for (TCaptureDataType type : {cdGMP, cdOH}) {
        SCOPED_TRACE(CaptureTypeName(type));
        ASSERT_NO_FATAL_FAILURE(Capture(type));
        EXPECT_EQ(Link.requests.size(), 1u);
        EXPECT_EQ(manager.FrameCount(), 0);
    }
}

// Every hostile reply is a failed read: nothing of it is stored and the
// capture ends with what was read before it.
TEST_P(OtnCaptureRead, HostileRepliesEndTheCaptureWithWhatWasRead)
{
    // The field read is the index, from 0, of the read that gets the fault. The expected number of
    // reads is one more, because nothing is asked after a bad reply, and count is what the good
    // reads before it brought.
    struct Case {
        const char *name;
        TCaptureDataType type;
        CaptureReplyFault fault;
        std::uint32_t read;
        std::size_t reads;
        std::int32_t count;
    };
    // A fault in OH read 3 leaves 3 x 20 = 60 frames, one in read 25 leaves 500. A frame capture
    // that fails at part 13 keeps the one frame made of parts 0 to 11 and drops part 12, although
    // that was read. GMP keeps 150 records per good read.
    const Case cases[] = {
        {"OH cut short", cdOH, CaptureReplyFault::Short, 1, 2, 20},
        {"OH more than asked", cdOH, CaptureReplyFault::MoreThanAsked, 3, 4, 60},
        {"OH more than 512 frames", cdOH, CaptureReplyFault::TotalTooLarge, 0, 1, 0},
        {"OH more than remain", cdOH, CaptureReplyFault::BeyondTotal, 0, 1, 0},
        {"OH nothing while frames remain", cdOH, CaptureReplyFault::NoRecords, 2, 3, 40},
        {"OH for another item", cdOH, CaptureReplyFault::WrongItem, 25, 26, 500},
        {"frame part cut short", cdFrame, CaptureReplyFault::Short, 13, 14, 1},
        {"frame valid bytes beyond the frame", cdFrame, CaptureReplyFault::ValidTooLarge, 12, 13, 1},
        {"frame first part fails", cdFrame, CaptureReplyFault::Short, 0, 1, 0},
        {"GMP cut short", cdGMP, CaptureReplyFault::Short, 1, 2, 150},
        {"GMP more than asked", cdGMP, CaptureReplyFault::MoreThanAsked, 0, 1, 0},
        {"GMP nothing while records remain", cdGMP, CaptureReplyFault::NoRecords, 1, 2, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A full capture first: a failed one must not show its frames.
        Script([](emulator::OtnCaptureScript &s) { s.fault = CaptureReplyFault::None; });
        ASSERT_NO_FATAL_FAILURE(Capture(c.type));
        Script([&](emulator::OtnCaptureScript &s) {
            s.fault = c.fault;
            s.faultRead = c.read;
        });
        ASSERT_NO_FATAL_FAILURE(Capture(c.type));
        EXPECT_EQ(Link.requests.size(), c.reads);
        EXPECT_EQ(manager.FrameCount(), c.count);
        if (c.type == cdOH) {
            // c.count is the index of the first frame that was not read. The full capture before
            // had filled it, so a value here would be a stale one.
            EXPECT_EQ(manager.GetOhValue(c.count, 1, 1), "--");
        }
        if (c.type == cdFrame) {
            // Here and for GMP the frames sit in a vector, so its size has to agree with the count
            // as well.
            EXPECT_EQ(data->CaptureData.Frame.Frames.size(), static_cast<std::size_t>(c.count));
        }
        if (c.type == cdGMP) {
            EXPECT_EQ(data->CaptureData.Gmp.Frames.size(), static_cast<std::size_t>(c.count));
        }
    }
}

// Runs the tests of OtnCaptureRead twice, with true for big-endian and false for little-endian,
// and puts the byte order into the test name.
INSTANTIATE_TEST_SUITE_P(ByteOrders, OtnCaptureRead, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "BigEndian" : "LittleEndian";
                         });

// --- Files ------------------------------------------------------------------------------

class OtnCaptureFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's in the buffer it is given, so the pattern has
        // to be a writable string, and dir is taken from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "otn_capture_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode keeps the carriage returns for the exact comparisons. A file that cannot be
    // opened reads as an empty string and raises no error.
    static std::string Read(const fs::path &file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string Golden(const std::string &name)
    {
        return Read(fs::path(ORVELIN_SOURCE_DIR) / "Main/ModuleApp/100G/otn/tests/data" / name);
    }
    // A text with "\n" line ends as the file has them.
    static std::string Crlf(const std::string &text)
    {
        // Expects bare "\n" in the text; a carriage return already there would be doubled.
        std::string out;
        for (char c : text) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        return out;
    }

    static TCaptureCondition Cond(const char *layer, const char *type, const char *pos)
    {
        TCaptureCondition c;
        c.Layer = mlOtuH;
        c.LayerName = layer;
        c.TriggerType = type;
        c.TriggerPos = pos;
        return c;
    }

    fs::path dir;
};

TEST_F(OtnCaptureFiles, OhCaptureCsvHasItsLabelBlocksAndFrames)
{
    otn_test::TRunningBuild build(otn_test::kFennick);
    TCaptureDataOH oh;
    oh.Count = 17;
    oh.Trigger = 16;
    oh.Cond = Cond("OTU4", "SM-TIM", "Center");
    for (int f = 0; f < 17; ++f) {
        // An entry is four row flags followed by 64 bytes. The bytes are 16 * f + k cut to eight
        // bits, so frame 1 starts with 10 and frame 16 starts with 00 again.
        auto &e = oh.Frames[static_cast<std::size_t>(f)];
        e[0] = e[1] = 1;
        e[2] = e[3] = f != 1 ? 1 : 0; // the second frame: rows 3 and 4 not valid
        for (int k = 0; k < 64; ++k)
            e[static_cast<std::size_t>(4 + k)] = static_cast<std::uint8_t>(16 * f + k);
    }
    const fs::path file = dir / "oh.csv";
    ASSERT_TRUE(WriteOhCaptureCsv(file.string(), oh));
    EXPECT_EQ(Read(file), Golden("oh_capture.csv"));
}

TEST_F(OtnCaptureFiles, FrameCaptureCsvListsEveryColumnOfTheFourRows)
{
    TCaptureDataFrame frame;
    frame.Count = 1;
    frame.Trigger = -1;
    frame.Cond = Cond("", "", "");
    frame.Frames.resize(1);
    frame.Frames[0].ValidCount = 4081;
    for (int k = 0; k < kFrameCaptureBytes; ++k)
        frame.Frames[0].Bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
    const fs::path file = dir / "frame.csv";
    ASSERT_TRUE(WriteFrameCaptureCsv(file.string(), frame));
    const std::string text = Read(file);
    const std::string head = Crlf("Frame Capture\nTrigger Position No.,--\n\nFrame No.,1\nNo.,1,2,3,4\n"
                                  "1,00,F0,--,--\n2,01,--,--,--\n3,02,--,--,--\n");
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail = Crlf("4079,EE,--,--,--\n4080,EF,--,--,--\n\n");
    // Guards the subtraction below, which is unsigned and would wrap for a text shorter than the
    // tail.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // Three lines of title, two of frame heading, one for each of the 4080 columns and a blank
    // line at the end.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 2 + 4080 + 1);
}

TEST_F(OtnCaptureFiles, GmpCaptureCsvAndCaptureFile)
{
    TCaptureDataGmp gmp;
    gmp.Cond = Cond("ODU0", "", "");
    // The four flags are JC1 valid, JC2 valid, JC3 CRC and JC6 CRC, with 0xFF for good. The first
    // record's FF, 0, FF, 0 therefore reads Valid, Invalid, Good, Bad, though the CSV puts the JC3
    // column ahead of the valid ones.
    gmp.Frames = {{0x38, 0xC0, 1234, 0xFF, 0, 0xFF, 0, 14528, 17, {0, 0, 0}},
                  {0x01, 0xAB, 65535, 0, 0xFF, 0, 0xFF, 65535, 7, {0, 0, 0}},
                  {0xFF, 0x00, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 31, {0, 0, 0}}};
    gmp.Count = 3;
    // Counted from 0 here, from 1 in the CSV, which shows 2.
    gmp.Trigger = 1;
    const fs::path csv = dir / "gmp.csv";
    ASSERT_TRUE(WriteGmpCaptureCsv(csv.string(), gmp));
    EXPECT_EQ(
        Read(csv),
        Crlf("ODU0 GMP Capture\nTrigger Position No.,2\n\n"
             "No.,OH JC1,OH JC2,CRC JC3,Valid/Invalid JC1,Valid/Invalid JC2,Status,Cm(t),CnD Sum JC4/JC5,CRC "
             "JC6\n"
             "1,38,C0,Good,Valid,Invalid,Cm(t) Unchange,14528,1234,Bad\n"
             "2,01,AB,Bad,Invalid,Valid,Accept Received C8,65535,65535,Good\n"
             "3,FF,00,Good,Valid,Valid,-,0,0,Good\n"));

    const fs::path bin = dir / "BRIVANE.bin";
    // The name is already taken, so the comparison below holds if the write replaces the old text
    // altogether.
    std::ofstream(bin) << "an older and longer file than the new one will be";
    ASSERT_TRUE(WriteGmpCaptureFile(bin.string(), gmp));
    // The length is given because the zero bytes would otherwise end the string: a head of 16
    // bytes and three records of 16 make 64. Numbers are little-endian, so 1234 is D2 04, and Cm
    // 14528 takes four bytes, C0 38 00 00.
    const std::string expected("B\0R\0V\0A\0"
                               "\x03\0\0\0"
                               "\x01\0\0\0"
                               "\x38\xC0\xD2\x04\xFF\0\xFF\0\xC0\x38\0\0\x11\0\0\0"
                               "\x01\xAB\xFF\xFF\0\xFF\0\xFF\xFF\xFF\0\0\x07\0\0\0"
                               "\xFF\0\0\0\xFF\xFF\xFF\xFF\0\0\0\0\x1F\0\0\0",
                               64);
    EXPECT_EQ(Read(bin), expected);

    // No records and no trigger: the 16-byte head alone, trigger -1.
    TCaptureDataGmp empty;
    // Written over the 64 bytes from above, so any tail left of the old file would show in the
    // comparison.
    ASSERT_TRUE(WriteGmpCaptureFile(bin.string(), empty));
    EXPECT_EQ(Read(bin), std::string("B\0R\0V\0A\0\0\0\0\0\xFF\xFF\xFF\xFF", 16));
    ASSERT_TRUE(WriteGmpCaptureCsv(csv.string(), empty));
    EXPECT_EQ(Read(csv),
              Crlf("GMP Capture\nTrigger Position No.,--\n\n"
                   "No.,OH JC1,OH JC2,CRC JC3,Valid/Invalid JC1,Valid/Invalid JC2,Status,Cm(t),CnD Sum "
                   "JC4/JC5,CRC JC6\n"));
}

// Supplies the numbers for the file name, two digits each: unit 2, slot 3 and port 1 become
// U020301.
class TOwner : public framework::ILogOwner
{
  public:
    std::int32_t UnitID() const override { return 2; }
    std::int32_t SlotID() const override { return 3; }
    std::int32_t PortID() const override { return 1; }
    void WriteReportHeader(framework::TCsvWriter &, const framework::APP_SAVE_FILE_HEADER &) override {}
};

TEST_F(OtnCaptureFiles, NamesAreUniqueAndFailuresReachTheCaller)
{
    const framework::TStampTime now{2026, 12, 17, 10, 20, 30, 0};
    TOwner owner;
    TCaptureDataGmp gmp;
    // The names are the system's ("\\" between folder and file).
    const auto name = [](const std::string &path) { return path.substr(path.rfind('\\') + 1); };
    const std::string first = MakeCaptureFileName(dir.string(), "GmpCapture", &owner, &now);
    EXPECT_EQ(name(first), "GmpCapture_20261217T102030_U020301_0.csv");
    ASSERT_TRUE(WriteGmpCaptureCsv(first, gmp));
    // The name separates folder and file with a backslash, so it has to be converted before
    // std::filesystem can find the file.
    const std::string firstText = Read(port::nativePath(first));
    ASSERT_FALSE(firstText.empty());
    // Prefix, owner and time are the same as before, but the first file now exists, so the number
    // at the end moves from 0 to 1.
    const std::string second = MakeCaptureFileName(dir.string(), "GmpCapture", &owner, &now);
    EXPECT_EQ(name(second), "GmpCapture_20261217T102030_U020301_1.csv");
    // Without an owner the unit part falls back to U010101.
    EXPECT_EQ(name(MakeCaptureFileName(dir.string(), CaptureFilePrefix(cdOH), nullptr, &now)),
              "OhCapture_20261217T102030_U010101_0.csv");
    EXPECT_STREQ(CaptureFilePrefix(cdFrame), "FrameCapture");

    // A folder that does not exist, and a full volume: the stream errors
    // reach the caller; the remote save and the capture file answer false,
    // and a full volume leaves no file of the name. A file is written whole
    // beside its name first: that write meets the full volume.
    const std::string missing = (dir / "absent" / "x.csv").string();
    EXPECT_THROW(WriteGmpCaptureCsv(missing, gmp), framework::EFCreateError);
    // Writes to /dev/full fail for lack of space, so a link to it under the replacement name
    // breaks the write. create_symlink throws if that name exists, so each later use for full.csv
    // also needs the failed write before it to have removed the link.
    const auto fullVolume = [&](const std::string &file) {
        const fs::path path = dir / file;
        fs::create_symlink("/dev/full", port::replacementPath(path.string()));
        return path.string();
    };
    EXPECT_THROW(WriteGmpCaptureCsv(fullVolume("full.csv"), gmp), framework::EWriteError);
    EXPECT_FALSE(WriteGmpCaptureFile(missing, gmp));
    EXPECT_FALSE(WriteGmpCaptureFile(fullVolume("full.csv"), gmp));
    EXPECT_FALSE(fs::exists(dir / "full.csv"));

    TMeasDataOTN data(10);
    TCaptureManager manager(&data);
    // A start without any read leaves a GMP capture with no records, the same content as the empty
    // one written above. That is why remote.csv can be compared with firstText.
    manager.OnStart(cdGMP);
    EXPECT_FALSE(SaveCaptureCsv((dir / "absent").string(), "x", manager));
    fullVolume("full.csv");
    EXPECT_FALSE(SaveCaptureCsv(dir.string(), "full", manager));
    EXPECT_FALSE(fs::exists(dir / "full.csv"));
    // fs::exists follows the link and /dev/full exists, so a link left behind would be noticed.
    EXPECT_FALSE(fs::exists(port::replacementPath((dir / "full.csv").string())));
    ASSERT_TRUE(SaveCaptureCsv(dir.string(), "remote", manager));
    EXPECT_EQ(Read(dir / "remote.csv"), firstText);
    // A manager without measurement data has nothing to save and answers false, even though the
    // folder exists.
    EXPECT_FALSE(SaveCaptureCsv(dir.string(), "x", TCaptureManager{}));
}

} // namespace
