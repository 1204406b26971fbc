// Case-insensitive secondary indexes store their Alpha values folded to
// upper case by the sort order, so an entry holds "SMITH" for a record's
// "Smith". The index header does not say which kind an index is; its
// entries do, set against the records they name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "paradox/header.h"
#include "paradox/sort_order.h"

namespace paradox {

// `values` (the leading `count` fields of a file with `fields`, back to back)
// with every Alpha field folded by `order`. Without an order, only the ASCII
// letters a..z are folded.
std::string FoldAlphaFields(const SortOrder* order, const std::vector<FieldDescriptor>& fields,
                            size_t count, std::string_view values);

// How an entry's values stand to its record's.
enum class EntryCase {
  kEither,     // the record's values have nothing to fold: both kinds agree
  kAsIs,       // the entry holds the record's values unchanged
  kFolded,     // the entry holds them folded
  kDifferent,  // neither
};
EntryCase ClassifyEntry(std::string_view stored, std::string_view record_values,
                        std::string_view folded_values);

// Which kind an index is, by the entries that tell: the kind more of them
// show, kEither when none tells.
EntryCase IndexCaseOf(const std::vector<EntryCase>& entries);
// The same from the number of entries of each kind that tells.
EntryCase IndexCaseOf(size_t as_is, size_t folded);

}  // namespace paradox
