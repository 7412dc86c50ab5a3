// The file sub-manager: the plug-ins' raw file channel, the file dialogs
// for plug-ins, the commands Open (20002), Save (20003) and Screen Copy
// Execute (20004), the all-settings file, the backups, the screen copy and
// the time-stamped file names.
#pragma once

#include "CQvFlFile.h"
#include "CQvSubMng.h"
#include "QvApIf.h"
#include "QvCmRecords.h"
#include "QvFileCodes.h"

#include "port/handles.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

class CQvApAppModuleMng;
class CQvApIfAPIIF;
class IQvFlDialogs;

// What the file sub-manager asks of the platform around it. The platform
// object wires these to its own state and the exports; tests put doubles.
class IQvFlFileHost
{
  public:
    virtual ~IQvFlFileHost() = default;
    // The composition of the connection; null when there is none.
    virtual const QVCOMPOSITEINFO *GetCompositionInfo() = 0;
    // The channel's information; null for an unknown channel.
    virtual const QVCHANNELINFO *GetChannelInfo(HQVCHANNEL channel) = 0;
    // The bound channels and the plug-ins serving them.
    virtual CQvApAppModuleMng *GetAppModules() = 0;
    virtual bool IsPanelLock() = 0;
    virtual bool IsRemote() = 0;
    // AmIfMessageBox: a null owner means no owner.
    virtual int MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style) = 0;
    virtual HWND GetMainWindow() = 0;
    // Log lines (debug and operation categories).
    virtual void DebugLog(const std::string &text) = 0;
    virtual void OperationLog(const std::string &text) = 0;
    // The operation-log manager's command notification (no handle: null).
    virtual void NotifyOpelogCommand(void *handle, const std::string &text) = 0;
    // Every sub-manager in broadcast order, for their setting blocks.
    virtual void ForEachSubManager(const std::function<bool(CQvSubMng &)> &visit) = 0;
    // Window steps.
    virtual void ShowWaitCursor(bool on) = 0;
    virtual void RepaintWindow(HWND window) = 0;
    virtual void EnableWindow(HWND window, bool enable) = 0;
    // One wait between retries of a channel file (1000 ms).
    virtual void WaitRetry() = 0;
    // The bound channels in binding order and the plug-in serving one (null
    // for none). Built in: from GetAppModules().
    virtual std::vector<HQVCHANNEL> GetBoundChannels();
    virtual CQvApIfAPIIF *GetChannelApp(HQVCHANNEL channel);
};

// One channel of a slot entry of the all-settings file (304 bytes).
struct QvFlChannelRecord {
    uint32_t slotId;
    uint32_t channelId;
    char moduleName[10];
    uint8_t reserved[2];
    uint32_t optionCount;
    uint16_t optionIds[10];
    char fileName[260];
};
struct QvFlExtraRecord {
    uint32_t pairCount;
    uint32_t pairs[8][2];
};
struct QvFlSlotTableEntry {
    uint32_t slotNumber;
    uint32_t channelCount; // 0..128
    uint32_t applicationId;
    QvFlChannelRecord channels[128];
    uint32_t extraCount; // 0..8
    QvFlExtraRecord extras[8];
};

class CQvFlFileMng : public CQvSubMng
{
  public:
    CQvFlFileMng();
    ~CQvFlFileMng() override; // empties the handle set without closing

    // Also the host of the file objects' boxes.
    void SetHost(IQvFlFileHost *host);
    void SetDialogs(IQvFlDialogs *dialogs) { m_dialogs = dialogs; }

    // --- sub-manager --------------------------------------------------
    int OnCreate(uint32_t createMode) override; // 20002-20004; 0 or 102
    int OnExit() override;                      // 0 or 103
    // 20002 and 20003 enabled only with a bound channel (no event).
    QVEXTENDCOMMANDSTATE *GetCommandState(uint32_t commandId) override;
    int ExecCommand(uint32_t commandId) override;
    // Deletes SysFile\Backup.CND; the remembered location back to C:\ \ "".
    void Initialize() override;

    // --- file channel (the AmIf* exports) -------------------------------
    int32_t BeginSaveFile(const char *path, void **file);
    int32_t BeginOpenFile(const char *path, void **file);
    int32_t WriteFile(void *file, const void *buffer, uint32_t length);
    int32_t ReadFile(void *file, void *buffer, uint32_t length);
    int32_t EndFile(void *file);
    QVFILESTATUS *GetFileStatus(void *file);
    // The object of a handle in the set; null for anything else.
    CQvFlFile *FindFile(void *file) const;

    // --- file dialogs for plug-ins ------------------------------------
    BOOL FileSaveDialog(void *request);
    BOOL FileOpenDialog(void *request);
    BOOL FileOpenDialogEx(void *request, const char *startPath);

    // The remembered dialog location (drive, folder, file name).
    struct Location {
        std::string drive = "C:\\";
        std::string folder = "\\";
        std::string fileName;
    };
    static Location &RememberedLocation();
    // The location a start path of AmIfFileOpenDialogEx opens at.
    static Location StartLocation(const std::string &startPath);

    // --- file names -----------------------------------------------------
    // "%Y%m%d" "T" "%H%M%S" and three digits of milliseconds.
    static std::string FormatTimeStamp(const std::tm &time, int milliseconds);
    // Now as one clock reading: the local time and its milliseconds.
    static std::string TimeStampNow();
    // The time stamp of one reading of the system clock.
    static std::string TimeStampOf(std::chrono::system_clock::time_point time);
    std::string MakeTimeStampFileName(const char *extension) const;
    std::string MakeDefaultFileName(const char *extension, HQVCHANNEL channel) const;
    // The same for a given time stamp.
    std::string MakeDefaultFileNameAt(const std::string &timeStamp, const char *extension,
                                      HQVCHANNEL channel) const;
    // The slot number of the channel's module; 1 when it is not known.
    int32_t SlotNumberOf(HQVCHANNEL channel) const;

    // --- all-settings file -------------------------------------------
    // Writes <path>.CND (the extension added unless present) and one file
    // per bound channel beside it. 0; 2 without composition, 5 without a
    // main frame, 3 for a null path; the index file's code (the file is then
    // deleted); or the code of the first channel file that failed (the index
    // file stays, the failed channel file is deleted).
    int32_t SaveAllFile(const char *path);
    // Reads the index file and, for the slots whose entries match the
    // composition, the channel files. 0; 5 without composition, 3 for a
    // null path; 216 for a file that is not an all-settings file of this
    // composition (counts past the tables included); the index file's code;
    // a sub-manager's LoadSetting error; or, after every channel file was
    // tried, the code of the first one that was not restored (its open's
    // code, or its application's refusal, after the retries). The
    // sub-managers' SaveSetting and LoadSetting get flag 1 and the version
    // 100 ("01.00;"); LoadSetting's result pointer is the uint32_t change
    // mask (bit s - 1: slot number s changed or absent).
    int32_t OpenAllFile(const char *path);
    // Fills `table` (16 entries) for the channel files of `baseName`; the
    // number of slots of the first unit that hold a record.
    uint32_t BuildCompositionTable(const std::string &baseName, QvFlSlotTableEntry *table) const;
    static bool IsSameSlotEntry(const QvFlSlotTableEntry &a, const QvFlSlotTableEntry &b);
    static const QVFILEDATATYPEINFO &AllSettingsTypeInfo();

    // --- backups ------------------------------------------------------
    int32_t DoSaveBackup();
    int32_t DoLoadBackup(); // 0 when every channel with a settings type was restored
    // SysFile\Backup<suffix>.<extension> of a channel; empty without a settings type.
    std::string BackupFilePath(HQVCHANNEL channel) const;

    // --- screen copy --------------------------------------------------
    int32_t SaveBitmapAsPng(HBITMAP bitmap);
    // The main window's picture; called on another thread (the remote
    // driver's), the picture is taken on the window's own thread, where the
    // create step made the hand-over window, and the caller waits for it.
    int32_t ExecuteScreenCopy();

    // --- Save and Open ------------------------------------------------
    void OnSave();
    void OnOpen();
    BOOL SaveModuleSetting(HQVCHANNEL channel, QVFILEDATATYPEINFO *type, const char *path,
                           const char *extension);
    BOOL SaveResultFile(HQVCHANNEL channel, QVFILEDATATYPEINFO *type, const char *path);
    // What a module's result file of an All save adds to the entered name:
    // "_U" with the module's slot number, 01 and the channel id.
    std::string ModuleFileSuffix(HQVCHANNEL channel) const;

    // The settings type (40002) of the channel's plug-in; null without one.
    const QVFILEDATATYPEINFO *FindDataType(HQVCHANNEL channel, uint32_t typeId) const;

  private:
    int32_t BeginFile(const char *path, void **file, bool forWrite);
    int32_t GrabMainWindowAsPng();
    HWND MakeScreenCopyWindow();

    IQvFlFileHost *m_host = nullptr;
    // A message window of the create step's thread (the user-interface
    // thread) that takes screen copies asked from other threads.
    HWND m_copyWindow = nullptr;
    IQvFlDialogs *m_dialogs = nullptr;
    std::set<CQvFlFile *> m_files;
};
