#include "tools/pdxtool/table_access.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "paradox/table_password.h"
#include "tools/pdxtool/operands.h"
#include "tools/pdxtool/password.h"

namespace pdxtool {

uint16_t CodePageOrThrow(const Invocation& inv) {
  if (inv.code_page != 0 && paradox::CodePage::Find(inv.code_page) == nullptr)
    throw ToolError("code page " + std::to_string(inv.code_page) + " is not known");
  return inv.code_page;
}

std::unique_ptr<paradox::Table> OpenTableOrThrow(const std::string& path, const Invocation& inv,
                                                 bool writable) {
  paradox::OpenOptions options;
  options.writable = writable;
  options.code_page = CodePageOrThrow(inv);
  std::unique_ptr<paradox::Table> table;
  paradox::Status s = paradox::Table::Open(path, options, &table);
  if (s.IsEncrypted()) {
    options.password = TablePasswordOrThrow(path, inv, s.message());
    s = paradox::Table::Open(path, options, &table);
  }
  if (!s.ok()) throw ToolError(s.message());
  return table;
}

std::string TablePasswordOrThrow(const std::string& path, const Invocation& inv,
                                 const std::string& refusal) {
  return PasswordOrThrow(inv, "Password for table " + paradox::TableNameOf(path) + ": ", refusal);
}

uint64_t RecordNumberOrThrow(const std::string& recno) {
  const auto n = ParseUnsigned(recno);
  if (!n) throw UsageError("RECNO must be a record number, not '" + recno + "'");
  if (*n == 0) throw UsageError("RECNO counts from 1");
  return *n;
}

uint64_t RecordIndexOrThrow(const paradox::Table& table, const std::string& recno) {
  const uint64_t n = RecordNumberOrThrow(recno);
  if (n > table.record_count())
    throw ToolError("record " + std::to_string(n) + " does not exist: the table has " +
                    std::to_string(table.record_count()) + " records");
  return n - 1;
}

int FieldIndexOrThrow(const paradox::Table& table, const std::string& name) {
  int index = table.FieldIndex(name);
  if (index < 0) throw ToolError("the table has no field '" + name + "'");
  return index;
}

int BlobFieldIndexOrThrow(const paradox::Table& table, const std::string& name) {
  int index = FieldIndexOrThrow(table, name);
  const paradox::Field& f = table.fields()[index];
  if (!f.is_blob())
    throw ToolError("field '" + f.name + "' is " + paradox::FieldTypeName(f.type) + ", not a BLOB field");
  return index;
}

void GraphicFieldOrThrow(const paradox::Table& table, int index) {
  const paradox::Field& f = table.fields()[index];
  if (f.type != paradox::FieldType::kGraphic)
    throw ToolError("--picture needs a graphic field; field '" + f.name + "' is " + paradox::FieldTypeName(f.type));
}

void WriteStdout(std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
    throw ToolError(std::string("writing output: ") + std::strerror(errno));
}

}  // namespace pdxtool
