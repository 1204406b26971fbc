// A hex dump of bytes, one line per 16: the offset, the 16 bytes in hex and
// the same bytes as characters (printable ASCII as itself, others as '.').
//
// Editable unless read-only: hex digits in the hex column and characters in
// the character column overwrite the byte under the cursor, at the end they
// add one; Tab switches columns. Unless the length is fixed, Insert adds a
// zero byte at the cursor, Delete and Backspace remove one.
#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QString>
#include <functional>

class THexView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit THexView(QWidget* parent = nullptr);

  void SetBytes(const QByteArray& bytes);  // cursor back to the start
  const QByteArray& Bytes() const { return bytes_; }
  // A value too large to hold: `length` bytes, read-only, each part read
  // through `read(offset, n)` as it comes into view. Cursor back to the start.
  using PartReader = std::function<QByteArray(qint64 offset, qint64 n)>;
  void SetPagedBytes(qint64 length, PartReader read);
  bool Paged() const { return paged_length_ >= 0; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  bool IsReadOnly() const { return read_only_; }
  void SetFixedLength(bool fixed) { fixed_length_ = fixed; }

  // The cursor: a byte offset (up to the length, the place of a new byte),
  // and whether it is in the character column.
  qsizetype CursorOffset() const { return cursor_; }
  bool InCharacterColumn() const { return in_chars_; }
  void SetCursor(qsizetype offset, bool in_chars = false);

  // Line `line` as shown: "00000010  41 42 ... 4f  AB..O".
  QString LineText(qsizetype line) const;
  qsizetype LineCount() const;

  // Asked before each change; false drops it (the record cannot be edited).
  std::function<bool()> OnBeginChange;
  // After each change, with the new bytes.
  std::function<void()> OnChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  int CharWidth() const;
  int LineHeight() const;
  int VisibleLines() const;
  void UpdateScrollBars();
  void EnsureCursorVisible();
  bool Change(const std::function<void()>& edit);
  void TypeHexDigit(int digit);
  void TypeCharacter(char byte);
  // The length shown, and the byte at `offset` (< Size()); false when the
  // part it lies in could not be read.
  qsizetype Size() const;
  bool ByteAt(qsizetype offset, char* byte) const;

  QByteArray bytes_;
  qint64 paged_length_ = -1;  // -1: the bytes are bytes_
  PartReader read_part_;
  mutable QByteArray part_;  // the part last read, from part_at_ on
  mutable qint64 part_at_ = -1;
  qsizetype cursor_ = 0;
  bool low_nibble_ = false;  // the next hex digit sets the low half
  bool in_chars_ = false;
  bool read_only_ = false;
  bool fixed_length_ = false;
};
