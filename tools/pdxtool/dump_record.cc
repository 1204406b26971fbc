#include "tools/pdxtool/dump_record.h"

#include <algorithm>
#include <cstring>

#include "export/base64.h"
#include "paradox/value_codec.h"
#include "tools/pdxtool/json.h"
#include "tools/pdxtool/sha256.h"

namespace pdxtool {

namespace {

using tableexport::Cell;

void AppendError(std::string* out, const paradox::Status& s) {
  out->append("{\"error\": ");
  AppendJsonString(out, s.message());
  out->append("}");
}

// A BLOB value: its length and its digest or bytes.
void AppendBlobValue(std::string* out, std::string_view bytes, bool blob_bytes) {
  // Base64 and hex digits need no escaping: straight between quotes.
  out->append("{\"length\": ");
  AppendJsonNumber(out, static_cast<int64_t>(bytes.size()));
  if (blob_bytes) {
    out->append(", \"base64\": \"");
    tableexport::AppendBase64(out, bytes);
  } else {
    out->append(", \"sha256\": \"");
    AppendSha256Hex(out, bytes);
  }
  out->append("\"}");
}

// Room for a BLOB's length and digest.
constexpr size_t kBlobRoom = 128;

}  // namespace

DumpRecord::DumpRecord(const paradox::Table& table, bool blob_bytes)
    : table_(table), fields_(table.fields()), blob_bytes_(blob_bytes), text_(table.code_page()) {
  size_t room = 3;  // "}\n", or "{}\n"
  for (const paradox::Field& field : fields_) {
    std::string key = keys_.empty() ? "{" : ", ";
    AppendJsonString(&key, field.name);
    key += ": ";
    room += key.size() + std::max({kJsonNumberRoom, kBlobRoom, JsonText::Room(field.width)});
    keys_.push_back(std::move(key));
  }
  room_ = room;
  record_size_ = table.info().record_size;
}

int DumpRecord::Append(tableexport::OutputBuffer* out, std::string_view record) {
  // The fields' places hold only for a record of the table's size; the
  // table explains any other.
  const bool whole = record.size() == record_size_;
  char* w = out->Room(room_);
  int failed = 0;
  for (size_t f = 0; f < keys_.size(); ++f) {
    const std::string& key = keys_[f];
    std::memcpy(w, key.data(), key.size());
    w += key.size();
    const int field = static_cast<int>(f);
    const paradox::Field& place = fields_[f];
    const paradox::Status decoding =
        whole ? paradox::DecodeField(place, record.substr(place.offset, place.width), &view_)
              : table_.DecodeValue(record, field, &view_);
    char* end = decoding.ok() ? WriteDirect(record, field, w) : nullptr;
    if (end != nullptr) {
      w = end;
      continue;
    }
    value_.clear();
    if (!AppendValue(&value_, decoding, record, field)) ++failed;
    out->Commit(w);
    out->Append(value_);
    w = out->Room(room_);
  }
  if (keys_.empty()) *w++ = '{';
  *w++ = '}';
  *w++ = '\n';
  out->Commit(w);
  return failed;
}

char* DumpRecord::WriteDirect(std::string_view record, int field, char* w) {
  using Kind = paradox::Value::Kind;
  switch (view_.kind) {
    case Kind::kNull:
      std::memcpy(w, "null", 4);
      return w + 4;
    case Kind::kInteger: return WriteJsonNumber(w, view_.integer);
    case Kind::kFloat: return WriteJsonNumber(w, view_.real);
    case Kind::kText: return text_.Write(w, view_.bytes);
    case Kind::kBlob: {
      // The digest form is short; base64 goes to the output, and so does
      // the message of a BLOB that cannot be read (AppendValue reads it
      // again: only damaged values cost the second read).
      if (blob_bytes_ || !table_.ReadBlob(record, field, &blob_).ok()) return nullptr;
      constexpr std::string_view kLength = "{\"length\": ", kDigest = ", \"sha256\": \"";
      std::memcpy(w, kLength.data(), kLength.size());
      w = WriteJsonNumber(w + kLength.size(), static_cast<int64_t>(blob_.size()));
      std::memcpy(w, kDigest.data(), kDigest.size());
      w += kDigest.size();
      WriteSha256Hex(w, blob_);
      w += kSha256HexLength;
      *w++ = '"';
      *w++ = '}';
      return w;
    }
    default:
      // Dates, times, timestamps, logicals, BCD and bytes take their forms
      // from the cell they make.
      return nullptr;
  }
}

bool DumpRecord::AppendValue(std::string* out, const paradox::Status& decoding, std::string_view record,
                             int field) {
  if (!decoding.ok()) {
    AppendError(out, decoding);
    return false;
  }
  if (view_.kind == paradox::Value::Kind::kBlob) {
    paradox::Status s = table_.ReadBlob(record, field, &blob_);
    if (!s.ok()) {
      AppendError(out, s);
      return false;
    }
    AppendBlobValue(out, blob_, blob_bytes_);
    return true;
  }
  paradox::Status s = tableexport::ToCell(table_, record, field, view_, &cell_);
  if (!s.ok()) {
    AppendError(out, s);
    return false;
  }
  const Cell& v = cell_;
  switch (v.kind) {
    case Cell::Kind::kNull: out->append("null"); break;
    case Cell::Kind::kText: AppendJsonString(out, v.bytes); break;
    case Cell::Kind::kInteger: AppendJsonNumber(out, v.integer); break;
    case Cell::Kind::kReal: AppendJsonNumber(out, v.real); break;
    case Cell::Kind::kBool: out->append(v.boolean ? "true" : "false"); break;
    case Cell::Kind::kBytes:
      out->push_back('"');
      tableexport::AppendBase64(out, v.bytes);
      out->push_back('"');
      break;
  }
  return true;
}

}  // namespace pdxtool
