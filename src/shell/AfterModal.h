// Putting off what must not show over an open modal window until that window has closed.
#pragma once

#include <functional>

class QObject;

// When a modal window is open: `again` is queued on `owner` for when it has closed (finished, for
// a dialog kept for the whole run that is only hidden, and destroyed), once each, and the answer
// is true; `again` then looks once more. False, nothing queued, when no modal window is open.
bool AfterModalWindow(QObject* owner, const std::function<void()>& again);
