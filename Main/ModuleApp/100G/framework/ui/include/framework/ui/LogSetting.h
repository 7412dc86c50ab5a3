// The channel's log dialogs: "Log" (the measurement log's timing, file
// prefix and items) and "Operation Log Select" (the items of the operation
// log's measurement query and its elapsed time), and the factory the channel
// window makes them with. Both list the items of the measurement data in one
// category frame per category; neither sends a setting group.
#pragma once

#include "framework/LogCtrl.h"
#include "framework/ui/DlgScrollBase.h"
#include "framework/ui/FormInterfaces.h"
#include "framework/ui/ItemButton.h"

#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace framework
{

class TParamMgr;
class TListParameter;
class TStringParameter;
class TOpelogControl;
class TFrame_LogSettingCategory;

namespace ui
{
class TParamLink;
class TParamLinkMgr;
class TQvPanelButton;
} // namespace ui

// The rows of "Log Timing", in order.
struct TLogTimingChoice {
    const char *Caption;
    TLogTiming Timing;
    std::int32_t Interval;
};
const std::vector<TLogTimingChoice> &LogTimingChoices();
// The row whose timing and interval equal the condition's, -1 for none.
int FindLogTimingChoice(const TLogCondition &cond);
// The text without the characters a file name cannot hold: '"', "<", ">",
// "|", "*", "?", ".", "/", ":", "\".
std::string FilePrefixText(std::string text);

// The category frames of a log dialog, filled from the measurement data.
class TLogCategoryList
{
  public:
    // The frames go on `pane`, below `above` and each other.
    TLogCategoryList(QWidget &pane, QWidget &above);

    // One toggle for each item of the data that may be logged and has a
    // category, in the data's order, in the frame of its category (found
    // without regard to case; made when new). `enabled` gives its state.
    using TIsEnabled = std::function<bool(TMeasDataType data_type, std::int32_t item_id)>;
    void AddItems(TMeasDataProvider *data, const TIsEnabled &enabled);
    void SetOnCtrlEnter(TCtrlEnterEvent event) { FOnCtrlEnter = std::move(event); }

    const std::vector<TFrame_LogSettingCategory *> &Frames() const { return FCategories; }
    // The frame with that heading (without regard to case), null when none.
    TFrame_LogSettingCategory *Find(const std::string &category) const;
    // The bottom of the last frame (of `above` without frames).
    int Bottom() const;
    // Every toggle of every frame, with its item.
    using TVisit = std::function<void(TMeasDataType data_type, std::int32_t item_id, bool checked)>;
    void ForEachItem(const TVisit &visit) const;
    void EnableAll(bool flag);
    // Lays the frames out again over the pane's width.
    void Place();

  private:
    TFrame_LogSettingCategory &FrameOf(const std::string &category);

    QWidget &FPane;
    QWidget &FAbove;
    // Children of the pane, which frees them.
    std::vector<TFrame_LogSettingCategory *> FCategories;
    TCtrlEnterEvent FOnCtrlEnter;
};

// What the two dialogs share: their frame, the condition group at the top
// of the content and the category frames below it.
class TLogDialogBase : public TForm_ScrollBase
{
  public:
    // What tells the dialogs apart.
    struct TLook {
        const char *Name;
        const char *Caption;
        QSize Size;
        QSize Condition; // the condition group's size
    };
    const std::vector<TFrame_LogSettingCategory *> &Categories() const { return FCategories->Frames(); }
    QGroupBox *GrpCondition() const { return FGrpCondition; }
    void OnCtrlEnter(QWidget *sender) { ControlEntered(sender); }

  protected:
    TLogDialogBase(TForm_App &owner, const TLook &look);
    TLogDialogBase(QWidget *owner, const TLook &look);

    // One toggle per loggable item of the data, checked as `control` has it
    // enabled; the content then fits the frames.
    template <typename Control> void FillCategories(const Control &control, TMeasDataProvider *data)
    {
        FCategories->AddItems(data, [&control](TMeasDataType type, std::int32_t id) {
            return control.IsItemEnabled(type, id);
        });
        FitContent();
    }
    // Every toggle's state into `control`.
    template <typename Control> void StoreItems(Control &control) const
    {
        FCategories->ForEachItem([&control](TMeasDataType type, std::int32_t id, bool checked) {
            control.EnableItem(type, id, checked);
        });
    }
    TLogCategoryList &CategoryList() const { return *FCategories; }
    void resizeEvent(QResizeEvent *event) override;

  private:
    void Build(const TLook &look);
    void PlaceWidePanes();
    void FitContent();

    QGroupBox *FGrpCondition = nullptr;
    std::unique_ptr<TLogCategoryList> FCategories;
};

class TForm_LogSetting : public TLogDialogBase, public ILogSettingDialog
{
  public:
    explicit TForm_LogSetting(TForm_App &owner);
    explicit TForm_LogSetting(QWidget *owner);
    ~TForm_LogSetting() override;

    void RegisterItems(TLogControl &log_ctrl, TMeasDataProvider *meas_data) override;
    // Stores the values, sets the next condition and items, writes them to
    // the operation log, tells the other applications and restarts the
    // log; sends no setting group.
    bool ApplySettings() override;

    void BtnOpenFolderClick();
    void BtnEnableAllClick();
    void BtnDisableAllClick();

    ui::TQvPanelButton *BtnTiming() const { return FBtnTiming; }
    QLineEdit *EditPrefix() const { return FEditPrefix; }
    ui::TQvPanelButton *BtnOpenFolder() const { return FBtnOpenFolder; }
    ui::TQvPanelButton *BtnEnableAll() const { return FBtnEnableAll; }
    ui::TQvPanelButton *BtnDisableAll() const { return FBtnDisableAll; }
    TListParameter *ParamTiming() const { return FParam_Timing; }
    TStringParameter *ParamPrefix() const { return FParam_Prefix; }
    ui::TParamLinkMgr &Links() const { return *FLinks; }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void OnLinkChange(ui::TParamLink &link);

    TLogControl *FLogControl = nullptr;
    std::unique_ptr<TParamMgr> FLocalParams;
    TListParameter *FParam_Timing = nullptr;
    TStringParameter *FParam_Prefix = nullptr;
    std::unique_ptr<ui::TParamLinkMgr> FLinks;
    ui::TQvPanelButton *FBtnTiming = nullptr;
    QLineEdit *FEditPrefix = nullptr;
    ui::TQvPanelButton *FBtnOpenFolder = nullptr;
    ui::TQvPanelButton *FBtnEnableAll = nullptr;
    ui::TQvPanelButton *FBtnDisableAll = nullptr;
};

class TForm_OpelogSetting : public TLogDialogBase, public IOpelogSettingDialog
{
  public:
    explicit TForm_OpelogSetting(TForm_App &owner);
    explicit TForm_OpelogSetting(QWidget *owner);
    ~TForm_OpelogSetting() override;

    void RegisterItems(TOpelogControl &log_ctrl, TMeasDataProvider *meas_data) override;
    // The elapsed time and every item's state into the operation-log items.
    bool ApplySettings() override;

    ui::TQvPanelButton *BtnCounterElapsed() const { return FBtnCounterElapsed; }

  protected:
    void InitControls() override;
    bool StoreValues() override { return true; }

  private:
    void FormCreate();

    TOpelogControl *FLogControl = nullptr;
    ui::TQvPanelButton *FBtnCounterElapsed = nullptr;
};

// Makes the two dialogs for a channel window (TForm_App::SetDialogFactory).
class TLogDialogFactory : public IDialogFactory
{
  public:
    std::unique_ptr<ILogSettingDialog> CreateLogSetting(TForm_App &owner) override;
    std::unique_ptr<IOpelogSettingDialog> CreateOpelogSetting(TForm_App &owner) override;
};

} // namespace framework
