/*
 * Builds the three dialogs that set up a capture: OH and GMP share one base class, and Frame
 * stands alone. Each ties list parameters to buttons through links in InitControls and saves them
 * in StoreValues. In the shared base the chosen layer decides which trigger items are enabled, and
 * the derived class supplies the rule. In the Frame dialog the trigger type decides whether a
 * number can be entered and in which range. Both rules run once at the end of InitControls and
 * again on each change of the list they depend on.
 */
#include "otn/ui/DlgCaptureSetting.h"

#include "otn/app/OtnParams.h"
#include "otn/engine/CalcOTN.h"

#include "framework/ui/Buttons.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/SettingDialogSupport.h"

#include <QLabel>
#include <QLineEdit>

#include <string>

namespace otn
{

namespace
{
namespace dialog = framework::ui::dialog;
using framework::ui::TParamLink_List;

// These are item values of the trigger list, not positions in it, so an index has to go through
// ItemValue before it is compared.
constexpr int kFrameTriggerMfas = 2;
constexpr int kFrameTriggerOmfi = 3;
constexpr int kLeft = 16;
constexpr int kValueLeft = 200;
constexpr int kValueWidth = 220;
// Distance from one row to the next: the three rows start at y = 16, 60 and 104.
constexpr int kRow = 44;

// Fetches the parameter by id and insists that it is a list. The cast goes through a pointer so
// that a wrong kind raises an EParameterError naming the id, not a bare std::bad_cast.
framework::TListParameter &RequireList(framework::TParamMgr &params, std::uint16_t id)
{
    auto *p = dynamic_cast<framework::TListParameter *>(&dialog::RequireParam(params, id));
    if (p == nullptr)
        throw framework::EParameterError("Parameter " + std::to_string(id) + " is not a list");
    return *p;
}

// Qt takes a single ampersand in such a text as the mark of a shortcut key and does not show it.
// Doubled it appears as a character: "A&B" is passed on as "A&&B".
QString Amp(const std::string &s)
{
    return QString::fromStdString(s).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A list link on its button; a select window of `columns` columns (0: the
// window's own choice).
TParamLink_List &AddListLink(framework::ui::TParamLinkMgr &links, framework::TListParameter &param,
                             framework::ui::TQvPanelButton &button, int columns)
{
    // The manager owns the link, so the reference ends with the next Clear. The downcast holds
    // because the object is created as a TParamLink_List right here.
    return static_cast<TParamLink_List &>(
        links.Add(std::make_unique<TParamLink_List>(param, button, columns)));
}

// Enables the trigger items the layer allows; a disabled choice moves on
// to the next enabled item.
template <class Valid> void ApplyTriggerValidity(TParamLink_List &trigger, int layer, Valid valid)
{
    auto &items = static_cast<framework::TListParameter &>(trigger.Parameter());
    // Items are enabled by their position but judged by their value; the two need not be equal.
    for (int i = 0; i < items.ListCount(); ++i)
        items.SetItemEnabled(i, valid(layer, items.ItemValue(i)));
    // Must come after the loop, since the new choice depends on which items are now enabled.
    trigger.AdjustSelection(-1);
}

// Gives the item value of the current layer. With a link that is the choice on the button, which
// may not be saved yet; without one, when there is no choice of layers, it is the selection in the
// parameter. An index outside the list gives 0.
int LayerValueOf(const TParamLink_List *link, const framework::TListParameter &layers)
{
    const int index = link != nullptr ? link->CurrentValue() : layers.SelectedIndex();
    return index >= 0 && index < layers.ListCount() ? layers.ItemValue(index) : 0;
}

} // namespace

bool FrameTriggerValueRange(int trigger, bool otu3, std::int64_t &min_value, std::int64_t &max_value)
{
    min_value = 0;
    if (trigger == kFrameTriggerMfas)
        max_value = 255;
    else if (trigger == kFrameTriggerOmfi)
        max_value = otu3 ? 31 : 79;
    else
        return false;
    return true;
}

// --- OH and GMP ------------------------------------------------------------------------

TForm_CaptureSettingLayered::TForm_CaptureSettingLayered(framework::TForm_App &owner, const char *name,
                                                         const char *caption, std::uint16_t layerId,
                                                         std::uint16_t positionId, std::uint16_t triggerId)
    : TForm_DialogBase(owner), FLayerId(layerId), FPositionId(positionId), FTriggerId(triggerId)
{
    // The layer button and the layer label are created at the same place; InitControls then shows
    // exactly one of them. TriggerValid is not called here, because during this constructor the
    // derived part does not exist yet.
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QString::fromLatin1(caption));
    setFixedSize(712, 213);
    dialog::NewLabel(this, "LblLayer", QStringLiteral("Layer"), {kLeft, 16, 180, 35});
    FBtnLayer = dialog::NewStyledButton(this, "BtnLayer", QString(), {kValueLeft, 16, kValueWidth, 35},
                                        framework::ui::btSelect);
    FTxtLayer = dialog::NewLabel(this, "TxtLayer", QString(), {kValueLeft, 16, kValueWidth, 35});
    dialog::NewLabel(this, "LblTriggerType", QStringLiteral("Trigger Type"), {kLeft, 16 + kRow, 180, 35});
    FBtnTriggerType = dialog::NewStyledButton(
        this, "BtnTriggerType", QString(), {kValueLeft, 16 + kRow, kValueWidth, 35}, framework::ui::btSelect);
    dialog::NewLabel(this, "LblTriggerPosition", QStringLiteral("Trigger Position"),
                     {kLeft, 16 + 2 * kRow, 180, 35});
    FBtnTriggerPosition =
        dialog::NewStyledButton(this, "BtnTriggerPosition", QString(),
                                {kValueLeft, 16 + 2 * kRow, kValueWidth, 35}, framework::ui::btSelect);
}

void TForm_CaptureSettingLayered::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    framework::TListParameter &layers = RequireList(params, FLayerId);
    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.Clear();
    // Clear has ended the link this pointed to. It must be null when no new one is made below,
    // since LayerValueOf takes null as the sign to read the parameter.
    FLayerLink = nullptr;
    // One layer: its name on a label in place of the button.
    const bool choice = layers.ListCount() > 1;
    FBtnLayer->setVisible(choice);
    FTxtLayer->setVisible(!choice);
    if (choice)
        FLayerLink = &AddListLink(links, layers, *FBtnLayer, 0);
    else
        FTxtLayer->setText(layers.ListCount() == 1 ? Amp(layers.ListItem(0)) : QString());
    // The link is kept because LayerChanged works on it; it has to be set before the call at the
    // end.
    FTriggerLink = &AddListLink(links, RequireList(params, FTriggerId), *FBtnTriggerType, 1);
    AddListLink(links, RequireList(params, FPositionId), *FBtnTriggerPosition, 0);
    links.ShowValues();
    // One handler serves all links, so it filters by id: a change of trigger or position needs no
    // new check of the trigger items.
    links.SetOnChange([this](framework::ui::TParamLink &link) {
        if (link.ID() == FLayerId)
            LayerChanged();
    });
    // Called once directly, so that the trigger items fit the initial layer before the user
    // changes anything.
    LayerChanged();
}

void TForm_CaptureSettingLayered::LayerChanged()
{
    // Reads the layer as shown in the dialog, so the trigger items follow a new choice at once and
    // not only after storing.
    const int layer = LayerValueOf(FLayerLink, RequireList(*Parameters(), FLayerId));
    ApplyTriggerValidity(*FTriggerLink, layer, [this](int l, int t) { return TriggerValid(l, t); });
}

bool TForm_CaptureSettingLayered::StoreValues()
{
    ParamLinks().SaveValues();
    return true;
}

TForm_CaptureSetting_OH::TForm_CaptureSetting_OH(framework::TForm_App &owner)
    : TForm_CaptureSettingLayered(owner, "Form_CaptureSetting_OH", "OH Capture Settings", ID_OH_CAPTURE_LAYER,
                                  ID_OH_CAPTURE_POSITION, ID_OH_CAPTURE_TRIGGER)
{
}

// Supplies the rule for the base class and is called for each trigger item. Both arguments are
// item values, not list positions.
bool TForm_CaptureSetting_OH::TriggerValid(int layer, int trigger) const
{
    return IsOhCaptureTriggerValid(layer, trigger);
}

TForm_CaptureSetting_GMP::TForm_CaptureSetting_GMP(framework::TForm_App &owner)
    : TForm_CaptureSettingLayered(owner, "Form_CaptureSetting_GMP", "GMP Capture Settings",
                                  ID_GMP_CAPTURE_LAYER, ID_GMP_CAPTURE_POSITION, ID_GMP_CAPTURE_TRIGGER)
{
}

// Same role as in the OH dialog, but with the rule for GMP; the rest of the behaviour comes from
// the base class.
bool TForm_CaptureSetting_GMP::TriggerValid(int layer, int trigger) const
{
    return IsGmpCaptureTriggerValid(layer, trigger);
}

// --- Frame -----------------------------------------------------------------------------

TForm_CaptureSetting_Frame::TForm_CaptureSetting_Frame(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    // The layer has only a label here, as it cannot be chosen. The number field sits in the
    // trigger row, right of the button, and is shown or hidden by TriggerChanged.
    setObjectName(QStringLiteral("Form_CaptureSetting_Frame"));
    setWindowTitle(QStringLiteral("Frame Capture Settings"));
    setFixedSize(712, 213);
    dialog::NewLabel(this, "LblLayer", QStringLiteral("Layer"), {kLeft, 16, 180, 35});
    FTxtLayer = dialog::NewLabel(this, "TxtLayer", QString(), {kValueLeft, 16, kValueWidth, 35});
    dialog::NewLabel(this, "LblTriggerType", QStringLiteral("Trigger Type"), {kLeft, 16 + kRow, 180, 35});
    FBtnTriggerType = dialog::NewStyledButton(
        this, "BtnTriggerType", QString(), {kValueLeft, 16 + kRow, kValueWidth, 35}, framework::ui::btSelect);
    FLblValue = dialog::NewLabel(this, "LblValue", QStringLiteral("Value"),
                                 {kValueLeft + kValueWidth + 16, 16 + kRow, 70, 35});
    FEditValue = dialog::NewEdit(this, "EditValue", {kValueLeft + kValueWidth + 90, 16 + kRow, 100, 35});
    dialog::NewLabel(this, "LblTriggerPosition", QStringLiteral("Trigger Position"),
                     {kLeft, 16 + 2 * kRow, 180, 35});
    FBtnTriggerPosition =
        dialog::NewStyledButton(this, "BtnTriggerPosition", QString(),
                                {kValueLeft, 16 + 2 * kRow, kValueWidth, 35}, framework::ui::btSelect);
}

// Reads by id through the links, where this id leads to FValueCopy and its edit. The result can
// therefore differ from the parameter until StoreValues has run, and InitControls must have made
// the link.
std::int64_t TForm_CaptureSetting_Frame::Value() const
{
    return ParamLinks().GetIntValue(ID_FRAME_CAPTURE_MFAS);
}

void TForm_CaptureSetting_Frame::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    std::string layer;
    GetLayerName(mlOtuH, layer);
    FTxtLayer->setText(Amp(layer));
    auto *value =
        dynamic_cast<framework::TIntParameter *>(&dialog::RequireParam(params, ID_FRAME_CAPTURE_MFAS));
    // Checked before the clone is made, because the cast of the clone below is unchecked and
    // relies on the original being an integer parameter.
    if (value == nullptr)
        throw framework::EParameterError("Parameter " + std::to_string(ID_FRAME_CAPTURE_MFAS) +
                                         " is not an integer");
    // The edit works on a copy, whose range changes with the trigger type.
    FValueCopy.reset(static_cast<framework::TIntParameter *>(value->Clone().release()));
    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.Clear();
    FTriggerLink = &AddListLink(links, RequireList(params, ID_FRAME_CAPTURE_TRIGGER), *FBtnTriggerType, 0);
    AddListLink(links, RequireList(params, ID_FRAME_CAPTURE_POSITION), *FBtnTriggerPosition, 0);
    // The link refers to the copy, so FValueCopy has to live as long as the link does. Narrowing
    // the range then leaves the real parameter's range alone.
    links.AddLink(*FValueCopy, *FEditValue);
    links.ShowValues();
    links.SetOnChange([this](framework::ui::TParamLink &link) {
        if (link.ID() == ID_FRAME_CAPTURE_TRIGGER)
            TriggerChanged();
    });
    // Sets visibility and range for the initial trigger; without this call the field would stay
    // visible for triggers that take no number.
    TriggerChanged();
}

void TForm_CaptureSetting_Frame::TriggerChanged()
{
    auto &items = static_cast<framework::TListParameter &>(FTriggerLink->Parameter());
    const int index = FTriggerLink->CurrentValue();
    // An index outside the list becomes -1, which matches no trigger with a number, so the field
    // is hidden.
    const int trigger = index >= 0 && index < items.ListCount() ? items.ItemValue(index) : -1;
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    // The range depends on the OTU type as well: for trigger 3 it is 0..31 with mtOTU3 and 0..79
    // otherwise.
    const bool shown = FrameTriggerValueRange(trigger, GetOtuType() == mtOTU3, lo, hi);
    FLblValue->setVisible(shown);
    FEditValue->setVisible(shown);
    if (!shown)
        return;
    // Reached only while the field is shown. For a trigger without a number the copy keeps the
    // range it had last.
    if (auto *link =
            dynamic_cast<framework::ui::TParamLink_Int *>(ParamLinks().FindFromID(ID_FRAME_CAPTURE_MFAS)))
        link->AdjustRange(lo, hi);
}

bool TForm_CaptureSetting_Frame::StoreValues()
{
    // The links come first: they bring the entered number into FValueCopy, and the next line
    // carries it to the real parameter. In the reverse order the previous number would be stored.
    // The number is written even when the field is hidden.
    ParamLinks().SaveValues();
    Parameters()->SetIntValue(ID_FRAME_CAPTURE_MFAS, FValueCopy->Value());
    return true;
}

} // namespace otn
