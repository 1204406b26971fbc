#include "controls/button.h"

#include "controls/event.h"

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick) RaiseEvent(OnClick);
  });
}
