// One record as the JSON line `pdxtool dump` writes for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/cell.h"
#include "paradox/table.h"
#include "tools/pdxtool/json_text.h"
#include "tools/pdxtool/output_buffer.h"

namespace pdxtool {

class DumpRecord {
 public:
  // `blob_bytes`: BLOBs as base64 of their bytes instead of their SHA-256.
  DumpRecord(const paradox::Table& table, bool blob_bytes);

  // Appends the line of `record` (as Table::ReadRecord gives it); returns
  // how many of its values could not be read (written as {"error": ...}).
  int Append(OutputBuffer* out, std::string_view record);

 private:
  // The forms written straight from the record's bytes; kCell goes through
  // tableexport::ReadCell.
  enum class Form : uint8_t { kInteger, kReal, kText, kBlob, kCell };
  struct Column {
    std::string key;  // `{"Name": ` for the first field, `, "Name": ` for the others
    Form form;
    uint32_t offset;
    uint32_t width;
  };

  bool AppendCell(std::string* out, std::string_view record, int field);
  bool AppendBlob(std::string* out, std::string_view record, int field);
  // Writes the value of a direct column at `w`; returns the end, or nullptr
  // when it is to be appended instead.
  char* WriteDirect(const Column& c, std::string_view record, int field, char* w);

  const paradox::Table& table_;
  const bool blob_bytes_;
  const JsonText text_;
  std::vector<Column> columns_;
  // Reused for every value: a scan allocates once.
  tableexport::Cell cell_;
  std::string blob_;
  std::string value_;  // a value of unbounded length (base64, error, other types)
  // Room for a line whose direct values are all at their longest.
  size_t room_ = 0;
};

}  // namespace pdxtool
