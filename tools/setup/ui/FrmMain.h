// The main menu "Setup Utility for Orvelin": the functions, each a modal
// form, and "Write", which writes the edited unit data into the unit and
// waits for it to restart. Its start-up reads the unit's data (a failure
// ends the program at once), then runs the single-instance check and reads
// the settings file; when either fails the form is never shown and the
// program ends.
#pragma once

#include "RemoteSettings.h"

#include "port/sync.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class QPushButton;
class QProgressBar;

namespace delvoran
{

// Holds the utility's instance lock in `lock`; when another instance holds
// it shows "0x00060" and gives false. A failure of the lock is logged.
bool bAppPreExecute(std::optional<port::InstanceLock> &lock);
inline constexpr const char *kInstanceName = "DelvoranMutex";

class FrmMain : public QDialog
{
    Q_OBJECT
  public:
    explicit FrmMain(SetupState &state, QWidget *parent = nullptr);
    // The start-up; false when the form must close.
    bool Load(std::optional<port::InstanceLock> &lock);

    QPushButton *RemoteButton;
    QPushButton *TransceiverButton;
    QPushButton *HardwareButton;
    QPushButton *RunningTimerButton;
    QPushButton *WriteBtn;
    QProgressBar *ProgressBar1;

    void OpenRemote();
    void OpenTransceiver();
    void OpenHardware(); // behind the maintenance password
    void OpenRunningTimer();

    // "Write": the unit data into the unit (on a worker thread), then ten
    // steps of the step time (the unit restarts meanwhile), then the form
    // closes. Throughout, the event loop runs with the form's input shut out.
    void Write();
    bool Writing() const { return writing_; }
    static constexpr int kWriteSteps = 10;
    static constexpr int kWriteStepMs = 2000;
    void SetWriteStepMs(int ms) { stepMs_ = ms; }

    // Opens a function's form modally (tests put in a runner that drives it).
    using FormRunner = std::function<void(QDialog &form)>;
    void SetFormRunner(FormRunner runner) { runForm_ = std::move(runner); }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

  private:
    void Written(int32_t result);
    void Step();
    void Run(QDialog &form);

    SetupState &state_;
    FormRunner runForm_;
    int stepMs_ = kWriteStepMs;
    bool writing_ = false;
};

} // namespace delvoran
