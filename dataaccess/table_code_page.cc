// The code page a table's text is in: reading it in another page than its
// header names, and text from outside the table in the page in use.
#include "dataaccess/database_error.h"
#include "dataaccess/memo_text.h"
#include "dataaccess/session.h"
#include "dataaccess/table.h"
#include "paradox/codepage.h"
#include "paradox/codepage_guess.h"
#include "paradox/paradox_table.h"

uint16_t TTable::CodePage() const { return Active() ? engine_->code_page().number() : 0; }

uint16_t TTable::HeaderCodePage() const { return Active() ? engine_->info().code_page : 0; }

uint16_t TTable::SuggestedCodePage() const {
  if (!Active()) return 0;
  if (suggested_code_page_ < 0) suggested_code_page_ = paradox::GuessTableCodePage(*engine_);
  return static_cast<uint16_t>(suggested_code_page_);
}

QString TTable::TextInCodePage(const QByteArray& bytes) const {
  CheckActive();
  return MemoText(bytes.toStdString(), engine_->code_page());
}

QByteArray TTable::MemoBytes(const QString& text, const QString& field_name) const {
  CheckActive();
  const std::string bytes = EncodeMemoBytes(text, engine_->code_page(), field_name);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QList<uint16_t> TTable::SupportedCodePages() {
  QList<uint16_t> pages;
  for (uint16_t page : paradox::CodePage::Known()) pages.append(page);
  return pages;
}

void TTable::ReopenWithCodePage(uint16_t page) {
  CheckActive();
  // Closing drops an unposted edit: store it first, or stop here.
  CheckBrowseMode();
  const int recno = recno_;
  const QString path = FilePath();
  const uint16_t before = Session.TableCodePage(path);
  Session.SetTableCodePage(path, page);
  SetActive(false);
  try {
    SetActive(true);
  } catch (...) {
    // The table was readable a moment ago: try it as it was.
    Session.SetTableCodePage(path, before);
    SetActive(true);
    throw;
  }
  if (recno > 0 && RecordCount() > 0) MoveTo(std::min(recno, RecordCount() - 1));
}
