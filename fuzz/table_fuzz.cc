// Opens a table made of fuzzer bytes and reads everything in it.
// Input: u32 little-endian length of the .DB part, the .DB bytes, then the
// .MB bytes (none = no .MB file).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "paradox/coding.h"
#include "paradox/memory_file_system.h"
#include "paradox/table_impl.h"
#include "paradox/value_codec.h"

namespace {

bool SameValue(const paradox::Value& a, const paradox::Value& b) {
  return a.kind == b.kind && a.integer == b.integer && a.boolean == b.boolean &&
         a.bytes == b.bytes && (a.real == b.real || (a.real != a.real && b.real != b.real));
}

// Whatever a record holds, a value that encodes must decode to itself.
void CheckRoundTrip(const paradox::Field& field, const paradox::Value& v) {
  if (field.is_blob()) return;
  std::string raw;
  if (!paradox::EncodeField(field, v, &raw).ok()) return;
  paradox::Value back;
  if (!paradox::DecodeField(field, raw, &back).ok() || !SameValue(v, back)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const char* p = reinterpret_cast<const char*>(data);
  const size_t db_len = std::min<size_t>(paradox::GetU32LE(p), size - 4);
  paradox::MemoryFileSystem fs;
  fs.SetFile("t/T.DB", std::string(p + 4, db_len));
  if (size > 4 + db_len) fs.SetFile("t/T.MB", std::string(p + 4 + db_len, size - 4 - db_len));

  paradox::OpenOptions options;
  // The protected samples' password: a protected input is read through the
  // unscrambling file layer (plain tables ignore it).
  options.password = "123";
  std::unique_ptr<paradox::TableImpl> table;
  if (!paradox::TableImpl::Open(&fs, "t/T.DB", options, &table).ok()) return 0;
  std::string record, blob;
  for (uint64_t r = 0; r < table->record_count() && r < 4096; ++r) {
    if (!table->ReadRecord(r, &record).ok()) continue;
    for (size_t f = 0; f < table->fields().size(); ++f) {
      paradox::Value v;
      if (table->DecodeValue(record, static_cast<int>(f), &v).ok()) {
        CheckRoundTrip(table->fields()[f], v);
      }
      if (v.kind == paradox::Value::Kind::kText) (void)table->code_page().ToUtf8(v.bytes);
      if (table->fields()[f].is_blob()) (void)table->ReadBlob(record, static_cast<int>(f), &blob);
    }
  }
  (void)table->FieldIndex("A");
  return 0;
}
