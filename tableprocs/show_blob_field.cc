#include "controls/db_grid.h"
#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/panel.h"
#include "dataaccess/table.h"
#include "fieldtypes/field_types.h"
#include "mainwindow/main_form.h"
#include "tableprocs/procedures.h"

void ShowBlobField() {
  const TFieldDef& d = fMain->T->FieldDefs()[BlobFieldIndex];
  fMain->dbM->setVisible(true);
  if (IsGraphicType(d.DataType)) {
    fMain->dbG->setVisible(true);
    fMain->dbM->setVisible(false);
    fMain->DBI->setVisible(true);
    fMain->DBI->SetDataField(d.Name);
  } else {
    fMain->dbG->setVisible(true);
    fMain->dbM->setVisible(true);
    fMain->DBI->setVisible(false);
    fMain->dbM->SetDataField(d.Name);
  }
  fMain->pMemo->SetCaption(d.Name);
  fMain->pMemo->SetHint(fMain->GetHint(d.DataType));
}
