// Backups of the plug-ins' settings in SysFile\: one file per bound channel,
// written and read by the plug-in itself through the file channel.
//
// Names: the first bound channel's file is Backup.<ext> (the name a plug-in
// also writes on its own on a system alarm); every later channel's is
// Backup_<slot>.<ext>, and when an earlier later channel already took that
// slot's name, Backup_<slot>_<unit id>_<channel id>.<ext> (two digits each),
// so that two channels of one slot number - in one unit or in two - never
// share a file.
#include "CQvFlFileMng.h"

#include "CQvApAppModuleMng.h"

#include "port/crt.h"
#include "port/paths.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace
{

std::string BackupSuffix(IQvFlFileHost &host, const CQvFlFileMng &files,
                         const std::vector<HQVCHANNEL> &channels, HQVCHANNEL channel)
{
    if (channels.empty() || channels.front() == channel)
        return {};
    const int32_t slot = files.SlotNumberOf(channel);
    bool slotTaken = false;
    for (std::size_t i = 1; i < channels.size() && channels[i] != channel; ++i)
        if (files.FindDataType(channels[i], QVFL_TYPE_MODULE_SETTINGS) != nullptr &&
            files.SlotNumberOf(channels[i]) == slot)
            slotTaken = true;
    if (!slotTaken)
        return port::crt_format("_%.2d", slot);
    const QVCHANNELINFO *info = host.GetChannelInfo(channel);
    const uint32_t unit =
        info != nullptr && info->lpSlotInfo != nullptr && info->lpSlotInfo->lpUnitInfo != nullptr
            ? info->lpSlotInfo->lpUnitInfo->dwUnitID
            : 0u;
    return port::crt_format("_%.2d_%.2u_%.2u", slot, unit, info != nullptr ? info->dwChannelID : 0u);
}

enum class BackupStep { Skipped, NotOpened, Done };
struct BackupRun {
    BackupStep step;
    int32_t result; // the plug-in's answer (8 without the entry point)
    std::string path;
};

// One channel's backup: its file opened through the file channel, the
// plug-in's save or open on it, the file closed.
BackupRun RunBackup(CQvFlFileMng &files, IQvFlFileHost &host, HQVCHANNEL channel, bool save)
{
    const QVFILEDATATYPEINFO *type = files.FindDataType(channel, QVFL_TYPE_MODULE_SETTINGS);
    if (type == nullptr)
        return {BackupStep::Skipped, 0, {}};
    BackupRun run{BackupStep::NotOpened, 0, files.BackupFilePath(channel)};
    void *file = nullptr;
    const int32_t opened =
        save ? files.BeginSaveFile(run.path.c_str(), &file) : files.BeginOpenFile(run.path.c_str(), &file);
    if (opened != QVFL_OK || file == nullptr)
        return run;
    CQvApIfAPIIF *app = host.GetChannelApp(channel);
    auto *record = const_cast<QVFILEDATATYPEINFO *>(type); // the plug-in's own record
    PFNAPIFFILESAVE entry = save ? app->ApIfFileSave : app->ApIfFileOpen;
    run.result = entry != nullptr ? entry(channel, file, run.path.c_str(), record) : QVFL_NO_ENTRY_POINT;
    files.EndFile(file);
    run.step = BackupStep::Done;
    return run;
}

} // namespace

const QVFILEDATATYPEINFO *CQvFlFileMng::FindDataType(HQVCHANNEL channel, uint32_t typeId) const
{
    if (m_host == nullptr)
        return nullptr;
    CQvApIfAPIIF *app = m_host->GetChannelApp(channel);
    if (app == nullptr || app->ApIfGetFileDataTypeCount == nullptr || app->ApIfGetFileDataTypeInfo == nullptr)
        return nullptr;
    const int32_t count = app->ApIfGetFileDataTypeCount(channel);
    for (int32_t i = 0; i < count; ++i) {
        const QVFILEDATATYPEINFO *type = app->ApIfGetFileDataTypeInfo(channel, i);
        if (type != nullptr && type->dwDataTypeID == typeId)
            return type;
    }
    return nullptr;
}

std::string CQvFlFileMng::BackupFilePath(HQVCHANNEL channel) const
{
    const QVFILEDATATYPEINFO *type = FindDataType(channel, QVFL_TYPE_MODULE_SETTINGS);
    if (type == nullptr)
        return {};
    const std::string extension =
        type->lpszBinaryFileExtension != nullptr ? type->lpszBinaryFileExtension : "";
    const std::string suffix = BackupSuffix(*m_host, *this, m_host->GetBoundChannels(), channel);
    return port::programPath("SysFile\\Backup" + suffix + "." + extension);
}

int32_t CQvFlFileMng::DoSaveBackup()
{
    if (m_host == nullptr)
        return QVFL_OK;
    for (HQVCHANNEL channel : m_host->GetBoundChannels()) {
        const BackupRun run = RunBackup(*this, *m_host, channel, true);
        if (run.step == BackupStep::NotOpened)
            break; // later channels are not saved in this run
        if (run.step == BackupStep::Done && run.result != 0) {
            std::error_code ec;
            std::filesystem::remove(run.path, ec);
        }
    }
    return QVFL_OK;
}

int32_t CQvFlFileMng::DoLoadBackup()
{
    if (m_host == nullptr)
        return QVFL_FAILED;
    // Restored only when every channel with a settings type was.
    bool restoredAny = false;
    bool failedAny = false;
    for (HQVCHANNEL channel : m_host->GetBoundChannels()) {
        const BackupRun run = RunBackup(*this, *m_host, channel, false);
        if (run.step == BackupStep::Skipped)
            continue;
        if (run.step == BackupStep::NotOpened) {
            failedAny = true;
            break; // later channels are not restored in this run
        }
        (run.result == 0 ? restoredAny : failedAny) = true;
    }
    return restoredAny && !failedAny ? QVFL_OK : QVFL_FAILED;
}
