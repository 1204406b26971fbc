// Builds the bytes of small or huge .DB files directly, for tests and
// benchmarks that need shapes no sample has (many blocks, odd chains,
// code pages 1250/852, damaged headers). No gtest dependency.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct SyntheticField {
  std::string name;  // raw bytes in the table's code page
  uint8_t type = 0x01;
  uint8_t size = 0;  // the header's size byte
};

struct SyntheticTable {
  std::vector<SyntheticField> fields;
  uint8_t version = 0x0C;  // 7.x
  uint8_t file_type = 2;   // unkeyed
  uint16_t key_fields = 0;
  uint8_t block_size_code = 2;
  uint16_t code_page = 1252;
  std::string sort_order_name = "ANSIINTL";
  uint64_t record_count = 0;
  // Writes record `i` (record size bytes, zeroed beforehand).
  std::function<void(uint64_t i, char* record)> fill;
  // Records per block; 0 = as many as fit.
  uint32_t per_block = 0;
  // Physical block numbers in chain order; empty = 1, 2, 3, ...
  std::vector<uint16_t> chain;
  // DOS 3.x style: the header ends right after the field names.
  bool compact_header = false;

  uint16_t record_size() const;
  uint32_t block_size() const { return uint32_t{block_size_code} * 1024; }
  static constexpr uint16_t kFullHeaderSize = 0x800;
  // The whole .DB file.
  std::string Build() const;
};

// Writes an integer field value the way records store them (big-endian,
// top bit flipped).
void PutRecordInteger(char* p, int bytes, int64_t v);

}  // namespace testing_support
