// The main menu "Setup Utility for Orvelin": the functions, each a modal
// form. Its start-up runs the single-instance check and reads the settings
// file; when either fails the form is never shown and the program ends.
#pragma once

#include "RemoteSettings.h"

#include "port/sync.h"

#include <QDialog>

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
    QPushButton *TransceiverButton; // with the hardware functions, later
    QPushButton *HardwareButton;
    QPushButton *RunningTimerButton;
    QPushButton *WriteBtn;
    QProgressBar *ProgressBar1;

    void OpenRemote();

  private:
    SetupState &state_;
};

} // namespace delvoran
