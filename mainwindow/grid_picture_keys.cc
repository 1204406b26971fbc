#include "mainwindow/grid_picture_keys.h"

#include <QKeyEvent>

#include "controls/db_grid.h"
#include "controls/event.h"
#include "controls/picture_clipboard.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"
#include "mainwindow/picture_store.h"
#include "picture/bitmap.h"

TGridPictureKeys::TGridPictureKeys(TfMain* form) : QObject(form), form_(form) { form->dbG->installEventFilter(this); }

TField* TGridPictureKeys::GraphicCell() const {
  TField* field = form_->dbG->SelectedField();
  return field && field->DataType() == ftGraphic ? field : nullptr;
}

void TGridPictureKeys::CopyPicture(TField& field) { CopyPictureToClipboard(PictureOfGraphicValue(field.AsBytes())); }

void TGridPictureKeys::PastePicture(TField& field) {
  const QImage picture = PictureFromClipboard();
  if (picture.isNull()) return;
  StorePicture(*field.DataSet(), field.FieldName(), TBitmap::FromImage(picture));
}

bool TGridPictureKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != form_->dbG || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool copy = key->matches(QKeySequence::Copy) || (key->key() == Qt::Key_Insert && mods == Qt::ControlModifier);
  const bool paste = key->matches(QKeySequence::Paste) || (key->key() == Qt::Key_Insert && mods == Qt::ShiftModifier);
  if (!copy && !paste) return false;
  TField* field = GraphicCell();
  if (!field) return false;
  RaiseEvent([&] {
    if (copy)
      CopyPicture(*field);
    else
      PastePicture(*field);
  });
  key->accept();
  return true;
}
