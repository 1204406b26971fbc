#include "mainwindow/value_actions.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>

#include "controls/application.h"
#include "controls/db_memo.h"
#include "controls/panel.h"
#include "controls/open_dialog.h"
#include "controls/progress.h"
#include "controls/save_dialog.h"
#include "controls/value_file.h"
#include "dataaccess/database_error.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"
#include "mainwindow/picture_store.h"
#include "mainwindow/value_menu.h"
#include "picture/bitmap.h"
#include "picture/picture_file_format.h"
#include "picture/picture_formats.h"

namespace {

// The target's field, its record made current.
TField& FieldOrThrow(const TValueTarget& target) {
  target.MakeCurrent();
  TField* field = target.Field();
  if (!field) throw EDatabaseError(QStringLiteral("No field is selected"));
  return *field;
}

QString TableFolder(const TTable& table) {
  const QFileInfo file(QDir(table.DatabaseName()), table.TableName());
  return file.absolutePath();
}

// Stores `value` (nullptr: empty) in the field and posts the record. A value
// the field refuses leaves the record as it was.
void StoreValue(TField& field, const QByteArray* value) {
  TTable& table = *field.DataSet();
  // Text typed in the memo goes into the record first, so that posting
  // below does not put it back over the new value.
  if (fMain) fMain->dbM->UpdateRecord();
  const bool was_browsing = table.State() == dsBrowse;
  table.Edit();
  try {
    if (value && !value->isEmpty())
      field.SetAsBytes(*value);
    else
      field.Clear();
  } catch (...) {
    if (was_browsing) table.Cancel();
    throw;
  }
  table.Post();
}

// Binary and OLE values go between file and table as they are, so they
// move in pieces: a value of hundreds of MB is never held in the window.
bool StreamsAsItIs(const TField& field) {
  return field.IsBlob() && field.DataType() != ftGraphic && field.DataType() != ftMemo &&
         field.DataType() != ftFmtMemo;
}

// Runs `move`, which takes a TTable::ValueProgress, under a progress
// dialog. Nothing in the window paints from the table while the value moves.
template <typename Move>
bool MoveWithProgress(const QString& label, Move&& move) {
  TProgress progress(label);
  QWidget* frozen = fMain ? fMain->pMain : nullptr;
  if (frozen) frozen->setUpdatesEnabled(false);
  const auto thaw = qScopeGuard([frozen] {
    if (frozen) frozen->setUpdatesEnabled(true);
  });
  return move([&progress](qint64 done, qint64 total) { return progress.Step(done, total); });
}

QString ImportFilter(TFieldType type) {
  switch (type) {
    case ftGraphic:
      return PictureChooserFilter();
    case ftMemo:
      return QStringLiteral("Text files|*.txt|All files|*");
    default:
      return QStringLiteral("All files|*");
  }
}

QString ExportFilter(TFieldType type) {
  switch (type) {
    case ftGraphic:
      // BMP as stored; PNG or JPEG when the name typed asks for it.
      return QStringLiteral("Bitmap pictures|*.bmp|PNG pictures|*.png|JPEG pictures|*.jpg;*.jpeg|All files|*");
    case ftMemo:
    case ftFmtMemo:
      return QStringLiteral("Text files|*.txt|All files|*");
    default:
      return QStringLiteral("Binary files|*.bin|All files|*");
  }
}

}  // namespace

void ExportValue(const TValueTarget& target) {
  TField& field = FieldOrThrow(target);
  // What the memo shows goes out: its typed text goes into the record
  // (not stored) first.
  if (fMain) fMain->dbM->UpdateRecord();
  TTable& table = *target.table;
  const bool streamed = StreamsAsItIs(field) && table.State() == dsBrowse;
  const QByteArray bytes = streamed ? QByteArray() : ValueFileBytes(field);
  TSaveDialog dialog;
  dialog.Title = QStringLiteral("Export value of %1").arg(field.FieldName());
  dialog.Filter = ExportFilter(field.DataType());
  dialog.SetInitialDir(TableFolder(*target.table));
  dialog.FileName = QStringLiteral("%1/%2-%3.%4")
                        .arg(dialog.InitialDir(), field.FieldName())
                        .arg(target.table->RecNo() + 1)
                        .arg(ValueFileSuffix(field.DataType()));
  dialog.OnCanClose = [&](bool&) {
    if (!streamed) {
      WriteWholeFile(dialog.FileName,
                     field.DataType() == ftGraphic ? PictureFileNamed(dialog.FileName, bytes) : bytes);
      return;
    }
    const QString label = QStringLiteral("Exporting the value of %1…").arg(field.FieldName());
    MoveWithProgress(label, [&](const TTable::ValueProgress& progress) {
      return table.SaveFieldToFile(field.Index(), dialog.FileName, progress);
    });
  };
  dialog.Execute();
}

void ImportFile(const TValueTarget& target) {
  TField& field = FieldOrThrow(target);
  if (!target.table->CanModify()) target.table->Edit();  // raises why it cannot
  TOpenDialog dialog;
  dialog.Title = QStringLiteral("Import file into %1").arg(field.FieldName());
  dialog.Filter = ImportFilter(field.DataType());
  dialog.Options = ofHideReadOnly | ofEnableSizing | ofFileMustExist;
  dialog.SetInitialDir(TableFolder(*target.table));
  dialog.OnCanClose = [&](bool&) { ImportFileFrom(target, dialog.FileName); };
  dialog.Execute();
}

void ImportFileFrom(const TValueTarget& target, const QString& path) {
  TField& field = FieldOrThrow(target);
  if (StreamsAsItIs(field)) {
    // Text typed in the memo goes into the record, and is stored first.
    if (fMain) fMain->dbM->UpdateRecord();
    const QString label = QStringLiteral("Importing %1…").arg(QFileInfo(path).fileName());
    MoveWithProgress(label, [&](const TTable::ValueProgress& progress) {
      return target.table->StoreFileInField(field.Index(), path, progress);
    });
    return;
  }
  if (field.DataType() == ftGraphic) {
    // The picture path: a very large picture asks first.
    TBitmap bitmap;
    bitmap.LoadFromBytes(ReadWholeFile(path));
    StorePicture(*target.table, field.FieldName(), bitmap);
    return;
  }
  const QByteArray value = ValueFromFile(field, ReadWholeFile(path));
  StoreValue(field, &value);
}

void ClearValue(const TValueTarget& target) {
  TField& field = FieldOrThrow(target);
  if (!Application ||
      !Application->Confirm(QStringLiteral("Clear the value of field %1?").arg(field.FieldName())))
    return;
  StoreValue(field, nullptr);
}

TValueFileActions::TValueFileActions(TValueMenu* menu) : QObject(menu) {
  menu->AddSection([](QMenu& m, const TValueTarget& target) {
    TField* field = target.Field();
    // Values that are bytes of their own: BLOBs and bytes fields.
    if (!field || target.record < 0 || !(field->IsBlob() || field->DataType() == ftBytes)) return;
    // A value the .MB cannot give back has nothing to export; a new value
    // may still replace it.
    bool empty = false, readable = true;
    try {
      empty = field->IsNull();
    } catch (const EDatabaseError&) {
      readable = false;
    }
    TValueMenu::AddAction(m, QStringLiteral("Export value…"), target, [target] { ExportValue(target); })
        ->setEnabled(readable && !empty);
    TValueMenu::AddAction(m, QStringLiteral("Import file…"), target, [target] { ImportFile(target); });
    TValueMenu::AddAction(m, QStringLiteral("Clear value"), target, [target] { ClearValue(target); })
        ->setEnabled(!empty);
  });
}
