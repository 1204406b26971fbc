// The order of keys made of several fields: the primary key of a .DB, the
// key of a secondary index entry. Numbers, dates and times are encoded so
// that their bytes sort in key order; Alpha fields sort by the sort order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "paradox/header.h"
#include "paradox/sort_order.h"
#include "paradox/status.h"

namespace paradox {

class KeyOrder {
 public:
  // The order of the first `count` fields of the file whose header is `h`.
  // A field whose order is not known is refused (NotSupported), the message
  // starting with `what(field)`: an Alpha field under a sort order that is
  // not supported "... needs sort order NAME, which is not supported".
  static Status Make(const TableHeader& h, size_t count,
                     const std::function<std::string(size_t)>& what, KeyOrder* out);

  // <0, 0 or >0 as key `a` sorts before, with or after `b`; both hold at
  // least the key's bytes.
  int Compare(std::string_view a, std::string_view b) const;

 private:
  struct Segment {
    uint32_t offset, width;
    bool alpha;
  };
  std::vector<Segment> segments_;
  const SortOrder* order_ = nullptr;
};

}  // namespace paradox
