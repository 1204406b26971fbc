/*
 * Settles on one code page for a table by going through its sources in order and taking the first
 * that gives a page CodePage::Find has. The sort order name is looked up in a fixed driver table
 * only when neither the override nor the header word is usable. No state is kept between calls.
 */
#include "paradox/codepage_choice.h"

#include <strings.h>

#include "paradox/codepage.h"
#include "paradox/header.h"

namespace paradox {

namespace {

struct DriverPage {
  const char* name;  // a full name, or a prefix ending in '*'
  uint16_t page;
};

// Paradox language drivers and their character sets.
constexpr DriverPage kDrivers[] = {
    {"ascii", 437},    {"intl", 437},     {"intl850", 850},  {"nordan", 865},
    {"nordan40", 865}, {"swedfin", 437},  {"spanish", 437},  {"iceland", 861},
    {"cyrr", 866},     {"czech", 852},    {"polish", 852},   {"hun852dc", 852},
    {"slovene", 852},  {"turk", 857},     {"greek", 737},    {"ANSII850", 1252},
    {"ANSIINTL", 1252}, {"ANSISWFN", 1252}, {"ANSISPAN", 1252}, {"ANSINOR4", 1252},
    {"DBWIN*", 1252},  {"BLLT1*", 1257},  {"ANCZECH*", 1250}, {"ANHUNDC*", 1250},
    {"ANPOLISH*", 1250}, {"ANSISLOV*", 1250}, {"ANCYRR*", 1251}, {"ANGREEK*", 1253},
    {"ANTURK*", 1254},
};

}  // namespace

// The first matching row wins, ignoring case. A row without '*' must match the whole name, so
// "intl850" passes over the "intl" row and gives 850; with '*', a name such as "ANCZECHX" matches
// on its first seven letters and gives 1250.
uint16_t CodePageForDriver(const std::string& name) {
  for (const DriverPage& d : kDrivers) {
    std::string pattern = d.name;
    if (!pattern.empty() && pattern.back() == '*') {
      pattern.pop_back();
      if (name.size() >= pattern.size() &&
          strncasecmp(name.c_str(), pattern.c_str(), pattern.size()) == 0) {
        return d.page;
      }
    } else if (strcasecmp(name.c_str(), pattern.c_str()) == 0) {
      return d.page;
    }
  }
  return 0;
}

uint16_t ChooseCodePage(const TableHeader& header, uint16_t override_cp) {
  return ChooseCodePage(header.code_page, header.sort_order_name, override_cp);
}

uint16_t ChooseCodePage(uint16_t header_code_page, const std::string& sort_order_name,
                        uint16_t override_cp) {
  if (override_cp != 0 && CodePage::Find(override_cp) != nullptr) return override_cp;
  if (header_code_page != 0 && CodePage::Find(header_code_page) != nullptr) {
    return header_code_page;
  }
  if (sort_order_name.empty()) {
    // 3.x tables store no name; their text is DOS text.
    return 437;
  }
  uint16_t page = CodePageForDriver(sort_order_name);
  // Being listed in kDrivers does not prove that Find has the page, so a driver whose page is
  // absent drops to 1252.
  if (page != 0 && CodePage::Find(page) != nullptr) return page;
  return 1252;
}

}  // namespace paradox
