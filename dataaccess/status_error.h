// A failed status of the storage engine as the data-access layer's error,
// its message the one the window shows.
#pragma once

#include <QString>

#include "paradox/status.h"

QString StatusMessage(const paradox::Status& s);
// Throws EDatabaseError with StatusMessage(s) when `s` failed.
void ThrowIfFailed(const paradox::Status& s);
