// What the setting dialogs share: the parameter a control binds to, and the
// opener the window's setting button calls.
#pragma once

#include "framework/ParamErrors.h"
#include "framework/Parameter.h"

#include "framework/ui/FormInterfaces.h"

#include <QApplication>

#include <memory>
#include <string>

namespace framework
{
class TForm_App;
} // namespace framework

namespace framework::ui::dialog
{

// EParameterError when the set does not hold the id.
inline framework::TParameter &RequireParam(framework::TParamMgr &params, std::uint16_t paramId)
{
    framework::TParameter *p = params.FindFromID(paramId);
    if (p == nullptr)
        throw framework::EParameterError("Parameter " + std::to_string(paramId) + " not found");
    return *p;
}

// A new dialog owned by the window (a framework window, or the Ethernet
// window for a dialog that needs its channel); none without a widget
// application.
template <class Dialog, class Owner> std::unique_ptr<framework::IFormDialog> OpenSettingDialog(Owner &owner)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    return std::make_unique<Dialog>(owner);
}

} // namespace framework::ui::dialog
