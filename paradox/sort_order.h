// How a table's sort order (its language driver, header item 7) orders and
// folds Alpha values. Keys of keyed tables and of secondary indexes are kept
// in this order; a case-insensitive index stores its values folded to upper
// case by the same driver.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "paradox/header.h"

namespace paradox {

class SortOrder {
 public:
  // The supported order of that name, or nullptr.
  static const SortOrder* Find(std::string_view name);
  // The order of a .DB or index header: its sort-order name, or for headers
  // without one (3.x) the sort-order byte. `name` gets what to call it in
  // messages. nullptr when the order is not supported.
  static const SortOrder* Of(const TableHeader& h, std::string* name);

  const std::string& name() const { return name_; }

  // <0, 0 or >0 as Alpha value `a` sorts before, with or after `b`. Values
  // are field bytes: they end at the first NUL.
  int Compare(std::string_view a, std::string_view b) const;
  // `value` folded to upper case as a case-insensitive index stores it.
  std::string Fold(std::string_view value) const;

  // One byte's place in the order: its primary weight (the letter, case and
  // accent aside), its secondary weight (case and accent; 0 = none), and
  // the byte it expands to after itself (0 = none), as 'ß' sorts as "ss".
  struct Weight {
    uint8_t primary = 0;
    uint8_t secondary = 0;
    uint8_t expands_to = 0;
  };
  using Weights = std::array<Weight, 256>;
  using FoldTable = std::array<uint8_t, 256>;

  // Byte order (bytewise == true) or dictionary order by `weights`.
  SortOrder(std::string name, bool bytewise, const Weights& weights, const FoldTable& fold)
      : name_(std::move(name)), bytewise_(bytewise), weights_(weights), fold_(fold) {}

 private:
  std::string name_;
  bool bytewise_;
  Weights weights_;
  FoldTable fold_;
};

}  // namespace paradox
