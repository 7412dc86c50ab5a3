/*
 * Writes the results of a running measurement into a CSV log and copies the finished log to the
 * user's folder. The base class owns the file and its state, while the two descendants supply only
 * the header, record and footer lines through virtual calls. Control runs from Start through
 * repeated Update calls to Stop, and ExportFile works only after that. Header, records and footer
 * all write through Guarded, which turns a stream error into a closed, unstarted log. The
 * measurement data is held by pointer, so it has to outlive the open log.
 */
#include "otn/engine/MeasLog.h"

#include "otn/engine/CalcOTN.h"
#include "otn/engine/MeasDataOTN.h"

#include "framework/CsvFile.h"
#include "framework/LogCtrl.h"
#include "framework/MeasData.h"
#include "framework/Stream.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace otn
{

namespace
{

// Records are written only with more than this much space free.
constexpr std::uint64_t kMinFreeKiB = 100;
// Others may read the log while it is written.
constexpr int kLogShareMode = 32;

// Entry i - 1 names delay index i, as index 0 of the delay arrays belongs to no monitored level.
const char *const kDelayNames[7] = {"PM", "TCM1", "TCM2", "TCM3", "TCM4", "TCM5", "TCM6"};

bool EndsWithSeparator(const std::string &dir)
{
    // The empty test has to come first, because back() on an empty string is undefined.
    return !dir.empty() && (dir.back() == '\\' || dir.back() == '/');
}

// A folder with its trailing separator.
std::string AsFolder(const std::string &dir)
{
    return EndsWithSeparator(dir) ? dir : dir + "\\";
}

bool HasFreeSpace(const std::string &dir)
{
    // An unknown amount of free space comes back empty and counts as no space.
    const std::optional<std::uint64_t> free = framework::FreeDiskBytes(dir);
    // Whole KiB are compared, so 101 KiB (103424 bytes) is the least that passes.
    return free && *free / 1024 > kMinFreeKiB;
}

const char *JudgeText(bool judge)
{
    return judge ? "OK" : "NG";
}

} // namespace

// The extern declaration in the header gives this const object external linkage; without it the
// name would be local to this file.
const framework::TCounterItemInfo kTriggerCountItem{
    "Trigger Count",       "", "", "", framework::cfFixed, 0, 0, std::numeric_limits<long double>::max(),
    framework::csSampling, {}};

// --- The log ----------------------------------------------------------------------

TMeasLogControl::TMeasLogControl(const framework::ILogOwner *owner, const TMeasDataOTN *measData,
                                 std::string filePrefix, std::string measName)
    : FOwner(owner), FFilePrefix(std::move(filePrefix)), FMeasName(std::move(measName)), FMeasData(measData),
      FTmpDir(framework::ProgramFolder() + "Tmp"),
      FExportDir(framework::GetMyDocumentsFolder() + "Velmora\\Orvelin\\UserData\\Log")
{
}

// The descendants stop the log (their footer); a log still open here is
// closed as it stands.
TMeasLogControl::~TMeasLogControl() = default;

// Zero-padded fields make the text sortable: 7 March 2024, 9:05:02 becomes "2024-03-07T09:05:02".
std::string TMeasLogControl::FormatLogTimeStamp(const framework::TStampTime &t)
{
    char date[16];
    char time[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.Year, t.Month, t.Day);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
    return std::string(date) + "T" + time;
}

// remove() shifts the kept characters forward and erase() cuts the leftover tail, so "1,234,567"
// gives "1234567".
std::string TMeasLogControl::RemoveCommas(const std::string &text)
{
    std::string result = text;
    result.erase(std::remove(result.begin(), result.end(), ','), result.end());
    return result;
}

void TMeasLogControl::WriteValue(framework::TCsvWriter &csv, const std::string &text)
{
    csv.WriteField(RemoveCommas(text));
}

std::string TMeasLogControl::Now() const
{
    return FormatLogTimeStamp(FClock ? FClock() : framework::CurrentStampTime());
}

// Update stores the time before it calls WriteRecord, so a record line carries the moment its data
// arrived.
std::string TMeasLogControl::TimeStamp() const
{
    return FLastTimeStamp.empty() ? Now() : FLastTimeStamp;
}

// The name depends only on prefix and channel, so a later run on the same channel reuses the file.
// The buffer holds 63 characters, and a prefix too long for it would cost the name its ".csv"
// ending.
std::string TMeasLogControl::MakeTmpFileName() const
{
    const int unit = FOwner != nullptr ? FOwner->UnitID() : 1;
    const int slot = FOwner != nullptr ? FOwner->SlotID() : 1;
    const int port = FOwner != nullptr ? FOwner->PortID() : 1;
    char name[64];
    std::snprintf(name, sizeof name, "%sU%.2d%.2d%.2d%s", FFilePrefix.c_str(), unit, slot, port, ".csv");
    return AsFolder(FTmpDir) + name;
}

std::string TMeasLogControl::MakeExportFileName() const
{
    const int unit = FOwner != nullptr ? FOwner->UnitID() : 1;
    const int slot = FOwner != nullptr ? FOwner->SlotID() : 1;
    const int port = FOwner != nullptr ? FOwner->PortID() : 1;
    return framework::MakeUniqueFileName(FExportDir, FFilePrefix, ".csv", unit, slot, port,
                                         FClock ? FClock() : framework::CurrentStampTime());
}

// Only stream errors are absorbed; any other exception passes to the caller. FTmpFileName is kept,
// so whatever reached the disk can still be exported.
template <typename Write> void TMeasLogControl::Guarded(Write &&write)
{
    try {
        write();
    } catch (const framework::EStreamError &) {
        FFile.reset();
        FStarted = false;
    }
}

void TMeasLogControl::Start()
{
    // The previous log must get its footer and release its file before the same name is opened
    // again.
    Stop();
    FHasData = false;
    FLastTimeStamp.clear();
    FTmpFileName = MakeTmpFileName();
    try {
        FFile = std::make_unique<framework::TCsvWriter>(FTmpFileName, kLogShareMode);
    } catch (const framework::EStreamError &) {
        FFile.reset();
        return;
    }
    // Set before the header is written, so that a failing header can clear it again in Guarded.
    FStarted = true;
    Guarded([&] { WriteHeader(*FFile, FMeasData); });
}

// Without an open file only the flag is cleared, so a second call writes no second footer.
void TMeasLogControl::Stop()
{
    if (FFile) {
        Guarded([&] {
            WriteFooter(*FFile, FMeasData);
            // Closing inside the guard also catches a stream error raised by the close itself.
            FFile->Close();
        });
        FFile.reset();
    }
    FStarted = false;
}

// The new log normally has the same name, so the records logged so far are lost.
void TMeasLogControl::Restart()
{
    if (FStarted)
        Start();
}

void TMeasLogControl::Update(const TMeasDataOTN &measData)
{
    if (!FFile)
        return;
    // The footer reads through this pointer later, so the caller's object must stay alive until
    // the log has stopped.
    FMeasData = &measData;
    FHasData = true;
    FLastTimeStamp = Now();
    Guarded([&] { WriteRecord(*FFile, measData); });
}

// A log still without records stays open and waits for the next measurement.
void TMeasLogControl::NotifyStopped()
{
    if (FStarted && FHasData)
        Stop();
}

// The name is empty until the first Start, so a file left by an earlier program run is not
// offered.
bool TMeasLogControl::CanExport() const
{
    return !FStarted && !FTmpFileName.empty() && framework::FileExists(FTmpFileName);
}

bool TMeasLogControl::ExportFile()
{
    if (!CanExport())
        return false;
    // Set before the copy, so LastFileName names the intended target even when the copy fails.
    FLastFileName = MakeExportFileName();
    return framework::CopyToNewFile(FTmpFileName, FLastFileName);
}

int TMeasLogControl::LineCount() const
{
    return FFile ? FFile->LineNo() : 0;
}

bool TMeasLogControl::IsFreeSpace() const
{
    if (!FStarted)
        return true;
    return HasFreeSpace(FTmpDir) && HasFreeSpace(FExportDir);
}

// --- Delay ------------------------------------------------------------------------

TMeasLogControl_Delay::TMeasLogControl_Delay(const framework::ILogOwner *owner, const TMeasDataOTN *measData)
    : TMeasLogControl(owner, measData, "Delay", "DELAY")
{
}

// The footer is virtual, so the log must stop here: in the base destructor this class's
// WriteFooter can no longer be reached.
TMeasLogControl_Delay::~TMeasLogControl_Delay()
{
    Stop();
}

void TMeasLogControl_Delay::WriteHeader(framework::TCsvWriter &csv, const TMeasDataOTN *)
{
    WriteValue(csv, "Delay Measurement Results");
    csv.NextLine();
    WriteValue(csv, "[Delay Time (us)]");
    csv.NextLine();
    WriteValue(csv, "Start");
    WriteValue(csv, Now());
    csv.NextLine();
    // These nine headings must keep the order in which WriteRecord writes its fields.
    WriteValue(csv, "Time");
    WriteValue(csv, "Tx Frames");
    for (const char *name : kDelayNames)
        WriteValue(csv, name);
    csv.NextLine();
}

void TMeasLogControl_Delay::WriteRecord(framework::TCsvWriter &csv, const TMeasDataOTN &data)
{
    WriteValue(csv, TimeStamp());
    // Trigger count 0 fills "Tx Frames"; counts 1 to 7 belong to the levels and appear in the
    // footer.
    WriteValue(csv, framework::FormatCounterValue(kTriggerCountItem, data.Delay.TriggerCount[0]));
    // Value 3 is the one logged per record, while values 0 to 2 are the maximum, minimum and
    // average of the footer.
    for (std::size_t i = 1; i <= 7; ++i)
        WriteValue(csv, data.FormatDelayTimeValue(data.Delay.Time[i][3]));
    csv.NextLine();
}

void TMeasLogControl_Delay::WriteFooter(framework::TCsvWriter &csv, const TMeasDataOTN *data)
{
    WriteValue(csv, "Stop");
    WriteValue(csv, Now());
    csv.NextLine();
    WriteValue(csv, "[Statistics]");
    csv.NextLine();
    // The empty field keeps the headings above their columns, since each row below starts with a
    // level name.
    WriteValue(csv, "");
    WriteValue(csv, "Count");
    WriteValue(csv, "Maximum (us)");
    WriteValue(csv, "Minimum (us)");
    WriteValue(csv, "Average (us)");
    csv.NextLine();
    for (std::size_t i = 1; i <= 7; ++i) {
        WriteValue(csv, kDelayNames[i - 1]);
        // Without data each row holds just its name.
        if (data != nullptr) {
            WriteValue(csv, framework::FormatCounterValue(kTriggerCountItem, data->Delay.TriggerCount[i]));
            for (std::size_t k = 0; k < 3; ++k)
                WriteValue(csv, data->FormatDelayTimeValue(data->Delay.Time[i][k]));
        }
        csv.NextLine();
    }
}

// --- APS --------------------------------------------------------------------------

TMeasLogControl_APS::TMeasLogControl_APS(const framework::ILogOwner *owner, const TMeasDataOTN *measData)
    : TMeasLogControl(owner, measData, "APS", "APS")
{
}

// Stops here for the same reason as the delay log: WriteFooter is still this class's own.
TMeasLogControl_APS::~TMeasLogControl_APS()
{
    Stop();
}

void TMeasLogControl_APS::WriteHeader(framework::TCsvWriter &csv, const TMeasDataOTN *data)
{
    std::string layer;
    GetLayerName(mlOtuH, layer);
    // A named default object lets both branches below yield a reference, so no condition is copied
    // and null data logs default settings.
    const TApsData::TCondition none;
    const TApsData::TCondition &cond = data != nullptr ? data->APS.Condition : none;
    WriteValue(csv, "APS Measurement Results");
    csv.NextLine();
    WriteValue(csv, "[Settings]");
    csv.NextLine();
    WriteValue(csv, "Start Trigger (" + layer + ")");
    WriteValue(csv, cond.Triggers[0]);
    csv.NextLine();
    WriteValue(csv, "Stop Trigger (" + layer + ")");
    WriteValue(csv, cond.Triggers[1]);
    csv.NextLine();
    WriteValue(csv, "Error Free Period");
    WriteValue(csv, cond.ErrorFreePeriod);
    csv.NextLine();
    WriteValue(csv, "Threshold");
    WriteValue(csv, cond.Threshold);
    csv.NextLine();
    WriteValue(csv, "[Switching Time]");
    csv.NextLine();
    WriteValue(csv, "Start");
    WriteValue(csv, Now());
    csv.NextLine();
    WriteValue(csv, "Time");
    WriteValue(csv, "Switching Time (ms)");
    WriteValue(csv, "Threshold (OK/NG)");
    csv.NextLine();
}

void TMeasLogControl_APS::WriteRecord(framework::TCsvWriter &csv, const TMeasDataOTN &data)
{
    const TApsValue &current = data.APS.Time.Value[0];
    WriteValue(csv, TimeStamp());
    WriteValue(csv, data.FormatApsTimeValue(current.Value));
    WriteValue(csv, JudgeText(current.Judge));
    csv.NextLine();
}

void TMeasLogControl_APS::WriteFooter(framework::TCsvWriter &csv, const TMeasDataOTN *data)
{
    WriteValue(csv, "Stop");
    WriteValue(csv, Now());
    csv.NextLine();
    WriteValue(csv, "[Statistics]");
    csv.NextLine();
    // The lines written so far are complete, so returning here leaves a well-formed file without
    // figures.
    if (data == nullptr)
        return;
    const TApsData::TTime &t = data->APS.Time;
    WriteValue(csv, "Count");
    WriteValue(csv, std::to_string(data->APS.MeasCount));
    csv.NextLine();
    const std::pair<const char *, const TApsValue *> rows[] = {
        {"Maximum (ms)", &t.Max}, {"Minimum (ms)", &t.Min}, {"Average (ms)", &t.Ave}};
    for (const auto &[title, value] : rows) {
        WriteValue(csv, title);
        WriteValue(csv, data->FormatApsTimeValue(value->Value));
        csv.NextLine();
    }
    WriteValue(csv, "Threshold");
    // The closing verdict is that of the average alone, not of the maximum or minimum.
    WriteValue(csv, JudgeText(t.Ave.Judge));
    csv.NextLine();
}

} // namespace otn
