// Communication's error-disconnect message, shown by the manager: the box
// "Connection Disconnect." with the caption that names the failure, no owner
// window, an OK button. Communication hands it up with the loss; on a thread
// that may wait it is shown at once (the connection's exchange lock stays
// held until it is closed, so the link's other exchanges wait). From the
// keep-alive timer's thread, which must not wait, it goes through the
// delayed-message queue and is shown on the UI thread, ahead of the
// connection-lost report that follows it.
#pragma once

#include "port/handles.h"

class CQvAmHarrowin;

inline constexpr UINT WM_AM_DISCONNECT_BOX = 33076;

// Registers the box with communication (CmIfSetDisconnectBox); boxes that
// must wait are queued on `platform`.
void QvAmRegisterDisconnectBox(CQvAmHarrowin *platform);
// Forgets `platform` (its queued boxes are dropped) when it is the one registered.
void QvAmForgetDisconnectBox(CQvAmHarrowin *platform);
// The WM_AM_DISCONNECT_BOX record: shows the oldest queued box.
void QvAmShowQueuedDisconnectBox();
