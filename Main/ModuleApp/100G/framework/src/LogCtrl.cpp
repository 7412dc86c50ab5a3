/*
 * Writes measurement items to CSV log files, one row per due tick or event. Settings exist twice:
 * callers edit the next set, and Start copies it to the current set, which the running log uses
 * until the next Start. Update decides on each tick whether to write, and its cells must follow
 * the same item order and filter as the two heading rows. A file that reaches FMaxCount lines is
 * replaced by a new one with the same settings. A stream error closes the file, and Update then
 * does nothing until logging is started again. Interval changes are exchanged with other receivers
 * as a single code.
 */
#include "framework/LogCtrl.h"

#include "ManagerCalls.h"
#include "framework/AppBase.h"
#include "framework/CsvFile.h"
#include "framework/Stream.h"

#include "port/disk_space.h"
#include "port/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace framework
{

namespace
{

// A log is opened only with more than this much space on its volume.
constexpr std::uint64_t kMinFreeBytes = 100 * 1024;
// Others may read the file while it is written.
constexpr int kLogShareMode = 32;

const char *const kEventLogStart = "Log Start";
const char *const kEventLogEnd = "Log End";
const char *const kEventLogDrop = "Log Drop";
// Fills a counter cell when the tick does not complete an interval, so there is no accumulated
// count to show.
const char *const kCounterNotValid = "--------";

// Clearing the whole field and copying at most size - 1 characters guarantees a terminating zero;
// longer text is cut. The size must be at least 1.
void CopyHeaderText(char *field, std::size_t size, const char *text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

std::string StampText(const TStampTime &t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour,
                  t.Minute, t.Second);
    return text;
}

// An item without subitems still takes one column, so a count of 0 is treated as 1.
int SubitemCount(const TLogItemEntry &item)
{
    return std::max(item.subitem_count, 1);
}

// Error logging logs every item, periodic logging the enabled ones.
bool IsLogged(const TLogCondition &cond, const TLogItemEntry &item)
{
    return cond.Timing == ltError || item.enabled;
}

} // namespace

TLogControl::TLogControl(ILogOwner *owner)
    : FOwner(owner), FBaseDir(GetMyDocumentsFolder() + "Velmora\\Orvelin\\UserData\\Log")
{
    InitSettings();
    // The call is a function pointer that may be unset. FReceiverAdded records the registration so
    // that the destructor removes only what was added.
    if (AmIfAddEventReceiver != nullptr) {
        AmIfAddEventReceiver(&TLogControl::EventReceiver, this);
        FReceiverAdded = true;
    }
}

TLogControl::~TLogControl()
{
    // Must use the same function and user pointer as the registration; otherwise events could
    // still reach the destroyed object.
    if (FReceiverAdded && AmIfRemoveEventReceiver != nullptr)
        AmIfRemoveEventReceiver(&TLogControl::EventReceiver, this);
}

// --- Settings ---------------------------------------------------------------------

void TLogControl::InitSettings()
{
    TLogCondition &next = FSettings[slNext].Condition;
    next.FilePrefix = "Log";
    next.Timing = ltError;
    next.Interval = 1;
    DisableItems();
}

TLogCondition TLogControl::GetCondition(TLogSettingIndex index) const
{
    return FSettings[index].Condition;
}

void TLogControl::SetCondition(const TLogCondition &cond, TLogSettingIndex index)
{
    FSettings[index].Condition = cond;
}

const std::vector<std::unique_ptr<TLogItemEntry>> &TLogControl::Items(TLogSettingIndex index) const
{
    return FSettings[index].Items;
}

// Data type and item id together form the key. Registering a known key overwrites the entry in
// place, so its column position stays the same.
void TLogControl::RegisterItem(const std::string &category, const std::string &name, TMeasDataType dataType,
                               std::int32_t itemId, std::int32_t subitemCount, bool enabled)
{
    auto &items = FSettings[slNext].Items;
    const auto it = std::find_if(items.begin(), items.end(), [&](const auto &e) {
        return e->data_type == dataType && e->item_id == itemId;
    });
    TLogItemEntry *entry = nullptr;
    if (it != items.end()) {
        entry = it->get();
    } else {
        items.push_back(std::make_unique<TLogItemEntry>());
        entry = items.back().get();
    }
    *entry = TLogItemEntry{category, name, dataType, itemId, subitemCount, enabled};
}

void TLogControl::ClearItems()
{
    FSettings[slNext].Items.clear();
}

void TLogControl::EnableItem(TMeasDataType dataType, std::int32_t itemId, bool enabled)
{
    for (const auto &e : FSettings[slNext].Items)
        if (e->data_type == dataType && e->item_id == itemId)
            e->enabled = enabled;
}

bool TLogControl::IsItemEnabled(TMeasDataType dataType, std::int32_t itemId) const
{
    for (const auto &e : FSettings[slNext].Items)
        if (e->data_type == dataType && e->item_id == itemId)
            return e->enabled;
    return false;
}

void TLogControl::DisableItems()
{
    for (const auto &e : FSettings[slNext].Items)
        e->enabled = false;
}

// Packs timing and interval into one number: 0 means error timing, anything else is the periodic
// interval. A periodic interval must therefore not be 0.
std::int32_t TLogControl::IntervalCode(const TLogCondition &cond)
{
    return cond.Timing == ltError ? 0 : cond.Interval;
}

// --- Start and stop ---------------------------------------------------------------

void TLogControl::Start()
{
    // Ends a running log first, so its file gets its closing line before the new one is opened.
    Stop();
    // Has to be set before OpenFile, since IsFreeSpace skips the disk check while logging is
    // stopped.
    FStarted = true;
    FFirstEvent = true;
    OpenFile(true);
}

void TLogControl::Stop()
{
    if (FFile) {
        // Written while FFile is still open. If the file is already full, this line first opens a
        // follow-up file and lands there.
        WriteEventLine(kEventLogEnd);
        FFile.reset();
    }
    FStarted = false;
}

void TLogControl::Restart()
{
    if (FStarted)
        Start();
}

// Text is dropped silently when logging is stopped or no file is open.
void TLogControl::AddEvent(const std::string &text)
{
    if (FStarted && FFile)
        WriteEventLine(text);
}

int TLogControl::LineCount() const
{
    return FFile ? FFile->LineNo() : 0;
}

bool TLogControl::IsFreeSpace() const
{
    if (!FStarted)
        return true;
    const std::optional<port::DiskSpace> space = port::diskSpace(FBaseDir);
    // If the space cannot be determined, the answer is no, and no file is opened.
    return space && space->availableBytes > kMinFreeBytes;
}

// --- Files ------------------------------------------------------------------------

void TLogControl::OpenFile(bool takeNextSettings)
{
    FFile.reset();
    if (!IsFreeSpace())
        return;
    // Start passes true. A change of file in mid-log passes false, which keeps the columns equal
    // across the files and keeps Update's reference to the current items valid.
    if (takeNextSettings) {
        TSetting &current = FSettings[slCurrent];
        const TSetting &next = FSettings[slNext];
        current.Condition = next.Condition;
        current.Items.clear();
        // Copies the entries themselves, not the pointers, so that later edits to the next
        // settings cannot alter a running log.
        for (const auto &e : next.Items)
            current.Items.push_back(std::make_unique<TLogItemEntry>(*e));
    }
    const TStampTime now = FClock ? FClock() : CurrentStampTime();
    const int unit = FOwner != nullptr ? FOwner->UnitID() : 1;
    const int slot = FOwner != nullptr ? FOwner->SlotID() : 1;
    const int portId = FOwner != nullptr ? FOwner->PortID() : 1;
    const std::string name = MakeUniqueFileName(FBaseDir, FSettings[slCurrent].Condition.FilePrefix, ".csv",
                                                unit, slot, portId, now);
    std::error_code ec;
    // The error code is not examined; a missing directory shows up when the writer fails to open
    // the file.
    std::filesystem::create_directories(port::nativePath(FBaseDir), ec);
    try {
        FFile = std::make_unique<TCsvWriter>(name, kLogShareMode);
    } catch (const EStreamError &) {
        FFile.reset();
        return;
    }
    FLastFileName = name;
    Guarded([&] { WriteHeads(); });
}

void TLogControl::WriteHeads()
{
    APP_SAVE_FILE_HEADER header{};
    if (AppInstance != nullptr)
        AppInstance->PrepareSaveFileHeader(header);
    // Set after PrepareSaveFileHeader, so that these two fields describe the log whatever the
    // application filled in.
    CopyHeaderText(header.FileType, sizeof header.FileType, "Log");
    CopyHeaderText(header.FileFormat, sizeof header.FileFormat, "csv");
    if (FOwner != nullptr)
        FOwner->WriteReportHeader(*FFile, header);

    const TSetting &current = FSettings[slCurrent];
    // The two blanks stand above "Event" and "Counter Elapsed Time", so the categories line up
    // with the item names in the next row.
    FFile->WriteField("Category");
    FFile->WriteField("");
    FFile->WriteField("");
    for (const auto &item : current.Items)
        if (IsLogged(current.Condition, *item))
            for (int k = 0; k < SubitemCount(*item); ++k)
                FFile->WriteField(item->category);
    FFile->NextLine();

    FFile->WriteField("Time");
    FFile->WriteField("Event");
    FFile->WriteField("Counter Elapsed Time");
    for (const auto &item : current.Items)
        if (IsLogged(current.Condition, *item))
            for (int k = 0; k < SubitemCount(*item); ++k)
                FFile->WriteField(item->subitem_count > 1 ? item->name + " " + std::to_string(k)
                                                          : item->name);
    FFile->NextLine();
}

// Runs a write step and closes the file on a stream error instead of passing it on. Calls may
// nest, as when a row opens a new file that writes its headings, so FFile can be null after an
// inner step.
template <typename Write> void TLogControl::Guarded(Write &&write)
{
    try {
        write();
    } catch (const EStreamError &) {
        FFile.reset();
    }
}

// Begins a row and changes files first if the current one is full. Returns false if no file is
// open afterwards; the caller must then write nothing.
bool TLogControl::WriteTimeStamp()
{
    if (FFile && FFile->LineNo() >= FMaxCount)
        OpenFile(false);
    if (!FFile)
        return false;
    FFile->WriteField(StampText(FClock ? FClock() : CurrentStampTime()));
    return true;
}

void TLogControl::WriteEventLine(const std::string &text)
{
    Guarded([&] {
        if (!WriteTimeStamp())
            return;
        FFile->WriteField(text);
        FFile->NextLine();
    });
}

// --- The tick ---------------------------------------------------------------------

void TLogControl::Update(std::int32_t /*intervalMs*/, TMeasDataProvider &data, TMeasControl &ctrl)
{
    if (!FStarted || !FFile)
        return;
    const TSetting &current = FSettings[slCurrent];
    const bool periodic = current.Condition.Timing == ltPeriodic;

    // Error timing works with a period of 1 and starts out willing to write only while the alarm
    // bit is set.
    std::int64_t period = periodic ? current.Condition.Interval : 1;
    bool write = periodic || ctrl.StatusBits().Contains(msErrAlarm);
    std::string event;
    bool mark = false;
    bool due = false;
    // The first tick after Start writes a row even without an alarm, to carry the start event.
    if (FFirstEvent) {
        event = kEventLogStart;
        mark = true;
    }

    std::int64_t cur = 0;
    std::int64_t prev = 0;
    // If either elapsed time is unavailable, due stays false, and counter cells show the
    // placeholder instead of a count.
    const bool hasCur = data.GetElapsedTime(mfCounter, cur, 0, false);
    if (hasCur && data.GetElapsedTime(mfCounter, prev, 1, true)) {
        if (cur < prev) {
            // The counter restarted.
            if (periodic)
                write = true;
            mark = true;
        } else if (cur > prev && !FFirstEvent) {
            // A step of more than 1 means that ticks were missed, for example from 7 to 9. The
            // drop is noted even if no data is due.
            if (prev + 1 < cur && event.empty())
                event = kEventLogDrop;
            // With interval 10 and the last mark at 100, a tick at 112 is due because 112 >= 110.
            due = cur >= FLastElapsedTime + period;
            write = write && due;
            mark = mark || (write && due);
            // Accumulates over the distance really covered, not the nominal interval: in the
            // example 112 - 100 = 12, so the two extra units are not lost.
            if (periodic)
                period = cur - FLastElapsedTime;
        } else if (cur == prev && !FFirstEvent) {
            // The counter has not moved since the previous reading, so writing again would repeat
            // a row.
            write = false;
        }
    }
    // The next period is measured from here. Ticks that were not due leave the mark alone, so the
    // distance keeps growing until one is.
    if (mark)
        FLastElapsedTime = cur;
    if (!write && event.empty())
        return;

    FLastTime = std::time(nullptr);
    Guarded([&] {
        if (!WriteTimeStamp())
            return;
        FFile->WriteField(event);
        FFirstEvent = false;
        FFile->WriteField(hasCur ? std::to_string(cur) : std::string());
        // A row written only for an event, such as a drop between due ticks, ends after the
        // elapsed time.
        if (write) {
            for (const auto &item : current.Items) {
                if (!IsLogged(current.Condition, *item))
                    continue;
                TItemQueryInfo info;
                const bool found = data.QueryItemInfo(item->data_type, item->item_id, info);
                for (int k = 0; k < SubitemCount(*item); ++k) {
                    // An unknown item still gets its empty cells, or the following values would
                    // slide under the wrong headings.
                    if (!found)
                        FFile->WriteField("");
                    else if (item->data_type == mdCounter && !due)
                        FFile->WriteField(kCounterNotValid);
                    else
                        FFile->WriteField(FormatItemForCsv(
                            info.Info, data.AccumulateItemData(item->data_type, item->item_id, k,
                                                               static_cast<std::int32_t>(period))));
                }
            }
        }
        FFile->NextLine();
    });
}

// --- The shared interval ------------------------------------------------------------

void TLogControl::NotifyChange()
{
    std::int32_t code = IntervalCode(FSettings[slNext].Condition);
    if (AmIfSendEvent != nullptr)
        AmIfSendEvent(kEventLogInterval, &code);
}

// Static so that it can serve as a plain callback; the user pointer carries the object registered
// in the constructor. Other event ids are ignored, and the result is 1 in every case.
int32_t TLogControl::EventReceiver(void *user, std::uint32_t id, void *param)
{
    if (id == kEventLogInterval && user != nullptr && param != nullptr)
        static_cast<TLogControl *>(user)->OnLogIntervalEvent(*static_cast<const std::int32_t *>(param));
    return 1;
}

void TLogControl::OnLogIntervalEvent(std::int32_t code)
{
    TLogCondition &next = FSettings[slNext].Condition;
    // An unchanged code leaves the settings untouched.
    if (code == IntervalCode(next))
        return;
    // Reverses IntervalCode: 0 gives error timing with interval 1, and 10 gives periodic timing
    // with interval 10. Only the next settings change, so a running log follows after the next
    // Start.
    if (code == 0) {
        next.Timing = ltError;
        next.Interval = 1;
    } else {
        next.Timing = ltPeriodic;
        next.Interval = code;
    }
}

} // namespace framework
