/*
 * Registers with TForm_App a maker that builds a TQvPanelButton for a pane, a caption and a click
 * callback, and hands it back as a plain QWidget.
 */
#include "framework/ui/SettingButtons.h"

#include "framework/ui/Buttons.h"
#include "framework/ui/FormApp.h"

#include <QString>

#include <utility>

namespace framework::ui
{

TQvPanelButton *MakePanelSettingButton(QWidget *pane, const std::string &caption,
                                       std::function<void()> onClick)
{
    auto *button = new TQvPanelButton(pane);
    button->setText(QString::fromLocal8Bit(caption.c_str()));
    // The button is also the context object, so the connection and the callback moved into it go
    // when the button does.
    QObject::connect(button, &TQvPanelButton::OnClick, button, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

void UsePanelSettingButtons()
{
    TForm_App::SetSettingButtonMaker(
        [](QWidget *pane, const std::string &caption, std::function<void()> onClick) -> QWidget * {
            return MakePanelSettingButton(pane, caption, std::move(onClick));
        });
}

} // namespace framework::ui
