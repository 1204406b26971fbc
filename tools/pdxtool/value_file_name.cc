#include "tools/pdxtool/value_file_name.h"

#include "tools/pdxtool/sha256.h"

namespace pdxtool {

namespace {

constexpr size_t kHashDigits = 8;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string ValueFileName(std::string_view record_number, const std::vector<std::string>& key_pieces,
                          std::string_view extension) {
  std::string name(record_number);
  for (const std::string& piece : key_pieces)
    if (!piece.empty()) name += "-" + piece;
  if (name.size() + extension.size() <= kMaxValueFileName) return name.append(extension);

  std::string hash;
  AppendSha256Hex(&hash, name + std::string(extension));
  size_t cut = kMaxValueFileName - extension.size() - 1 - kHashDigits;
  while (cut > record_number.size() && IsContinuationByte(name[cut])) --cut;
  name.resize(cut);
  return name.append("-").append(hash, 0, kHashDigits).append(extension);
}

}  // namespace pdxtool
