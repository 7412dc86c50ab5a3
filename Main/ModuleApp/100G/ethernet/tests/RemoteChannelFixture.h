// The 100GbE Ethernet channel under test for its remote commands, without a
// window and without a QApplication: made in SetUp, each command line run
// through the channel's command tree. The test program defines the
// manager's entry points the channel calls (AmIfWriteModuleData and the
// others it needs), or takes the group journal of RemoteGroupJournal.h.
#pragma once

#include "AmIf.h"
#include "app/EthernetChannel.h"
#include "app/MorveltMain.h"
#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remotetest
{

inline HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

class TRemoteChannel : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        framework::SetNeedSwap(true);
        ethernet::CreateEthernetChannels(0x400, "100GbE", 0, "E10");
        framework::AppInstance->AddChannel(nullptr, kChannel);
    }
    void TearDown() override
    {
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
    }

    ethernet::EthernetChannel &Channel()
    {
        return dynamic_cast<ethernet::EthernetChannel &>(*framework::AppInstance->FindChannel(kChannel));
    }
    framework::TParamMgr &Params() { return Channel().Parameters(); }
    std::int32_t Run(const std::string &line, std::string *reply = nullptr)
    {
        std::string r;
        const std::int32_t result = Channel().RemoteTable().Execute(line, r, {&Channel(), &Params()});
        if (reply != nullptr)
            *reply = r;
        return result;
    }
    std::string Remote(std::uint16_t id) { return Params().FindFromID(id)->RemoteValue(); }

    struct Row {
        std::string Line;
        std::int32_t Result;
        std::string Reply; // a query's reply
    };
    void RunTable(const std::vector<Row> &rows)
    {
        for (const Row &row : rows) {
            std::string reply;
            EXPECT_EQ(Run(row.Line, &reply), row.Result) << row.Line;
            EXPECT_EQ(reply, row.Reply) << row.Line;
        }
    }
    // The same, each line for a sender of its own (a parameter set without
    // the channel, as a decoder runs it).
    struct SenderRow {
        std::string Line;
        const framework::TRemoteSender *Sender;
        std::int32_t Result;
        std::string Reply;
    };
    void RunSenderTable(const std::vector<SenderRow> &rows)
    {
        for (const SenderRow &row : rows) {
            std::string reply;
            EXPECT_EQ(Channel().RemoteTable().Execute(row.Line, reply, *row.Sender), row.Result) << row.Line;
            EXPECT_EQ(reply, row.Reply) << row.Line;
        }
    }
};

} // namespace remotetest
