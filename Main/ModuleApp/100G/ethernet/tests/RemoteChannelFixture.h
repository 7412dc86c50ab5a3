// The 100GbE Ethernet channel under test for its remote commands, without a
// window and without a QApplication: made in SetUp, each command line run
// through the channel's command tree (RemoteTreeFixture.h). The test program defines the
// manager's entry points the channel calls (AmIfWriteModuleData and the
// others it needs), or takes the group journal of RemoteGroupJournal.h.
#pragma once

#include "AmIf.h"
#include "RemoteTreeFixture.h"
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

class TRemoteChannel : public TRemoteTree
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
    framework::TChannel &TreeChannel() override { return Channel(); }

    ethernet::EthernetChannel &Channel()
    {
        return dynamic_cast<ethernet::EthernetChannel &>(*framework::AppInstance->FindChannel(kChannel));
    }
    framework::TParamMgr &Params() { return Channel().Parameters(); }
};

} // namespace remotetest
