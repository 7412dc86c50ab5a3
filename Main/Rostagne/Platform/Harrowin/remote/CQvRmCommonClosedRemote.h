// The manager's closed remote-command handler: two native maintenance
// commands of the running-time counter. "TMRST" deletes both running-time
// record files, gated by the reset keyword of the system settings file;
// "TMCNT?" answers the larger valid count of the two.
#pragma once

#include "CQvRemote.h"

#include <cstdint>
#include <string>

class CQvRmRemoteMng;

class CQvRmCommonClosedRemote : public CQvRemote
{
  public:
    enum : uint32_t {
        CMD_TMRST = 2,
        CMD_TMCNT = 3,
    };

    CQvRmCommonClosedRemote();

  protected:
    int32_t ExecuteCommand(HQVCHANNEL channel, uint32_t id, const std::string &parameters,
                           uint32_t kindAndForm) override;

  private:
    int32_t ResetRunningTime(const std::string &parameters);
    int32_t RunningTimeCount(const std::string &parameters);
};
