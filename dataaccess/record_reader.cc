#include "dataaccess/record_reader.h"

#include <algorithm>
#include <string_view>

#include "dataaccess/status_error.h"
#include "dataaccess/value_display.h"

void TRecordReader::Reset(const paradox::Table* engine) {
  engine_ = engine;
  cache_.Clear();
  count_ = engine ? static_cast<int>(engine->record_count()) : 0;
  if (engine) blank_.assign(engine->info().record_size, '\0');
}

void TRecordReader::Recount() {
  count_ = static_cast<int>(engine_->record_count());
  cache_.Clear();
}

const std::string& TRecordReader::Record(int recno) {
  if (recno < 0 || recno >= count_) return blank_;
  if (auto* entry = cache_.Find(static_cast<uint64_t>(recno))) return entry->raw;
  std::string raw;
  ThrowIfFailed(engine_->ReadRecord(static_cast<uint64_t>(recno), &raw));
  return cache_.Insert(static_cast<uint64_t>(recno), std::move(raw))->raw;
}

std::string TRecordReader::Value(const std::string& record, int field) const {
  const paradox::Field& f = engine_->fields().at(field);
  if (!f.is_blob()) return record.substr(f.offset, f.width);
  paradox::Value value;
  ThrowIfFailed(engine_->DecodeValue(record, field, &value));
  if (value.is_null()) return std::string();
  std::string bytes;
  ThrowIfFailed(engine_->ReadBlob(record, field, &bytes));
  return bytes;
}

QString TRecordReader::CellText(int recno, int field) {
  const paradox::Field& f = engine_->fields().at(field);
  if (f.is_blob()) return BlobCellText(recno, field);
  return StoredValueText(f, Value(Record(recno), field), engine_->code_page());
}

QString TRecordReader::BlobCellText(int recno, int field) {
  const paradox::Field& f = engine_->fields().at(field);
  const std::string& record = Record(recno);
  RecordCache::Entry* entry = cache_.Find(static_cast<uint64_t>(recno));
  auto known = entry->blob_text.find(field);
  if (known != entry->blob_text.end()) return known->second;

  paradox::Value value;
  ThrowIfFailed(engine_->DecodeValue(record, field, &value));
  const uint64_t length = value.is_null() ? 0 : static_cast<uint64_t>(value.integer);
  // The leader holds the first bytes of the value (of the BMP, for graphics).
  std::string_view leader(record.data() + f.offset, std::min<uint64_t>(f.leader_size(), length));
  QString text;
  if (!BlobLeaderDisplay(f, leader, length, engine_->code_page(), &text)) {
    std::string whole = Value(record, field);
    text = StoredValueDisplay(f, whole, engine_->code_page());
  }
  // Reading the value may have dropped the entry; look it up again.
  if (auto* again = cache_.Find(static_cast<uint64_t>(recno))) again->blob_text[field] = text;
  return text;
}
