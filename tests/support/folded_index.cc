#include "tests/support/folded_index.h"

namespace testing_support {

std::string FoldedCustomerCopy(const TempDir& dir) {
  const std::string db = CopyTable(SamplePath("paradoxdriver/db/CUSTOMER.DB"), dir.path());
  const std::string stem = db.substr(0, db.size() - 2);
  // City(15) leads each .X entry and the .Y's one entry; the letters are ASCII.
  auto fold = [](const std::string& path, size_t first, size_t count, size_t stride) {
    std::string f = ReadFileBytes(path);
    for (size_t i = 0; i < count; ++i)
      for (size_t k = 0; k < 15; ++k) {
        char& c = f[first + i * stride + k];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
    WriteFileBytes(path, f);
  };
  fold(stem + "X06", 0x800 + 6, 20, 21);  // 20 entries: City(15) CustNo(4) Blk Num(2)
  fold(stem + "Y06", 0x800 + 6, 1, 25);
  return db;
}

}  // namespace testing_support
