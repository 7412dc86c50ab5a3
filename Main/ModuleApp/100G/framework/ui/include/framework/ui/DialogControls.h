// What the setting dialogs share when they build their controls by hand:
// the panel's frame metrics their layout rules count in, named labels, value
// edits, panel buttons and frames placed at a rectangle or position, and
// what opens a read-only edit's pop-up editor.
#pragma once

#include "framework/ui/Buttons.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRect>
#include <QString>
#include <QWidget>

namespace framework::ui::dialog
{

// The system's frame metrics: a border line and a 3-D edge.
constexpr int kBorderSize = 1;
constexpr int kEdgeSize = 2;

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

inline QLineEdit *NewEdit(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(geometry);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

// A plain panel that groups controls (shown and hidden together).
inline QWidget *NewPanel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(geometry);
    return panel;
}

// A read-only edit: its value is entered through a pop-up.
inline QLineEdit *NewReadOnlyEdit(QWidget *parent, const char *name, const QRect &geometry)
{
    QLineEdit *e = NewEdit(parent, name, geometry);
    e->setReadOnly(true);
    return e;
}

// A section's bold caption, 300 x 24 at the dialog's left edge.
inline QLabel *NewCaption(QWidget *parent, const char *name, const char *text, int top)
{
    QLabel *label = NewLabel(parent, name, QString::fromLatin1(text), QRect(8, top, 300, 24));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

inline framework::ui::TQvPanelButton *NewStyledButton(QWidget *parent, const char *name, const QString &text,
                                                      const QRect &geometry,
                                                      framework::ui::TQvPanelButtonStyle style)
{
    framework::ui::TQvPanelButton *b = NewButton(parent, name, text, geometry);
    b->SetStyle(style);
    return b;
}

// A frame of its own size (an address frame, a lane row) at (x, y).
template <class Frame> Frame *NewFrame(QWidget *parent, const char *name, int x, int y)
{
    auto *frame = new Frame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->move(x, y);
    return frame;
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

} // namespace framework::ui::dialog
