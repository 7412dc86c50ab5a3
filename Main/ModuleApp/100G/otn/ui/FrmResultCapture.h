// The "Capture" sheet of the OTN channel window: the data of the last OH,
// frame or GMP capture for the capture type the operator chose. The OH page
// shows the 4 x 16 overhead bytes of one captured frame under the labels of
// the capture's layer, the frame page 16 bytes of each row of a captured
// frame from a chosen column, the GMP page the record count and the button
// that opens the capture viewer. The side controls pick the type, send a
// manual trigger, walk through the frames, jump to the trigger frame,
// export the shown type as CSV and open the capture folder. The window
// feeds it every tick (UpdateResult) and when the capture data changed
// (UpdateData); the sheet has no tab LED.
#pragma once

#include "otn/engine/CaptureData.h"

#include "framework/ui/Buttons.h"
#include "framework/ui/ResultBase.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace otn
{

class TForm_OTNMain;
class TFrame_ResultCapture;
class TMeasDataOTN;

// A number with the process's thousands separator.
std::string CountText(std::int64_t value);

// One page of the sheet, for one capture type.
class TResultPage
{
  public:
    explicit TResultPage(TFrame_ResultCapture &parent) : FParent(parent) {}
    virtual ~TResultPage() = default;
    virtual void Initialize() {}
    virtual void UpdateData(const TMeasDataOTN &) {}
    virtual int GetFrameCount() const { return 0; }
    virtual int GetCurrentFrame() const { return 0; }
    virtual void GotoFrame(int) {}
    virtual int GetTriggerFrame() const { return -1; }
    virtual TCaptureCondition GetCondition() const { return {}; }
    // Raises the file's stream error when it cannot be written.
    virtual void ExportData(const std::string &) {}
    QWidget *Widget = nullptr;

  protected:
    TFrame_ResultCapture &FParent;
};

// A label button over the OH grid: the overhead field it stands for.
class TResultPage_OH : public TResultPage
{
  public:
    // A label button over the OH grid: the field it names.
    class TOhButton : public framework::ui::TQvFlatButton
    {
      public:
        using TQvFlatButton::TQvFlatButton;
        POhLabelInfo LabelInfo = nullptr;
    };

    using TResultPage::TResultPage;
    void Initialize() override;
    void UpdateData(const TMeasDataOTN &data) override;
    int GetFrameCount() const override { return FOhData->Count; }
    int GetCurrentFrame() const override { return FCurrentFrame; }
    void GotoFrame(int frame_no) override;
    int GetTriggerFrame() const override { return FOhData->Trigger; }
    TCaptureCondition GetCondition() const override { return FOhData->Cond; }
    void ExportData(const std::string &file_path) override;

    void BuildOhButtons(TMappingLayer layer);
    // A value cell (columns 1..16, grid rows 2, 4, 6, 8) or a label button
    // clicked: the pop-up of the byte or of the whole field.
    void GridOHClickCell(int col, int grid_row);
    void OhButtonClick(const TOhLabelInfo &label);
    TMappingLayer CurrentLayer() const { return FCurrentLayer; }
    const TCaptureDataOH &OhData() const { return *FOhData; }
    const std::vector<TOhButton *> &OhButtons() const { return FOhButtons; }
    framework::TResultGrid *GridOH = nullptr;

  private:
    void ShowBytePopup(const std::string &name, int row, int width, int col);
    void ShowThirdBytePopup(const TOhLabelInfo &label, int col);
    void ShowFtflPopup(const TOhLabelInfo &label, int row, int col);

    TMappingLayer FCurrentLayer = mlOtuH;
    std::unique_ptr<TCaptureDataOH> FOhData = std::make_unique<TCaptureDataOH>();
    int FCurrentFrame = 0;
    std::vector<TOhButton *> FOhButtons;
};

class TResultPage_Frame : public TResultPage
{
  public:
    using TResultPage::TResultPage;
    void Initialize() override;
    void UpdateData(const TMeasDataOTN &data) override;
    int GetFrameCount() const override { return FFrameData.Count; }
    int GetCurrentFrame() const override { return FCurrentFrame; }
    void GotoFrame(int frame_no) override;
    int GetTriggerFrame() const override { return FFrameData.Trigger; }
    TCaptureCondition GetCondition() const override { return FFrameData.Cond; }
    void ExportData(const std::string &file_path) override;

    int CurrentColumn() const { return FCurrentColumn; }
    // The first shown column, kept within 0..4064; the position edit keeps its row.
    void GotoColumn(int column);
    void ShowColumns();
    // The operator's position entry 1..16320.
    void EnterPosition(int entry);

    framework::TResultGrid *GridFrame = nullptr;
    framework::ui::TQvPanelButton *BtnPositionFirst = nullptr;
    framework::ui::TQvPanelButton *BtnPositionPrev = nullptr;
    framework::ui::TQvPanelButton *BtnPositionNext = nullptr;
    framework::ui::TQvPanelButton *BtnPositionLast = nullptr;
    QLineEdit *EditFramePosition = nullptr;

  private:
    TCaptureDataFrame FFrameData;
    int FCurrentFrame = 0;
    int FCurrentColumn = 0;
};

class TResultPage_Gmp : public TResultPage
{
  public:
    using TResultPage::TResultPage;
    void Initialize() override;
    void UpdateData(const TMeasDataOTN &data) override;
    int GetFrameCount() const override { return FGmpData.Count; }
    int GetTriggerFrame() const override { return FGmpData.Trigger; }
    TCaptureCondition GetCondition() const override { return FGmpData.Cond; }
    void ExportData(const std::string &file_path) override;

    QLabel *TxtRecordCount = nullptr;
    framework::ui::TQvPanelButton *btnBrivaneViewer = nullptr;

  private:
    TCaptureDataGmp FGmpData;
};

class TFrame_ResultCapture : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    explicit TFrame_ResultCapture(TForm_OTNMain &owner);
    ~TFrame_ResultCapture() override;

    void OnShow() override;
    bool HasTabLed() const override { return false; }
    int GetSubScreenNo() override { return static_cast<int>(FCaptureType); }
    void UpdateResult(framework::TMeasDataProvider *data, framework::TMeasControl &ctrl) override;
    void UpdateData(const TMeasDataOTN &data);
    void SetTrigger(TCaptureDataType capture_type, bool flag);

    void SetCaptureType(TCaptureDataType type);
    void UpdateSettingText();
    void UpdateFrameControls();
    void SelectFrame(int index);

    // The type chosen in the select window: 3922 takes it, and a change
    // stops the capture function (the stop carries the running type's code).
    void CaptureTypeChosen(int index);
    void BtnCaptureTypeClick();
    // The setting dialog of the shown type, modal, sending group 40.
    void BtnSetupClick();
    void BtnManualTriggerClick();
    void EditFrameClick();
    void BtnExportClick();
    void BtnOpenFolderClick();
    // The folder exports go to (the user's capture folder).
    std::string ExportFolder() const { return CaptureDataFolder(); }

    TForm_OTNMain &MainForm() const { return FMain; }
    TCaptureDataType CaptureType() const { return FCaptureType; }
    TResultPage &Page(TCaptureDataType type) const { return *FResultPage[static_cast<std::size_t>(type)]; }
    TResultPage_OH &OhPage() const { return static_cast<TResultPage_OH &>(Page(cdOH)); }
    TResultPage_Frame &FramePage() const { return static_cast<TResultPage_Frame &>(Page(cdFrame)); }
    TResultPage_Gmp &GmpPage() const { return static_cast<TResultPage_Gmp &>(Page(cdGMP)); }
    bool Triggered(TCaptureDataType type) const { return FTriggered[static_cast<std::size_t>(type)]; }

    // --- The form -------------------------------------------------------------------
    QStackedWidget *Pages = nullptr;
    framework::ui::TQvPanelButton *BtnCaptureType = nullptr;
    framework::ui::TQvPanelButton *BtnSetup = nullptr;
    framework::ui::TQvPanelButton *BtnManualTrigger = nullptr;
    QLabel *TxtSetLayer = nullptr;
    QLabel *TxtSetTrigger = nullptr;
    QWidget *GroupFrame = nullptr;
    QWidget *GroupTrigger = nullptr;
    QLabel *TxtResultLayer = nullptr;
    QLabel *TxtResultTrigger = nullptr;
    framework::ui::TQvPanelButton *BtnFramePrev = nullptr;
    framework::ui::TQvPanelButton *BtnFrameNext = nullptr;
    QLineEdit *EditFrame = nullptr;
    QLabel *TxtFrameCount = nullptr;
    QLabel *TxtTriggerPosition = nullptr;
    framework::ui::TQvPanelButton *BtnJumpTrigger = nullptr;
    framework::ui::TQvPanelButton *BtnExport = nullptr;
    framework::ui::TQvPanelButton *BtnOpenFolder = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Build();
    TCaptureDataType ParameterType() const;

    TForm_OTNMain &FMain;
    TCaptureDataType FCaptureType = cdOH;
    std::array<std::unique_ptr<TResultPage>, kCaptureDataTypeCount> FResultPage;
    std::array<TCaptureCondition, kCaptureDataTypeCount> FCondition;
    std::array<bool, kCaptureDataTypeCount> FTriggered{};
};

} // namespace otn
