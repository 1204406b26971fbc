#include "mainwindow/window_keys.h"

#include <QFileInfo>
#include <QKeyEvent>

#include "controls/event.h"
#include "controls/open_dialog.h"
#include "mainwindow/main_form.h"

TWindowKeys::TWindowKeys(TfMain* form) : QObject(form), form_(form) { form->installEventFilter(this); }

bool TWindowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != form_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods != Qt::ControlModifier) return false;
  if (key->key() == Qt::Key_O) {
    RaiseEvent([this] { form_->bOpenClick(); });
    return true;
  }
  if (key->key() == Qt::Key_Q) {
    form_->close();
    return true;
  }
  return false;
}

void OpenChosenTable(TfMain& form, const QString& path) {
  RaiseEvent([&] { form.od->Confirm(QFileInfo(path).absoluteFilePath()); });
}
