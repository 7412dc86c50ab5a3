// The 100GbE Ethernet channel window under test for its remote commands:
// made in SetUp, each command line run through the window's command tree.
// The test program defines the manager's entry points the window calls
// (AmIfWriteModuleData and the others it needs), or takes the group journal
// of RemoteGroupJournal.h.
#pragma once

#include "AmIf.h"
#include "QtTestSupport.h"
#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "ui/FrmMain.h"
#include "ui/MorveltMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remotetest
{

inline HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

class TRemoteWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication(); // the window's result sheets are widgets
        framework::SetNeedSwap(true);
        ethernet::CreateEthernetApplication(0x400, "100GbE", 0, "E10");
        framework::AppInstance->AddChannel(nullptr, kChannel);
    }
    void TearDown() override
    {
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
    }

    ethernet::TForm_100GMain &Form()
    {
        return dynamic_cast<ethernet::TForm_100GMain &>(
            *framework::AppInstance->FindChannel(kChannel)->View());
    }
    framework::TParamMgr &Params() { return Form().Ethernet().Parameters(); }
    std::int32_t Run(const std::string &line, std::string *reply = nullptr)
    {
        std::string r;
        const std::int32_t result =
            Form().Ethernet().RemoteTable().Execute(line, r, {&Form().Ethernet(), &Params()});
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
    // the window, as a decoder runs it).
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
            EXPECT_EQ(Form().Ethernet().RemoteTable().Execute(row.Line, reply, *row.Sender), row.Result)
                << row.Line;
            EXPECT_EQ(reply, row.Reply) << row.Line;
        }
    }
};

} // namespace remotetest
