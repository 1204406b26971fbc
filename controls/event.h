// Raising an event handler from a control: an error that escapes the handler
// goes to the application's error box and never into Qt.
#pragma once

#include <utility>

#include "controls/application.h"

template <typename F>
void RaiseEvent(F&& handler) noexcept {
  if (Application) {
    Application->Guard(std::forward<F>(handler));
    return;
  }
  try {
    std::forward<F>(handler)();
  } catch (...) {
  }
}
