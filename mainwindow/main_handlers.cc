// The window's event handlers. Errors they raise end the handler and reach
// the application's error box.
#include "controls/application.h"
#include "picture/bitmap.h"
#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/edit.h"
#include "controls/open_dialog.h"
#include "controls/panel.h"
#include "dataaccess/database_error.h"
#include "dataaccess/table.h"
#include "fieldtypes/field_types.h"
#include "mainwindow/editor_hex_view.h"
#include "mainwindow/main_form.h"
#include "mainwindow/picture_store.h"
#include "tableprocs/procedures.h"

namespace {

constexpr TColor kBlobColumnColor = 0xFF8000;

}  // namespace

void TfMain::SelectEditorField(const TFieldDef& d) {
  // Text typed in the memo goes into its field before the panel changes
  // field. When the field refuses it, the panel, and the grid's current
  // column with it, stay on that field; the error box says why.
  if (d.Name != dbM->DataField()) {
    try {
      dbM->UpdateRecord();
    } catch (...) {
      dbG->SetSelectedField(dbM->Field());
      throw;
    }
  }
  if (IsMemoEditType(d.DataType)) {
    DBI->setVisible(false);
    dbM->setVisible(true);
    dbM->SetDataField(d.Name);
    pMemo->SetCaption(d.Name);
    pMemo->SetHint(GetHint(d.DataType));
    HexView->Apply();
    return;
  }
  dbM->SetDataField(QString());
  pMemo->SetCaption(QString());
  pMemo->SetHint(QString());
  DBI->setVisible(false);
  dbM->setVisible(false);
  HexView->Apply();
  // An OLE value has no editor; with the hex view chosen it is shown there.
  if (HexView->On() && d.DataType == ftParadoxOle) {
    HexView->ShowField(d);
    return;
  }
  if (IsGraphicType(d.DataType)) {
    DBI->setVisible(true);
    DBI->SetDataField(d.Name);
    pMemo->SetCaption(d.Name);
    pMemo->SetHint(GetHint(ftGraphic));
  }
}

void TfMain::dbGKeyUp(int, Qt::KeyboardModifiers) {
  TField* field = dbG->SelectedField();
  if (!field) return;
  SelectEditorField(T->FieldDefs()[field->Index()]);
}

void TfMain::dbGCellClick(TColumn* Column) { SelectEditorField(T->FieldDefs().Find(Column->FieldName)); }

void TfMain::bOpenClick() { od->Execute(); }

void TfMain::FormShow() { od->SetInitialDir(GetAliasPath(QStringLiteral("BALDUK"))); }

QString TfMain::GetHint(TFieldType ft) { return FieldTypeDescription(ft); }

void TfMain::dbGDrawColumnCell(const QRect&, int, TColumn* Column, TGridDrawState) {
  const TFieldDef& d = T->FieldDefs().Find(Column->FieldName);
  if (!IsBlobType(d.DataType)) return;
  dbG->SetColumnColor(Column, kBlobColumnColor);
  dbG->SetTitleColor(Column, kBlobColumnColor);
}

void TfMain::DBIClick() {
  od1->Execute();
  // Confirmed or not, the keys go back to the grid: arrows move between
  // records again, and only a deliberate click opens the chooser again.
  dbG->setFocus();
}

void TfMain::PostPendingEdit() {
  if (T->Active() && (T->State() == dsEdit || T->State() == dsInsert)) T->Post();
}

void TfMain::odCanClose(bool&) {
  // What the user typed is stored before another table replaces this one;
  // if the table refuses it, the error shows and everything stays as it was.
  PostPendingEdit();
  dbM->SetDataField(QString());
  DBI->SetDataField(QString());
  eFile->SetText(od->FileName);
  dbM->setVisible(false);
  dbG->setVisible(false);
  HexView->Apply();
  if (OpenTable(*T, od->FileName) && FindFirstBlobField()) {
    ShowBlobField();
    HexView->Apply();
  }
}

void TfMain::od1CanClose(bool&) {
  TBitmap bitmap;
  bitmap.LoadFromFile(od1->FileName);
  StorePicture(*T, DBI->DataField(), bitmap);
}

bool TfMain::ConfirmRecordDelete() {
  if (!Application) return false;
  QString details;
  if (T->Active() && T->RecNo() >= 0 && T->FieldCount() > 0) {
    QString value = T->CellText(T->RecNo(), 0).simplified();
    if (value.size() > 60) value = value.left(59) + QChar(0x2026);
    // Two lines: the box wraps a long line at its own narrow width.
    details = QStringLiteral("Record %1\n%2: %3")
                  .arg(T->RecNo() + 1)
                  .arg(T->FieldDefs()[0].Name, value.isEmpty() ? QStringLiteral("(empty)") : value);
  }
  return Application->Confirm(QStringLiteral("Delete record?"), details);
}

void TfMain::FormCloseQuery(bool& CanClose) {
  // Closing would drop an unposted edit; keep the window open if it cannot be stored.
  CanClose = false;
  PostPendingEdit();
  CanClose = true;
}
