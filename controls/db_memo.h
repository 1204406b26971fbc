// Data-aware memo: shows the bound field of the current record as text.
// Typing starts the edit through the data source; the text goes into the
// record when the editor loses focus (and before any post).
#pragma once

#include <QPlainTextEdit>
#include <QString>

class TDataSource;
class TField;
class QMimeData;

class TDBMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TDBMemo(QWidget* parent = nullptr);

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  // Empty name unbinds.
  void SetDataField(const QString& name);
  QString DataField() const { return field_; }

  // Puts pending text into the record; throws what the field throws.
  void UpdateRecord();
  // The bound field of the open table, or nullptr.
  TField* Field() const;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void LoadFromField();
  // Starts the edit before a change; false (after the error box) when the
  // record cannot be edited, and the change is dropped.
  bool BeginChange();
  void TextChanged();
  bool flushing_ = false;
  TDataSource* source_ = nullptr;
  QString field_;
  bool modified_ = false;
  bool loading_ = false;
};
