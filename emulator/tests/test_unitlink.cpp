// The emulator's unit-link handler on its own: framing across arbitrary
// splits, faults, kept module data, both byte orders and the configuration file.
#include "emulator/unitlink.h"

#include "codec/ByteIo.h"
#include "codec/Frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <unistd.h>

namespace
{

// Builds a 14-byte request: the 10-byte header, then the mode as a 32-bit value at offset 10. The
// byte order must be that of the unit that receives the frame.
std::vector<uint8_t> ModeRequest(const CQvEndian &e, uint32_t mode)
{
    std::vector<uint8_t> f(14);
    cmframe::MakeRequestHeader(f, XCMD_MODULEMODE, 14, e);
    CmByteWriter(f, e).Seek(10).U32(mode);
    return f;
}

// The fixed part is 22 bytes, the 10-byte header and three 32-bit fields (module, entry count,
// sum), and the one entry adds an id and a size of 2 bytes each. The sum covers the entry with
// those 4 bytes, so data {1, 2, 3} gives a sum of 7 in a frame of 29 bytes.
std::vector<uint8_t> WriteDataRequest(const CQvEndian &e, uint32_t module, uint16_t id,
                                      std::vector<uint8_t> bytes)
{
    std::vector<uint8_t> f(22 + 4 + bytes.size());
    cmframe::MakeRequestHeader(f, XCMD_WRITEDATA, f.size(), e);
    CmByteWriter(f, e)
        .Seek(10)
        .U32(module)
        .U32(1)
        .U32(static_cast<uint32_t>(bytes.size() + 4))
        .U16(id)
        .U16(static_cast<uint16_t>(bytes.size()))
        .Raw(bytes.data(), bytes.size());
    return f;
}

// A request of `length` bytes whose body `fill` writes (the rest stays zero).
std::vector<uint8_t> Request(const CQvEndian &e, uint32_t command, std::size_t length,
                             const std::function<void(CmByteWriter &)> &fill = {})
{
    std::vector<uint8_t> f(length);
    cmframe::MakeRequestHeader(f, command, length, e);
    CmByteWriter w(f, e);
    // The fill function starts right behind the header; from offset 0 it would overwrite what
    // MakeRequestHeader has just written.
    w.Seek(cmframe::kRequestHeaderSize);
    // The default argument is an empty std::function, and calling one throws
    // std::bad_function_call, hence the test.
    if (fill)
        fill(w);
    return f;
}

// Opens a write transfer. The body is 14 bytes, which with the header gives the 24. `size`
// announces the whole transfer, and `type` is the key under which the unit later returns the data
// through largeData().
std::vector<uint8_t> LargeStart(const CQvEndian &e, uint16_t type, uint32_t size)
{
    return Request(e, XCMD_LARGEDATA, 24,
                   [&](CmByteWriter &w) { w.U16(1).U16(1).U16(1).U16(0).U32(size).U16(type); });
}

// A write chunk that announces `announced` data bytes and carries `data`.
std::vector<uint8_t> LargeChunk(const CQvEndian &e, uint32_t sequence, uint8_t flag,
                                const std::vector<uint8_t> &data, std::size_t announced)
{
    // 25 is the 10-byte header and 15 bytes of fields. The frame length follows the data carried,
    // not the number announced, so frames whose two lengths disagree can be built: 4 bytes
    // announced as 5 give 29 bytes that claim to need 30.
    return Request(e, XCMD_LARGEDATA, 25 + data.size(), [&](CmByteWriter &w) {
        w.U16(1)
            .U16(1)
            .U16(2)
            .U32(sequence)
            .U8(flag)
            .U32(static_cast<uint32_t>(announced))
            .Raw(data.data(), data.size());
    });
}

// The parts of a response the tests compare. The zeros stay when no header could be read, so a
// result of 0 means success only together with the expected length.
struct Reply {
    std::size_t length = 0;
    int32_t result = 0;
    uint32_t command = 0;
};

// Hands the frame over in one piece and reads the reply's header. The handler's wish to close is
// not passed on, so tests about closing call onData() themselves.
Reply Send(emulator::ProtocolHandler &handler, const CQvEndian &e, const std::vector<uint8_t> &frame)
{
    auto out = handler.onData(frame.data(), frame.size());
    Reply r;
    r.length = out.send.size();
    QVRESPONSEHEADER h{};
    if (cmframe::ReadResponseHeader(out.send, e, h)) {
        r.result = h.lResult;
        r.command = h.dwCommand;
    }
    return r;
}

TEST(UnitLinkHandler, FramesSplitAnywhereAreAnsweredInOrder)
{
    for (bool big : {true, false}) {
        emulator::UnitLinkUnit unit(big);
        const CQvEndian &e = unit.endian();
        auto handler = unit.handlerFactory()();
        std::vector<uint8_t> stream = ModeRequest(e, 1);
        auto second = WriteDataRequest(e, 3, 9, {1, 2, 3});
        stream.insert(stream.end(), second.begin(), second.end());
        std::vector<uint8_t> replies;
        // One byte per call puts a split at each position, inside headers and between the two
        // frames, so the handler has to keep partial input from one call to the next.
        for (uint8_t b : stream) {
            auto out = handler->onData(&b, 1);
            EXPECT_FALSE(out.close);
            replies.insert(replies.end(), out.send.begin(), out.send.end());
        }
        // Two replies of 14 bytes each. The second one starts at offset 14 and must belong to the
        // second request, which shows the order.
        ASSERT_EQ(replies.size(), 28u);
        QVRESPONSEHEADER h{};
        ASSERT_TRUE(cmframe::ReadResponseHeader({replies.data() + 14, 14}, e, h));
        EXPECT_EQ(h.wPacketType, 0x1000);
        EXPECT_EQ(h.dwCommand, XCMD_WRITEDATA);
        // A bare reply of 14 bytes still has a body size of 8: the size leaves out the first 6
        // bytes and counts the command and the result, 4 bytes each.
        EXPECT_EQ(h.dwBodySize, 8u);
        EXPECT_EQ(unit.data(3, 9), (std::vector<uint8_t>{1, 2, 3}));
        ASSERT_EQ(unit.requests().size(), 2u);
        // The log keeps the request as it arrived, header included, put together again from its
        // single bytes.
        EXPECT_EQ(unit.requests()[0].frame, ModeRequest(e, 1));
    }
}

TEST(UnitLinkHandler, FaultsShapeTheNextMatchingReply)
{
    // A fault names a command, with 0 matching whichever comes next, then its kind, a result value
    // and a number of bytes. The other members are what a mode request gets while that fault is
    // set.
    struct Case {
        emulator::LinkFault fault;
        std::size_t length;
        bool close;
        uint32_t command;
        int32_t result;
    };
    // The lengths start from the normal 14 bytes: 3 cut off leave 11, and 4 surplus bytes make 18.
    // A wrong command is the request's own plus one. Silence and Close both send nothing and
    // differ only in the close flag.
    const Case cases[] = {
        {{XCMD_MODULEMODE, emulator::LinkFaultKind::ShortReply, 0, 3}, 11, false, XCMD_MODULEMODE, 0},
        {{XCMD_MODULEMODE, emulator::LinkFaultKind::Surplus, 0, 4}, 18, false, XCMD_MODULEMODE, 0},
        {{0, emulator::LinkFaultKind::WrongCommand}, 14, false, XCMD_MODULEMODE + 1, 0},
        {{0, emulator::LinkFaultKind::UnitResult, -3}, 14, false, XCMD_MODULEMODE, -3},
        {{XCMD_MODULEMODE, emulator::LinkFaultKind::Silence}, 0, false, 0, 0},
        {{0, emulator::LinkFaultKind::Close}, 0, true, 0, 0},
        {{XCMD_KEEPALIVE, emulator::LinkFaultKind::Close},
         14,
         false,
         XCMD_MODULEMODE,
         0}, // another command: no effect
    };
    for (const Case &c : cases) {
        // A new unit for each case, because the keep-alive fault is never met by a mode request
        // and would stay set for the next case.
        emulator::UnitLinkUnit unit;
        unit.injectFault(c.fault);
        auto handler = unit.handlerFactory()();
        auto request = ModeRequest(unit.endian(), 5);
        auto out = handler->onData(request.data(), request.size());
        EXPECT_EQ(out.send.size(), c.length);
        EXPECT_EQ(out.close, c.close);
        // The 11-byte reply is too short for a header and the silent cases have none, so the
        // command and result in their rows are not compared.
        if (out.send.size() >= 14) {
            QVRESPONSEHEADER h{};
            cmframe::ReadResponseHeader(out.send, unit.endian(), h);
            EXPECT_EQ(h.dwCommand, c.command);
            EXPECT_EQ(h.lResult, c.result);
        }
        // The fault is used up: the next request is answered normally.
        if (!c.close) {
            // Sent through the same handler, so this also shows that a shortened, surplus or
            // missing reply leaves the connection usable.
            auto again = handler->onData(request.data(), request.size());
            EXPECT_EQ(again.send.size(), 14u);
        }
    }
}

TEST(UnitLinkHandler, ARequestThatCannotBeAFrameClosesTheConnection)
{
    emulator::UnitLinkUnit unit;
    auto handler = unit.handlerFactory()();
    // Ten bytes are just a request header, so the decision falls on the header alone instead of
    // waiting for a body that never comes. All bits set read the same in both byte orders.
    std::vector<uint8_t> junk(10, 0xFF); // a body size of 4 GB
    EXPECT_TRUE(handler->onData(junk.data(), junk.size()).close);
}

TEST(UnitLinkHandler, ConfigurationFile)
{
    // The process id keeps test processes that run at the same time from writing each other's
    // file.
    const auto path =
        std::filesystem::temp_directory_path() / ("unitlink_" + std::to_string(::getpid()) + ".cfg");
    {
        // The inner block ends the stream's life, which flushes and closes the file before
        // loadConfig() reads it.
        std::ofstream f(path);
        f << "# a unit\n"
             "module 70 0 0 Orvelin SER70\n"
             "module 1 0 2 MU100G\n"
             "item 1 1 16 -7\n"
             "data 1 33 0A0B0C\n"
             "monitor 4 40\n"
             "large 1792 3000\n"
             "fault 25 result -2\n";
    }
    emulator::UnitLinkUnit unit;
    std::string error;
    ASSERT_TRUE(unit.loadConfig(path.string(), error)) << error;
    ASSERT_EQ(unit.modules().size(), 2u);
    EXPECT_STREQ(unit.modules()[0].szSerialNumber, "SER70");
    EXPECT_EQ(unit.modules()[1].lChannelCount, 2);
    EXPECT_EQ(unit.itemValue(1, 1, 16), -7);
    // The data bytes are written as hex pairs without separators: 0A0B0C is 10, 11, 12.
    EXPECT_EQ(unit.data(1, 33), (std::vector<uint8_t>{10, 11, 12}));
    // 1792 is 0x0700, the large-data type the other tests use, and the statement gives only a size
    // of 3000, no contents.
    EXPECT_EQ(unit.largeData(1792)->size(), 3000u);
    auto handler = unit.handlerFactory()();
    auto request = ModeRequest(unit.endian(), 1);
    auto out = handler->onData(request.data(), request.size());
    QVRESPONSEHEADER h{};
    ASSERT_TRUE(cmframe::ReadResponseHeader(out.send, unit.endian(), h));
    // The fault statement reaches the handler as an injected one would: the mode request matches
    // command 25 and comes back with -2.
    EXPECT_EQ(h.lResult, -2);

    {
        std::ofstream f(path);
        f << "module 1 0 2 NAME_LONGER_THAN_TEN\n";
    }
    emulator::UnitLinkUnit bad;
    EXPECT_FALSE(bad.loadConfig(path.string(), error));
    EXPECT_NE(error.find(":1:"), std::string::npos);
    std::filesystem::remove(path);
    // The file is gone by now, so this is the case of a path that cannot be opened.
    EXPECT_FALSE(bad.loadConfig(path.string(), error));
}

// A frame one byte short or long of what the command table gives for it, or
// one whose count or sum disagrees with its length, is refused with a bare
// header and result -1 and changes nothing; the well-formed frame beside it
// is taken.
TEST(UnitLinkHandler, RequestsOfAnotherLengthThanTheTableAreRefused)
{
    // The frames are built before any unit exists, so this order has to agree with the units made
    // below with `true`. Each header states the frame's real length; the frames are therefore cut
    // correctly from the stream and refused for their contents, not by closing.
    const CQvEndian e(true);
    const std::vector<uint8_t> name = {'N', 'E', 'W', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    // The right length is 24: header 10, module 4, name 10. The name fills offsets 14 to 23, so
    // shorter frames leave it out.
    auto writeName = [&](std::size_t length) {
        return Request(e, XCMD_WMODULENAME, length, [&](CmByteWriter &w) {
            w.U32(1);
            if (length >= 24)
                w.Raw(name.data(), name.size());
        });
    };
    // The right length is 20: header 10, module 4 and three switches of 2 bytes. At 21 a zero byte
    // trails behind them.
    auto setDip = [&](std::size_t length) {
        return Request(e, XCMD_SETDIPSW, length, [](CmByteWriter &w) { w.U32(1).U16(7).U16(8).U16(9); });
    };
    // Items: the count says 2, one or two items follow.
    auto writeItems = [&](uint32_t count, std::size_t items) {
        // 18 bytes up to the count, then 8 for each item. A count of 2 with one item makes 26
        // bytes where 34 are needed.
        return Request(e, XCMD_SITEM, 18 + 8 * items, [&](CmByteWriter &w) {
            w.U32(1).U32(count);
            for (std::size_t i = 0; i < items; ++i)
                w.U16(1).U16(static_cast<uint16_t>(40 + i)).I32(5);
        });
    };
    // Data: the sum says 7 (one entry of 3 bytes), the entry carries 2 or 3.
    auto writeData = [&](std::size_t bytes) {
        // With 2 bytes the frame is 28 long while its size field still says 3 and its sum 7; with
        // 3 bytes it is 29 and all of them agree.
        return Request(e, XCMD_WRITEDATA, 22 + 4 + bytes,
                       [&](CmByteWriter &w) { w.U32(1).U32(1).U32(7).U16(9).U16(3).Raw("abc", bytes); });
    };
    // A count of 2 with one pair makes 22 bytes, with two pairs the 30 that the count calls for.
    auto operations = [&](uint32_t count, std::size_t pairs) {
        return Request(e, XCMD_OPERATION, 14 + 8 * pairs, [&](CmByteWriter &w) {
            w.U32(count);
            for (std::size_t i = 0; i < pairs; ++i)
                w.I32(1).I32(2);
        });
    };
    struct Case {
        const char *what;
        std::vector<std::vector<uint8_t>> before; // frames that set the scene
        std::vector<uint8_t> bad;
        std::vector<uint8_t> good;
        std::size_t goodReply;
        // Looks in the unit for the effect of the good frame. It must be false after the bad frame
        // and true after the good one; left empty, only the replies are compared.
        std::function<bool(const emulator::UnitLinkUnit &)> taken;
    };
    // The frames address module 1, whose record is at index 1 of the default modules. The name was
    // sent padded with blanks to ten bytes and is expected back without them.
    auto named = [](const emulator::UnitLinkUnit &u) {
        return std::string(u.modules()[1].szModuleName) == "NEW";
    };
    auto dipped = [](const emulator::UnitLinkUnit &u) { return u.modules()[1].aDipSW[2] == 9; };
    // In both large-data rows the chunk has flag 0, which ends the transfer. In the second one
    // 1024 bytes are kept although the start announced 1025, so the flag decides and not the
    // total. The good chunk reuses sequence number 1, as the refused one must not advance the
    // transfer.
    const Case cases[] = {
        {"fixed, short", {}, writeName(23), writeName(24), 14, named},
        {"fixed, header only", {}, writeName(10), writeName(24), 14, named},
        {"fixed, long", {}, setDip(21), setDip(20), 14, dipped},
        {"items, fewer than counted",
         {},
         writeItems(2, 1),
         writeItems(2, 2),
         34,
         [](const emulator::UnitLinkUnit &u) { return u.itemValue(1, 1, 40) == 5; }},
        {"data, less than the sum",
         {},
         writeData(2),
         writeData(3),
         14,
         [](const emulator::UnitLinkUnit &u) { return u.data(1, 9).has_value(); }},
        {"large-data chunk, less than announced",
         {LargeStart(e, 0x0700, 5)},
         LargeChunk(e, 1, 0, {1, 2, 3, 4}, 5),
         LargeChunk(e, 1, 0, {1, 2, 3, 4, 5}, 5),
         22,
         [](const emulator::UnitLinkUnit &u) { return u.largeData(0x0700).has_value(); }},
        {"large-data chunk above 1024 bytes",
         {LargeStart(e, 0x0700, 1025)},
         LargeChunk(e, 1, 0, std::vector<uint8_t>(1025, 1), 1025),
         LargeChunk(e, 1, 0, std::vector<uint8_t>(1024, 1), 1024),
         22,
         [](const emulator::UnitLinkUnit &u) { return u.largeData(0x0700).has_value(); }},
        {"operation list, fewer than counted", {}, operations(2, 1), operations(2, 2), 42, {}},
    };
    for (const Case &c : cases) {
        emulator::UnitLinkUnit unit(true);
        emulator::addDefaultModules(unit);
        auto handler = unit.handlerFactory()();
        // These go through the same handler as the frames under test; a large-data chunk needs the
        // start frame before it.
        for (const auto &frame : c.before)
            ASSERT_EQ(Send(*handler, e, frame).result, 0) << c.what;
        const Reply refused = Send(*handler, e, c.bad);
        EXPECT_EQ(refused.length, 14u) << c.what;
        EXPECT_EQ(refused.result, -1) << c.what;
        QVPACKETHEADER sent{};
        ASSERT_TRUE(cmframe::ReadRequestHeader(c.bad, e, sent));
        // Even a refusal names the command it answers, so the expected value is read from the
        // refused frame's own header.
        EXPECT_EQ(refused.command, sent.dwCommand) << c.what;
        if (c.taken) {
            EXPECT_FALSE(c.taken(unit)) << c.what;
        }
        // Sent on the same connection: the handler must have dropped exactly the refused frame, or
        // this one would be read out of step.
        const Reply taken = Send(*handler, e, c.good);
        EXPECT_EQ(taken.length, c.goodReply) << c.what;
        EXPECT_EQ(taken.result, 0) << c.what;
        if (c.taken) {
            EXPECT_TRUE(c.taken(unit)) << c.what;
        }
        EXPECT_EQ(unit.requests().size(), c.before.size() + 2)
            << c.what << ": the refused frame is logged too";
    }
}

// Every command of the codec's table is answered, at the length the table
// gives, for its smallest well-formed request; the two commands of several
// frame forms at the lengths of each form.
TEST(UnitLinkHandler, EveryCommandIsAnsweredAtTheTableLength)
{
    for (bool big : {true, false}) {
        emulator::UnitLinkUnit unit(big);
        const CQvEndian &e = unit.endian();
        auto handler = unit.handlerFactory()();
        std::size_t plain = 0;
        for (const CmCommandInfo &c : cmframe::Commands()) {
            // These commands have no single length in the table; operation and large data are sent
            // in their separate forms further down.
            if (c.request.kind == CmLength::Special)
                continue;
            const Reply r = Send(*handler, e, Request(e, c.command, c.request.base));
            EXPECT_EQ(r.length, c.response.base) << c.name;
            EXPECT_EQ(r.command, c.command) << c.name;
            // The bodies are zero and the unit has no modules, so other results are accepted here.
            // Only -1 is ruled out, the answer to a request of the wrong length.
            EXPECT_NE(r.result, -1) << c.name;
            ++plain;
        }
        // Keeps the loop from passing on an empty or shortened table. The number has to be changed
        // when a command of fixed length is added or removed.
        EXPECT_EQ(plain, 31u);

        // Set up for the read forms below: with 10 bytes stored and chunks of 4, the first chunk
        // reply is 29 + 4 = 33 bytes long.
        unit.setLargeData(0x0700, std::vector<uint8_t>(10, 1));
        unit.setLargeChunk(4);
        const struct {
            const char *what;
            std::vector<uint8_t> frame;
            std::size_t reply;
        } forms[] = {
            {"single operation", Request(e, XCMD_OPERATION, 14, [](CmByteWriter &w) { w.U32(3); }), 18},
            {"operation list of 2",
             Request(e, XCMD_OPERATION, 30, [](CmByteWriter &w) { w.U32(2).I32(1).I32(2).I32(3).I32(4); }),
             42},
            {"write start", LargeStart(e, 0x0701, 3), 22},
            {"write chunk of 3", LargeChunk(e, 1, 0, {1, 2, 3}, 3), 22},
            {"read start",
             Request(e, XCMD_LARGEDATA, 32,
                     [](CmByteWriter &w) { w.U16(1).U16(1).U16(4).U16(0).U32(10).U16(0x0700); }),
             14},
            {"chunk request",
             Request(e, XCMD_LARGEDATA, 18, [](CmByteWriter &w) { w.U16(1).U16(1).U16(5).U16(1); }), 29 + 4},
        };
        // The order of the forms matters, as they share one handler: a write start comes before
        // its chunk and a read start before the chunk request.
        for (const auto &f : forms) {
            const Reply r = Send(*handler, e, f.frame);
            EXPECT_EQ(r.length, f.reply) << f.what;
            EXPECT_EQ(r.result, 0) << f.what;
        }
        // The one chunk carried flag 0, so the write is complete and its data can be read back.
        EXPECT_EQ(unit.largeData(0x0701), (std::vector<uint8_t>{1, 2, 3}));
    }
}

// A long large-data run keeps the log at its bound: the last frames whole,
// the counts of every command, and sequence numbers that go on after a clear.
TEST(UnitLinkHandler, RequestLogStaysBoundedOverALongLargeDataRun)
{
    emulator::UnitLinkUnit unit;
    const CQvEndian &e = unit.endian();
    auto handler = unit.handlerFactory()();
    // 1 MiB makes 1024 chunks of 1024 bytes. The byte pattern repeats after 256, so the chunks
    // hold equal data and their frames differ by sequence number and flag.
    std::vector<uint8_t> data(1 << 20);
    std::iota(data.begin(), data.end(), uint8_t{0});
    const std::size_t chunks = data.size() / 1024;
    constexpr int kTransfers = 3;
    for (int t = 0; t < kTransfers; ++t) {
        ASSERT_EQ(Send(*handler, e, LargeStart(e, 0x0700, static_cast<uint32_t>(data.size()))).result, 0);
        for (std::size_t i = 0; i < chunks; ++i) {
            const std::vector<uint8_t> chunk(data.begin() + static_cast<std::ptrdiff_t>(i * 1024),
                                             data.begin() + static_cast<std::ptrdiff_t>((i + 1) * 1024));
            // Sequence numbers start at 1 in each transfer. The flag is 1 while more chunks follow
            // and 0 on number 1024, which completes the data.
            const Reply r = Send(
                *handler, e,
                LargeChunk(e, static_cast<uint32_t>(i + 1), i + 1 < chunks ? 1 : 0, chunk, chunk.size()));
            ASSERT_EQ(r.length, 22u);
        }
        ASSERT_EQ(Send(*handler, e, Request(e, XCMD_KEEPALIVE, 14)).result, 0);
    }
    EXPECT_EQ(unit.largeData(0x0700), data);

    // Each transfer logs one start, 1024 chunks and one keep-alive, 1026 requests, so three of
    // them make 3078.
    const std::size_t total = kTransfers * (1 + chunks + 1);
    const auto log = unit.requests();
    ASSERT_EQ(log.size(), emulator::UnitLinkUnit::kRequestLogFrames);
    EXPECT_EQ(log.size(), 256u);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        // Log sequence numbers start at 1 and count dropped entries too: the oldest of the 256
        // kept has 3078 - 256 + 1 = 2823, the newest 3078.
        EXPECT_EQ(log[i].sequence, total - log.size() + 1 + i);
        bytes += log[i].frame.size();
    }
    // The last 255 chunks of the last transfer (1049 bytes each) and its keep-alive.
    EXPECT_EQ(bytes, 255u * 1049u + 14u);
    EXPECT_EQ(log.back().command, XCMD_KEEPALIVE);
    // The keep-alive is last, so the entry before it is the final chunk, number 1024 with flag 0.
    EXPECT_EQ(log[log.size() - 2].frame,
              LargeChunk(e, static_cast<uint32_t>(chunks), 0,
                         std::vector<uint8_t>(data.end() - 1024, data.end()), 1024));
    // 3 * 1025 = 3075 is far above the 256 frames kept, so the counts cannot be taken from the
    // log.
    EXPECT_EQ(unit.requestCount(XCMD_LARGEDATA), kTransfers * (1 + chunks));
    EXPECT_EQ(unit.requestCount(XCMD_KEEPALIVE), static_cast<std::size_t>(kTransfers));

    unit.clearRequests();
    EXPECT_TRUE(unit.requests().empty());
    EXPECT_EQ(unit.requestCount(XCMD_LARGEDATA), 0u);
    Send(*handler, e, Request(e, XCMD_KEEPALIVE, 14));
    ASSERT_EQ(unit.requests().size(), 1u);
    // Clearing empties the log and the counts but does not restart the numbering: the next request
    // is 3079.
    EXPECT_EQ(unit.requests()[0].sequence, total + 1);
    EXPECT_EQ(unit.requestCount(XCMD_KEEPALIVE), 1u);
}

} // namespace
