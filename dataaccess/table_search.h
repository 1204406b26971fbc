// Finding a text in every field of every record, as the window shows the
// values: the display text of plain fields, the text of memos and of
// formatted memos' plain text, Bytes fields as their hexadecimal form.
// Binary, OLE and graphic values have no text and are passed over. Letter
// case is ignored (Unicode's simple case folding, so ă/Ă, ș/Ș, ţ/Ţ match).
//
// Text in the table's code page is compared byte for byte against the text
// folded once into that code page, without decoding it; memo values are
// read in pieces, so a value of any length costs no more memory than one.
#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "paradox/field_descriptor.h"

namespace paradox {
class Table;
}

enum class TSearchDirection { Forward, Backward };

// Where a text was found: the record (from 0, chain order), the field, and
// where in the value's text the match starts, in characters of the text as
// the editors show it (a memo's CR LF is one line end).
struct TSearchHit {
  int record = -1;
  int field = -1;
  qint64 offset = 0;
};

class TTableSearch {
 public:
  enum class Outcome { Found, NotFound, Cancelled };
  // Records looked at, of the records to look at; false cancels.
  using Progress = std::function<bool(qint64 done, qint64 total)>;

  // Over `table`, which must stay open and unchanged while a search runs.
  // `text` is not empty.
  TTableSearch(const paradox::Table& table, const QString& text);

  // Looks at the fields after field `field` of record `record`, then at the
  // records after it in `direction`, around the table's end (or start), and
  // at the start cell itself last. A record of -1 starts before the first
  // cell (after the last, backwards). Progress is reported every batch of
  // records, and between records after every 16 MB of memo text. Throws EDatabaseError when records cannot be read; a value that
  // cannot be read is passed over and counted.
  Outcome Find(int record, int field, TSearchDirection direction, const Progress& progress,
               TSearchHit* hit);

  // Whether the value of `field` in `record` (raw record bytes) holds the
  // text, and where.
  bool MatchValue(std::string_view record, int field, qint64* offset);

  // Values passed over since the search was made because they could not
  // be read.
  int UnreadableValues() const { return unreadable_; }

 private:
  // The text in the code page, each byte folded, and the fold of every byte.
  bool FindFolded(std::string_view bytes, size_t* at) const;
  bool MatchStreamedMemo(std::string_view record, int field, qint64* offset);
  bool MatchFormattedMemo(std::string_view record, int field, qint64* offset);
  bool MatchText(const QString& shown, qint64* offset) const;
  // Whether a value of `type` can show the text at all.
  bool MayShow(paradox::FieldType type) const;

  const paradox::Table& table_;
  QString text_;
  QString folded_text_;
  // Empty when the code page cannot write the text: no stored text holds it.
  std::string page_text_;
  std::array<uint8_t, 256> fold_{};
  int unreadable_ = 0;
  uint64_t memo_bytes_ = 0;  // memo text read, for progress
  std::string piece_buffer_;
  std::string whole_value_;
};
