#include "paradox/secondary_rebuild.h"

#include <algorithm>

#include "paradox/index_rebuild.h"
#include "paradox/sort_order.h"
#include "paradox/status_util.h"

namespace paradox {

Status SecondaryRebuild::Prepare(FileSystem* fs, const SecondaryIndexFiles& files, const TableHeader& h,
                                 const std::vector<Field>& fields) {
  fields_ = &fields;
  key_size_ = KeySize(fields, h.key_fields);
  Status s = OpenSecondary(fs, files, h, fields, &sec_);
  if (!s.ok()) return s;
  const std::string name = BaseName(sec_.x_path);
  s = KeyOrder::Make(sec_.xh, sec_.xh.field_descriptors.size() - 1,
                     [&name](size_t) { return "Secondary index " + name; }, &order_);
  if (!s.ok()) return s;
  std::string order_name;
  sort_order_ = SortOrder::Of(sec_.xh, &order_name);
  // The old entries tell the kind: one holding letters a folded index
  // would not is kept as it is; else each is set against its record below.
  const auto& xd = sec_.xh.field_descriptors;
  const size_t nsec = sec_.db_fields.size();
  std::vector<std::string> old;
  if (ReadChainRecords(*sec_.x, sec_.x_size, sec_.xh, &old, nullptr).ok()) {
    for (const std::string& e : old) {
      const std::string_view v = std::string_view(e).substr(0, sec_.sec_size);
      if (FoldAlphaFields(sort_order_, xd, nsec, v) != v) {
        kind_ = EntryCase::kAsIs;
        break;
      }
      old_values_.emplace(e.substr(sec_.sec_size, key_size_), std::string(v));
    }
  }
  if (kind_ != EntryCase::kEither) old_values_.clear();
  return Status::OK();
}

std::string SecondaryRebuild::ValuesOf(std::string_view record) const {
  std::string v;
  for (int f : sec_.db_fields) v.append(record.substr((*fields_)[f].offset, (*fields_)[f].width));
  return v;
}

void SecondaryRebuild::Observe(std::string_view record) {
  if (kind_ != EntryCase::kEither) return;
  const std::string entry = ValuesOf(record);
  const size_t nsec = sec_.db_fields.size();
  {
    const std::string folded = FoldAlphaFields(sort_order_, sec_.xh.field_descriptors, nsec, entry);
    if (folded != entry) {
      needs_kind_ = true;
      auto it = old_values_.find(record.substr(0, key_size_));
      if (it != old_values_.end()) {
        const EntryCase c = ClassifyEntry(it->second, entry, folded);
        if (c == EntryCase::kAsIs || c == EntryCase::kFolded) {
          kind_ = c;
          old_values_.clear();
        }
      }
    }
  }
}

Status SecondaryRebuild::Ready() const {
  if (needs_kind_ && kind_ == EntryCase::kEither)
    return Status::NotSupported("Secondary index " + BaseName(sec_.x_path) +
                                " does not show whether it ignores case");
  return Status::OK();
}

void SecondaryRebuild::Add(std::string_view record, uint32_t block) {
  Observe(record);
  std::string entry = ValuesOf(record);
  entry.append(record.substr(0, key_size_));
  entry.append(2, '\0');
  SetBlk(&entry, block);
  entries_.push_back(std::move(entry));
}

Status SecondaryRebuild::Build(uint8_t change_count, std::string* x_file, std::string* y_file) {
  const std::string name = BaseName(sec_.x_path);
  Status s = Ready();
  if (!s.ok()) return s;
  const size_t nsec = sec_.db_fields.size();
  if (kind_ == EntryCase::kFolded)
    for (std::string& e : entries_)
      e.replace(0, sec_.sec_size,
                FoldAlphaFields(sort_order_, sec_.xh.field_descriptors, nsec, std::string_view(e).substr(0, sec_.sec_size)));
  std::stable_sort(entries_.begin(), entries_.end(),
                   [this](const std::string& a, const std::string& b) { return order_.Compare(a, b) < 0; });
  TableHeader xh = sec_.xh;
  xh.change_count2 = change_count;
  xh.raw[hdr::kChangeCount2] = static_cast<char>(change_count);
  std::vector<uint32_t> blocks;
  s = BuildPackedDataFile(xh, entries_, x_file, &blocks);
  if (!s.ok()) return Annotate(s, name + ": ");
  const uint32_t key = xh.record_size - 2;
  std::vector<IndexLeaf> leaves;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (leaves.empty() || leaves.back().block != blocks[i])
      leaves.push_back({entries_[i].substr(0, key), blocks[i], 0});
    ++leaves.back().count;
  }
  s = BuildPrimaryIndexFile(sec_.yh, leaves, y_file);
  return s.ok() ? s : Annotate(s, BaseName(sec_.y_path) + ": ");
}

}  // namespace paradox
