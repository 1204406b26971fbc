#include "tools/pdxtool/dump_record.h"

#include <cstring>

#include "export/base64.h"
#include "paradox/coding.h"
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

}  // namespace

DumpRecord::DumpRecord(const paradox::Table& table, bool blob_bytes)
    : table_(table), blob_bytes_(blob_bytes), text_(table.code_page()) {
  const auto& fields = table.fields();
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
    columns_.push_back(std::move(c));
  }
}

int DumpRecord::Append(std::string* out, std::string_view record) {
  // The fields' places hold only for a record of the table's size.
  const bool direct = record.size() == table_.info().record_size;
  int failed = 0;
  for (size_t f = 0; f < columns_.size(); ++f) {
    const Column& c = columns_[f];
    out->append(c.key);
    if (!direct || c.form == Form::kCell) {
      if (!AppendCell(out, record, static_cast<int>(f))) ++failed;
      continue;
    }
    const char* p = record.data() + c.offset;
    // An all-zero field is NULL whatever its type.
    if (paradox::AllZero(p, c.width)) {
      out->append("null");
      continue;
    }
    switch (c.form) {
      case Form::kInteger:
        AppendJsonNumber(out, paradox::GetRecordInt(p, static_cast<int>(c.width)));
        break;
      case Form::kReal: AppendJsonNumber(out, paradox::GetRecordDouble(p)); break;
      case Form::kText: {
        // Alpha ends at its first NUL; leading NUL: NULL.
        const void* nul = std::memchr(p, '\0', c.width);
        const size_t length = nul == nullptr ? c.width : static_cast<size_t>(static_cast<const char*>(nul) - p);
        if (length == 0)
          out->append("null");
        else
          text_.Append(out, std::string_view(p, length));
        break;
      }
      case Form::kBlob:
        if (!AppendBlob(out, record, static_cast<int>(f))) ++failed;
        break;
      case Form::kCell: break;
    }
  }
  out->append(columns_.empty() ? "{}\n" : "}\n");
  return failed;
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
