#include "controls/value_file.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <stdexcept>
#include <string_view>

#include "picture/bitmap.h"
#include "dataaccess/database_error.h"
#include "dataaccess/field.h"
#include "dataaccess/table.h"
#include "paradox/graphic_header.h"

namespace {

QByteArray ToBytes(std::string_view s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
std::string_view View(const QByteArray& b) { return std::string_view(b.constData(), static_cast<size_t>(b.size())); }

QByteArray MemoFromFile(const TField& field, const QByteArray& file) {
  const TTable& table = *field.DataSet();
  QStringDecoder utf8(QStringConverter::Utf8);
  QString text = utf8.decode(file);
  // Not UTF-8: the file is taken to be in the table's own code page, whose
  // every byte decodes and encodes back.
  if (utf8.hasError()) text = table.TextInCodePage(file);
  return table.MemoBytes(text, field.FieldName());
}

QByteArray GraphicFromFile(const QByteArray& file) {
  TBitmap bitmap;
  bitmap.LoadFromBytes(file);
  return bitmap.GraphicValue();
}

[[noreturn]] void FileError(const char* what, const QString& path, const QString& reason) {
  throw std::runtime_error(
      QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), QDir::toNativeSeparators(path), reason).toStdString());
}

}  // namespace

QString ValueFileSuffix(TFieldType type) {
  switch (type) {
    case ftGraphic:
      return QStringLiteral("bmp");
    case ftMemo:
    case ftFmtMemo:
      return QStringLiteral("txt");
    default:
      return QStringLiteral("bin");
  }
}

QByteArray ValueFileBytes(const TField& field) {
  switch (field.DataType()) {
    case ftGraphic:
      return ToBytes(paradox::WithoutGraphicHeader(View(field.AsBytes()), paradox::kGraphicTypeBitmap));
    case ftMemo:
    case ftFmtMemo:
      return field.AsString().toUtf8();
    default:
      return field.AsBytes();
  }
}

QByteArray ValueFromFile(const TField& field, const QByteArray& file) {
  switch (field.DataType()) {
    case ftGraphic:
      return GraphicFromFile(file);
    case ftMemo:
      return MemoFromFile(field, file);
    case ftFmtMemo:
      throw EDatabaseError(QStringLiteral("Formatted memo fields cannot be stored from text"));
    default:
      return file;
  }
}

QByteArray ReadWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) FileError("Cannot open file", path, file.errorString());
  if (QFileInfo(file).isDir()) FileError("Cannot open file", path, QStringLiteral("It is a folder"));
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) FileError("Cannot read file", path, file.errorString());
  return bytes;
}

void WriteWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) FileError("Cannot write file", path, file.errorString());
  if (file.write(bytes) != bytes.size() || !file.commit())
    FileError("Cannot write file", path, file.errorString());
}
