#include "dataaccess/memo_text.h"

#include <QStringList>
#include <algorithm>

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

// A text cut at its line ends, split the way NormalizeLineEnds sees them:
// ends[i] follows lines[i].
struct Lines {
  QStringList lines;
  QStringList ends;
};

Lines SplitLines(const QString& text) {
  Lines out;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    const qsizetype length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    out.lines << text.mid(start, i - start);
    out.ends << text.mid(i, length);
    i += length - 1;
    start = i + 1;
  }
  out.lines << text.mid(start);
  return out;
}

// The line end a new line takes: the one the value uses most (the first of
// equals), CR LF when it has none.
QString UsualLineEnd(const QStringList& ends) {
  const QString kinds[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")};
  int counts[3] = {0, 0, 0};
  int first[3] = {-1, -1, -1};
  for (int i = 0; i < ends.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      if (ends[i] != kinds[k]) continue;
      if (counts[k]++ == 0) first[k] = i;
    }
  }
  int best = 0;  // CR LF when there is none
  for (int k = 1; k < 3; ++k) {
    if (counts[k] > counts[best] || (counts[k] == counts[best] && counts[k] > 0 && first[k] < first[best])) best = k;
  }
  return kinds[best];
}

}  // namespace

std::string EncodeMemoText(const QString& text, const std::string& original,
                           const paradox::CodePage& code_page, const QString& field_name) {
  // Values often mix line ends (pasted parts, other tools): the lines the
  // edit left alone keep theirs, byte for byte. Lines matching at the start
  // and at the end are the untouched ones; the breaks among the lines in
  // between are new.
  const Lines old_text = SplitLines(MemoText(original, code_page));
  const QStringList lines = SplitLines(text).lines;
  const qsizetype old_count = old_text.lines.size();
  const qsizetype count = lines.size();
  const qsizetype shared = std::min(old_count, count);
  qsizetype head = 0;
  while (head < shared && lines[head] == old_text.lines[head]) ++head;
  qsizetype tail = 0;
  while (tail < shared - head && lines[count - 1 - tail] == old_text.lines[old_count - 1 - tail]) ++tail;

  const QString usual = UsualLineEnd(old_text.ends);
  QString stored = lines[0];
  for (qsizetype i = 0; i + 1 < count; ++i) {
    QString end = usual;
    // Each old break is used once: one between head lines first, else one
    // in front of a tail line.
    const qsizetype old_break = i - (count - old_count);
    if (i < head && i + 1 < old_count) {
      end = old_text.ends[i];
    } else if (i + 1 >= count - tail && old_break >= head) {
      end = old_text.ends[old_break];
    }
    stored += end;
    stored += lines[i + 1];
  }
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
