// What the stream editors' dialogs share when they build their controls by
// hand: the panel's frame metrics their layout rules count in, named labels
// and panel buttons placed at a rectangle, and what opens a read-only edit's
// pop-up editor.
#pragma once

#include "framework/AppBase.h"
#include "framework/ui/Buttons.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRect>
#include <QString>
#include <QWidget>

namespace ethernet::dialog
{

// The system's frame metrics: a border line and a 3-D edge.
constexpr int kBorderSize = 1;
constexpr int kEdgeSize = 2;

// The startup mode of the application (0, the 100GbE build, before one exists).
inline int AppStartupMode()
{
    return framework::AppInstance != nullptr ? framework::AppInstance->StartupMode : 0;
}

inline QLabel *NewLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

inline framework::ui::TQvPanelButton *NewButton(QWidget *parent, const char *name, const QString &text,
                                                const QRect &geometry)
{
    auto *button = new framework::ui::TQvPanelButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setGeometry(geometry);
    return button;
}

// Whether an event on an enabled edit opens its pop-up editor: a left click
// (on release), or Enter without shift keys.
inline bool OpensEditor(const QWidget &edit, const QEvent &event)
{
    if (!edit.isEnabled())
        return false;
    if (event.type() == QEvent::MouseButtonRelease)
        return static_cast<const QMouseEvent &>(event).button() == Qt::LeftButton;
    if (event.type() == QEvent::KeyPress) {
        const auto &key = static_cast<const QKeyEvent &>(event);
        const Qt::KeyboardModifiers shifts = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && (key.modifiers() & shifts) == 0;
    }
    return false;
}

} // namespace ethernet::dialog
