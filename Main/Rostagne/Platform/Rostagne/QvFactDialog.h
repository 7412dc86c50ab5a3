// What the Version and Version Check dialogs share: the look of a fact
// dialog (button-face background, title strip and border, Arial 10), static
// texts on the background, and the OK button.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class CQvDialog;
class CQvPanelButton;
class QLabel;
class QWidget;

// Sets the dialog's colours, frame, font and size.
void QvSetUpFactDialog(CQvDialog &dialog, QSize size);
// A static text with a transparent background at `place`.
QLabel *QvFactText(const QString &text, const QRect &place, QWidget *parent);
// OK (id 1, text style 0), centred near the bottom for its touch size,
// accepting the dialog.
CQvPanelButton *QvFactOkButton(CQvDialog &dialog);
// The OK button's touch size, set when the dialog initialises, keeping its
// top-left corner.
void QvSizeFactOkButton(CQvPanelButton &ok);
