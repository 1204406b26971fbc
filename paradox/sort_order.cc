#include "paradox/sort_order.h"

#include <strings.h>

#include <algorithm>
#include <vector>

namespace paradox {

namespace {

// The Windows 1252 drivers below are dictionary orders, as Borland's
// language-driver tables publish them ("Paradox ANSI INTL" = ANSIINTL,
// "Paradox ANSI INTL 850" = ANSII850): every letter weighs as its base
// letter first, and case and accent only break ties, lower case first.
// Some letters weigh as two ('ß' as "ss", 'ä' as "ae"). Bytes that are no
// letter each have a weight of their own and no secondary one.

struct Letter {
  unsigned char byte;
  char base;            // the upper-case letter it weighs as
  uint8_t secondary;    // its rank among the forms of that letter
  char expands_to = 0;  // the second letter it weighs as
};

class WeightsBuilder {
 public:
  WeightsBuilder() {
    for (int b = 0; b < 256; ++b) fold_[b] = static_cast<uint8_t>(b);
    for (int c = 'a'; c <= 'z'; ++c) fold_[c] = static_cast<uint8_t>(c - 'a' + 'A');
  }
  // Gives each byte of `bytes` (in order) the next primary weight of its own.
  void Symbols(std::initializer_list<std::pair<int, int>> ranges) {
    for (auto [from, to] : ranges)
      for (int b = from; b <= to; ++b) weights_[b].primary = next_++;
  }
  // The letters A..Z take the next 26 primary weights; lower case ranks
  // first among each letter's forms, upper case as `upper_rank` says.
  void Alphabet(const char* upper_rank) {
    for (int i = 0; i < 26; ++i) {
      letter_weight_[i] = next_++;
      weights_['a' + i] = {letter_weight_[i], 1, 0};
      weights_['A' + i] = {letter_weight_[i], static_cast<uint8_t>(upper_rank[i] - 'a' + 1), 0};
    }
  }
  void Letters(std::initializer_list<Letter> letters) {
    for (const Letter& l : letters)
      weights_[l.byte] = {letter_weight_[l.base - 'A'], static_cast<uint8_t>(l.secondary + 1),
                          static_cast<uint8_t>(l.expands_to)};
  }
  void Fold(std::initializer_list<std::pair<int, int>> pairs) {
    for (auto [from, to] : pairs) fold_[from] = static_cast<uint8_t>(to);
  }
  uint8_t next_weight() { return next_++; }
  void Set(int byte, uint8_t primary) { weights_[byte] = {primary, 0, 0}; }

  const SortOrder::Weights& weights() const { return weights_; }
  const SortOrder::FoldTable& fold() const { return fold_; }

 private:
  SortOrder::Weights weights_{};
  SortOrder::FoldTable fold_{};
  uint8_t letter_weight_[26] = {};
  uint8_t next_ = 1;
};

// The accented letters of Windows 1252 both drivers weigh the same way.
void CommonAccents(WeightsBuilder* w) {
  w->Letters({
      {0xC7, 'C', 3}, {0xE7, 'C', 1},                                   // Ç ç
      {0xC8, 'E', 8}, {0xC9, 'E', 7}, {0xCA, 'E', 9}, {0xCB, 'E', 6},   // È É Ê Ë
      {0xE8, 'E', 3}, {0xE9, 'E', 2}, {0xEA, 'E', 4}, {0xEB, 'E', 1},   // è é ê ë
      {0xCC, 'I', 8}, {0xCD, 'I', 7}, {0xCE, 'I', 9}, {0xCF, 'I', 6},   // Ì Í Î Ï
      {0xEC, 'I', 3}, {0xED, 'I', 2}, {0xEE, 'I', 4}, {0xEF, 'I', 1},   // ì í î ï
      {0xD0, 'D', 3}, {0xF0, 'D', 1},                                   // Ð ð
      {0xD1, 'N', 3}, {0xF1, 'N', 1},                                   // Ñ ñ
      {0xD9, 'U', 6}, {0xDA, 'U', 5}, {0xDB, 'U', 7}, {0xDC, 'U', 8, 'E'},  // Ù Ú Û Ü
      {0xF9, 'U', 2}, {0xFA, 'U', 1}, {0xFB, 'U', 3}, {0xFC, 'U', 8, 'e'},  // ù ú û ü
      {0xDD, 'Y', 4}, {0xFD, 'Y', 2}, {0xFF, 'Y', 1},                   // Ý ý ÿ
      {0xDE, 'T', 2, 'H'}, {0xFE, 'T', 2, 'h'},                         // Þ þ
      {0xDF, 'S', 2, 's'},                                              // ß
  });
}

SortOrder MakeAnsiIntl() {
  WeightsBuilder w;
  w.Symbols({{0x00, 0x40}});
  w.Alphabet("fbccfbbbfbbbbcgbbbbbebbbdb");
  const uint8_t a_ring_lower = w.next_weight(), a_ring = w.next_weight();  // å Å after Z
  w.Symbols({{0x5B, 0x60}, {0x7B, 0x7F}});
  const uint8_t ae_lower = w.next_weight(), ae = w.next_weight();  // æ Æ
  w.Symbols({{0x80, 0xBF}});
  w.Set(0xE5, a_ring_lower);
  w.Set(0xC5, a_ring);
  w.Set(0xE6, ae_lower);
  w.Set(0xC6, ae);
  w.Set(0xD7, w.next_weight());  // ×
  w.Set(0xF7, w.next_weight());  // ÷
  CommonAccents(&w);
  w.Letters({
      {0xC0, 'A', 7}, {0xC1, 'A', 6}, {0xC2, 'A', 8}, {0xC3, 'A', 9}, {0xC4, 'A', 10, 'E'},
      {0xE0, 'A', 2}, {0xE1, 'A', 1}, {0xE2, 'A', 3}, {0xE3, 'A', 4}, {0xE4, 'A', 10, 'e'},
      {0xD2, 'O', 8}, {0xD3, 'O', 7}, {0xD4, 'O', 9}, {0xD5, 'O', 10}, {0xD6, 'O', 12, 'E'},
      {0xD8, 'O', 11},
      {0xF2, 'O', 2}, {0xF3, 'O', 1}, {0xF4, 'O', 3}, {0xF5, 'O', 4}, {0xF6, 'O', 12, 'e'},
      {0xF8, 'O', 5},
  });
  // Upper case drops the grave, acute and circumflex (and the diaeresis of
  // ë ï ÿ); the other marks stay.
  for (int b : {0xE0, 0xE1, 0xE2}) w.Fold({{b, 'A'}});
  for (int b : {0xE8, 0xE9, 0xEA, 0xEB}) w.Fold({{b, 'E'}});
  for (int b : {0xEC, 0xED, 0xEE, 0xEF}) w.Fold({{b, 'I'}});
  for (int b : {0xF2, 0xF3, 0xF4}) w.Fold({{b, 'O'}});
  for (int b : {0xF9, 0xFA, 0xFB}) w.Fold({{b, 'U'}});
  w.Fold({{0xFD, 'Y'}, {0xFF, 'Y'}});
  for (int b : {0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xF0, 0xF1, 0xF5, 0xF6, 0xF8, 0xFC, 0xFE})
    w.Fold({{b, b - 0x20}});
  return SortOrder("ANSIINTL", false, w.weights(), w.fold());
}

SortOrder MakeAnsiIntl850() {
  WeightsBuilder w;
  w.Symbols({{0x00, 0x40}});
  w.Alphabet("ibccfbbbfbbbbchbbbbbebbbdb");
  w.Symbols({{0x5B, 0x60}, {0x7B, 0x7F}, {0x80, 0xA9}, {0xAB, 0xB9}, {0xBB, 0xBF}});
  w.Set(0xD7, w.next_weight());  // ×
  w.Set(0xF7, w.next_weight());  // ÷
  CommonAccents(&w);
  w.Letters({
      {0xAA, 'A', 1}, {0xBA, 'O', 1},                                    // ª º
      {0xC0, 'A', 11}, {0xC1, 'A', 10}, {0xC2, 'A', 12}, {0xC3, 'A', 14}, {0xC4, 'A', 15, 'E'},
      {0xC5, 'A', 13}, {0xC6, 'A', 9},
      {0xE0, 'A', 4}, {0xE1, 'A', 3}, {0xE2, 'A', 5}, {0xE3, 'A', 7}, {0xE4, 'A', 15, 'e'},
      {0xE5, 'A', 6}, {0xE6, 'A', 2},
      {0xD2, 'O', 9}, {0xD3, 'O', 8}, {0xD4, 'O', 10}, {0xD5, 'O', 11}, {0xD6, 'O', 13, 'E'},
      {0xD8, 'O', 12},
      {0xF2, 'O', 3}, {0xF3, 'O', 2}, {0xF4, 'O', 4}, {0xF5, 'O', 5}, {0xF6, 'O', 13, 'e'},
      {0xF8, 'O', 6},
  });
  // Upper case as Windows 1252 has it, ÿ to a plain Y.
  for (int b = 0xE0; b <= 0xFE; ++b)
    if (b != 0xF7) w.Fold({{b, b - 0x20}});
  w.Fold({{0xFF, 'Y'}});
  return SortOrder("ANSII850", false, w.weights(), w.fold());
}

SortOrder MakeAscii() {
  WeightsBuilder w;
  return SortOrder("ascii", true, w.weights(), w.fold());
}

// A value's weights, after the trailing blanks that the drivers ignore.
std::vector<SortOrder::Weight> Expand(const SortOrder::Weights& weights, std::string_view v) {
  v = v.substr(0, std::min(v.size(), v.find('\0')));
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  std::vector<SortOrder::Weight> out;
  out.reserve(v.size());
  for (unsigned char c : v) {
    out.push_back(weights[c]);
    if (weights[c].expands_to != 0) out.push_back(weights[weights[c].expands_to]);
  }
  return out;
}

}  // namespace

const SortOrder* SortOrder::Find(std::string_view name) {
  static const SortOrder orders[] = {MakeAscii(), MakeAnsiIntl(), MakeAnsiIntl850()};
  for (const SortOrder& o : orders)
    if (name.size() == o.name_.size() && strncasecmp(name.data(), o.name_.data(), name.size()) == 0)
      return &o;
  return nullptr;
}

const SortOrder* SortOrder::Of(const TableHeader& h, std::string* name) {
  if (!h.sort_order_name.empty()) {
    *name = h.sort_order_name;
    return Find(h.sort_order_name);
  }
  // 3.x headers carry only the byte; 0 is the ascii driver.
  if (h.sort_order == 0) {
    *name = "ascii";
    return Find(*name);
  }
  static const char kHex[] = "0123456789ABCDEF";
  *name = std::string("0x") + kHex[h.sort_order >> 4] + kHex[h.sort_order & 15];
  return nullptr;
}

int SortOrder::Compare(std::string_view a, std::string_view b) const {
  if (!bytewise_) {
    const auto wa = Expand(weights_, a), wb = Expand(weights_, b);
    const size_t n = std::min(wa.size(), wb.size());
    for (size_t i = 0; i < n; ++i)
      if (wa[i].primary != wb[i].primary) return wa[i].primary < wb[i].primary ? -1 : 1;
    if (wa.size() != wb.size()) return wa.size() < wb.size() ? -1 : 1;
    for (size_t i = 0; i < n; ++i)
      if (wa[i].secondary != wb[i].secondary) return wa[i].secondary < wb[i].secondary ? -1 : 1;
  }
  // Byte order, also the tie-break: values of different bytes never compare
  // equal, as key values of different bytes are different keys.
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string SortOrder::Fold(std::string_view value) const {
  std::string out(value);
  for (char& c : out) c = static_cast<char>(fold_[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace paradox
