/*
 * Implements the two dialogs that choose what is written to the log and to the operation log. Both
 * share a base that lays out a scrolled pane with a condition box on top, followed by a stack of
 * category frames whose toggles stand for the single items. RegisterItems ties a dialog to its
 * control and fills the frames, InitControls shows the control's current condition, and
 * ApplySettings writes the condition and the toggles back. The log dialog also keeps a local
 * parameter set with links to its widgets, so edits reach the control only on ApplySettings.
 */
#include "framework/ui/LogSetting.h"

#include "framework/AppBase.h"
#include "framework/CommonRemote.h"
#include "framework/FolderUtil.h"
#include "framework/OpelogCtrl.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

namespace framework
{

namespace
{

// Both dialogs: the scrolled content left of the buttons.
constexpr int kButtonLeft = 800;
constexpr int kPaneClientWidth = 776;
constexpr int kBarWidth = 48;

constexpr std::uint16_t kParamTiming = 1;
constexpr std::uint16_t kParamPrefix = 2;
constexpr int kPrefixMaxLength = 256;

const TLogDialogBase::TLook kLogLook{"Form_LogSetting", "Log", {904, 533}, {712, 129}};
const TLogDialogBase::TLook kOpelogLook{"Form_OpelogSetting", "Operation Log Select", {901, 533}, {397, 57}};

QLabel *MakeLabel(QWidget *parent, const char *name, const char *caption, int left, int top, bool bold)
{
    auto *l = new QLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    l->move(left, top);
    // Measured after the font is set, because bold text needs more width.
    l->adjustSize();
    return l;
}

ui::TQvPanelButton *MakeButton(QWidget *parent, const char *name, const char *caption,
                               ui::TQvPanelButtonStyle style, const QRect &place)
{
    auto *b = new ui::TQvPanelButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->SetStyle(style);
    b->setGeometry(place);
    return b;
}

// Without an owner form the message goes out with no channel; without an application object
// nothing is shown.
void ShowParameterError(const TForm_DialogBase &form, const EParameterError &e)
{
    if (AppInstance != nullptr)
        AppInstance->ShowErrorMessage(form.OwnerForm() != nullptr ? &form.OwnerForm()->Channel() : nullptr,
                                      e.Message());
}

} // namespace

// ------------------------------------------------------------------ helpers

const std::vector<TLogTimingChoice> &LogTimingChoices()
{
    // The position in this list is the row number shown in the dialog. FindLogTimingChoice returns
    // it and ApplySettings turns it back into a timing and interval, so captions and values must
    // stay in the same entry.
    static const std::vector<TLogTimingChoice> kChoices = {
        {"Every 1s", ltPeriodic, 1},
        {"Every 10s", ltPeriodic, 10},
        {"Every 1min", ltPeriodic, 60},
        {"Whenever an error occurs", ltError, 1},
    };
    return kChoices;
}

// Timing and interval must both match: periodic with 10 gives row 1, while periodic with 30 gives
// -1, which the dialog shows as no selection.
int FindLogTimingChoice(const TLogCondition &cond)
{
    const auto &choices = LogTimingChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].Timing == cond.Timing && choices[i].Interval == cond.Interval)
            return static_cast<int>(i);
    return -1;
}

// Works on its own copy and returns whatever text IsValidFileNameText leaves in it, so the
// caller's string is untouched.
std::string FilePrefixText(std::string text)
{
    IsValidFileNameText(text, 0);
    return text;
}

// --------------------------------------------------------- TLogCategoryList

TLogCategoryList::TLogCategoryList(QWidget &pane, QWidget &above) : FPane(pane), FAbove(above) {}

// Case does not count, so "Optical" and "OPTICAL" share one frame, which keeps the spelling that
// came first. Returns null when there is no such frame.
TFrame_LogSettingCategory *TLogCategoryList::Find(const std::string &category) const
{
    const QString wanted = QString::fromStdString(category);
    for (TFrame_LogSettingCategory *f : FCategories)
        if (QString::fromStdString(f->Category()).compare(wanted, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TFrame_LogSettingCategory &TLogCategoryList::FrameOf(const std::string &category)
{
    if (TFrame_LogSettingCategory *f = Find(category))
        return *f;
    // The pane becomes the parent and owns the frame; FCategories only points to it.
    auto *f = new TFrame_LogSettingCategory(&FPane);
    // Every frame gives itself the same object name in its constructor; clearing it avoids several
    // children with one name.
    f->setObjectName(QString());
    f->SetCategory(category);
    f->SetOnCtrlEnter(FOnCtrlEnter);
    // Bottom() is read before the frame joins the list, so it still means the end of the previous
    // one.
    f->move(FAbove.x(), Bottom());
    f->show();
    FCategories.push_back(f);
    return *f;
}

// Creates one toggle for each item the provider lists, in the provider's order, and asks the
// callback for its starting state. Without a provider the list stays as it is.
void TLogCategoryList::AddItems(TMeasDataProvider *data, const TIsEnabled &enabled)
{
    if (data == nullptr)
        return;
    std::vector<TItemQueryInfo> infos;
    data->EnumItemInfo(kAllMeasDataTypes, infos);
    // Items flagged as not loggable, and items without a category to be filed under, get no
    // toggle.
    for (const TItemQueryInfo &info : infos) {
        if (info.Flags.Contains(ciNoLog) || info.Category.empty())
            continue;
        FrameOf(info.Category)
            .AddItem(info.Name, info.Info.DataType, info.ID, enabled(info.Info.DataType, info.ID));
        // Categories may arrive mixed, so an item can add a row to a frame in the middle of the
        // stack. The fourth item of a category grows its frame from 113 to 162 pixels, and the
        // frames below must move down by 49.
        Place();
    }
}

// With no frames yet, the stack ends at the lower edge of the widget above it, which is where the
// first frame goes.
int TLogCategoryList::Bottom() const
{
    const QWidget &last = FCategories.empty() ? FAbove : *FCategories.back();
    return last.y() + last.height();
}

void TLogCategoryList::Place()
{
    // Stacked at the top, each as wide as the pane inside its border.
    const QMargins border = FPane.contentsMargins();
    const int width = FPane.width() - border.left() - border.right();
    // The running top starts below the condition box and grows by each frame's own height, so the
    // frames neither overlap nor leave gaps.
    int top = FAbove.y() + FAbove.height();
    for (TFrame_LogSettingCategory *f : FCategories) {
        f->setGeometry(border.left(), top, width, f->height());
        top += f->height();
    }
}

void TLogCategoryList::ForEachItem(const TVisit &visit) const
{
    for (const TFrame_LogSettingCategory *f : FCategories)
        for (int i = 0; i < f->GetCount(); ++i) {
            // Starting values only; GetItem overwrites all three whenever it returns true.
            TMeasDataType type = mdCounter;
            std::int32_t id = 0;
            bool checked = false;
            if (f->GetItem(i, type, id, checked))
                visit(type, id, checked);
        }
}

void TLogCategoryList::EnableAll(bool flag)
{
    // No scrolling here, or each frame in turn would pull the pane to itself.
    for (TFrame_LogSettingCategory *f : FCategories)
        f->EnableAll(flag, false);
}

// ----------------------------------------------------------- TLogDialogBase

TLogDialogBase::TLogDialogBase(TForm_App &owner, const TLook &look) : TForm_ScrollBase(owner)
{
    Build(look);
}

TLogDialogBase::TLogDialogBase(QWidget *owner, const TLook &look) : TForm_ScrollBase(owner)
{
    Build(look);
}

// Runs from both constructors before the derived dialog's FormCreate, which needs the condition
// box made here.
void TLogDialogBase::Build(const TLook &look)
{
    setObjectName(QString::fromLatin1(look.Name));
    setWindowTitle(QString::fromLatin1(look.Caption));
    resize(look.Size);
    for (ui::TQvPanelButton *b : {CmdOK(), CmdApply(), CmdCancel()})
        b->move(kButtonLeft, b->y());
    const int hscroll = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Keeps the window from shrinking so far that the Cancel button is cut off.
    setMinimumSize(look.Size.width(), CmdCancel()->y() + CmdCancel()->height() + hscroll);

    QWidget *inner = PaneInner();
    inner->resize(kPaneClientWidth - kBarWidth, inner->height());
    FGrpCondition = new QGroupBox(inner);
    FGrpCondition->setObjectName("GrpCondition");
    FGrpCondition->setFlat(true);
    FGrpCondition->setGeometry(QRect(QPoint(kInnerBorder, kInnerBorder), look.Condition));
    // The list keeps references to the pane and the box, so both must exist first and outlive it.
    FCategories = std::make_unique<TLogCategoryList>(*inner, *FGrpCondition);
    // Set before any item is added, because a frame receives the handler when it is created.
    FCategories->SetOnCtrlEnter([this](QWidget *sender) { OnCtrlEnter(sender); });
    PlaceWidePanes();
}

// The base lays its panes out for its own width; these dialogs' panes are
// wider.
void TLogDialogBase::PlaceWidePanes()
{
    const int h = height();
    PaneClient()->setGeometry(0, 0, kPaneClientWidth, h);
    PaneScroll()->setGeometry(0, 0, kPaneClientWidth, h);
    // The bar takes the right-hand 48 pixels of the pane, from x = 728 to 776.
    SbVert()->setGeometry(kPaneClientWidth - kBarWidth, 0, kBarWidth, h);
}

// The content as wide as the visible part less the bar and as high as the
// frames.
void TLogDialogBase::FitContent()
{
    // The order matters: Place() reads the pane's width, Bottom() depends on where Place() put the
    // frames, and the scroll range depends on the final height.
    QWidget *inner = PaneInner();
    inner->resize(PaneScroll()->width() - SbVert()->width(), inner->height());
    FCategories->Place();
    inner->resize(inner->width(), FCategories->Bottom() + kInnerBorder);
    UpdateScrollRange();
}

void TLogDialogBase::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, since its own layout would otherwise overwrite the wider panes.
    TForm_ScrollBase::resizeEvent(event);
    PlaceWidePanes();
}

// --------------------------------------------------------- TForm_LogSetting

TForm_LogSetting::TForm_LogSetting(TForm_App &owner) : TLogDialogBase(owner, kLogLook)
{
    FormCreate();
}

TForm_LogSetting::TForm_LogSetting(QWidget *owner) : TLogDialogBase(owner, kLogLook)
{
    FormCreate();
}

TForm_LogSetting::~TForm_LogSetting()
{
    // The links go before the parameters they show.
    FLinks.reset();
}

void TForm_LogSetting::FormCreate()
{
    FLocalParams = std::make_unique<TParamMgr>(true);
    FLinks = std::make_unique<ui::TParamLinkMgr>(this);
    FLinks->SetOnChange([this](ui::TParamLink &link) { OnLinkChange(link); });

    PaneInner()->resize(PaneInner()->width(), 161);
    QGroupBox *group = GrpCondition();
    MakeLabel(group, "LblCondition", "Condition", 8, 8, true);
    MakeLabel(group, "LblTiming", "Timing", 16, 48, false);
    FBtnTiming =
        MakeButton(group, "BtnTiming", "Whenever an error occurs", ui::btSelect, QRect(112, 40, 233, 35));
    MakeLabel(group, "LblPrefix", "File Prefix", 368, 48, false);
    FEditPrefix = new QLineEdit(group);
    FEditPrefix->setObjectName("EditPrefix");
    // Typing into the field is off; InitControls links it to the prefix parameter.
    FEditPrefix->setReadOnly(true);
    FEditPrefix->setGeometry(472, 40, 233, 35);
    FBtnOpenFolder = MakeButton(group, "BtnOpenFolder", "Open Folder", ui::btNormal, QRect(472, 86, 233, 35));
    FBtnEnableAll = MakeButton(group, "BtnEnableAll", "All Items On", ui::btNormal, QRect(16, 86, 145, 35));
    FBtnDisableAll =
        MakeButton(group, "BtnDisableAll", "All Items Off", ui::btNormal, QRect(176, 86, 145, 35));
    connect(FBtnOpenFolder, &ui::TQvButtonBase::OnClick, this, [this] { BtnOpenFolderClick(); });
    connect(FBtnEnableAll, &ui::TQvButtonBase::OnClick, this, [this] { BtnEnableAllClick(); });
    connect(FBtnDisableAll, &ui::TQvButtonBase::OnClick, this, [this] { BtnDisableAllClick(); });
}

// The dialog keeps a pointer to the control, which must outlive it. Call this before InitControls,
// or that shows a default condition instead of the control's.
void TForm_LogSetting::RegisterItems(TLogControl &log_ctrl, TMeasDataProvider *meas_data)
{
    FLogControl = &log_ctrl;
    FillCategories(log_ctrl, meas_data);
}

// Can be called again: it rebuilds the local parameters and links from the condition in the slNext
// slot, the one ApplySettings writes back. Edits not yet applied are dropped.
void TForm_LogSetting::InitControls()
{
    const TLogCondition cond = FLogControl != nullptr ? FLogControl->GetCondition(slNext) : TLogCondition{};
    // The links refer to the old parameters, so they must go before the set is replaced.
    FLinks->Clear();
    FLocalParams = std::make_unique<TParamMgr>(true);
    std::vector<std::string> captions;
    for (const TLogTimingChoice &c : LogTimingChoices())
        captions.emplace_back(c.Caption);
    // No row selected when the condition matches none.
    FParam_Timing = FLocalParams->Add(std::make_unique<TListParameter>(kParamTiming, "Log Timing", captions,
                                                                       FindLogTimingChoice(cond), 1, 0));
    FParam_Prefix = FLocalParams->Add(
        std::make_unique<TStringParameter>(kParamPrefix, "Log File Prefix", "Log", kPrefixMaxLength, 0));
    FParam_Prefix->SetValue(cond.FilePrefix);

    // The timing is stored by hand: without a row chosen it keeps the
    // condition's timing.
    ui::TParamLink &timing = FLinks->Add(std::make_unique<ui::TParamLink_List>(*FParam_Timing, *FBtnTiming));
    timing.SetFlags(ui::lfNoAutoSave);
    FLinks->AddLink(*FParam_Prefix, *FEditPrefix);
    timing.ShowValue();
    FLinks->ShowValues();
}

// Reacts only to the prefix: the text is passed through FilePrefixText and shown again, so the
// user sees what will be stored. Before InitControls has run there is no prefix parameter and
// nothing happens.
void TForm_LogSetting::OnLinkChange(ui::TParamLink &link)
{
    if (FParam_Prefix == nullptr || &link.Parameter() != FParam_Prefix)
        return;
    // The cast relies on AddLink making a string link for the line edit.
    auto &prefix = static_cast<ui::TParamLink_Str &>(link);
    prefix.SetCurrentValue(FilePrefixText(prefix.CurrentValue()));
    prefix.Update();
}

bool TForm_LogSetting::StoreValues()
{
    // InitControls has not run, so there is nothing to save, which counts as success.
    if (FParam_Timing == nullptr)
        return true;
    FLinks->SaveValues();
    auto *timing = static_cast<ui::TParamLink_List *>(FLinks->FindFromID(kParamTiming));
    // A current value of -1 means no row is chosen; saving is skipped then.
    if (timing != nullptr && timing->CurrentValue() >= 0)
        timing->SaveValue();
    return true;
}

// Saves the widgets into the local parameters first and touches the control only if that succeeds.
// A rejected value is reported and returns false, with the control's condition and items
// unchanged.
bool TForm_LogSetting::ApplySettings()
{
    try {
        if (!StoreValues())
            return false;
    } catch (const EParameterError &e) {
        ShowParameterError(*this, e);
        return false;
    }
    // The prefix parameter is created together with the timing one, so this check covers both.
    if (FLogControl == nullptr || FParam_Timing == nullptr)
        return true;
    // Starts from the existing condition, so fields this dialog does not show keep their values.
    TLogCondition cond = FLogControl->GetCondition(slNext);
    const auto &choices = LogTimingChoices();
    const int row = FParam_Timing->SelectedIndex();
    // Row 1 gives periodic with interval 10; with no row chosen, -1 fails the test and the old
    // timing remains.
    if (row >= 0 && row < static_cast<int>(choices.size())) {
        cond.Timing = choices[static_cast<std::size_t>(row)].Timing;
        cond.Interval = choices[static_cast<std::size_t>(row)].Interval;
    }
    cond.FilePrefix = FParam_Prefix->Value();
    FLogControl->SetCondition(cond, slNext);
    StoreItems(*FLogControl);
    // The entry needs a channel, which only an owner form provides; without one the settings still
    // take effect.
    if (TForm_App *form = OwnerForm())
        WriteLogSettingsToOpelog(form->Channel(), *FLogControl);
    // These come last, when the condition and the item states are both in the control.
    FLogControl->NotifyChange();
    FLogControl->Restart();
    return true;
}

void TForm_LogSetting::BtnOpenFolderClick()
{
    if (FLogControl != nullptr)
        OpenFolder(FLogControl->Directory());
}

// Only flips the toggles; the control learns of it in ApplySettings.
void TForm_LogSetting::BtnEnableAllClick()
{
    CategoryList().EnableAll(true);
}

void TForm_LogSetting::BtnDisableAllClick()
{
    CategoryList().EnableAll(false);
}

// ------------------------------------------------------ TForm_OpelogSetting

TForm_OpelogSetting::TForm_OpelogSetting(TForm_App &owner) : TLogDialogBase(owner, kOpelogLook)
{
    FormCreate();
}

TForm_OpelogSetting::TForm_OpelogSetting(QWidget *owner) : TLogDialogBase(owner, kOpelogLook)
{
    FormCreate();
}

TForm_OpelogSetting::~TForm_OpelogSetting() = default;

void TForm_OpelogSetting::FormCreate()
{
    QGroupBox *group = GrpCondition();
    MakeLabel(group, "LblCounter", "Counter", 8, 19, true);
    FBtnCounterElapsed =
        MakeButton(group, "BtnCounterElapsed", "Elapsed Time", ui::btToggle, QRect(112, 11, 145, 35));
}

// As in the log dialog, the control is kept by pointer and must be set before InitControls can
// show its state.
void TForm_OpelogSetting::RegisterItems(TOpelogControl &log_ctrl, TMeasDataProvider *meas_data)
{
    FLogControl = &log_ctrl;
    FillCategories(log_ctrl, meas_data);
}

void TForm_OpelogSetting::InitControls()
{
    if (FLogControl != nullptr)
        FBtnCounterElapsed->SetChecked(FLogControl->Condition.EnableElapsedTime);
}

// Writes straight into the control's condition, with no local parameters in between and no restart
// afterwards. Without a control it still reports success.
bool TForm_OpelogSetting::ApplySettings()
{
    if (!StoreValues())
        return false;
    if (FLogControl == nullptr)
        return true;
    FLogControl->Condition.EnableElapsedTime = FBtnCounterElapsed->Checked();
    StoreItems(*FLogControl);
    return true;
}

// -------------------------------------------------------- TLogDialogFactory

std::unique_ptr<ILogSettingDialog> TLogDialogFactory::CreateLogSetting(TForm_App &owner)
{
    // The caller owns the new dialog, which has no log control until RegisterItems is called.
    return std::make_unique<TForm_LogSetting>(owner);
}

std::unique_ptr<IOpelogSettingDialog> TLogDialogFactory::CreateOpelogSetting(TForm_App &owner)
{
    return std::make_unique<TForm_OpelogSetting>(owner);
}

} // namespace framework
