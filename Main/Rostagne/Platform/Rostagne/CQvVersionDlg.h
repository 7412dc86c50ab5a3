// The Version dialog of the system menu: installer version, serial number
// and running time of the tester, read each time it opens.
#pragma once

#include "CQvDialog.h"

#include <QString>

class CQvPanelButton;
class QLabel;

enum : uint32_t {
    IDD_VERSION = 301,
    IDC_VERSION_INSTALLER = 1066,
    IDC_VERSION_SERIAL = 1067,
    IDC_VERSION_RUNNING = 1068,
};

class CQvVersionDlg : public CQvDialog
{
  public:
    explicit CQvVersionDlg(QWidget *parent);
    ~CQvVersionDlg() override;

    // The three value fields (filled when the dialog initialises).
    QLabel *InstallerField() const { return m_installer; }
    QLabel *SerialField() const { return m_serial; }
    QLabel *RunningField() const { return m_running; }
    CQvPanelButton *OkButton() const { return m_ok; }

    // The values as the dialog reads them from the installed files.
    static QString ReadInstallerVersion();
    static QString ReadSerialNumber();
    static QString ReadRunningTime();

  protected:
    void OnInitDialog() override;

  private:
    QLabel *m_installer = nullptr;
    QLabel *m_serial = nullptr;
    QLabel *m_running = nullptr;
    CQvPanelButton *m_ok = nullptr;
};

// The system menu's Version entry: the dialog without a parent, modal.
void ShowVersionDialog();
