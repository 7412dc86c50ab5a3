// The channel window's setting buttons as panel buttons. The window lives in
// the Qt-free core and makes plain push buttons unless a plug-in built with
// this library asks for these, once, in its main block.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace framework::ui
{

class TQvPanelButton;

// A normal panel button with the caption on the pane; every click of it (the
// mouse, Enter while focused, the accelerator) runs onClick.
TQvPanelButton *MakePanelSettingButton(QWidget *pane, const std::string &caption,
                                       std::function<void()> onClick);

// Every setting button a channel window adds from now on is made with
// MakePanelSettingButton.
void UsePanelSettingButtons();

} // namespace framework::ui
