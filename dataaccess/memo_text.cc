#include "dataaccess/memo_text.h"

#include "dataaccess/database_error.h"

QString MemoText(const std::string& bytes, const paradox::CodePage& code_page) {
  return QString::fromStdString(code_page.ToUtf8(bytes));
}

QString NormalizeLineEnds(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QChar('\r'), QChar('\n'));
  return out;
}

namespace {

QString LineEndOf(const std::string& original) {
  if (original.find("\r\n") != std::string::npos) return QStringLiteral("\r\n");
  if (original.find('\n') != std::string::npos) return QStringLiteral("\n");
  if (original.find('\r') != std::string::npos) return QStringLiteral("\r");
  return QStringLiteral("\r\n");
}

}  // namespace

std::string EncodeMemoText(const QString& text, const std::string& original,
                           const paradox::CodePage& code_page, const QString& field_name) {
  QString stored = NormalizeLineEnds(text);
  QString line_end = LineEndOf(original);
  if (line_end != QStringLiteral("\n")) stored.replace(QChar('\n'), line_end);
  return EncodeMemoBytes(stored, code_page, field_name);
}

std::string EncodeMemoBytes(const QString& text, const paradox::CodePage& code_page,
                            const QString& field_name) {
  std::string out;
  paradox::Status s = code_page.FromUtf8(text.toStdString(), &out);
  if (!s.ok()) {
    throw EDatabaseError(QString("Field '%1' cannot store this text in code page %2: %3")
                             .arg(field_name)
                             .arg(code_page.number())
                             .arg(QString::fromStdString(s.message())));
  }
  return out;
}

QString FirstLine(const QString& text) {
  constexpr int kMaxChars = 200;
  // Blank lines at the start say nothing about the memo: show the first
  // line that has something on it.
  int start = 0;
  while (start < text.size() && text[start].isSpace()) ++start;
  int end = start;
  while (end < text.size() && end - start < kMaxChars && text[end] != '\r' && text[end] != '\n') ++end;
  QString line = text.mid(start, end - start);
  if (end < text.size()) line += QStringLiteral("…");
  return line;
}
