// What the MAC resolve window and the protocol setting dialogs share when
// they place their controls: value edits, select and toggle buttons and
// address frames at a position.
#pragma once

#include "ui/DialogControls.h"

#include <QLineEdit>
#include <QString>

namespace ethernet::dialog
{

inline QLineEdit *NewEdit(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(geometry);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

inline framework::ui::TQvPanelButton *NewStyledButton(QWidget *parent, const char *name, const QString &text,
                                                      const QRect &geometry,
                                                      framework::ui::TQvPanelButtonStyle style)
{
    framework::ui::TQvPanelButton *b = NewButton(parent, name, text, geometry);
    b->SetStyle(style);
    return b;
}

// An address frame (ui/AddressFrames.h) of its own size at (x, y).
template <class Frame> Frame *NewFrame(QWidget *parent, const char *name, int x, int y)
{
    auto *frame = new Frame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->move(x, y);
    return frame;
}

} // namespace ethernet::dialog
