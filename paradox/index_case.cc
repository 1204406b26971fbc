#include "paradox/index_case.h"

#include <algorithm>

#include "paradox/field_descriptor.h"

namespace paradox {

std::string FoldAlphaFields(const SortOrder* order, const std::vector<FieldDescriptor>& fields,
                            size_t count, std::string_view values) {
  static const SortOrder* const ascii = SortOrder::Find("ascii");
  if (order == nullptr) order = ascii;
  std::string out(values);
  size_t offset = 0;
  for (size_t i = 0; i < count && i < fields.size() && offset < out.size(); ++i) {
    const auto type = static_cast<FieldType>(fields[i].type);
    const size_t width = std::min<size_t>(type == FieldType::kBcd ? 17 : fields[i].size,
                                          out.size() - offset);
    if (type == FieldType::kAlpha)
      out.replace(offset, width, order->Fold(std::string_view(out).substr(offset, width)));
    offset += width;
  }
  return out;
}

EntryCase ClassifyEntry(std::string_view stored, std::string_view record_values,
                        std::string_view folded_values) {
  if (record_values == folded_values)
    return stored == record_values ? EntryCase::kEither : EntryCase::kDifferent;
  if (stored == record_values) return EntryCase::kAsIs;
  if (stored == folded_values) return EntryCase::kFolded;
  return EntryCase::kDifferent;
}

EntryCase IndexCaseOf(const std::vector<EntryCase>& entries) {
  size_t as_is = 0, folded = 0;
  for (EntryCase e : entries) {
    if (e == EntryCase::kAsIs) ++as_is;
    if (e == EntryCase::kFolded) ++folded;
  }
  return IndexCaseOf(as_is, folded);
}

EntryCase IndexCaseOf(size_t as_is, size_t folded) {
  if (as_is == 0 && folded == 0) return EntryCase::kEither;
  return folded > as_is ? EntryCase::kFolded : EntryCase::kAsIs;
}

}  // namespace paradox
