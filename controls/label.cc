/*
 * Margins are zeroed so that adjustSize fits the label closely to its text.
 */
#include "controls/label.h"

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
  setAutoFillBackground(false);
  setContentsMargins(0, 0, 0, 0);
  setMargin(0);
}

void TLabel::SetCaption(const QString& caption) {
  setText(caption);
  adjustSize();
}
