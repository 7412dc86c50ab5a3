// The measurement log of one channel: a CSV file in the user-data "Log"
// folder with one line per logged second (periodic logging) or per second
// with an error or alarm (error logging), and event lines. What is logged is
// the "next" setting, edited by the log setting dialog; it becomes the
// "current" setting when the log starts.
#pragma once

#include "framework/FolderUtil.h"
#include "framework/MeasData.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace framework
{

class TCsvWriter;
struct APP_SAVE_FILE_HEADER;

enum TLogTiming : std::uint8_t { ltPeriodic, ltError };
enum TLogSettingIndex : std::uint8_t { slCurrent, slNext };

struct TLogCondition {
    std::string FilePrefix;
    TLogTiming Timing = ltError;
    std::int32_t Interval = 1; // seconds
};

struct TLogItemEntry {
    std::string category;
    std::string name;
    TMeasDataType data_type = mdCounter;
    std::int32_t item_id = 0;
    std::int32_t subitem_count = 1;
    bool enabled = false;
};

// What the log needs of the window that owns it.
class ILogOwner
{
  public:
    virtual ~ILogOwner() = default;
    virtual std::int32_t UnitID() const = 0;
    virtual std::int32_t SlotID() const = 0;
    virtual std::int32_t PortID() const = 0;
    // The report head with the header's FileType and FileFormat.
    virtual void WriteReportHeader(TCsvWriter &csv, const APP_SAVE_FILE_HEADER &header) = 0;
};

// The manager event by which module applications share the log interval;
// its parameter points at a 32-bit code: 0 error logging, else seconds.
constexpr std::uint32_t kEventLogInterval = 11000;

class TLogControl
{
  public:
    struct TSetting {
        TLogCondition Condition;
        std::vector<std::unique_ptr<TLogItemEntry>> Items;
    };

    // `owner` may be null (ids 1, 1, 1 and no report head). Registers the
    // receiver of event 11000; the destructor removes it.
    explicit TLogControl(ILogOwner *owner);
    virtual ~TLogControl();
    TLogControl(const TLogControl &) = delete;
    TLogControl &operator=(const TLogControl &) = delete;

    void InitSettings();
    TLogCondition GetCondition(TLogSettingIndex index) const;
    void SetCondition(const TLogCondition &cond, TLogSettingIndex index);
    const std::vector<std::unique_ptr<TLogItemEntry>> &Items(TLogSettingIndex index) const;

    // These work on the next items.
    void RegisterItem(const std::string &category, const std::string &name, TMeasDataType dataType,
                      std::int32_t itemId, std::int32_t subitemCount, bool enabled);
    void ClearItems();
    void EnableItem(TMeasDataType dataType, std::int32_t itemId, bool enabled);
    bool IsItemEnabled(TMeasDataType dataType, std::int32_t itemId) const;
    void DisableItems();

    void Start();
    void Stop();
    void Restart();
    void AddEvent(const std::string &text);
    // The channel window's 500 ms tick.
    void Update(std::int32_t intervalMs, TMeasDataProvider &data, TMeasControl &ctrl);

    int LineCount() const;
    // More than 100 KiB free on the log folder's volume (always true when
    // not started).
    bool IsFreeSpace() const;
    // Sends event 11000 with the next setting's interval code.
    void NotifyChange();

    bool Started() const { return FStarted; }
    const std::string &Directory() const { return FBaseDir; }
    const std::string &FileName() const { return FLastFileName; }
    std::time_t LastTime() const { return FLastTime; }
    int MaxCount() const { return FMaxCount; }
    void SetMaxCount(int count) { FMaxCount = count; }
    // The folder the files go to; the user-data "Log" folder by default.
    void SetDirectory(const std::string &folder) { FBaseDir = folder; }
    // The local time of the time stamps and file names; the system's by
    // default (tests set a fixed one).
    using TClock = std::function<TStampTime()>;
    void SetClock(TClock clock) { FClock = std::move(clock); }

    // The interval code of a condition: 0 for error logging, else seconds.
    static std::int32_t IntervalCode(const TLogCondition &cond);

  private:
    static int32_t EventReceiver(void *user, std::uint32_t id, void *param);
    void OnLogIntervalEvent(std::int32_t code);
    void OpenFile(bool takeNextSettings);
    void WriteHeads();
    // Starts a line with its time stamp, first opening the next file when
    // the open one is full; false when no file is left to write.
    bool WriteTimeStamp();
    void WriteEventLine(const std::string &text);
    // A write that failed leaves the log without file.
    template <typename Write> void Guarded(Write &&write);

    ILogOwner *FOwner;
    bool FStarted = false;
    std::string FBaseDir;
    std::string FLastFileName;
    std::array<TSetting, 2> FSettings;
    std::unique_ptr<TCsvWriter> FFile;
    std::time_t FLastTime = 0;
    std::int64_t FLastElapsedTime = 0;
    int FMaxCount = 65000;
    bool FFirstEvent = false;
    bool FReceiverAdded = false;
    TClock FClock;
};

} // namespace framework
