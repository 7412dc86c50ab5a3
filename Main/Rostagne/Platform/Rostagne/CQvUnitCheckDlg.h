// The Version Check dialog of the start-up unit version check: one line per
// program whose installed version differs from the expected one, in four
// columns.
#pragma once

#include "CQvDialog.h"

#include <QString>

#include <vector>

class CQvPanelButton;
class QLabel;

enum : uint32_t {
    IDD_UNIT_CHECK = 171,
    IDC_UNIT_CHECK_HEADING = 1029,
    IDC_UNIT_CHECK_PROGRAM = 1034,
    IDC_UNIT_CHECK_EXPECTED = 1035,
    IDC_UNIT_CHECK_INSTALLED = 1036,
    IDC_UNIT_CHECK_UNIT = 1037,
};

// One line of the dialog, in this order.
struct QvUnitCheckRow {
    QString program;
    QString expected;
    QString installed;
    QString unit;
};

class CQvUnitCheckDlg : public CQvDialog
{
  public:
    explicit CQvUnitCheckDlg(QWidget *parent);
    ~CQvUnitCheckDlg() override;

    // The rows the dialog shows; the caller fills them before running it.
    std::vector<QvUnitCheckRow> &Rows() { return m_rows; }
    const std::vector<QvUnitCheckRow> &Rows() const { return m_rows; }

    // The four value fields, one per column.
    QLabel *ProgramField() const { return m_program; }
    QLabel *ExpectedField() const { return m_expected; }
    QLabel *InstalledField() const { return m_installed; }
    QLabel *UnitField() const { return m_unit; }
    CQvPanelButton *OkButton() const { return m_ok; }

  protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent *event) override;

  private:
    std::vector<QvUnitCheckRow> m_rows;
    QLabel *m_program = nullptr;
    QLabel *m_expected = nullptr;
    QLabel *m_installed = nullptr;
    QLabel *m_unit = nullptr;
    CQvPanelButton *m_ok = nullptr;
};
