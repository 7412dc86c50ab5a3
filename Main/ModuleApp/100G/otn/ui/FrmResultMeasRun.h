// What the Delay and APS sheets share: the measurement function they start
// and stop, the setting dialog they open, the log they export, the
// elapsed time and the tab LED (4 while the function runs, else 5).
#pragma once

#include "otn/engine/MeasDataOTN.h"

#include "framework/MeasTypes.h"
#include "framework/ui/ResultBase.h"

#include <QLabel>

#include <memory>

namespace otn
{

class TForm_OTNMain;
class TMeasLogControl;

inline constexpr int kRunLedRunning = 4;
inline constexpr int kRunLedIdle = 5;

// The text an export that failed shows: the file and the reason.
std::string ExportFailedText(const std::string &fileName);

class TFrame_ResultMeasRun : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    TFrame_ResultMeasRun(framework::TForm_App &owner, framework::TMeasFunction function);

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *measData, framework::TMeasControl &measCtrl) override;
    // A new record of the module.
    virtual void UpdateData(const TMeasDataOTN &measData) = 0;

    void btnSettingClick();
    void btnStartClick();
    void btnStopClick();
    void btnExportClick();
    void btnOpenFolderClick();

    framework::ui::TQvPanelButton *btnSetting = nullptr;
    framework::ui::TQvPanelButton *btnStart = nullptr;
    framework::ui::TQvPanelButton *btnStop = nullptr;
    framework::ui::TQvPanelButton *btnExport = nullptr;
    framework::ui::TQvPanelButton *btnOpenFolder = nullptr;
    QLabel *txtElapsed = nullptr;

  protected:
    // The sheet's setting dialog, owned by the window.
    virtual std::unique_ptr<framework::IFormDialog> MakeSettingDialog(framework::TForm_App &owner) = 0;
    virtual std::uint32_t SettingButtonId() const = 0;
    virtual TMeasLogControl *Log() const = 0;
    // The sheet's own grids, built and cleared once.
    virtual void BuildGrids() = 0;
    // A label pair of the condition pane at row `row`: the caption and the value.
    QLabel *AddCondition(const char *name, const char *caption, int row);
    // The top of the area below the control pane (its buttons and its
    // condition rows).
    int GridTop() const;

    TForm_OTNMain *FMainForm = nullptr;
    framework::TMeasFunction FFunction;

  private:
    void Build();
    void UpdateButtons();
    bool Started() const;
    bool FShown = false;
    int FConditionRows = 1; // the elapsed time's row at least
};

} // namespace otn
