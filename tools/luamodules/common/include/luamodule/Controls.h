// Controls of the modules' dialogs: the control id is the object name.
#pragma once

class QPushButton;
class QWidget;

namespace luamodule
{

// A push button that is never the default button.
QPushButton *IdButton(int id, const char *text, QWidget *parent);

} // namespace luamodule
