#include "dataaccess/edit_buffer.h"

const std::string* TEditBuffer::Edited(int field) const {
  auto it = edits_.find(field);
  return it == edits_.end() ? nullptr : &it->second;
}

bool TEditBuffer::Set(int field, std::string value, const std::string& original) {
  if (value == original) return edits_.erase(field) != 0;
  auto existing = edits_.find(field);
  if (existing != edits_.end() && existing->second == value) return false;
  edits_[field] = std::move(value);
  return true;
}

std::vector<paradox::FieldUpdate> TEditBuffer::Updates() const {
  std::vector<paradox::FieldUpdate> updates;
  for (const auto& [field, bytes] : edits_) updates.push_back({field, bytes});
  return updates;
}

const std::string* TEditBuffer::Original(int field) const {
  auto it = originals_.find(field);
  return it == originals_.end() ? nullptr : &it->second;
}
