/*
 * Filters events for the whole application from construction to destruction and swallows input
 * whose receiving widget belongs to the held window.
 */
#include "controls/input_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

TInputHold::TInputHold(QWidget* window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }

TInputHold::~TInputHold() { QCoreApplication::instance()->removeEventFilter(this); }

bool TInputHold::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu: {
      auto* widget = qobject_cast<QWidget*>(watched);
      // A dialog is its own window even when parented to the held one, so its input passes;
      // receivers that are not widgets pass too.
      return widget && widget->window() == window_;
    }
    default:
      return false;
  }
}
