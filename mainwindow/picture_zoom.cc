#include "mainwindow/picture_zoom.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

#include "controls/db_image.h"
#include "mainwindow/main_form.h"

TPictureZoom::TPictureZoom(TfMain* form) : QObject(form), form_(form) {
  FitAction = new QAction(QStringLiteral("Fit to window"), this);
  FitAction->setCheckable(true);
  connect(FitAction, &QAction::triggered, this, [this](bool on) { form_->DBI->SetFitToWindow(on); });
  form->installEventFilter(this);
}

void TPictureZoom::AddMenuEntries(QMenu& menu, const TValueTarget& target) {
  TDBImage* picture = form_->DBI;
  if (target.place != TValuePlace::Picture || picture->isHidden()) return;
  FitAction->setChecked(picture->FitToWindow());
  menu.addAction(FitAction);
  menu.addAction(QStringLiteral("Zoom in\tCtrl++"), this, [picture] { picture->ZoomIn(); });
  menu.addAction(QStringLiteral("Zoom out\tCtrl+-"), this, [picture] { picture->ZoomOut(); });
  menu.addAction(QStringLiteral("Natural size\tCtrl+0"), this, [this, picture] {
    picture->ZoomNatural();
    FitAction->setChecked(false);
  });
}

bool TPictureZoom::eventFilter(QObject* watched, QEvent* event) {
  if (watched != form_ || event->type() != QEvent::KeyPress || form_->DBI->isHidden()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  if (!(mods & Qt::ControlModifier)) return false;
  TDBImage* picture = form_->DBI;
  if (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Equal) {
    picture->ZoomIn();
  } else if (key->key() == Qt::Key_Minus && mods == Qt::ControlModifier) {
    picture->ZoomOut();
  } else if (key->key() == Qt::Key_0 && mods == Qt::ControlModifier) {
    picture->ZoomNatural();
  } else {
    return false;
  }
  key->accept();
  return true;
}
