// A field's stored value set aside so that it can be stored again later:
// a small value in memory, a larger one (a BLOB may be hundreds of MB) in a
// private temporary file, created exclusively, readable by its owner alone
// and removed with the object.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QTemporaryFile;
class TTable;

class TKeptValue {
 public:
  // The value of field `field` as the table's current record holds it (an
  // edit aside); one longer than `memory_limit` bytes goes to a file.
  // Throws EDatabaseError when it cannot be read or set aside.
  TKeptValue(TTable& table, int field, qint64 memory_limit);
  ~TKeptValue();
  TKeptValue(const TKeptValue&) = delete;
  TKeptValue& operator=(const TKeptValue&) = delete;

  int Field() const { return field_; }
  bool InFile() const { return file_ != nullptr; }
  // The value, when it is held in memory.
  const QByteArray& Bytes() const { return bytes_; }
  // The file holding it, when it is not.
  QString FilePath() const;

 private:
  int field_;
  QByteArray bytes_;
  std::unique_ptr<QTemporaryFile> file_;
};
