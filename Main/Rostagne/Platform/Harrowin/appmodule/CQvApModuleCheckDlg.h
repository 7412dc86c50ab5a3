// The module check dialog: a warning that lists modules whose installed
// software or FPGA does not match this release, one row per entry.
#pragma once

#include "CQvApAppModuleMng.h"
#include "CQvDialog.h"

#include <QImage>
#include <QTreeWidget>

#include <string>
#include <vector>

class CQvPanelButton;

enum : uint32_t {
    IDD_MODULE_CHECK = 4017,
    IDB_MODULE_CHECK_IMAGES = 4018,
    IDC_MODULE_CHECK_LIST = 4083,
};

// The columns of the list, left to right.
enum : int {
    QVMC_COLUMN_MODULE,
    QVMC_COLUMN_EXPECTED,
    QVMC_COLUMN_INSTALLED,
    QVMC_COLUMN_FPGA,
    QVMC_COLUMN_OPTION
};

class CQvApModuleCheckDlg : public CQvDialog
{
  public:
    // titles[i] is the display title of entries[i]'s channel.
    CQvApModuleCheckDlg(const std::vector<QvModuleCheckEntry> &entries,
                        const std::vector<std::string> &titles, QWidget *parent);

    QTreeWidget *List() const { return m_list; }
    CQvPanelButton *OkButton() const { return m_ok; }
    // The image of a flag's cell: image 1 of the image list for a set flag,
    // image 0 for a cleared one (16 x 16, magenta transparent).
    static QImage FlagImage(int32_t flag);

  protected:
    void OnInitDialog() override;

  private:
    QTreeWidget *m_list = nullptr;
    CQvPanelButton *m_ok = nullptr;
};
