// A unit connection to the emulator's unit-link handler on an ephemeral
// loopback port, with the loss reports and the error-disconnect messages
// they carry recorded. The library itself opens no dialog: every test ends
// with nothing shown through the message-box service.
#pragma once

#include "emulator/unitlink.h"
#include "session/CQvCmConnection.h"

#include "port/msgbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

class LinkFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        boxes = std::make_shared<port::RecordingMessageBox>();
        shown = std::make_shared<port::RecordingMessageBox>();
        previousBoxes = port::setMessageBoxService(shown);
        emulator::addDefaultModules(unit);
        ASSERT_TRUE(server.start("127.0.0.1", 0, unit.handlerFactory()));
        context.receiveTimeoutMs = 300;
        context.sendTimeoutMs = 1000;
        context.reportLoss = [this](QVUNITINF *, CQvCmConnection *c, const CmDisconnectBox *box) {
            EXPECT_EQ(c, connection.get());
            if (box != nullptr) // what the program's top would show
                boxes->show(nullptr, box->text, box->caption, MB_OK);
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
        EXPECT_TRUE(shown->boxes().empty()) << "a dialog opened below the program's top";
    }

    emulator::UnitLinkUnit unit;
    emulator::Server server;
    CQvCmLinkContext context;
    QVUNITINF unitInfo{};
    std::unique_ptr<CQvCmConnection> connection;
    // The error-disconnect messages handed up with the loss reports.
    std::shared_ptr<port::RecordingMessageBox> boxes;
    // Boxes shown through the message-box service (none).
    std::shared_ptr<port::RecordingMessageBox> shown;
    std::shared_ptr<port::MessageBoxService> previousBoxes;
    std::atomic<int> losses{0};
};
