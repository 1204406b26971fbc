#include "dataaccess/kept_value.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryFile>

#include "dataaccess/database_error.h"
#include "dataaccess/table.h"

TKeptValue::TKeptValue(TTable& table, int field, qint64 memory_limit) : field_(field) {
  if (table.StoredValueLength(field) <= memory_limit) {
    QBuffer buffer(&bytes_);
    buffer.open(QIODevice::WriteOnly);
    (void)table.WriteStoredValue(field, buffer, nullptr);
    return;
  }
  // QTemporaryFile creates its file with O_EXCL and owner-only permissions,
  // and removes it when destroyed.
  auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/lorvane-undo-XXXXXX"));
  // On Linux the file may start unnamed (O_TMPFILE); asking its name
  // links it while it is open, so that it can be read by name once closed.
  if (!file->open() || file->fileName().isEmpty())
    throw EDatabaseError(QStringLiteral("Cannot create a temporary file to keep the value. %1").arg(file->errorString()));
  (void)table.WriteStoredValue(field, *file, nullptr);
  if (!file->flush())
    throw EDatabaseError(QStringLiteral("Cannot write a temporary file to keep the value. %1").arg(file->errorString()));
  file->close();
  file_ = std::move(file);
}

TKeptValue::~TKeptValue() = default;

QString TKeptValue::FilePath() const { return file_ ? file_->fileName() : QString(); }
