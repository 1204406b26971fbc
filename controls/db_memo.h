// Data-aware memo: shows the bound field of the current record as text.
// Typing starts the edit through the data source; the text goes into the
// record when the editor loses focus (and before any post).
//
// Typed text is never thrown away behind the user's back: text the field
// cannot take stays in the editor, and the record stays in edit mode, until
// it is stored or the user drops it with Esc; Ctrl+Z right after Esc brings
// the dropped text back.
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
  // Empty name unbinds. Binding again to the same field changes nothing.
  // Moving to another field first puts pending text into the record and
  // throws, staying bound with the text, when the field refuses it.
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
  // Shows the value that cannot be typed into (formatted memo, unreadable
  // value) greyed, with the reason as tooltip.
  void SetRefusal(const QString& reason);
  // Starts the edit before a change; false (after the error box) when the
  // record cannot be edited, and the change is dropped.
  bool BeginChange();
  bool Editing() const;  // the bound field's record is in edit or insert mode
  void TextChanged();
  void KeepDroppedText();
  // The editor's text as typed: toPlainText() would turn no-break spaces
  // into spaces, changing bytes of the value nobody touched.
  QString EditorText() const;
  void RestoreDroppedText();
  bool flushing_ = false;
  TDataSource* source_ = nullptr;
  QString field_;
  bool modified_ = false;
  bool loading_ = false;
  // The record and field last shown: the same one shown again (an edit
  // dropped with Esc, a store) keeps where the user was reading.
  int shown_recno_ = -1;
  QString shown_field_;
  // The text the last Esc dropped, until anything else changes the editor.
  QString dropped_text_;
  bool can_restore_ = false;
};
