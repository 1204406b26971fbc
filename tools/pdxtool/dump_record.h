// One record as the JSON line `pdxtool dump` writes for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/cell.h"
#include "paradox/paradox_table.h"
#include "paradox/value.h"
#include "tools/pdxtool/json_text.h"
#include "export/output_buffer.h"

namespace pdxtool {

class DumpRecord {
 public:
  // `blob_bytes`: BLOBs as base64 of their bytes instead of their SHA-256.
  DumpRecord(const paradox::Table& table, bool blob_bytes);

  // Appends the line of `record` (as Table::ReadRecord gives it); returns
  // how many of its values could not be read (written as {"error": ...}).
  int Append(tableexport::OutputBuffer* out, std::string_view record);

 private:
  // Writes the value in view_ (field `field` of `record`) at `w`; returns the
  // end, or nullptr when it is to be appended instead.
  char* WriteDirect(std::string_view record, int field, char* w);
  // Appends the value in view_, or the error `decoding` gave; false for an
  // error.
  bool AppendValue(std::string* out, const paradox::Status& decoding, std::string_view record, int field);

  const paradox::Table& table_;
  const std::vector<paradox::Field>& fields_;
  const bool blob_bytes_;
  const JsonText text_;
  // `{"Name": ` for the first field, `, "Name": ` for the others.
  std::vector<std::string> keys_;
  // Reused for every value: a scan allocates once.
  paradox::ValueView view_;
  tableexport::Cell cell_;
  std::string blob_;
  std::string value_;  // a value of unbounded length (base64, error, other types)
  // Room for a line whose direct values are all at their longest.
  size_t room_ = 0;
  size_t record_size_ = 0;
};

}  // namespace pdxtool
