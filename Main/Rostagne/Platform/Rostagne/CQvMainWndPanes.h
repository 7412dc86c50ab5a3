// What the channel panes offer beside the main window's own members: the
// click activation of a pane as an event filter of the application, and the
// source of the channels' window records.
#pragma once

#include "QvApIf.h"
#include "QvTypes.h"

class CQvMainWnd;
class QEvent;
class QObject;
class QWidget;

// Installs the click activation of the main window's panes as an event
// filter of the application (once; it is removed with the main window or by
// RemovePaneClickActivation). A left button press into the inactive pane
// makes it active before the control under the cursor sees the press.
bool InstallPaneClickActivation(CQvMainWnd *mainWnd);
void RemovePaneClickActivation();

// The click activation for one left button press or release (true: press,
// false: release) aimed at `target`; true when the event was consumed (a
// corrected release was delivered in its place). The filter calls it; it
// reads and writes the application object's right-pane shift.
bool QvPaneClick(CQvMainWnd *mainWnd, QObject *target, QEvent *event);

// Where the panes read the channels' window records: the manager's
// AmIfGetWindowInfo, unless a test puts its own source in place.
using QvWindowInfoSource = QVWINDOWINFO *(*)(HQVCHANNEL channel);
void QvSetWindowInfoSource(QvWindowInfoSource source);
QVWINDOWINFO *QvPaneWindowInfo(HQVCHANNEL channel);

// The right-pane shift (of the application object, or the panes' own when
// there is none).
int32_t &QvRightPaneShift();
