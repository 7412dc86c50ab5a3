// The "APS" sheet: the switching time between the start and the stop
// trigger (current, max, min, average and five history values) judged
// against the threshold, with the APS measurement's controls.
#pragma once

#include "otn/ui/FrmResultMeasRun.h"

namespace otn
{

class TFrame_ResultAPS : public TFrame_ResultMeasRun
{
    Q_OBJECT
  public:
    explicit TFrame_ResultAPS(framework::TForm_App &owner);

    void UpdateData(const TMeasDataOTN &measData) override;

    framework::TResultGrid *GridAPS = nullptr;
    QLabel *txtStartTrigger = nullptr;
    QLabel *txtStopTrigger = nullptr;
    QLabel *txtErrorFreePeriod = nullptr;
    QLabel *txtThreshold = nullptr;
    QLabel *txtCount = nullptr;

  protected:
    std::unique_ptr<framework::IFormDialog> MakeSettingDialog(framework::TForm_App &owner) override;
    std::uint32_t SettingButtonId() const override;
    TMeasLogControl *Log() const override;
    void BuildGrids() override;

  private:
    void ResultClear();
};

} // namespace otn
