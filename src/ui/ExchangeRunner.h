// Runs a printer exchange away from the window thread, so a window never freezes while a
// printer takes its time (or never answers).
//
// RunExchange starts the work on a worker thread and turns the window thread's event loop until
// the work returns: the window keeps repainting, shows the busy cursor and a busy line on the
// window (the text given, for example "Reading settings from M08…", and a Cancel button,
// object names "lblBusy" and "btnBusyCancel"), and its other controls take no input meanwhile.
// Cancel calls RequestCancel of the device layer: the exchange ends at its next bound and its
// session closes the port. Closing the window while the work runs cancels it too.
//
// The work must not touch widgets. Message boxes it raises through the prompt interface are
// shown by the window thread (the Qt prompt hands them over and waits for the answer), in the
// order the work raises them.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace tarq {

// Returns when the work has returned; true unless the user cancelled.
bool RunExchange(QWidget* window, const std::string& busyText, const std::function<void()>& work);

}  // namespace tarq
