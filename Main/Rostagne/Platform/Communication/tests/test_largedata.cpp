// Large data through the worker against the emulator: chunking, progress,
// the final report, cancel while running and while queued, resume of a
// suspended worker, and refusals by the unit.
#include "support/link_fixture.h"

#include "codec/ByteIo.h"
#include "codec/Frame.h"
#include "session/CQvCmTransferThread.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// One callback's figures. A result of 1305 marks progress; any other value counts as the final
// report of its request.
struct Report {
    int result;
    uint32_t total;
    uint32_t done;
};

// Collects what the callback delivers, possibly on the worker's thread, while the test thread
// waits and reads. The mutex covers reports and finals; onReport is called without it.
struct Recorder {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Report> reports;
    int finals = 0;
    std::function<void(QVLARGEDATAREQUEST *, const Report &)> onReport;

    // n is the total since the last reset, not the number still to come: a test that has already
    // seen one final report waits for 2. Returns false when 5 seconds pass first.
    bool WaitFinals(int n)
    {
        std::unique_lock<std::mutex> g(mutex);
        return cv.wait_for(g, std::chrono::seconds(5), [&] { return finals >= n; });
    }
    std::vector<Report> Reports()
    {
        std::lock_guard<std::mutex> g(mutex);
        return reports;
    }
};

Recorder *g_recorder = nullptr;

// The callback gets no pointer to the fixture, so it finds the recorder through g_recorder, which
// must be set for as long as the worker can report.
void OnReport(QVLARGEDATAREQUEST *request, int32_t result, uint32_t total, uint32_t done,
              QVLARGEDATAREQUEST *again, uint32_t)
{
    EXPECT_EQ(request, again);
    Report r{result, total, done};
    // The hook runs before the report is stored and before the mutex is taken, so it may sleep or
    // call Cancel without blocking a test thread that is in Reports().
    if (g_recorder->onReport)
        g_recorder->onReport(request, r);
    std::lock_guard<std::mutex> g(g_recorder->mutex);
    g_recorder->reports.push_back(r);
    if (result != 1305)
        ++g_recorder->finals;
    g_recorder->cv.notify_all();
}

struct Chunk {
    uint32_t sequence;
    uint8_t flag;
    uint32_t length;
    std::size_t frameLength;
};

class LargeData : public LinkFixture
{
  protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        g_recorder = &recorder;
    }
    // The worker stops first: Stop can still deliver final reports, which go through g_recorder
    // and need it set. The link is taken down last, since queued requests refer to its connection.
    void TearDown() override
    {
        worker.Stop();
        g_recorder = nullptr;
        LinkFixture::TearDown();
    }

    // Builds a request for module 1, channel 1. Direction 1 writes to the unit and 0 reads from
    // it. lpData is the caller's own pointer, so a read fills the test's buffer directly.
    QVLARGEDATAREQUEST Request(uint32_t direction, uint32_t kind, void *data, uint32_t size,
                               uint16_t type = 0x0700)
    {
        QVLARGEDATAREQUEST r{};
        r.dwDirection = direction;
        r.dwKind = kind;
        r.hConnection = reinterpret_cast<HQVCONNECTION>(connection.get());
        r.dwModuleNumber = 1;
        r.dwChannelNumber = 1;
        r.dwDataType = type;
        r.lpData = data;
        r.dwSize = size;
        r.lpCallback = OnReport;
        return r;
    }

    // Rebuilds the list of chunks from the frames the unit received. The 16-bit value at offset 14
    // is 2 in a chunk frame; sequence, flag and length follow at 16, 20 and 21, so the data starts
    // at offset 25.
    std::vector<Chunk> WriteChunks()
    {
        std::vector<Chunk> out;
        for (const auto &r : unit.requests()) {
            if (r.command != XCMD_LARGEDATA)
                continue;
            CmByteReader rd(r.frame, context.endian);
            // Passes over the other large data frames, such as the start, so an empty result means
            // that no chunk went out even if a start did.
            if (rd.Seek(14).U16() != 2)
                continue;
            Chunk c{};
            c.sequence = rd.U32();
            c.flag = rd.U8();
            c.length = rd.U32();
            c.frameLength = r.frame.size();
            out.push_back(c);
        }
        return out;
    }

    Recorder recorder;
    CQvCmTransferThread worker;
};

TEST_F(LargeData, WriteGoesOutInChunksWithProgress)
{
    struct Case {
        uint32_t kind;
        uint32_t size;
        std::vector<uint32_t> chunks;
    };
    const Case cases[] = {
        {0, 2500, {1024, 1024, 452}}, {0, 1024, {1024}}, {5, 20, {3}}, // counted in bits: 20 bits are 3 bytes
    };
    ASSERT_EQ(worker.Start(0), 1);
    for (const Case &c : cases) {
        // The cases share one worker and one unit, so the request log and the recorder start
        // afresh; otherwise WaitFinals(1) would be met at once by the previous case's final
        // report.
        unit.clearRequests();
        recorder.reports.clear();
        recorder.finals = 0;
        // The buffer is 2500 bytes in each case, more than the smaller cases ask for, so the
        // comparison with the stored data also shows that nothing beyond the requested size was
        // sent.
        std::vector<uint8_t> data(2500);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 3);
        worker.Enqueue(Request(1, c.kind, data.data(), c.size));
        ASSERT_TRUE(recorder.WaitFinals(1));

        const auto chunks = WriteChunks();
        ASSERT_EQ(chunks.size(), c.chunks.size()) << c.size;
        uint32_t done = 0;
        auto reports = recorder.Reports();
        // A write reports progress after each chunk, the last included, and then once more as
        // final: 2500 bytes give done values of 1024, 2048, 2500 and again 2500.
        ASSERT_EQ(reports.size(), c.chunks.size() + 1);
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].sequence, i + 1);
            EXPECT_EQ(chunks[i].length, c.chunks[i]);
            // The flag is 1 while more chunks follow and 0 on the last one, so a single-chunk
            // write carries 0 straight away.
            EXPECT_EQ(chunks[i].flag, i + 1 < chunks.size() ? 1 : 0);
            EXPECT_EQ(chunks[i].frameLength, 25 + c.chunks[i]);
            done += c.chunks[i];
            EXPECT_EQ(reports[i].result, 1305);
            EXPECT_EQ(reports[i].done, done);
        }
        EXPECT_EQ(reports.back().result, 0);
        EXPECT_EQ(reports.back().done, done);
        // The total is in bytes too: the request for 20 bits ends with 3 of 3, not with 20.
        EXPECT_EQ(reports.back().total, done);
        auto stored = unit.largeData(0x0700);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(*stored, std::vector<uint8_t>(data.begin(), data.begin() + done));
    }
}

// Unlike a write, a read makes no progress report for its last chunk: the 952 bytes after 2048
// appear only in the final report, so 3000 bytes give three reports and not four.
TEST_F(LargeData, ReadCountsEveryChunkInTheFinalReport)
{
    std::vector<uint8_t> held(3000);
    for (std::size_t i = 0; i < held.size(); ++i)
        held[i] = static_cast<uint8_t>(i ^ 0x5A);
    unit.setLargeData(0x0700, held);
    std::vector<uint8_t> buffer(3000);
    ASSERT_EQ(worker.Start(0), 1);
    QVLARGEDATAREQUEST r = Request(0, 0, buffer.data(), 3000);
    r.dwParam1 = 0x11111111;
    r.dwParam2 = 0x22222222;
    worker.Enqueue(r);
    ASSERT_TRUE(recorder.WaitFinals(1));
    auto reports = recorder.Reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].result, 1305);
    EXPECT_EQ(reports[0].done, 1024u);
    EXPECT_EQ(reports[1].done, 2048u);
    EXPECT_EQ(reports[2].result, 0);
    EXPECT_EQ(reports[2].done, 3000u);
    EXPECT_EQ(buffer, held);

    // The start frame carries the two parameters as one 64-bit value, high half first.
    const std::vector<uint8_t> start = unit.requests()[0].frame;
    // The 64-bit parameter fills the last 8 of the 32 bytes, from offset 24, with dwParam2 in the
    // high half and dwParam1 in the low.
    ASSERT_EQ(start.size(), 32u);
    EXPECT_EQ(CmByteReader(start, context.endian).Seek(24).U64(), 0x2222222211111111ull);
}

// The unit holds 600 bytes, less than one full chunk of 1024, while the request has room for 500.
// The transfer must end with 1209 and not report success.
TEST_F(LargeData, ReadChunkLongerThanWhatRemainsIsAShortReceive)
{
    unit.setLargeData(0x0700, std::vector<uint8_t>(600, 1));
    std::vector<uint8_t> buffer(500);
    ASSERT_EQ(worker.Start(0), 1);
    context.onErrorDisconnect = 0;
    worker.Enqueue(Request(0, 0, buffer.data(), 500));
    ASSERT_TRUE(recorder.WaitFinals(1));
    EXPECT_EQ(recorder.Reports().back().result, 1209);
}

TEST_F(LargeData, CancelPartWayInBothDirections)
{
    ASSERT_EQ(worker.Start(0), 1);
    // The hook cancels as soon as the first 1024 bytes are reported. It runs inside the worker's
    // callback, where waiting for the final report would block the very thread that has to make
    // it.
    recorder.onReport = [this](QVLARGEDATAREQUEST *request, const Report &r) {
        if (r.result == 1305 && r.done == 1024) {
            EXPECT_EQ(worker.Cancel(request), 0); // from the worker itself: returns at once
        }
    };
    std::vector<uint8_t> data(5000, 7);
    worker.Enqueue(Request(1, 0, data.data(), 5000));
    ASSERT_TRUE(recorder.WaitFinals(1));
    auto reports = recorder.Reports();
    EXPECT_EQ(reports.back().result, 1306);
    EXPECT_EQ(reports.back().done, 1024u);
    auto chunks = WriteChunks();
    // After the first data chunk the worker sends one more frame with flag 2 and length 0, which
    // tells the unit to drop what it has. It carries no data, so done stays at 1024.
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1].flag, 2);
    EXPECT_EQ(chunks[1].length, 0u);
    EXPECT_FALSE(unit.largeData(0x0700).has_value()) << "a cancelled write is not kept";

    // The hook is still in place and cancels this read at 1024 bytes as well. The write's final
    // report is still counted, hence the wait for 2.
    unit.setLargeData(0x0701, std::vector<uint8_t>(5000, 9));
    std::vector<uint8_t> buffer(5000);
    worker.Enqueue(Request(0, 0, buffer.data(), 5000, 0x0701));
    ASSERT_TRUE(recorder.WaitFinals(2));
    EXPECT_EQ(recorder.Reports().back().result, 1306);
    // An ordinary exchange follows the cancelled read; chunks left unread on the link would be
    // taken for its reply.
    EXPECT_EQ(connection->SetModuleMode(1), 0) << "the link is still in step";
}

// A cancel from another thread waits until the worker has made its final report.
TEST_F(LargeData, CancelFromAnotherThreadWaitsForTheFinalReport)
{
    ASSERT_EQ(worker.Start(0), 1);
    std::mutex gate;
    std::condition_variable cv;
    bool firstChunk = false;
    recorder.onReport = [&](QVLARGEDATAREQUEST *, const Report &r) {
        if (r.result != 1305 || r.done != 1024)
            return;
        {
            std::lock_guard<std::mutex> g(gate);
            firstChunk = true;
        }
        cv.notify_all();
        // Holds the worker in its callback for a while, so that the test thread can call Cancel
        // while the transfer stands at 1024 of 8000 bytes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    std::vector<uint8_t> data(8000, 3);
    QVLARGEDATAREQUEST *handle = worker.Enqueue(Request(1, 0, data.data(), 8000));
    {
        std::unique_lock<std::mutex> g(gate);
        // The predicate covers a notification that came before this wait began.
        ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(5), [&] { return firstChunk; }));
    }
    EXPECT_EQ(worker.Cancel(handle), 0);
    // There is deliberately no WaitFinals here: the final report must already be stored when
    // Cancel returns.
    auto reports = recorder.Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().result, 1306) << "reported before Cancel returned";
    EXPECT_LT(reports.back().done, 8000u);
}

TEST_F(LargeData, QueuedRequestCancelledAndSuspendedWorkerResumed)
{
    // Started suspended, the worker leaves both requests in the queue, so the cancel below meets
    // one that has not begun.
    ASSERT_EQ(worker.Start(1), 1);
    std::vector<uint8_t> a(1500, 1), b(1500, 2);
    QVLARGEDATAREQUEST *first = worker.Enqueue(Request(1, 0, a.data(), 1500, 0x0710));
    QVLARGEDATAREQUEST *second = worker.Enqueue(Request(1, 0, b.data(), 1500, 0x0711));
    ASSERT_NE(first, second);
    // Cancelling a queued request makes its final report before Cancel returns, with 1306 and
    // nothing done, though the worker is still suspended. The first request keeps its place.
    EXPECT_EQ(worker.Cancel(second), 0);
    {
        auto reports = recorder.Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].result, 1306);
        EXPECT_EQ(reports[0].done, 0u);
    }
    EXPECT_EQ(worker.Cancel(second), 1003) << "no longer known";
    EXPECT_TRUE(unit.requests().empty()) << "a suspended worker sends nothing";
    EXPECT_EQ(worker.Resume(), 1);
    // The two final reports are the cancelled second request and the completed first one, in that
    // order, so the last must be 0.
    ASSERT_TRUE(recorder.WaitFinals(2));
    EXPECT_EQ(recorder.Reports().back().result, 0);
    EXPECT_TRUE(unit.largeData(0x0710).has_value());
    EXPECT_FALSE(unit.largeData(0x0711).has_value());
}

TEST_F(LargeData, RefusedStartSendsNoChunk)
{
    ASSERT_EQ(worker.Start(0), 1);
    // The unit answers the start with result -1. The worker turns this into 1301 and sends no
    // data.
    unit.injectFault({XCMD_LARGEDATA, emulator::LinkFaultKind::UnitResult, -1});
    std::vector<uint8_t> data(100, 1);
    worker.Enqueue(Request(1, 0, data.data(), 100));
    ASSERT_TRUE(recorder.WaitFinals(1));
    EXPECT_EQ(recorder.Reports().back().result, 1301);
    EXPECT_EQ(recorder.Reports().back().done, 0u);
    EXPECT_TRUE(WriteChunks().empty());
    EXPECT_EQ(connection->IsKeepAliveEnabled(), 1) << "keep-alive back on after the start";

    // The unit's status word (not its result) refuses the start.
    const std::vector<uint8_t> status1 = {0, 0, 0, 0, 0, 0, 0, 1};
    // The body is 8 bytes with a 1 in the last; this refusal also ends in 1301, like the one by
    // result.
    unit.injectFault({XCMD_LARGEDATA, emulator::LinkFaultKind::CustomBody, 0, 0, status1});
    worker.Enqueue(Request(1, 0, data.data(), 100));
    ASSERT_TRUE(recorder.WaitFinals(2));
    EXPECT_EQ(recorder.Reports().back().result, 1301);
    EXPECT_TRUE(WriteChunks().empty());
}

// Stop on a suspended worker gives both queued requests their final report, 1306, before it
// returns, and sends the unit nothing. The reports are therefore read without waiting.
TEST_F(LargeData, StopCancelsWhatIsQueued)
{
    ASSERT_EQ(worker.Start(1), 1);
    std::vector<uint8_t> data(100, 1);
    worker.Enqueue(Request(1, 0, data.data(), 100));
    worker.Enqueue(Request(1, 0, data.data(), 100));
    worker.Stop();
    auto reports = recorder.Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].result, 1306);
    EXPECT_EQ(reports[1].result, 1306);
    EXPECT_TRUE(unit.requests().empty());
}

} // namespace
