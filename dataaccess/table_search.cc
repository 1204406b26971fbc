#include "dataaccess/table_search.h"

#include <algorithm>

#include "dataaccess/readable_bytes.h"
#include "dataaccess/status_error.h"
#include "dataaccess/table.h"
#include "dataaccess/value_text.h"
#include "paradox/formatted_memo.h"
#include "paradox/paradox_table.h"

namespace {

using paradox::FieldType;

// Records read at once: about 256 KB of them, as full reads do, and few
// enough that progress (and Cancel) comes often.
constexpr size_t kBatchBytes = 256 * 1024;
constexpr int64_t kBatchRecords = 4096;
// Progress comes between records, too, once this much memo text was read
// since the last: a batch of long memos must not freeze the window.
constexpr uint64_t kProgressBytes = uint64_t{16} << 20;

// Single-byte pages write s and t with a cedilla where Romanian now writes
// a comma below: the comma forms are looked for as the page has them.
char32_t CedillaForm(char32_t c) {
  switch (c) {
    case 0x0218: return 0x015E;
    case 0x0219: return 0x015F;
    case 0x021A: return 0x0162;
    case 0x021B: return 0x0163;
    default: return c;
  }
}

// The byte of `page` that decodes to `c`, or -1.
int ByteOf(const paradox::CodePage& page, char32_t c) {
  for (int b = 0; b < 256; ++b)
    if (page.ToUnicode(static_cast<uint8_t>(b)) == c) return b;
  return -1;
}

char32_t Folded(char32_t c) { return c > 0xFFFF ? c : QChar::toCaseFolded(c); }

// CR LF pairs in `bytes` whose CR lies before `end`: the editors show
// each pair as one line end.
qint64 PairsBefore(std::string_view bytes, size_t end) {
  qint64 pairs = 0;
  for (size_t i = 0; i < end && i + 1 < bytes.size(); ++i)
    if (bytes[i] == '\r' && bytes[i + 1] == '\n') ++pairs;
  return pairs;
}

// Whether every character of `text` is one of `allowed`.
bool OnlyOf(const QString& text, const char* allowed) {
  const QLatin1StringView set(allowed);
  return std::all_of(text.begin(), text.end(), [&](QChar c) { return set.contains(c); });
}

}  // namespace

TTableSearch::TTableSearch(const paradox::Table& table, const QString& text)
    : table_(table), text_(text), folded_text_(text.toCaseFolded()) {
  const paradox::CodePage& page = table.code_page();
  for (int b = 0; b < 256; ++b) {
    const int folded = ByteOf(page, Folded(page.ToUnicode(static_cast<uint8_t>(b))));
    fold_[b] = static_cast<uint8_t>(folded < 0 ? b : folded);
  }
  for (const char32_t c : folded_text_.toUcs4()) {
    int byte = ByteOf(page, c);
    if (byte < 0) byte = ByteOf(page, Folded(CedillaForm(c)));
    if (byte < 0) {
      page_text_.clear();
      break;
    }
    page_text_.push_back(static_cast<char>(fold_[byte]));
  }
}

bool TTableSearch::FindFolded(std::string_view bytes, size_t* at) const {
  const size_t n = page_text_.size();
  if (n == 0 || bytes.size() < n) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* want = reinterpret_cast<const uint8_t*>(page_text_.data());
  for (size_t i = 0, last = bytes.size() - n; i <= last; ++i) {
    if (fold_[p[i]] != want[0]) continue;
    size_t k = 1;
    while (k < n && fold_[p[i + k]] == want[k]) ++k;
    if (k == n) {
      *at = i;
      return true;
    }
  }
  return false;
}

bool TTableSearch::MatchText(const QString& shown, qint64* offset) const {
  const qsizetype at = shown.indexOf(text_, 0, Qt::CaseInsensitive);
  if (at < 0) return false;
  *offset = at;
  return true;
}

bool TTableSearch::MayShow(FieldType type) const {
  // The characters each kind's display text is made of (value_text.cc).
  switch (type) {
    case FieldType::kAlpha:
    case FieldType::kMemo:
    case FieldType::kFmtMemo:
      return !page_text_.empty();
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kAutoInc:
      return OnlyOf(folded_text_, "-0123456789");
    case FieldType::kNumber:
    case FieldType::kCurrency:
      return OnlyOf(folded_text_, "-+.0123456789einfa");
    case FieldType::kDate:
      return OnlyOf(folded_text_, "-0123456789");
    case FieldType::kTime:
      return OnlyOf(folded_text_, "-:.0123456789");
    case FieldType::kTimestamp:
      return OnlyOf(folded_text_, "-+:. 0123456789einfa");
    case FieldType::kLogical:
      return OnlyOf(folded_text_, "truefals");
    case FieldType::kBcd:
      return OnlyOf(folded_text_, "-.0123456789");
    case FieldType::kBytes:
      return OnlyOf(folded_text_, " 0123456789abcdef");
    default:
      return false;  // binary, OLE, graphic: no text
  }
}

bool TTableSearch::MatchStreamedMemo(std::string_view record, int field, qint64* offset) {
  // Pieces are searched with the previous piece's last n - 1 bytes in
  // front, so a match across two pieces is found.
  const size_t keep = page_text_.size() - 1;
  uint64_t consumed = 0;  // bytes of the value before the current piece
  qint64 pairs = 0;       // CR LF pairs whose CR lies before it
  bool last_was_cr = false;
  bool found = false;
  piece_buffer_.clear();
  const paradox::Status s = table_.ReadBlobTo(record, field, [&](std::string_view piece) {
    if (piece.empty()) return paradox::Status::OK();
    memo_bytes_ += piece.size();
    if (last_was_cr && piece.front() == '\n') ++pairs;
    const size_t tail = piece_buffer_.size();
    std::string_view bytes = piece;
    if (tail > 0) {
      piece_buffer_.append(piece);
      bytes = piece_buffer_;
    }
    size_t at = 0;
    if (FindFolded(bytes, &at)) {
      // A match holds no line end: one that starts in the kept tail has no
      // pair between its start and this piece.
      const qint64 start = static_cast<qint64>(consumed + at) - static_cast<qint64>(tail);
      *offset = start - pairs - (at >= tail ? PairsBefore(piece, at - tail) : 0);
      found = true;
      return paradox::Status::NotFound("stop");  // ends the read: nothing more is needed
    }
    pairs += PairsBefore(piece, piece.size());
    last_was_cr = piece.back() == '\r';
    consumed += piece.size();
    const std::string_view last = bytes.substr(bytes.size() - std::min(keep, bytes.size()));
    piece_buffer_.assign(last.data(), last.size());
    return paradox::Status::OK();
  });
  if (!s.ok() && !found) ++unreadable_;
  return found;
}

bool TTableSearch::MatchFormattedMemo(std::string_view record, int field, qint64* offset) {
  if (!table_.ReadBlob(record, field, &whole_value_).ok()) {
    ++unreadable_;
    return false;
  }
  memo_bytes_ += whole_value_.size();
  std::string plain;
  const std::string_view text = paradox::FormattedMemoPlainText(whole_value_, &plain) ? plain : whole_value_;
  size_t at = 0;
  if (!FindFolded(text, &at)) return false;
  *offset = static_cast<qint64>(at) - PairsBefore(text, at);
  return true;
}

bool TTableSearch::MatchValue(std::string_view record, int field, qint64* offset) {
  const paradox::Field& f = table_.fields()[field];
  if (!MayShow(f.type)) return false;
  paradox::ValueView view;
  if (!table_.DecodeValue(record, field, &view).ok()) {
    ++unreadable_;
    return false;
  }
  if (view.kind == paradox::Value::Kind::kNull) return false;
  switch (f.type) {
    case FieldType::kAlpha: {
      size_t at = 0;
      if (!FindFolded(view.bytes, &at)) return false;
      *offset = static_cast<qint64>(at);
      return true;
    }
    case FieldType::kMemo:
      return MatchStreamedMemo(record, field, offset);
    case FieldType::kFmtMemo:
      return MatchFormattedMemo(record, field, offset);
    case FieldType::kBytes:
      return MatchText(BytesToReadable(std::string(view.bytes)), offset);
    default: {
      paradox::Value value;
      if (!table_.DecodeValue(record, field, &value).ok()) return false;
      return MatchText(ValueText(value, table_.code_page()), offset);
    }
  }
}

TTableSearch::Outcome TTableSearch::Find(int record, int field, TSearchDirection direction,
                                         const Progress& progress, TSearchHit* hit) {
  const int64_t count = static_cast<int64_t>(table_.record_count());
  const int fields = static_cast<int>(table_.fields().size());
  if (count == 0 || fields == 0) return Outcome::NotFound;
  const bool forward = direction == TSearchDirection::Forward;
  if (record < 0 || record >= count) {
    // Before the first cell: the scan starts on it and ends on the last.
    record = forward ? static_cast<int>(count - 1) : 0;
    field = forward ? fields - 1 : 0;
  }
  // -1 (or `fields`, backwards): the start record is looked at whole, first.
  field = std::clamp(field, -1, fields);
  const size_t size = table_.info().record_size;
  const int64_t per_batch = std::clamp<int64_t>(static_cast<int64_t>(kBatchBytes / size), 1, kBatchRecords);
  const int step = forward ? 1 : -1;
  std::string batch;
  // count + 1 records: the start record's own fields before the start
  // field (after it, backwards) come last, round the table.
  const int64_t visits = count + 1;
  int64_t done = 0;
  uint64_t reported_bytes = memo_bytes_;
  while (done < visits) {
    // The next run of records in the scan's direction, up to the table's end.
    const int64_t at = ((record + step * done) % count + count) % count;
    const int64_t room = forward ? count - at : at + 1;
    const int64_t n = std::min({per_batch, room, visits - done});
    const int64_t first = forward ? at : at - n + 1;
    ThrowIfFailed(table_.ReadRecords(static_cast<uint64_t>(first), static_cast<uint64_t>(n), &batch));
    for (int64_t i = 0; i < n; ++i) {
      const int64_t r = forward ? first + i : first + n - 1 - i;
      const std::string_view rec(batch.data() + static_cast<size_t>(r - first) * size, size);
      const int64_t visit = done + i;
      // The start record is looked at twice: its fields past the start
      // field first, then, at the end, up to the start field itself.
      int from = 0, to = fields - 1;
      if (visit == 0) {
        if (forward) from = field + 1; else to = field - 1;
      } else if (visit == visits - 1) {
        if (forward) to = field; else from = field;
      }
      for (int k = 0; k <= to - from; ++k) {
        const int f = forward ? from + k : to - k;
        qint64 offset = 0;
        if (MatchValue(rec, f, &offset)) {
          *hit = {static_cast<int>(r), f, offset};
          return Outcome::Found;
        }
      }
      if (progress && memo_bytes_ - reported_bytes >= kProgressBytes) {
        reported_bytes = memo_bytes_;
        if (!progress(std::min(visit + 1, count), count)) return Outcome::Cancelled;
      }
    }
    done += n;
    if (progress && !progress(std::min(done, count), count)) return Outcome::Cancelled;
  }
  return Outcome::NotFound;
}

std::unique_ptr<TTableSearch> TTable::TextSearch(const QString& text) const {
  CheckActive();
  return std::make_unique<TTableSearch>(*engine_, text);
}
