// The "Delay" sheet: the delay times of PM and TCM1-TCM6 (current, max,
// min, average and five history values) and the delay frame counts of the
// last record, with the delay measurement's controls.
#pragma once

#include "otn/ui/FrmResultMeasRun.h"

#include <QString>

#include <vector>

namespace otn
{

// A column of a delay grid: its title (none: empty) and width in pixels.
struct COLINFO {
    const char *name;
    int width;
};

class TFrame_ResultDelay : public TFrame_ResultMeasRun
{
    Q_OBJECT
  public:
    explicit TFrame_ResultDelay(framework::TForm_App &owner);

    void UpdateData(const TMeasDataOTN &measData) override;

    framework::TResultGrid *GridDelay1 = nullptr;
    framework::TResultGrid *GridDelay2 = nullptr;
    framework::TResultGrid *GridDelay3 = nullptr;
    QLabel *txtMode = nullptr;
    QLabel *txtPeriod = nullptr;

  protected:
    std::unique_ptr<framework::IFormDialog> MakeSettingDialog(framework::TForm_App &owner) override;
    std::uint32_t SettingButtonId() const override;
    TMeasLogControl *Log() const override;
    void BuildGrids() override;

  private:
    // Title rows (two with a caption over the value columns), one row per
    // title, the widths of the columns, alternate rows striped.
    void SetupDelayGrid(framework::TResultGrid *grid, const QString &caption,
                        const std::vector<COLINFO> &columns, const std::vector<const char *> &rows);
    void ResultClear();
};

} // namespace otn
