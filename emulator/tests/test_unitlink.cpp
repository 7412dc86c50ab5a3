// The emulator's unit-link handler on its own: framing across arbitrary
// splits, faults, kept module data, both byte orders and the configuration file.
#include "emulator/unitlink.h"

#include "codec/ByteIo.h"
#include "codec/Frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

std::vector<uint8_t> ModeRequest(const CQvEndian &e, uint32_t mode)
{
    std::vector<uint8_t> f(14);
    cmframe::MakeRequestHeader(f, XCMD_MODULEMODE, 14, e);
    CmByteWriter(f, e).Seek(10).U32(mode);
    return f;
}

std::vector<uint8_t> WriteDataRequest(const CQvEndian &e, uint32_t module, uint16_t id, std::vector<uint8_t> bytes)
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
        for (uint8_t b : stream) {
            auto out = handler->onData(&b, 1);
            EXPECT_FALSE(out.close);
            replies.insert(replies.end(), out.send.begin(), out.send.end());
        }
        ASSERT_EQ(replies.size(), 28u);
        QVRESPONSEHEADER h{};
        ASSERT_TRUE(cmframe::ReadResponseHeader({replies.data() + 14, 14}, e, h));
        EXPECT_EQ(h.wPacketType, 0x1000);
        EXPECT_EQ(h.dwCommand, XCMD_WRITEDATA);
        EXPECT_EQ(h.dwBodySize, 8u);
        EXPECT_EQ(unit.data(3, 9), (std::vector<uint8_t>{1, 2, 3}));
        ASSERT_EQ(unit.requests().size(), 2u);
        EXPECT_EQ(unit.requests()[0].frame, ModeRequest(e, 1));
    }
}

TEST(UnitLinkHandler, FaultsShapeTheNextMatchingReply)
{
    struct Case {
        emulator::LinkFault fault;
        std::size_t length;
        bool close;
        uint32_t command;
        int32_t result;
    };
    const Case cases[] = {
        {{XCMD_MODULEMODE, emulator::LinkFaultKind::ShortReply, 0, 3}, 11, false, XCMD_MODULEMODE, 0},
        {{XCMD_MODULEMODE, emulator::LinkFaultKind::Surplus, 0, 4}, 18, false, XCMD_MODULEMODE, 0},
        {{0, emulator::LinkFaultKind::WrongCommand}, 14, false, XCMD_MODULEMODE + 1, 0},
        {{0, emulator::LinkFaultKind::UnitResult, -3}, 14, false, XCMD_MODULEMODE, -3},
        {{XCMD_MODULEMODE, emulator::LinkFaultKind::Silence}, 0, false, 0, 0},
        {{0, emulator::LinkFaultKind::Close}, 0, true, 0, 0},
        {{XCMD_KEEPALIVE, emulator::LinkFaultKind::Close}, 14, false, XCMD_MODULEMODE, 0}, // another command: no effect
    };
    for (const Case &c : cases) {
        emulator::UnitLinkUnit unit;
        unit.injectFault(c.fault);
        auto handler = unit.handlerFactory()();
        auto request = ModeRequest(unit.endian(), 5);
        auto out = handler->onData(request.data(), request.size());
        EXPECT_EQ(out.send.size(), c.length);
        EXPECT_EQ(out.close, c.close);
        if (out.send.size() >= 14) {
            QVRESPONSEHEADER h{};
            cmframe::ReadResponseHeader(out.send, unit.endian(), h);
            EXPECT_EQ(h.dwCommand, c.command);
            EXPECT_EQ(h.lResult, c.result);
        }
        // The fault is used up: the next request is answered normally.
        if (!c.close) {
            auto again = handler->onData(request.data(), request.size());
            EXPECT_EQ(again.send.size(), 14u);
        }
    }
}

TEST(UnitLinkHandler, ARequestThatCannotBeAFrameClosesTheConnection)
{
    emulator::UnitLinkUnit unit;
    auto handler = unit.handlerFactory()();
    std::vector<uint8_t> junk(10, 0xFF); // a body size of 4 GB
    EXPECT_TRUE(handler->onData(junk.data(), junk.size()).close);
}

TEST(UnitLinkHandler, ConfigurationFile)
{
    const auto path = std::filesystem::temp_directory_path() / ("unitlink_" + std::to_string(::getpid()) + ".cfg");
    {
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
    EXPECT_EQ(unit.data(1, 33), (std::vector<uint8_t>{10, 11, 12}));
    EXPECT_EQ(unit.largeData(1792)->size(), 3000u);
    auto handler = unit.handlerFactory()();
    auto request = ModeRequest(unit.endian(), 1);
    auto out = handler->onData(request.data(), request.size());
    QVRESPONSEHEADER h{};
    ASSERT_TRUE(cmframe::ReadResponseHeader(out.send, unit.endian(), h));
    EXPECT_EQ(h.lResult, -2);

    {
        std::ofstream f(path);
        f << "module 1 0 2 NAME_LONGER_THAN_TEN\n";
    }
    emulator::UnitLinkUnit bad;
    EXPECT_FALSE(bad.loadConfig(path.string(), error));
    EXPECT_NE(error.find(":1:"), std::string::npos);
    std::filesystem::remove(path);
    EXPECT_FALSE(bad.loadConfig(path.string(), error));
}

} // namespace
