// Which code page a table's text is decoded with.
#pragma once

#include <cstdint>
#include <string>

namespace paradox {

struct TableHeader;

// In order: `override_cp` when the engine knows it; the header's code page
// word when non-zero and known; the code page that goes with the sort order
// (language driver) name; 437 for tables with no driver name (3.x); and
// finally 1252, the ANSI page of the Windows engines, for drivers or header
// words the engine does not know (NOTE1251.DB says 936). Always a page that
// CodePage::Find knows.
uint16_t ChooseCodePage(const TableHeader& header, uint16_t override_cp);
// The same from the header's code page word and sort order name.
uint16_t ChooseCodePage(uint16_t header_code_page, const std::string& sort_order_name,
                        uint16_t override_cp);

// The code page of a language driver name, or 0 when unknown.
uint16_t CodePageForDriver(const std::string& name);

}  // namespace paradox
