// Rebuilding a secondary index (.Xnn/.XGn with its .Y) from a table's
// records, as a repair writes them anew: the old files give the layout,
// the sort order and, through the entries still readable, whether the
// index ignores case; the entries themselves come from the records.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "paradox/field_descriptor.h"
#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/index_case.h"
#include "paradox/index_upkeep.h"
#include "paradox/key_order.h"
#include "paradox/status.h"

namespace paradox {

class SecondaryRebuild {
 public:
  // NotSupported, naming the index, when it cannot be rebuilt: a layout or
  // sort order this program does not know, a partner file missing.
  Status Prepare(FileSystem* fs, const SecondaryIndexFiles& files, const TableHeader& h,
                 const std::vector<Field>& fields);

  // Learns from a record whether the index's kind matters and, when the
  // old entries tell, which it is; Add does the same.
  void Observe(std::string_view record);
  // NotSupported when a value has letters to fold and no entry tells
  // whether the index folds them: asked before anything is written.
  Status Ready() const;
  // The entry of a record the new .DB holds in block `block`.
  void Add(std::string_view record, uint32_t block);
  // The whole .X and .Y files, noting `change_count` as the table's
  // change counter.
  Status Build(uint8_t change_count, std::string* x_file, std::string* y_file);

  const std::string& x_path() const { return sec_.x_path; }
  const std::string& y_path() const { return sec_.y_path; }

 private:
  std::string ValuesOf(std::string_view record) const;

  Secondary sec_;
  const std::vector<Field>* fields_ = nullptr;
  uint32_t key_size_ = 0;
  KeyOrder order_;
  const SortOrder* sort_order_ = nullptr;
  // The old entries' values by key, while the kind is not known.
  std::map<std::string, std::string, std::less<>> old_values_;
  EntryCase kind_ = EntryCase::kEither;
  bool needs_kind_ = false;  // a value has letters to fold
  std::vector<std::string> entries_;  // values, key, block: unfolded
};

}  // namespace paradox
