// The manager's common remote-command handler: the commands that concern the
// whole tester rather than one module application (time, response
// terminator, target module, setting and result files, the log, commands
// for all units at once, the system configuration). The remote manager asks
// it first, before the closed handler and the target channel.
#pragma once

#include "CQvRemote.h"

#include "QvApIf.h"
#include "port/handles.h"

#include <cstdint>
#include <span>
#include <string>

class CQvRmRemoteMng;
class CQvRemotemParamSeparator;

// One row of the application table: the name a controller uses, the file
// extension of its setting files and the name the Launcher selects it by.
struct QVREMOTEAPPTYPE {
    const char *remoteName;
    const char *extension;
    const char *moduleAppName;
};

// The 15 rows, "E40G" to "NONE".
std::span<const QVREMOTEAPPTYPE> QvRmApplicationTable();

// The process-wide text of the last system-configuration request, handed to
// the restart with WM_AM_SYSTEM_CONFIG (the reference slot and 16 names).
const char *QvRmSystemConfigText();

class CQvRmCommonRemote : public CQvRemote
{
  public:
    // Command numbers of the table.
    enum : uint32_t {
        CMD_MOD_ID = 1,
        CMD_SYST_TERM = 2,
        CMD_SYST_DATE = 3,
        CMD_SYST_TIME = 4,
        CMD_MMEM_REC = 5,
        CMD_MMEM_STOR = 6,
        CMD_SYST_PRIN_COPY = 7,
        CMD_MMEM_CAT = 9,
        CMD_MMEM_LOG_STAR = 10,
        CMD_MMEM_LOG_STOP = 11,
        CMD_MMEM_LOG_STAT = 12,
        CMD_UENT_ID = 13,
        CMD_PORT_ID = 14,
        CMD_UENT_LIST = 15,
        CMD_COUN_STAR_AUN = 16,
        CMD_COUN_STAR_EVEN_AUN = 17,
        CMD_COUN_STAT_AUN = 18,
        CMD_COUN_STOP_AUN = 19,
        CMD_EAL_STAR_AUN = 20,
        CMD_EAL_STAR_EVEN_AUN = 21,
        CMD_EAL_STAT_AUN = 22,
        CMD_EAL_STOP_AUN = 23,
        CMD_STR_STAR_AUN = 24,
        CMD_STR_STAR_EVEN_AUN = 25,
        CMD_STR_STAT_AUN = 26,
        CMD_STR_STOP_AUN = 27,
        CMD_CALC_EAL_AUN = 28,
        CMD_CALC_LIN_AUN = 29,
        CMD_MMEM_REC_AUN = 30,
        CMD_MMEM_STOR_AUN = 31,
        CMD_SYST_CONF = 32,
        CMD_SYST_STAT = 33,
    };

    explicit CQvRmCommonRemote(CQvRmRemoteMng *owner);

    // 0 line feed, 1 carriage return and line feed.
    int32_t GetResponseTerminator() const { return m_responseTerminator; }

  protected:
    int32_t ExecuteCommand(HQVCHANNEL channel, uint32_t id, const std::string &parameters,
                           uint32_t kindAndForm) override;

  private:
    int32_t TargetIsOne(const CQvRemotemParamSeparator &params, bool query);
    int32_t Terminator(const CQvRemotemParamSeparator &params, bool query);
    int32_t Date();
    int32_t Time(bool native);
    int32_t RecallSetting(const std::string &name);
    int32_t StoreChannelFile(const std::string &name, bool setup);
    int32_t Catalog();
    int32_t UnitId(const CQvRemotemParamSeparator &params, bool query);
    int32_t UnitList();
    int32_t StartIfAllReady(uint8_t stateBit, uint32_t command, uint32_t function);
    int32_t AnyChannelCondition(uint16_t conditionBit);
    int32_t RecallAll(const std::string &name);
    int32_t StoreAll(const std::string &name, bool setup);
    int32_t SystemConfig(const CQvRemotemParamSeparator &params);
    // Runs a manager command by identifier: 0, 310, or -221 when disabled.
    int32_t RunCommand(uint32_t commandId);
    // The first file type of the target's plug-in with this identifier.
    const QVFILEDATATYPEINFO *FindFileType(HQVCHANNEL channel, uint32_t typeId) const;

    CQvRmRemoteMng *m_owner;
    int32_t m_responseTerminator = 0;
};
