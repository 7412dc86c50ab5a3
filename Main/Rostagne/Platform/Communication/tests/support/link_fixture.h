// A unit connection to the emulator's unit-link handler on an ephemeral
// loopback port, with the message boxes and the loss reports recorded.
#pragma once

#include "emulator/unitlink.h"
#include "session/CQvCmConnection.h"

#include "port/msgbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        boxes = std::make_shared<port::RecordingMessageBox>();
        previousBoxes = port::setMessageBoxService(boxes);
        emulator::addDefaultModules(unit);
        ASSERT_TRUE(server.start("127.0.0.1", 0, unit.handlerFactory()));
        context.receiveTimeoutMs = 300;
        context.sendTimeoutMs = 1000;
        context.reportLoss = [this](QVUNITINF *, CQvCmConnection *c) {
            EXPECT_EQ(c, connection.get());
            ++losses;
        };
        const uint8_t loopback[4] = {127, 0, 0, 1};
        connection = std::make_unique<CQvCmConnection>(context, &unitInfo, 1, loopback, server.port());
        ASSERT_EQ(connection->Open(), 1);
        ASSERT_EQ(connection->WaitConnect(2000), 1);
        ASSERT_EQ(connection->Accept(), 1);
        unit.clearRequests();
    }

    void TearDown() override
    {
        if (connection)
            connection->CloseAll();
        server.stop();
        port::setMessageBoxService(previousBoxes);
    }

    emulator::UnitLinkUnit unit;
    emulator::Server server;
    CQvCmLinkContext context;
    QVUNITINF unitInfo{};
    std::unique_ptr<CQvCmConnection> connection;
    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::MessageBoxService> previousBoxes;
    std::atomic<int> losses{0};
};
