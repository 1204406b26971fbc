// Data-aware hex view: the bound field of the current record as a hex dump.
// Binary and Bytes values are edited byte for byte (a Bytes field keeps its
// fixed width); OLE values are shown only. Each change goes into the record
// at once, through the data source's edit mode, and is stored with it; Esc
// drops the edit, as in the memo editor and the grid. A binary or OLE value
// too large to hold as text is shown read-only, a part at a time.
#pragma once

#include <QString>

#include "controls/hex_view.h"

class TDataSource;
class TField;

class TDBHexView : public THexView {
  Q_OBJECT
 public:
  explicit TDBHexView(QWidget* parent = nullptr);

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  void SetDataField(const QString& name);
  QString DataField() const { return field_; }
  // The bound field of the open table, or nullptr.
  TField* Field() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void LoadFromField();
  // Shows a large binary or OLE value a part at a time; false for others.
  bool ShowPaged(TField* field);
  bool BeginChange();
  void StoreBytes();
  TDataSource* source_ = nullptr;
  QString field_;
  bool storing_ = false;
};
