// What the remote command tests of every application's channel share: a
// command line run through the channel's command tree for the channel (or
// for a parameter set alone), tables of lines with their results and
// replies, and the message a table's handler raises. A fixture derives it
// and says which channel is under test.
#pragma once

#include "framework/AppRemote.h"
#include "framework/Channel.h"
#include "framework/CommonRemote.h"
#include "framework/ParamErrors.h"
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace remotetest
{

class TRemoteTree : public ::testing::Test
{
  protected:
    virtual framework::TChannel &TreeChannel() = 0;

    framework::TParamMgr &TreeParams() { return TreeChannel().Parameters(); }
    std::int32_t Run(const std::string &line, std::string *reply = nullptr)
    {
        std::string r;
        const std::int32_t result =
            TreeChannel().RemoteTable().Execute(line, r, {&TreeChannel(), &TreeParams()});
        if (reply != nullptr)
            *reply = r;
        return result;
    }
    std::string Remote(std::uint16_t id) { return TreeParams().FindFromID(id)->RemoteValue(); }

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
            EXPECT_EQ(TreeChannel().RemoteTable().Execute(row.Line, reply, *row.Sender), row.Result)
                << row.Line;
            EXPECT_EQ(reply, row.Reply) << row.Line;
        }
    }

    // The message the handler of `header` in `table` raises for one command
    // (the tree answers it as -220): "no error" or "no such header" otherwise.
    std::string MessageOf(std::span<const framework::TRemoteCommandRow> table, const std::string &header,
                          const std::vector<std::string> &args)
    {
        for (const framework::TRemoteCommandRow &row : table)
            if (row.Header == header && row.Handler != nullptr) {
                std::vector<std::string> replies;
                try {
                    row.Handler(framework::rcCommand, args, replies, row.Tag,
                                {&TreeChannel(), &TreeParams()});
                } catch (const framework::EParameterError &e) {
                    return e.Message();
                }
                return "no error";
            }
        return "no such header";
    }
};

} // namespace remotetest
