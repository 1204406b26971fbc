#include "tools/pdxtool/dump_record.h"

#include <algorithm>
#include <cstring>

#include "export/base64.h"
#include "paradox/coding.h"
#include "paradox/value_codec.h"
#include "tools/pdxtool/json.h"
#include "tools/pdxtool/sha256.h"

namespace pdxtool {

namespace {

using paradox::FieldType;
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
    : table_(table), blob_bytes_(blob_bytes), text_(table.code_page()) {
  const auto& fields = table.fields();
  size_t room = 3;  // "}\n", or "{}\n"
  for (size_t f = 0; f < fields.size(); ++f) {
    Column c;
    c.key = f == 0 ? "{" : ", ";
    AppendJsonString(&c.key, fields[f].name);
    c.key += ": ";
    switch (fields[f].type) {
      case FieldType::kShort:
      case FieldType::kLong:
      case FieldType::kAutoInc: c.form = Form::kInteger; break;
      case FieldType::kNumber:
      case FieldType::kCurrency: c.form = Form::kReal; break;
      case FieldType::kAlpha: c.form = Form::kText; break;
      default: c.form = fields[f].is_blob() ? Form::kBlob : Form::kCell;
    }
    c.offset = fields[f].offset;
    c.width = fields[f].width;
    room += c.key.size() + std::max({kJsonNumberRoom, kBlobRoom, JsonText::Room(c.width)});
    columns_.push_back(std::move(c));
  }
  room_ = room;
}

int DumpRecord::Append(OutputBuffer* out, std::string_view record) {
  // The fields' places hold only for a record of the table's size.
  const bool direct = record.size() == table_.info().record_size;
  char* w = out->Room(room_);
  int failed = 0;
  for (size_t f = 0; f < columns_.size(); ++f) {
    const Column& c = columns_[f];
    std::memcpy(w, c.key.data(), c.key.size());
    w += c.key.size();
    char* end = direct && c.form != Form::kCell ? WriteDirect(c, record, static_cast<int>(f), w) : nullptr;
    if (end != nullptr) {
      w = end;
      continue;
    }
    value_.clear();
    const bool ok = c.form == Form::kBlob && direct ? AppendBlob(&value_, record, static_cast<int>(f))
                                                     : AppendCell(&value_, record, static_cast<int>(f));
    if (!ok) ++failed;
    out->Commit(w);
    out->Append(value_);
    w = out->Room(room_);
  }
  if (columns_.empty()) *w++ = '{';
  *w++ = '}';
  *w++ = '\n';
  out->Commit(w);
  return failed;
}

char* DumpRecord::WriteDirect(const Column& c, std::string_view record, int field, char* w) {
  const char* p = record.data() + c.offset;
  // An all-zero field is NULL whatever its type.
  if (paradox::AllZero(p, c.width)) {
    std::memcpy(w, "null", 4);
    return w + 4;
  }
  switch (c.form) {
    case Form::kInteger: return WriteJsonNumber(w, paradox::GetRecordInt(p, static_cast<int>(c.width)));
    case Form::kReal: return WriteJsonNumber(w, paradox::GetRecordDouble(p));
    case Form::kText: {
      const size_t length = paradox::AlphaLength(std::string_view(p, c.width));
      if (length == 0) {
        std::memcpy(w, "null", 4);
        return w + 4;
      }
      return text_.Write(w, std::string_view(p, length));
    }
    case Form::kBlob: {
      // The digest form is short; base64 goes to the output, and so does
      // the message of a BLOB that cannot be read (AppendBlob reads it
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
    case Form::kCell: break;
  }
  return nullptr;
}

bool DumpRecord::AppendBlob(std::string* out, std::string_view record, int field) {
  paradox::Status s = table_.ReadBlob(record, field, &blob_);
  if (!s.ok()) {
    AppendError(out, s);
    return false;
  }
  AppendBlobValue(out, blob_, blob_bytes_);
  return true;
}

bool DumpRecord::AppendCell(std::string* out, std::string_view record, int field) {
  Cell* v = &cell_;
  paradox::Status s = tableexport::ReadCell(table_, record, field, v);
  if (!s.ok()) {
    AppendError(out, s);
    return false;
  }
  switch (v->kind) {
    case Cell::Kind::kNull: out->append("null"); break;
    case Cell::Kind::kText: AppendJsonString(out, v->bytes); break;
    case Cell::Kind::kInteger: AppendJsonNumber(out, v->integer); break;
    case Cell::Kind::kReal: AppendJsonNumber(out, v->real); break;
    case Cell::Kind::kBool: out->append(v->boolean ? "true" : "false"); break;
    case Cell::Kind::kBytes:
      if (table_.fields()[field].is_blob()) {
        AppendBlobValue(out, v->bytes, blob_bytes_);
      } else {
        out->push_back('"');
        tableexport::AppendBase64(out, v->bytes);
        out->push_back('"');
      }
      break;
  }
  return true;
}

}  // namespace pdxtool
