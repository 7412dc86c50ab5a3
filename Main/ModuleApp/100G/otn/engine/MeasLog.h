// The delay and APS measurement logs: while a measurement runs, each new
// result record read from the module becomes a line of a CSV log in the
// program's "Tmp" folder ("DelayU010203.csv", unit, slot and port of the
// channel); a stopped log is copied on request under a unique name into the
// user's log folder. Commas are removed from every value, so thousands
// separators never split a field.
//
// No failure leaves the log: a log file that cannot be created leaves the
// log unstarted, a write that fails stops it, and the measurement runs on.
#pragma once

#include "framework/FolderUtil.h"
#include "framework/MeasData.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace framework
{
class ILogOwner;
class TCsvWriter;
} // namespace framework

namespace otn
{

class TMeasDataOTN;

// The delay frame counts (whole frames), as the log and the Delay sheet show them.
extern const framework::TCounterItemInfo kTriggerCountItem;

class TMeasLogControl
{
  public:
    // `owner` gives the unit, slot and port of the file names (1, 1, 1 when
    // null); `measData` is not owned and may be null.
    TMeasLogControl(const framework::ILogOwner *owner, const TMeasDataOTN *measData, std::string filePrefix,
                    std::string measName);
    virtual ~TMeasLogControl();
    TMeasLogControl(const TMeasLogControl &) = delete;
    TMeasLogControl &operator=(const TMeasLogControl &) = delete;

    // Opens a new log (one of the same name is overwritten) and writes its
    // header; without a file the log stays unstarted.
    void Start();
    // Writes the footer and closes the log; the file stays for the export.
    void Stop();
    void Restart();
    // A new record: one line of the open log.
    void Update(const TMeasDataOTN &measData);
    // The measurement has ended: stops a log that holds records.
    void NotifyStopped();

    bool CanExport() const;
    // Copies the stopped log to a new unique file of the export folder.
    bool ExportFile();
    int LineCount() const;
    // Not started, or more than 100 KiB free on the volumes of both the log
    // and the export folder.
    bool IsFreeSpace() const;

    const std::string &FilePrefix() const { return FFilePrefix; }
    const std::string &MeasName() const { return FMeasName; }
    bool Started() const { return FStarted; }
    bool HasData() const { return FHasData; }
    const std::string &TmpDir() const { return FTmpDir; }
    const std::string &Directory() const { return FExportDir; }
    const std::string &TmpFileName() const { return FTmpFileName; }
    const std::string &LastFileName() const { return FLastFileName; }
    // The program's "Tmp" folder and the user-data "Log" folder by default.
    void SetTmpDir(const std::string &dir) { FTmpDir = dir; }
    void SetDirectory(const std::string &dir) { FExportDir = dir; }
    // The local time of the time stamps and export names; the system's by
    // default.
    using TClock = std::function<framework::TStampTime()>;
    void SetClock(TClock clock) { FClock = std::move(clock); }

    // "yyyy-mm-ddThh:nn:ss".
    static std::string FormatLogTimeStamp(const framework::TStampTime &t);
    static std::string RemoveCommas(const std::string &text);

  protected:
    virtual void WriteHeader(framework::TCsvWriter &csv, const TMeasDataOTN *measData) = 0;
    virtual void WriteRecord(framework::TCsvWriter &csv, const TMeasDataOTN &measData) = 0;
    virtual void WriteFooter(framework::TCsvWriter &csv, const TMeasDataOTN *measData) = 0;

    // A value field, its commas removed.
    static void WriteValue(framework::TCsvWriter &csv, const std::string &text);
    // The time stamp of the latest record, else now.
    std::string TimeStamp() const;
    std::string Now() const;

  private:
    std::string MakeTmpFileName() const;
    std::string MakeExportFileName() const;
    // Runs a write on the open log; a failed one closes the log unfinished.
    template <typename Write> void Guarded(Write &&write);

    const framework::ILogOwner *FOwner;
    std::string FFilePrefix;
    std::string FMeasName;
    const TMeasDataOTN *FMeasData;
    bool FStarted = false;
    bool FHasData = false;
    std::string FTmpDir;
    std::string FExportDir;
    std::string FTmpFileName;
    std::string FLastFileName;
    std::unique_ptr<framework::TCsvWriter> FFile;
    std::string FLastTimeStamp;
    TClock FClock;
};

// "Delay" / "DELAY": the delay times of PM and TCM1-TCM6 in microseconds.
class TMeasLogControl_Delay : public TMeasLogControl
{
  public:
    TMeasLogControl_Delay(const framework::ILogOwner *owner, const TMeasDataOTN *measData);
    ~TMeasLogControl_Delay() override;

  protected:
    void WriteHeader(framework::TCsvWriter &csv, const TMeasDataOTN *measData) override;
    void WriteRecord(framework::TCsvWriter &csv, const TMeasDataOTN &measData) override;
    void WriteFooter(framework::TCsvWriter &csv, const TMeasDataOTN *measData) override;
};

// "APS" / "APS": the switching times in milliseconds against the threshold.
class TMeasLogControl_APS : public TMeasLogControl
{
  public:
    TMeasLogControl_APS(const framework::ILogOwner *owner, const TMeasDataOTN *measData);
    ~TMeasLogControl_APS() override;

  protected:
    void WriteHeader(framework::TCsvWriter &csv, const TMeasDataOTN *measData) override;
    void WriteRecord(framework::TCsvWriter &csv, const TMeasDataOTN &measData) override;
    void WriteFooter(framework::TCsvWriter &csv, const TMeasDataOTN *measData) override;
};

} // namespace otn
