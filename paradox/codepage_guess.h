// Guessing the code page of a table whose header names the wrong one.
//
// Many tables were written by programs that stored their text in one code
// page and left another (or none) in the header. Only bytes from 0x80 up
// differ between the pages, so only they are looked at: decoded with a page,
// each either reads as a plausible character in its word (a letter of the
// word's script, in a likely case, or ordinary punctuation) or not (box
// drawing, mathematics, a letter of another script inside a word, a Latin
// word made mostly of accented letters, a capital after a small letter).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paradox/codepage.h"
#include "paradox/status.h"

namespace paradox {

class Table;

struct TextScore {
  int high_bytes = 0;  // bytes from 0x80 up in the text
  int plausible = 0;   // of them, the ones that read as plausible
  // From -1 (every one implausible) to 1 (every one plausible); 1 when the
  // text has no such bytes.
  double value() const {
    return high_bytes == 0 ? 1.0 : double(2 * plausible - high_bytes) / high_bytes;
  }
};

// How well `values` (raw text, one string a value) read in `page`.
TextScore ScoreText(const std::vector<std::string>& values, const CodePage& page);

// The page `values` should be read with instead of `reading_page`, or 0:
// only when the text reads badly in `reading_page` and another known page
// reads it well (ties go to the more widely used page).
uint16_t GuessCodePage(const std::vector<std::string>& values, uint16_t reading_page);

// The raw bytes of the alpha, memo and formatted-memo-free text values of
// the table's first `max_records` records, trailing NULs of alpha fields cut.
// A value that cannot be read is left out.
Status CollectTextValues(const Table& table, uint64_t max_records,
                         std::vector<std::string>* values);

// The guess for a table, against the page its header leads to (not the one
// a caller may have forced when opening it); 0 when its text reads right or
// no page reads it better.
uint16_t GuessTableCodePage(const Table& table);

}  // namespace paradox
