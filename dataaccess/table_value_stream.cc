// Values moved between a file and the current record in pieces, for values
// too large to hold more than once: the engine reads the file a piece at a
// time as it stores it, and hands a stored value out a piece at a time.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "dataaccess/database_error.h"
#include "dataaccess/status_error.h"
#include "dataaccess/table.h"
#include "paradox/blob_file.h"
#include "paradox/paradox_table.h"
#include "paradox/value_source.h"

namespace {

[[noreturn]] void FileError(const char* what, const QString& path, const QString& reason) {
  throw EDatabaseError(QStringLiteral("%1 \"%2\". %3").arg(QString::fromLatin1(what), QFileInfo(path).fileName(), reason));
}

// The file as a value: each range read reports how far the store got, and
// a cancel fails the read, which undoes the change.
class FileValueSource : public paradox::ValueSource {
 public:
  FileValueSource(QFile& file, const TTable::ValueProgress& progress)
      : file_(file), size_(static_cast<uint64_t>(file.size())), progress_(progress) {}
  uint64_t size() const override { return size_; }
  paradox::Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    if (!file_.seek(static_cast<qint64>(offset))) return ReadError();
    size_t got = 0;
    while (got < n) {
      const qint64 r = file_.read(out + got, static_cast<qint64>(n - got));
      if (r <= 0) return ReadError();
      got += static_cast<size_t>(r);
    }
    if (progress_ && !progress_(static_cast<qint64>(offset + n), static_cast<qint64>(size_))) {
      cancelled_ = true;
      return paradox::Status::IOError("cancelled");
    }
    return paradox::Status::OK();
  }
  bool cancelled() const { return cancelled_; }

 private:
  paradox::Status ReadError() const {
    const QString reason = file_.error() == QFileDevice::NoError ? QStringLiteral("The file changed while it was read")
                                                                 : file_.errorString();
    return paradox::Status::IOError(QStringLiteral("Cannot read file \"%1\". %2")
                                        .arg(QFileInfo(file_).fileName(), reason)
                                        .toStdString());
  }
  QFile& file_;
  uint64_t size_;
  const TTable::ValueProgress& progress_;
  mutable bool cancelled_ = false;
};

}  // namespace

bool TTable::StoreFileInField(int field, const QString& path, const ValueProgress& progress) {
  CheckActive();
  if (!CanModify()) Edit();  // raises why it cannot
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) FileError("Cannot open file", path, file.errorString());
  if (QFileInfo(file).isDir()) FileError("Cannot open file", path, QStringLiteral("It is a folder"));
  // The store is a change of its own: what was typed goes first.
  Post();
  if (recno_ < 0) throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
  const FileValueSource source(file, progress);
  paradox::FieldUpdate update;
  update.field = field;
  update.source = &source;
  emit AboutToStore(recno_, {field});
  const paradox::Status stored = engine_->UpdateRecord(static_cast<uint64_t>(recno_), {update});
  if (source.cancelled()) return false;
  ThrowIfFailed(stored);
  RecordStored(recno_);
  return true;
}

qint64 TTable::StoredValueLength(int field) const {
  CheckActive();
  if (recno_ < 0 || state_ == dsInsert) return 0;
  const paradox::Field& def = engine_->fields().at(field);
  if (!def.is_blob()) return static_cast<qint64>(def.width);
  const std::string& record = Record(recno_);
  const paradox::BlobDescriptor d = paradox::ParseBlobDescriptor(record.data() + def.offset, def.width);
  if (d.in_leader()) return static_cast<qint64>(OriginalValue(field).size());
  return static_cast<qint64>(d.length);
}

bool TTable::WriteStoredValue(int field, QIODevice& out, const ValueProgress& progress) {
  CheckActive();
  auto write = [&out](std::string_view piece) {
    if (out.write(piece.data(), static_cast<qint64>(piece.size())) != static_cast<qint64>(piece.size()))
      return paradox::Status::IOError(out.errorString().toStdString());
    return paradox::Status::OK();
  };
  const paradox::Field& def = engine_->fields().at(field);
  if (!def.is_blob() || recno_ < 0 || state_ == dsInsert) {
    // Small enough to hold: the record's own bytes, or nothing stored yet.
    ThrowIfFailed(write(OriginalValue(field)));
    return true;
  }
  const std::string record = CurrentRecordBytes();
  const qint64 size = StoredValueLength(field);
  qint64 done = 0;
  bool cancelled = false;
  const paradox::Status read = engine_->ReadBlobTo(record, field, [&](std::string_view piece) {
    const paradox::Status written = write(piece);
    if (!written.ok()) return written;
    done += static_cast<qint64>(piece.size());
    if (progress && !progress(done, size)) {
      cancelled = true;
      return paradox::Status::IOError("cancelled");
    }
    return paradox::Status::OK();
  });
  if (cancelled) return false;
  ThrowIfFailed(read);
  return true;
}

bool TTable::SaveFieldToFile(int field, const QString& path, const ValueProgress& progress) {
  CheckActive();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) FileError("Cannot write file", path, file.errorString());
  bool written = false;
  try {
    written = WriteStoredValue(field, file, progress);
  } catch (...) {
    file.cancelWriting();
    throw;
  }
  if (!written) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) FileError("Cannot write file", path, file.errorString());
  return true;
}
