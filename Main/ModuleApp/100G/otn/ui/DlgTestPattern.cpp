/*
 * Edits the payload pattern, its inversion and the Word16 value through parameter links, with the
 * pattern deciding which of the other two can be seen. The constructor builds the controls,
 * InitControls links them and StoreValues saves the links. In between, a changed pattern runs
 * UpdatePayload.
 */
#include "otn/ui/DlgTestPattern.h"

#include "otn/app/OtnParams.h"

#include "framework/ParamKinds.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/SettingDialogSupport.h"

#include <QLabel>
#include <QLineEdit>

namespace otn
{

namespace
{
namespace dialog = framework::ui::dialog;

// The payload item's value for "Word16".
constexpr int kPayloadWord16 = 1;
} // namespace

TForm_TestPattern::TForm_TestPattern(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

void TForm_TestPattern::FormCreate()
{
    setObjectName(QStringLiteral("Form_TestPattern"));
    setWindowTitle(QStringLiteral("Test Pattern"));
    setFixedSize(712, 213);
    dialog::NewLabel(this, "LblPayloadData", QStringLiteral("Payload Data"), {16, 16, 160, 35});
    FBtnPayloadData = dialog::NewStyledButton(this, "BtnPayloadData", QString(), {180, 16, 180, 35},
                                              framework::ui::btSelect);
    FEditWord16 = dialog::NewEdit(this, "EditWord16", {370, 19, 90, 30});
    FEditWord16->setReadOnly(true);
    FLblInvert = dialog::NewLabel(this, "LblInvert", QStringLiteral("Invert"), {16, 64, 160, 35});
    FBtnInvert =
        dialog::NewStyledButton(this, "BtnInvert", QString(), {180, 64, 180, 35}, framework::ui::btToggle);
}

void TForm_TestPattern::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.Clear();
    links.AddLink(dialog::RequireParam(params, ID_PAYLOAD_DATA), *FBtnPayloadData);
    links.AddLink(dialog::RequireParam(params, ID_PAYLOAD_INVERT), *FBtnInvert);
    links.AddLink(dialog::RequireParam(params, ID_PAYLOAD_WORD16), *FEditWord16);
    links.ShowValues();
    // Set after ShowValues, so filling the controls does not call it; the first UpdatePayload is
    // therefore made directly below.
    links.SetOnChange([this](framework::ui::TParamLink &link) {
        if (link.Parameter().ID() == ID_PAYLOAD_DATA)
            UpdatePayload();
    });
    UpdatePayload();
}

// Goes by the value in the link, so the display follows the operator before anything is stored. A
// hidden control keeps its link.
void TForm_TestPattern::UpdatePayload()
{
    const bool word16 = ParamLinks().GetIntValue(ID_PAYLOAD_DATA) == kPayloadWord16;
    FBtnInvert->setVisible(!word16);
    FLblInvert->setVisible(!word16);
    FEditWord16->setVisible(word16);
}

bool TForm_TestPattern::StoreValues()
{
    // Nothing is checked here, so storing does not refuse any input.
    ParamLinks().SaveValues();
    return true;
}

} // namespace otn
