/*
 * Two modal dialogs that edit the field modifiers of a stream, one for a MAC address modifier and
 * one for a custom modifier on a frame field. Each works on its own copy of the settings, which
 * the embedded frame shows and writes back. The custom dialog needs SetField first, then SetData
 * for the slots, then ShowModal, because SetField resets the copy and decides which slot SetData
 * loads into it. ShowModal builds the choice lists from that state, and StoreValues leaves the
 * outcome in FNewNum and FModData.
 */
#include "ui/ModifierDialogs.h"

#include "framework/ParamKinds.h"
#include "framework/ui/FormInterfaces.h"
#include "ui/DialogControls.h"
#include "ui/ModifierFrames.h"

#include <QLabel>

#include <algorithm>

namespace ethernet
{

namespace
{

constexpr int kCustomDialogHeight = 330;

QString Text(const std::string &s)
{
    return QString::fromStdString(s);
}

// Custom slots count from 0 but are shown after the two MAC modifiers #1 and #2, so slot 0 reads
// "#3".
std::string SlotLabel(int slot)
{
    return "#" + std::to_string(slot + 3);
}

} // namespace

// ---------------------------------------------------------------- MAC modifier dialog

TForm_StreamModifierMac::TForm_StreamModifierMac(QWidget *owner, framework::TForm_App *main_form)
    : framework::TForm_DialogBase(owner), FMainForm(main_form)
{
    setObjectName(QStringLiteral("Form_StreamModifierMac"));
    setWindowTitle(QStringLiteral("Modifier"));
    CmdApply()->hide();
    FTxtModifierNo = dialog::NewLabel(this, "TxtModifierNo", QString(), {8, 14, 40, 24});
    FTxtFieldInfo = dialog::NewLabel(this, "TxtFieldInfo", QString(), {52, 14, 540, 24});
    FGrpMac = new TFrame_ModifierMac(this);
    FGrpMac->setObjectName(QStringLiteral("GrpMac"));
    FGrpMac->move(8, 48);
    FGrpMac->SetMainForm(main_form);
    FGrpMac->SetRangeVisible(true);
    FGrpMac->SetOnChange([this] { GrpMacChange(); });
}

TForm_StreamModifierMac::~TForm_StreamModifierMac() = default;

// Number 0 is the destination address, shown as "#1", and 1 the source address, shown as "#2". Any
// other number leaves the earlier captions in place.
void TForm_StreamModifierMac::SetField(int mod_no, const std::string &header_name)
{
    if (mod_no != 0 && mod_no != 1)
        return;
    const std::string part = mod_no == 0 ? "DA" : "SA";
    FGrpMac->SetPartName(part);
    FGrpMac->SetHeaderName(header_name);
    FTxtModifierNo->setText(Text("#" + std::to_string(mod_no + 1)));
    FTxtFieldInfo->setText(Text(header_name + " " + part));
}

void TForm_StreamModifierMac::SetData(const TMacSetting &data)
{
    FData = data;
    FGrpMac->ShowSettings(FData);
}

// Reads the controls again, so the caller gets what the frame holds now and not just the state
// after the last change.
void TForm_StreamModifierMac::GetData(TMacSetting &data)
{
    FGrpMac->SaveSettings(FData);
    data = FData;
}

// Takes the input over, lets FixMacSetting adjust it and shows the result, so the controls and
// FData agree after each change.
void TForm_StreamModifierMac::GrpMacChange()
{
    FGrpMac->SaveSettings(FData);
    FixMacSetting(FData);
    FGrpMac->ShowSettings(FData);
}

// ---------------------------------------------------------------- custom modifier dialog

TForm_StreamModifierCustom::TForm_StreamModifierCustom(QWidget *owner, framework::TForm_App *main_form)
    : framework::TForm_DialogBase(owner), FMainForm(main_form)
{
    setObjectName(QStringLiteral("Form_StreamModifierCustom"));
    setWindowTitle(QStringLiteral("Modifier"));
    setFixedSize(width(), kCustomDialogHeight);
    CmdApply()->hide();
    // Shares its place with FTxtModifierNo; ShowModal shows the button when adding a modifier and
    // the label when editing one.
    FBtnModifierNo = dialog::NewButton(this, "BtnModifierNo", QString(), {8, 8, 300, 35});
    FBtnModifierNo->SetStyle(framework::ui::btSelect);
    FTxtModifierNo = dialog::NewLabel(this, "TxtModifierNo", QString(), {8, 14, 60, 24});
    FTxtFieldInfo = dialog::NewLabel(this, "TxtFieldInfo", QString(), {8, 50, 590, 24});
    FBtnType = dialog::NewButton(this, "BtnType", QString(), {8, 80, 110, 35});
    FBtnType->SetStyle(framework::ui::btSelect);
    FGrpModifierSetting = new TFrame_ModifierSetting(this, true);
    FGrpModifierSetting->setObjectName(QStringLiteral("GrpModifierSetting"));
    FGrpModifierSetting->move(8, 124);
    FGrpModifierSetting->SetMainForm(main_form);
    // Only the type link acts at once. A new choice of slot just stays in its control until
    // StoreValues reads it.
    ParamLinks().SetOnChange([this](framework::ui::TParamLink &link) {
        if (FTypeParam != nullptr && &link.Parameter() == FTypeParam.get())
            RunModifierAction(FMainForm, [this, &link] { TypeChanged(static_cast<int>(link.IntValue())); });
    });
}

TForm_StreamModifierCustom::~TForm_StreamModifierCustom()
{
    // The links go before the parameters they point at.
    ParamLinks().Clear();
}

// Numbers 0 and 1 belong to the MAC modifiers, so 2 becomes slot 0. A field without a modifier,
// number -1, gives FOldNum -3: any negative value means "add", and FNewNum is then held at -1.
void TForm_StreamModifierCustom::SetField(int old_number, const std::string &field_id, TFrameData *frame_data)
{
    FOldNum = old_number - 2;
    FNewNum = std::max(FOldNum, -1);
    FFieldID = field_id;
    FFrameData = frame_data;
    FModData.Initialize(std::max(FOldNum, 0), false);
    FModData.SetField(frame_data != nullptr && !field_id.empty() ? frame_data->FindField(field_id) : nullptr);
}

// Records for each slot whether it is taken and by which field, for the list in ShowModal. Only
// the slot being edited is copied to FModData; when adding, FOldNum is negative and no slot
// matches.
void TForm_StreamModifierCustom::SetData(int mod_no, const TFieldModifier &data)
{
    if (mod_no < 0 || mod_no >= kStreamModifierCount)
        return;
    const auto slot = static_cast<std::size_t>(mod_no);
    FSlotUsed[slot] = data.IsActive();
    FFieldIDs[slot] = data.IsActive() ? data.FieldID : std::string();
    if (mod_no == FOldNum)
        FModData = data;
}

int TForm_StreamModifierCustom::ShowModal()
{
    bool ready = RunModifierAction(FMainForm, [this] {
        auto field_name = [this](const std::string &id) {
            std::string name =
                FFrameData != nullptr && !id.empty() ? FFrameData->FieldName(id, false, " - ") : "";
            return name.empty() ? (id.empty() ? std::string("Top of Frame") : id) : name;
        };
        const TFieldData *field =
            FFrameData != nullptr && !FFieldID.empty() ? FFrameData->FindField(FFieldID) : nullptr;
        // Without a field in the frame data, the size stored in the modifier is shown instead.
        const int bits = field != nullptr ? field->Def->Bits : FModData.FieldSize;
        FTxtFieldInfo->setText(Text(field_name(FFieldID) + " (" + std::to_string(bits) + " bits)"));

        ParamLinks().Clear();
        // Left null when an existing modifier is edited, which tells StoreValues to keep the old
        // slot.
        FModifierParam.reset();
        if (FOldNum < 0) {
            FModifierParam = std::make_unique<framework::TListParameter>(0, "Modifier",
                                                                         std::vector<std::string>{}, 0, 4, 0);
            int first_free = -1;
            // One item is added per slot, used or not, so the list index equals the slot number
            // that StoreValues reads back.
            for (int slot = 0; slot < kStreamModifierCount; ++slot) {
                const auto i = static_cast<std::size_t>(slot);
                if (FSlotUsed[i]) {
                    FModifierParam->AddItem(
                        "Replace " + SlotLabel(slot) + " (" + field_name(FFieldIDs[i]) + ")", -1);
                } else {
                    FModifierParam->AddItem("Add " + SlotLabel(slot) + " (unused)", -1);
                    if (first_free < 0)
                        first_free = slot;
                }
            }
            // Preselects the first unused slot; with every slot taken it falls back to index 0,
            // "Replace #3".
            FModifierParam->SetSelectedIndex(std::max(first_free, 0));
            FBtnModifierNo->show();
            FTxtModifierNo->hide();
            ParamLinks().AddLink(*FModifierParam, *FBtnModifierNo);
        } else {
            FBtnModifierNo->hide();
            FTxtModifierNo->show();
            FTxtModifierNo->setText(Text(SlotLabel(FOldNum)));
        }
        FTypeParam =
            std::make_unique<framework::TListParameter>(0, "Type", std::vector<std::string>{}, 0, 4, 0);
        for (const char *name : kModifierTypeNames)
            FTypeParam->AddItem(name, -1);
        // A stored type outside the list is clamped to its first or last entry.
        FTypeParam->SetSelectedIndex(std::clamp(FModData.SetType, 0, FTypeParam->ListCount() - 1));
        ParamLinks().AddLink(*FTypeParam, *FBtnType);
        ParamLinks().ShowValues();

        FGrpModifierSetting->SetField(FFrameData, FFieldID, 0, false);
        FGrpModifierSetting->SetModifierInfo(FModData);
        FGrpModifierSetting->setVisible(FModData.IsActive());
    });
    // If the preparation fails, the dialog does not open and the caller sees a cancel.
    if (!ready)
        return framework::kModalCancel;
    // Clears what an earlier run may have left, since done would otherwise turn an OK into a
    // cancel.
    FCloseAsCancel = false;
    return framework::TForm_DialogBase::ShowModal();
}

// The frame's values are read first, so entries made under the old type are not lost when it is
// shown again. The type is set after that read, so the new choice wins over whatever the read
// stored.
void TForm_StreamModifierCustom::TypeChanged(int type)
{
    FGrpModifierSetting->GetModifierInfo(FModData);
    FModData.SetType = type;
    FGrpModifierSetting->SetModifierInfo(FModData);
    FGrpModifierSetting->setVisible(FModData.IsActive());
}

bool TForm_StreamModifierCustom::StoreValues()
{
    // Brings the controls' values into the list parameters, whose selected indexes are read below.
    ParamLinks().SaveValues();
    FNewNum = FModifierParam != nullptr ? FModifierParam->SelectedIndex() : FOldNum;
    FGrpModifierSetting->GetModifierInfo(FModData);
    if (FTypeParam != nullptr)
        FModData.SetType = FTypeParam->SelectedIndex();
    // Applies only when adding. Switching an existing modifier off still closes with OK, so the
    // caller learns of the change.
    FCloseAsCancel = FOldNum < 0 && !FModData.IsActive();
    return true;
}

// Relies on StoreValues having set FCloseAsCancel before an OK arrives; other results pass through
// unchanged.
void TForm_StreamModifierCustom::done(int result)
{
    // Adding a modifier that stays "Off" stores nothing.
    if (result == framework::kModalOk && FCloseAsCancel)
        result = framework::kModalCancel;
    framework::TForm_DialogBase::done(result);
}

} // namespace ethernet
