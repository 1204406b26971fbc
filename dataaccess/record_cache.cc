#include "dataaccess/record_cache.h"

RecordCache::Entry* RecordCache::Find(uint64_t recno) {
  auto it = index_.find(recno);
  if (it == index_.end()) return nullptr;
  items_.splice(items_.begin(), items_, it->second);
  return &it->second->second;
}

RecordCache::Entry* RecordCache::Insert(uint64_t recno, std::string raw) {
  Erase(recno);
  items_.emplace_front(recno, Entry{std::move(raw), {}});
  index_[recno] = items_.begin();
  while (items_.size() > capacity_) {
    index_.erase(items_.back().first);
    items_.pop_back();
  }
  return &items_.front().second;
}

void RecordCache::Erase(uint64_t recno) {
  auto it = index_.find(recno);
  if (it == index_.end()) return;
  items_.erase(it->second);
  index_.erase(it);
}

void RecordCache::Clear() {
  items_.clear();
  index_.clear();
}
