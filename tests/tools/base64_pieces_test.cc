// Base64 of a value handed over in pieces of any length is the value's
// base64 whole: the bytes past a piece's last group wait for the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/base64.h"

namespace {

std::string InPieces(const std::string& value, const std::vector<size_t>& sizes) {
  tableexport::Base64Pieces base64;
  std::string out(tableexport::Base64Room(value.size()) + 2 * sizes.size() + 8, '\0');
  char* w = out.data();
  size_t at = 0;
  for (size_t i = 0; at < value.size(); ++i) {
    const size_t n = std::min(sizes[i % sizes.size()], value.size() - at);
    w = base64.Write(w, std::string_view(value).substr(at, n));
    at += n;
  }
  w = base64.Finish(w);
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}

TEST(Base64Pieces, MatchesTheWholeValueForAnyPieces) {
  std::string value;
  for (int i = 0; i < 1000; ++i) value += static_cast<char>(i * 37 + (i >> 3));
  const std::vector<size_t> kSizes[] = {{1}, {2}, {3}, {4}, {5}, {1, 1, 7}, {2, 0, 2}, {1000}, {999, 1}, {998, 2}};
  for (size_t length : {0, 1, 2, 3, 4, 5, 997, 998, 999, 1000}) {
    const std::string v = value.substr(0, length);
    for (const auto& sizes : kSizes) {
      SCOPED_TRACE(testing::Message() << length << " bytes in pieces of " << sizes[0] << "...");
      EXPECT_EQ(InPieces(v, sizes), tableexport::Base64Encode(v));
    }
  }
}

}  // namespace
