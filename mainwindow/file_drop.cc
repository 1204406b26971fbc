#include "mainwindow/file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "controls/db_hex_view.h"
#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/event.h"
#include "controls/open_dialog.h"
#include "controls/panel.h"
#include "mainwindow/editor_hex_view.h"
#include "mainwindow/editor_menu.h"
#include "mainwindow/main_form.h"
#include "mainwindow/value_actions.h"

TFileDrop::TFileDrop(TfMain* form) : QObject(form), form_(form) {
  form->setAcceptDrops(true);
  form->installEventFilter(this);
  form->dbM->viewport()->installEventFilter(this);
}

TFileDrop::Use TFileDrop::UseOf(QObject* watched, const QDropEvent& event, QString* path) const {
  const QMimeData* data = event.mimeData();
  if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls()[0].isLocalFile()) return Use::None;
  *path = data->urls()[0].toLocalFile();
  bool on_panel = watched != form_;
  if (!on_panel) {
    const QWidget* child = form_->childAt(event.position().toPoint());
    for (const QWidget* panel : {static_cast<QWidget*>(form_->pMemo), static_cast<QWidget*>(form_->DBI),
                                 static_cast<QWidget*>(form_->dbM), static_cast<QWidget*>(form_->HexView->dbHex)}) {
      if (child && !panel->isHidden() && (child == panel || panel->isAncestorOf(child))) on_panel = true;
    }
  }
  const TValueTarget target = form_->EditorMenu->Target(TValuePlace::Memo, nullptr);
  if (on_panel && target.Field() && target.record >= 0) return Use::Import;
  if (path->endsWith(QStringLiteral(".db"), Qt::CaseInsensitive)) return Use::OpenTable;
  return Use::None;
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  QString path;
  const Use use = UseOf(watched, *drop, &path);
  if (use == Use::None) {
    // Text dragged into the memo stays the memo's business.
    if (watched != form_) return false;
    drop->ignore();
    return true;
  }
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type != QEvent::Drop) return true;
  if (use == Use::Import) {
    const TValuePlace place = form_->EditorMenu->Place();
    QWidget* widget = place == TValuePlace::Picture ? static_cast<QWidget*>(form_->DBI)
                      : place == TValuePlace::Hex   ? static_cast<QWidget*>(form_->HexView->dbHex)
                                                    : form_->dbM;
    const TValueTarget target = form_->EditorMenu->Target(place, widget);
    RaiseEvent([&] { ImportFileFrom(target, path); });
  } else {
    form_->od->Confirm(path);
  }
  return true;
}
