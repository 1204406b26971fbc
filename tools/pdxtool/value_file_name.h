// The name export-blobs gives the file of one value: the record number,
// then each non-empty key piece after a '-', then the extension
// ("0007-Smith-12.txt"). A name too long for a file system is shortened:
// the key values cut on a UTF-8 character boundary, then '-' and the first 8
// hex digits of the SHA-256 of the whole name, so it stays unique and the
// record number stays in front.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pdxtool {

// 255 bytes is the longest name Linux file systems take; the temporary file
// a value is first written to (".NAME.XXXXXX") is 8 bytes longer.
constexpr size_t kMaxValueFileName = 255 - 8;

std::string ValueFileName(std::string_view record_number, const std::vector<std::string>& key_pieces,
                          std::string_view extension);

}  // namespace pdxtool
