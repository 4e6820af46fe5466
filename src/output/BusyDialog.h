#pragma once

#include "infra/Result.h"

#include <functional>

class QString;
class QWidget;

// Runs work on a worker thread behind a modal note that cannot be cancelled or closed, and returns its
// result. The user-interface thread keeps painting meanwhile (a long copy from a slow card must not freeze
// the window), but takes no other input until the work is done. With quietMs, the note shows only once the
// work has taken that long (user input waits meanwhile), so that quick work does not flash a window.
Result RunBehindBusyDialog(QWidget* owner, const QString& text, const std::function<Result()>& work, int quietMs = 0);
