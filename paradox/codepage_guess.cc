#include "paradox/codepage_guess.h"

#include <algorithm>

#include "paradox/codepage_choice.h"
#include "paradox/paradox_table.h"

namespace paradox {

namespace {

enum class Script { kNone, kLatin, kGreek, kCyrillic };

struct CharClass {
  Script script = Script::kNone;  // kNone: not a letter
  int letter_case = 0;            // 1 capital, -1 small, 0 neither
};

// Letters of the scripts the supported code pages carry; everything else
// (digits, punctuation, box drawing, undefined bytes) is no letter.
CharClass Classify(char32_t c) {
  if ((c >= 'A' && c <= 'Z')) return {Script::kLatin, 1};
  if ((c >= 'a' && c <= 'z')) return {Script::kLatin, -1};
  if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) {
    return {Script::kLatin, c < 0xDF ? 1 : -1};
  }
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs capitals with the next code point, shifted by
    // one between U+0138 and U+0149 and from U+0179 on.
    if (c == 0x138 || c == 0x149 || c == 0x17F) return {Script::kLatin, -1};
    if (c == 0x178) return {Script::kLatin, 1};
    const bool odd_capitals = (c >= 0x139 && c <= 0x148) || c >= 0x179;
    return {Script::kLatin, ((c % 2 == 1) == odd_capitals) ? 1 : -1};
  }
  if (c >= 0x180 && c <= 0x24F) return {Script::kLatin, 0};
  if (c >= 0x386 && c <= 0x3CE && c != 0x387) {
    const bool capital = c <= 0x38F || (c >= 0x391 && c <= 0x3AB);
    return {Script::kGreek, capital ? 1 : -1};
  }
  if (c >= 0x400 && c <= 0x45F) return {Script::kCyrillic, c < 0x430 ? 1 : -1};
  if (c == 0x490 || c == 0x491) return {Script::kCyrillic, c == 0x490 ? 1 : -1};
  return {};
}

// Punctuation and signs that ordinary text uses.
bool IsTextSymbol(char32_t c) {
  if (c >= 0xA0 && c <= 0xBF) return true;
  switch (c) {
    case 0xD7: case 0xF7:
    case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201A: case 0x201C:
    case 0x201D: case 0x201E: case 0x2020: case 0x2021: case 0x2022: case 0x2026:
    case 0x2030: case 0x2039: case 0x203A: case 0x20AC: case 0x2116: case 0x2122:
      return true;
    default:
      return false;
  }
}

// Signs that may stand between two letters of one word (an apostrophe, a
// soft hyphen, a dash).
bool JoinsLetters(char32_t c) {
  return c == 0x2019 || c == 0x2018 || c == 0xB4 || c == 0xB7 || c == 0xAD || c == 0x2013 ||
         c == 0x2014;
}

// Signs that may follow a word directly ("Lorvane®", "word»", "Nº").
bool EndsWord(char32_t c) {
  switch (c) {
    case 0xBB: case 0x201D: case 0x201C: case 0x203A: case 0x2026: case 0xAE: case 0x2122:
    case 0xAA: case 0xBA: case 0xB0: case 0xB2: case 0xB3: case 0xB9:
      return true;
    default:
      return JoinsLetters(c);
  }
}

// Signs that may precede a word directly ("«word", "¿Qué").
bool StartsWord(char32_t c) {
  switch (c) {
    case 0xAB: case 0x201C: case 0x201E: case 0x201A: case 0x2039: case 0xBF: case 0xA1:
      return true;
    default:
      return JoinsLetters(c);
  }
}

// Greek letters with tonos or dialytika: a word has at most one.
bool IsAccentedGreek(char32_t c) {
  return c == 0x386 || (c >= 0x388 && c <= 0x390) || (c >= 0x3AA && c <= 0x3B0) ||
         (c >= 0x3CA && c <= 0x3CE);
}

bool IsLetter(char32_t c) { return Classify(c).script != Script::kNone; }

// Whether the character at `i` (from a byte >= 0x80) reads as plausible text.
bool Plausible(const std::u32string& text, size_t i) {
  const char32_t c = text[i];
  const CharClass cls = Classify(c);
  const bool letter_before = i > 0 && IsLetter(text[i - 1]);
  const bool letter_after = i + 1 < text.size() && IsLetter(text[i + 1]);
  if (cls.script == Script::kNone) {
    if (c == 0xA0) {
      // A no-break space stands between ordinary words and numbers.
      return !(i > 0 && text[i - 1] >= 0x80) && !(i + 1 < text.size() && text[i + 1] >= 0x80);
    }
    if (!IsTextSymbol(c)) return false;
    if (letter_before && letter_after) return JoinsLetters(c);
    if (letter_before) return EndsWord(c);
    if (letter_after) return StartsWord(c);
    return true;
  }
  if (letter_before && cls.letter_case == 1 && Classify(text[i - 1]).letter_case == -1) {
    return false;  // "donÆt"
  }
  if (c == 0x3C2 && letter_after) return false;  // final sigma inside a word
  size_t begin = i;
  while (begin > 0 && IsLetter(text[begin - 1])) --begin;
  size_t end = i + 1;
  while (end < text.size() && IsLetter(text[end])) ++end;
  size_t accented = 0;
  size_t greek_accents = 0;
  for (size_t k = begin; k < end; ++k) {
    const Script s = Classify(text[k]).script;
    if (s != cls.script) return false;  // scripts mixed inside one word
    if (text[k] >= 0x80) ++accented;
    if (IsAccentedGreek(text[k])) ++greek_accents;
  }
  // Latin words carry a few accented letters, not mostly accented ones.
  const size_t length = end - begin;
  if (cls.script == Script::kLatin && length >= 2 && accented * 2 > length) return false;
  if (cls.script == Script::kGreek && greek_accents > 1 && IsAccentedGreek(c)) return false;
  return true;
}

// Most widely used first: the page a tie goes to.
constexpr uint16_t kPreference[] = {1252, 1251, 1250, 437, 850, 866, 852, 1253, 1254,
                                    1257, 737, 857, 860, 861, 863, 865, 869};

// Below this the text reads wrong; from the second on it reads right, when
// it also reads clearly better than in the page it is read with.
constexpr double kReadsWrong = 0.5;
constexpr double kReadsRight = 0.8;
constexpr double kClearlyBetter = 0.3;

constexpr size_t kMaxValueBytes = 16 * 1024;

}  // namespace

TextScore ScoreText(const std::vector<std::string>& values, const CodePage& page) {
  TextScore score;
  std::u32string text;
  for (const std::string& value : values) {
    text.clear();
    for (char b : value) text.push_back(page.ToUnicode(static_cast<uint8_t>(b)));
    for (size_t i = 0; i < value.size(); ++i) {
      if (static_cast<uint8_t>(value[i]) < 0x80) continue;
      ++score.high_bytes;
      if (Plausible(text, i)) ++score.plausible;
    }
  }
  return score;
}

uint16_t GuessCodePage(const std::vector<std::string>& values, uint16_t reading_page) {
  const CodePage* reading = CodePage::Find(reading_page);
  if (reading == nullptr) return 0;
  const TextScore current = ScoreText(values, *reading);
  // A byte or two is no evidence either way.
  if (current.high_bytes < 2 || current.value() >= kReadsWrong) return 0;
  uint16_t best = 0;
  double best_value = kReadsRight;
  for (uint16_t number : kPreference) {
    const CodePage* page = CodePage::Find(number);
    if (page == nullptr || number == reading_page) continue;
    const double value = ScoreText(values, *page).value();
    if (value > best_value || (best == 0 && value >= best_value)) {
      best = number;
      best_value = value;
    }
  }
  return best_value - current.value() >= kClearlyBetter ? best : 0;
}

Status CollectTextValues(const Table& table, uint64_t max_records,
                         std::vector<std::string>* values) {
  values->clear();
  const std::vector<Field>& fields = table.fields();
  const uint64_t count = std::min<uint64_t>(table.record_count(), max_records);
  std::string record;
  for (uint64_t r = 0; r < count; ++r) {
    Status s = table.ReadRecord(r, &record);
    if (!s.ok()) return s;
    for (size_t f = 0; f < fields.size(); ++f) {
      const Field& field = fields[f];
      std::string bytes;
      if (field.type == FieldType::kAlpha) {
        if (field.offset + field.width > record.size()) continue;
        bytes = record.substr(field.offset, field.width);
        bytes.erase(std::find(bytes.begin(), bytes.end(), '\0'), bytes.end());
      } else if (field.type == FieldType::kMemo) {
        if (!table.ReadBlob(record, static_cast<int>(f), &bytes).ok()) continue;
        if (bytes.size() > kMaxValueBytes) bytes.resize(kMaxValueBytes);
      } else {
        continue;
      }
      if (!bytes.empty()) values->push_back(std::move(bytes));
    }
  }
  return Status::OK();
}

uint16_t GuessTableCodePage(const Table& table) {
  std::vector<std::string> values;
  if (!CollectTextValues(table, 100, &values).ok()) return 0;
  const TableInfo& info = table.info();
  return GuessCodePage(values, ChooseCodePage(info.code_page, info.sort_order_name, 0));
}

}  // namespace paradox
