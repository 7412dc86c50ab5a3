// The smallest module-application plug-in: the framework's entry points and
// application object with a channel that holds the parameters every
// application shares and reads the shared measurement data, and its window. Capture is
// offered but disabled, so that a refused start can be seen. One panel
// setting button, "Test", opens a setting dialog over three setting groups.
// Its main block is all a plug-in adds.
#include "framework/AppBase.h"
#include "framework/CommControl.h"
#include "framework/CommonParams.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/AppSettingDialog.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/SettingButtons.h"

#include <QCheckBox>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

namespace
{

// Its own group (the skew type, group 2) and the Tx reference clock output
// (group 6), each on a toggle button, then the lane markers' group (15); the
// clock source on a button that opens the manager's select window, whose
// group (42) is sent when the choice changed it. While "Store" is cleared the
// store step refuses.
class TTestDialog : public framework::TForm_DialogBase
{
  public:
    explicit TTestDialog(framework::TForm_App &owner) : TForm_DialogBase(owner)
    {
        setObjectName("Form_TestSetting");
        setWindowTitle("Test");
        int top = 16;
        for (const auto &[name, caption] : kToggles) {
            auto *button = new framework::ui::TQvPanelButton(this);
            button->setObjectName(name);
            button->setText(caption);
            button->SetStyle(framework::ui::btToggle);
            button->setGeometry(16, top, 180, 35);
            top += 48;
        }
        FClock = new framework::ui::TQvPanelButton(this);
        FClock->setObjectName("BtnClockSource");
        FClock->setGeometry(16, top, 180, 35);
        FStore = new QCheckBox("Store", this);
        FStore->setObjectName("ChkStore");
        FStore->setChecked(true);
        FStore->setGeometry(220, 16, 120, 35);
    }

  protected:
    void InitControls() override
    {
        const std::uint16_t ids[] = {framework::ID_SKEW_TYPE, framework::ID_REFCLK_OUTPUT};
        for (std::size_t i = 0; i < std::size(ids); ++i)
            if (framework::TParameter *p = Parameters()->FindFromID(ids[i]))
                ParamLinks().AddLink(*p, *findChild<QWidget *>(kToggles[i].first));
        if (framework::TParameter *p = Parameters()->FindFromID(framework::ID_CLOCK_SOURCE))
            ParamLinks().AddLink(*p, *FClock);
        ParamLinks().ShowValues();
    }

    bool StoreValues() override
    {
        if (!FStore->isChecked())
            return false;
        auto clock = [this] {
            auto *p = dynamic_cast<framework::TListParameter *>(
                Parameters()->FindFromID(framework::ID_CLOCK_SOURCE));
            return p != nullptr ? p->SelectedIndex() : -1;
        };
        const int clockBefore = clock();
        ParamLinks().SaveValues();
        if (clock() != clockBefore)
            AddChangedParameter(framework::ID_CLOCK_SOURCE, false);
        AddChangedParameter(framework::ID_REFCLK_OUTPUT, false);
        AddChangedParameter(framework::ID_LANE_MARKER, false);
        return true;
    }

  private:
    static constexpr std::pair<const char *, const char *> kToggles[] = {{"BtnSkewType", "Skew Type"},
                                                                         {"BtnRefClock", "Ref. Clock"}};
    framework::ui::TQvPanelButton *FClock = nullptr;
    QCheckBox *FStore = nullptr;
};

class TTestChannel : public framework::TChannel
{
  public:
    TTestChannel(HWND parent, HQVCHANNEL channel) : TChannel(parent, channel)
    {
        framework::CreateCommonParameters(Parameters(), ORVELIN_APP_STARTUP_MODE);
        MeasControl().Enable(framework::mfCapture, false);
    }
    // Kept on the window's widget, "<id> before" and "<id> after", for the
    // tests that drive the dialog.
    void OnSettingChanged(int32_t id, bool isAfter) override
    {
        auto *form = dynamic_cast<framework::TForm_App *>(View());
        if (QWidget *w = form != nullptr ? form->Widget() : nullptr) {
            QStringList changes = w->property("settingChanges").toStringList();
            changes << QString::number(id) + (isAfter ? " after" : " before");
            w->setProperty("settingChanges", changes);
        }
    }
    // The channel owns the object it is handed; the same one comes back each tick.
    framework::TMeasDataProvider *FetchMeasData() override
    {
        if (FData == nullptr)
            FData = new framework::TMeasDataProvider;
        FData->ReadData(CommControl(), MeasControl().StartedFunctions());
        FData->UpdateStatus(MeasControl());
        return FData;
    }

  private:
    framework::TMeasDataProvider *FData = nullptr;
};

class TTestForm : public framework::TForm_App
{
  public:
    explicit TTestForm(framework::TChannel &channel) : TForm_App(channel)
    {
        AddSettingButton(2, "Test",
                         [](framework::TForm_App &owner) -> std::unique_ptr<framework::IFormDialog> {
                             return std::make_unique<TTestDialog>(owner);
                         });
    }
};

struct MainBlock {
    MainBlock()
    {
        framework::AppInstance =
            new framework::TAppBase(ORVELIN_APP_ID, ORVELIN_APP_TITLE, ORVELIN_APP_STARTUP_MODE);
        framework::AppInstance->SetDefaultFileExtension(ORVELIN_APP_FILE_EXTENSION);
        framework::ui::UsePanelSettingButtons();
        framework::AppInstance->DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
            return std::unique_ptr<framework::TChannel>(std::make_unique<TTestChannel>(parent, channel));
        };
        framework::AppInstance->DefaultFormClass = framework::FormClass<TTestForm>();
    }
} mainBlock;

} // namespace
