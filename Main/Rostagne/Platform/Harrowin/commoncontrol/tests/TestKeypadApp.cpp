// A module-application plug-in built from the framework for the cursor
// keypad's end-to-end test: one panel setting button, "Keypad", opens a
// setting dialog with two real-valued edits (precision 3) that the framework
// edits through the manager's cursor keypad window. Storing converts each
// into thousandths in an integer parameter of setting group 58, which is
// sent to the module. Its "Nested" button runs a second setting dialog
// modally, as the stream editor runs from the stream dialog, whose controls
// open every kind of pop-up: the manager's cursor keypad, select window and
// on-screen keyboard, and the framework's own keypad.
#include "framework/AppBase.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/AppSettingDialog.h"
#include "framework/ui/CustomKeypad.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/SettingButtons.h"

#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstdint>
#include <memory>

namespace
{

constexpr std::uint32_t kGroup = 58;
// "Level": 0 to 10, step 0.001. "Narrow": 1.001 to 1.002, step 0.005, whose
// step grid puts every typed value above the maximum.
constexpr std::uint16_t kLevel = 0x7E01, kLevelModule = 0x7E02;
constexpr std::uint16_t kNarrow = 0x7E03, kNarrowModule = 0x7E04;
// The nested dialog's list and text.
constexpr std::uint16_t kChoice = 0x7E05, kLabel = 0x7E06;

std::int64_t Thousandths(const framework::TParamMgr &params, std::uint16_t id)
{
    const auto *p = dynamic_cast<const framework::TRealParameter *>(params.FindFromID(id));
    return p != nullptr ? std::llround(p->Value() * 1000.0) : 0;
}

// Run modally from the first dialog: "EdtLevel" (the manager's cursor
// keypad), "BtnChoice" (its select window), "EdtLabel" (its keyboard) and
// "BtnOwnKeypad" (the framework's keypad, whose value it shows in
// "EdtOwnKeypad").
class TNestedDialog : public framework::TForm_DialogBase
{
  public:
    explicit TNestedDialog(QWidget *owner) : TForm_DialogBase(owner)
    {
        setObjectName("Form_NestedSetting");
        setWindowTitle("Nested");
        FLevel = new QLineEdit(this);
        FLevel->setObjectName("EdtLevel");
        FLevel->setGeometry(16, 16, 180, 35);
        FChoice = new QPushButton(this);
        FChoice->setObjectName("BtnChoice");
        FChoice->setGeometry(16, 64, 180, 35);
        FLabel = new QLineEdit(this);
        FLabel->setObjectName("EdtLabel");
        FLabel->setGeometry(16, 112, 180, 35);
        auto *own = new QPushButton(QStringLiteral("Own keypad"), this);
        own->setObjectName("BtnOwnKeypad");
        own->setGeometry(216, 16, 180, 35);
        FOwnValue = new QLineEdit(this);
        FOwnValue->setObjectName("EdtOwnKeypad");
        FOwnValue->setReadOnly(true);
        FOwnValue->setGeometry(216, 64, 180, 35);
        connect(own, &QPushButton::clicked, this, [this] { OwnKeypadClick(); });
    }

  protected:
    void InitControls() override
    {
        ParamLinks().AddLink(*Parameters()->FindFromID(kLevel), *FLevel);
        ParamLinks().AddLink(*Parameters()->FindFromID(kChoice), *FChoice);
        ParamLinks().AddLink(*Parameters()->FindFromID(kLabel), *FLabel);
        ParamLinks().ShowValues();
    }

  private:
    void OwnKeypadClick()
    {
        framework::TRealParameter level(0, "Own Level", 0.0, 0.0, 1000.0, 1, framework::pfNoSet);
        level.SetStepValue(0.1);
        double value = FOwnKeypadValue;
        if (framework::ui::EditRealWithKeypad(this, level, value, nullptr, nullptr))
            FOwnKeypadValue = value;
        FOwnValue->setText(QString::number(FOwnKeypadValue, 'f', 1));
    }

    QLineEdit *FLevel = nullptr;
    QPushButton *FChoice = nullptr;
    QLineEdit *FLabel = nullptr;
    QLineEdit *FOwnValue = nullptr;
    double FOwnKeypadValue = 0.0;
};

class TKeypadDialog : public framework::TForm_DialogBase
{
  public:
    explicit TKeypadDialog(framework::TForm_App &owner) : TForm_DialogBase(owner)
    {
        setObjectName("Form_KeypadSetting");
        setWindowTitle("Keypad");
        FLevel = new QLineEdit(this);
        FLevel->setObjectName("EdtLevel");
        FLevel->setGeometry(16, 16, 180, 35);
        FNarrow = new QLineEdit(this);
        FNarrow->setObjectName("EdtNarrow");
        FNarrow->setGeometry(16, 64, 180, 35);
        auto *nested = new QPushButton(QStringLiteral("Nested"), this);
        nested->setObjectName("BtnNested");
        nested->setGeometry(16, 112, 180, 35);
        connect(nested, &QPushButton::clicked, this, [this] {
            TNestedDialog dialog(this);
            dialog.SetParameters(*Parameters());
            dialog.ShowModal();
        });
    }

  protected:
    void InitControls() override
    {
        ParamLinks().AddLink(*Parameters()->FindFromID(kLevel), *FLevel);
        ParamLinks().AddLink(*Parameters()->FindFromID(kNarrow), *FNarrow);
        ParamLinks().ShowValues();
    }

    bool StoreValues() override
    {
        ParamLinks().SaveValues();
        for (auto [real, module] : {std::pair{kLevel, kLevelModule}, std::pair{kNarrow, kNarrowModule}})
            if (auto *p = dynamic_cast<framework::TIntParameter *>(Parameters()->FindFromID(module)))
                p->SetValue(Thousandths(*Parameters(), real));
        AddChangedParameter(kLevelModule, false);
        return true;
    }

  private:
    QLineEdit *FLevel = nullptr;
    QLineEdit *FNarrow = nullptr;
};

class TKeypadChannel : public framework::TChannel
{
  public:
    TKeypadChannel(HWND parent, HQVCHANNEL channel) : TChannel(parent, channel)
    {
        framework::CreateCommonParameters(Parameters(), ORVELIN_APP_STARTUP_MODE);
        auto *level = Parameters().Add(std::make_unique<framework::TRealParameter>(
            kLevel, "Level", 0.0, 0.0, 10.0, 3, framework::pfNoSet));
        level->SetStepValue(0.001);
        auto *narrow = Parameters().Add(std::make_unique<framework::TRealParameter>(
            kNarrow, "Narrow", 1.001, 1.001, 1.002, 3, framework::pfNoSet));
        narrow->SetStepValue(0.005);
        Parameters().Add(std::make_unique<framework::TListParameter>(
            kChoice, "Choice", std::initializer_list<std::string>{"Alpha", "Beta", "Gamma"}, 0, 1,
            framework::pfNoSet));
        Parameters().Add(
            std::make_unique<framework::TStringParameter>(kLabel, "Label", "ab", 16, framework::pfNoSet));
        Parameters().Add(std::make_unique<framework::TIntParameter>(kLevelModule, "Level (module)", 0, 0,
                                                                    10000, framework::fpDecimal, 8, 0));
        Parameters().Add(std::make_unique<framework::TIntParameter>(kNarrowModule, "Narrow (module)", 1001, 0,
                                                                    10000, framework::fpDecimal, 8, 0));
    }
};

class TKeypadForm : public framework::TForm_App
{
  public:
    explicit TKeypadForm(framework::TChannel &channel) : TForm_App(channel)
    {
        AddSettingButton(2, "Keypad",
                         [](framework::TForm_App &owner) -> std::unique_ptr<framework::IFormDialog> {
                             return std::make_unique<TKeypadDialog>(owner);
                         });
    }
};

struct MainBlock {
    MainBlock()
    {
        framework::AddSetDataEntry(kGroup, kLevelModule);
        framework::AddSetDataEntry(kGroup, kNarrowModule);
        framework::AppInstance =
            new framework::TAppBase(ORVELIN_APP_ID, ORVELIN_APP_TITLE, ORVELIN_APP_STARTUP_MODE);
        framework::AppInstance->SetDefaultFileExtension(ORVELIN_APP_FILE_EXTENSION);
        framework::ui::UsePanelSettingButtons();
        framework::AppInstance->DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
            return std::unique_ptr<framework::TChannel>(std::make_unique<TKeypadChannel>(parent, channel));
        };
        framework::AppInstance->DefaultFormClass = framework::FormClass<TKeypadForm>();
    }
} mainBlock;

} // namespace
