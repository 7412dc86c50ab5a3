// The start-up check of the units' versions, run before the manager's
// module check.
#pragma once

class QWidget;

// Runs the check (owner: the main window); the number of times it ran.
void QvRunUnitVersionCheck(QWidget *owner);
int QvUnitVersionCheckRuns();
