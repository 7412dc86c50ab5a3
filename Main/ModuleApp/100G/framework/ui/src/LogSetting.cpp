#include "framework/ui/LogSetting.h"

#include "framework/AppBase.h"
#include "framework/CommonRemote.h"
#include "framework/FolderUtil.h"
#include "framework/FormApp.h"
#include "framework/OpelogCtrl.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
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

QGroupBox *MakeGroup(QWidget *parent, const QRect &place)
{
    auto *g = new QGroupBox(parent);
    g->setObjectName("GrpCondition");
    g->setFlat(true);
    g->setGeometry(place);
    return g;
}

// The two dialogs' frame: size, smallest size, buttons, and the content
// pane wider than the base's.
void SetUpForm(TForm_ScrollBase &form, const char *name, const char *caption, int width, int height)
{
    form.setObjectName(QString::fromLatin1(name));
    form.setWindowTitle(QString::fromLatin1(caption));
    form.resize(width, height);
    form.CmdOK()->move(kButtonLeft, form.CmdOK()->y());
    form.CmdApply()->move(kButtonLeft, form.CmdApply()->y());
    form.CmdCancel()->move(kButtonLeft, form.CmdCancel()->y());
    const int hscroll = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    form.setMinimumSize(width, form.CmdCancel()->y() + form.CmdCancel()->height() + hscroll);
    form.PaneInner()->resize(kPaneClientWidth - kBarWidth, form.PaneInner()->height());
}

// The base lays its panes out for its own width; these dialogs' panes are
// wider.
void PlaceWidePanes(TForm_ScrollBase &form)
{
    const int h = form.height();
    form.PaneClient()->setGeometry(0, 0, kPaneClientWidth, h);
    form.PaneScroll()->setGeometry(0, 0, kPaneClientWidth, h);
    form.SbVert()->setGeometry(kPaneClientWidth - kBarWidth, 0, kBarWidth, h);
}

// The content pane as wide as the visible part less the bar and as high as
// the frames.
void FitContent(TForm_ScrollBase &form, TLogCategoryList &categories)
{
    QWidget *inner = form.PaneInner();
    inner->resize(form.PaneScroll()->width() - form.SbVert()->width(), inner->height());
    categories.Place();
    inner->resize(inner->width(), categories.Bottom() + TForm_ScrollBase::kInnerBorder);
    form.UpdateScrollRange();
}

void ShowParameterError(const TForm_DialogBase &form, const EParameterError &e)
{
    if (AppInstance != nullptr)
        AppInstance->ShowErrorMessage(form.OwnerForm(), e.Message());
}

} // namespace

// ------------------------------------------------------------------ helpers

const std::vector<TLogTimingChoice> &LogTimingChoices()
{
    static const std::vector<TLogTimingChoice> kChoices = {
        {"Every 1s", ltPeriodic, 1},
        {"Every 10s", ltPeriodic, 10},
        {"Every 1min", ltPeriodic, 60},
        {"Whenever an error occurs", ltError, 1},
    };
    return kChoices;
}

int FindLogTimingChoice(const TLogCondition &cond)
{
    const auto &choices = LogTimingChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].Timing == cond.Timing && choices[i].Interval == cond.Interval)
            return static_cast<int>(i);
    return -1;
}

std::string FilePrefixText(std::string text)
{
    IsValidFileNameText(text, 0);
    return text;
}

// --------------------------------------------------------- TLogCategoryList

TLogCategoryList::TLogCategoryList(QWidget &pane, QWidget &above) : FPane(pane), FAbove(above) {}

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
    auto *f = new TFrame_LogSettingCategory(&FPane);
    f->setObjectName(QString());
    f->SetCategory(category);
    f->SetOnCtrlEnter(FOnCtrlEnter);
    f->move(FAbove.x(), Bottom());
    f->show();
    FCategories.push_back(f);
    return *f;
}

void TLogCategoryList::AddItems(TMeasDataProvider *data, const TIsEnabled &enabled)
{
    if (data == nullptr)
        return;
    std::vector<TItemQueryInfo> infos;
    data->EnumItemInfo(kAllMeasDataTypes, infos);
    for (const TItemQueryInfo &info : infos) {
        if (info.Flags.Contains(ciNoLog) || info.Category.empty())
            continue;
        FrameOf(info.Category)
            .AddItem(info.Name, info.Info.DataType, info.ID, enabled(info.Info.DataType, info.ID));
        Place();
    }
}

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
            TMeasDataType type = mdCounter;
            std::int32_t id = 0;
            bool checked = false;
            if (f->GetItem(i, type, id, checked))
                visit(type, id, checked);
        }
}

void TLogCategoryList::EnableAll(bool flag)
{
    for (TFrame_LogSettingCategory *f : FCategories)
        f->EnableAll(flag, false);
}

// --------------------------------------------------------- TForm_LogSetting

TForm_LogSetting::TForm_LogSetting(TForm_App &owner) : TForm_ScrollBase(owner)
{
    FormCreate();
}

TForm_LogSetting::TForm_LogSetting(QWidget *owner) : TForm_ScrollBase(owner)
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
    SetUpForm(*this, "Form_LogSetting", "Log", 904, 533);
    FLocalParams = std::make_unique<TParamMgr>(true);
    FLinks = std::make_unique<ui::TParamLinkMgr>(this);
    FLinks->SetOnChange([this](ui::TParamLink &link) { OnLinkChange(link); });

    QWidget *inner = PaneInner();
    inner->resize(inner->width(), 161);
    FGrpCondition = MakeGroup(inner, QRect(kInnerBorder, kInnerBorder, 712, 129));
    MakeLabel(FGrpCondition, "LblCondition", "Condition", 8, 8, true);
    MakeLabel(FGrpCondition, "LblTiming", "Timing", 16, 48, false);
    FBtnTiming = MakeButton(FGrpCondition, "BtnTiming", "Whenever an error occurs", ui::btSelect,
                            QRect(112, 40, 233, 35));
    MakeLabel(FGrpCondition, "LblPrefix", "File Prefix", 368, 48, false);
    FEditPrefix = new QLineEdit(FGrpCondition);
    FEditPrefix->setObjectName("EditPrefix");
    FEditPrefix->setReadOnly(true);
    FEditPrefix->setGeometry(472, 40, 233, 35);
    FBtnOpenFolder =
        MakeButton(FGrpCondition, "BtnOpenFolder", "Open Folder", ui::btNormal, QRect(472, 86, 233, 35));
    FBtnEnableAll =
        MakeButton(FGrpCondition, "BtnEnableAll", "All Items On", ui::btNormal, QRect(16, 86, 145, 35));
    FBtnDisableAll =
        MakeButton(FGrpCondition, "BtnDisableAll", "All Items Off", ui::btNormal, QRect(176, 86, 145, 35));
    connect(FBtnOpenFolder, &ui::TQvButtonBase::OnClick, this, [this] { BtnOpenFolderClick(); });
    connect(FBtnEnableAll, &ui::TQvButtonBase::OnClick, this, [this] { BtnEnableAllClick(); });
    connect(FBtnDisableAll, &ui::TQvButtonBase::OnClick, this, [this] { BtnDisableAllClick(); });

    FCategories = std::make_unique<TLogCategoryList>(*inner, *FGrpCondition);
    FCategories->SetOnCtrlEnter([this](QWidget *sender) { OnCtrlEnter(sender); });
    PlaceWidePanes(*this);
}

void TForm_LogSetting::RegisterItems(TLogControl &log_ctrl, TMeasDataProvider *meas_data)
{
    FLogControl = &log_ctrl;
    FCategories->AddItems(meas_data, [&log_ctrl](TMeasDataType type, std::int32_t id) {
        return log_ctrl.IsItemEnabled(type, id);
    });
    FitContent(*this, *FCategories);
}

void TForm_LogSetting::InitControls()
{
    const TLogCondition cond = FLogControl != nullptr ? FLogControl->GetCondition(slNext) : TLogCondition{};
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

void TForm_LogSetting::OnLinkChange(ui::TParamLink &link)
{
    if (FParam_Prefix == nullptr || &link.Parameter() != FParam_Prefix)
        return;
    auto &prefix = static_cast<ui::TParamLink_Str &>(link);
    prefix.SetCurrentValue(FilePrefixText(prefix.CurrentValue()));
    prefix.Update();
}

bool TForm_LogSetting::StoreValues()
{
    if (FParam_Timing == nullptr)
        return true;
    FLinks->SaveValues();
    auto *timing = static_cast<ui::TParamLink_List *>(FLinks->FindFromID(kParamTiming));
    if (timing != nullptr && timing->CurrentValue() >= 0)
        timing->SaveValue();
    return true;
}

bool TForm_LogSetting::ApplySettings()
{
    try {
        if (!StoreValues())
            return false;
    } catch (const EParameterError &e) {
        ShowParameterError(*this, e);
        return false;
    }
    if (FLogControl == nullptr || FParam_Timing == nullptr)
        return true;
    TLogCondition cond = FLogControl->GetCondition(slNext);
    const auto &choices = LogTimingChoices();
    const int row = FParam_Timing->SelectedIndex();
    if (row >= 0 && row < static_cast<int>(choices.size())) {
        cond.Timing = choices[static_cast<std::size_t>(row)].Timing;
        cond.Interval = choices[static_cast<std::size_t>(row)].Interval;
    }
    cond.FilePrefix = FParam_Prefix->Value();
    FLogControl->SetCondition(cond, slNext);
    FCategories->ForEachItem([this](TMeasDataType type, std::int32_t id, bool checked) {
        FLogControl->EnableItem(type, id, checked);
    });
    if (TForm_App *form = OwnerForm())
        WriteLogSettingsToOpelog(*form, *FLogControl);
    FLogControl->NotifyChange();
    FLogControl->Restart();
    return true;
}

void TForm_LogSetting::BtnOpenFolderClick()
{
    if (FLogControl != nullptr)
        OpenFolder(FLogControl->Directory());
}

void TForm_LogSetting::BtnEnableAllClick()
{
    FCategories->EnableAll(true);
}

void TForm_LogSetting::BtnDisableAllClick()
{
    FCategories->EnableAll(false);
}

void TForm_LogSetting::resizeEvent(QResizeEvent *event)
{
    TForm_ScrollBase::resizeEvent(event);
    PlaceWidePanes(*this);
}

// ------------------------------------------------------ TForm_OpelogSetting

TForm_OpelogSetting::TForm_OpelogSetting(TForm_App &owner) : TForm_ScrollBase(owner)
{
    FormCreate();
}

TForm_OpelogSetting::TForm_OpelogSetting(QWidget *owner) : TForm_ScrollBase(owner)
{
    FormCreate();
}

TForm_OpelogSetting::~TForm_OpelogSetting() = default;

void TForm_OpelogSetting::FormCreate()
{
    SetUpForm(*this, "Form_OpelogSetting", "Operation Log Select", 901, 533);
    QWidget *inner = PaneInner();
    FGrpCondition = MakeGroup(inner, QRect(kInnerBorder, kInnerBorder, 397, 57));
    MakeLabel(FGrpCondition, "LblCounter", "Counter", 8, 19, true);
    FBtnCounterElapsed =
        MakeButton(FGrpCondition, "BtnCounterElapsed", "Elapsed Time", ui::btToggle, QRect(112, 11, 145, 35));
    FCategories = std::make_unique<TLogCategoryList>(*inner, *FGrpCondition);
    FCategories->SetOnCtrlEnter([this](QWidget *sender) { OnCtrlEnter(sender); });
    PlaceWidePanes(*this);
}

void TForm_OpelogSetting::RegisterItems(TOpelogControl &log_ctrl, TMeasDataProvider *meas_data)
{
    FLogControl = &log_ctrl;
    FCategories->AddItems(meas_data, [&log_ctrl](TMeasDataType type, std::int32_t id) {
        return log_ctrl.IsItemEnabled(type, id);
    });
    FitContent(*this, *FCategories);
}

void TForm_OpelogSetting::InitControls()
{
    if (FLogControl != nullptr)
        FBtnCounterElapsed->SetChecked(FLogControl->Condition.EnableElapsedTime);
}

bool TForm_OpelogSetting::ApplySettings()
{
    if (!StoreValues())
        return false;
    if (FLogControl == nullptr)
        return true;
    FLogControl->Condition.EnableElapsedTime = FBtnCounterElapsed->Checked();
    FCategories->ForEachItem([this](TMeasDataType type, std::int32_t id, bool checked) {
        FLogControl->EnableItem(type, id, checked);
    });
    return true;
}

void TForm_OpelogSetting::resizeEvent(QResizeEvent *event)
{
    TForm_ScrollBase::resizeEvent(event);
    PlaceWidePanes(*this);
}

// -------------------------------------------------------- TLogDialogFactory

std::unique_ptr<ILogSettingDialog> TLogDialogFactory::CreateLogSetting(TForm_App &owner)
{
    return std::make_unique<TForm_LogSetting>(owner);
}

std::unique_ptr<IOpelogSettingDialog> TLogDialogFactory::CreateOpelogSetting(TForm_App &owner)
{
    return std::make_unique<TForm_OpelogSetting>(owner);
}

} // namespace framework
