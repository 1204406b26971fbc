// Raw records of an open table, least recently used dropped first. It holds
// a few hundred records around what is shown, so painting a screen of the
// grid reads each record once and a table's size does not matter.
#pragma once

#include <QString>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>

class RecordCache {
 public:
  struct Entry {
    std::string raw;
    std::map<int, QString> blob_text;  // grid text of BLOB cells, once computed
  };

  explicit RecordCache(size_t capacity = 512) : capacity_(capacity) {}

  Entry* Find(uint64_t recno);  // nullptr when absent; marks it used
  Entry* Insert(uint64_t recno, std::string raw);
  void Erase(uint64_t recno);
  void Clear();
  size_t size() const { return index_.size(); }

 private:
  using Item = std::pair<uint64_t, Entry>;
  size_t capacity_;
  std::list<Item> items_;  // most recently used first
  std::unordered_map<uint64_t, std::list<Item>::iterator> index_;
};
