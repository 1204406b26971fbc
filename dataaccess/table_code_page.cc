// Reading a table's text in another code page than its header names.
#include "dataaccess/session.h"
#include "dataaccess/table.h"
#include "paradox/codepage.h"
#include "paradox/codepage_guess.h"
#include "paradox/table.h"

uint16_t TTable::CodePage() const { return Active() ? engine_->code_page().number() : 0; }

uint16_t TTable::HeaderCodePage() const { return Active() ? engine_->info().code_page : 0; }

uint16_t TTable::SuggestedCodePage() const {
  if (!Active()) return 0;
  if (suggested_code_page_ < 0) suggested_code_page_ = paradox::GuessTableCodePage(*engine_);
  return static_cast<uint16_t>(suggested_code_page_);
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
