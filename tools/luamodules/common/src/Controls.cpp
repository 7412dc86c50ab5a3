/*
 * Builds push buttons whose object name is their numeric id in decimal, 12 giving "12".
 */
#include "luamodule/Controls.h"

#include <QPushButton>

namespace luamodule
{

QPushButton *IdButton(int id, const char *text, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

} // namespace luamodule
