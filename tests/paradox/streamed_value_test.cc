// BLOB values streamed from a source into a table and read back in pieces
// and in parts:
// values larger than a piece go into new .MB space a piece at a time, and
// read back byte for byte, plain and protected; a source that fails midway,
// or a value past the format's limit, changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "paradox/file.h"
#include "paradox/graphic_header.h"
#include "paradox/paradox_table.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

using testing_support::CheckProblems;
using testing_support::ReadAllValues;

// Bytes that differ from piece to piece, so that a piece written twice or
// out of place shows.
std::string Pattern(size_t size, uint32_t seed) {
  std::string v(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : v) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return v;
}

std::unique_ptr<paradox::Table> OpenWritable(const std::string& path, const std::string& password) {
  std::unique_ptr<paradox::Table> t;
  paradox::OpenOptions o;
  o.writable = true;
  o.password = password;
  paradox::Status s = paradox::Table::Open(path, o, &t);
  EXPECT_TRUE(s.ok()) << s.message();
  return t;
}

struct StreamCase {
  const char* name;
  const char* sample;
  const char* password;
  int field;
  int record;  // -1: appended
  size_t size;
  bool graphic;  // the value carries a graphic header
};

std::ostream& operator<<(std::ostream& os, const StreamCase& c) { return os << c.name; }

const StreamCase kStreamCases[] = {
    {"InMemoryPathForASmallSource", "paradoxdriver/fields/memo.db", "", 1, 0, 5000, false},
    {"JustOverAPiece", "paradoxdriver/fields/memo.db", "", 1, 1, paradox::kValuePiece + 1, false},
    {"SeveralPieces", "paradoxdriver/fields/memo.db", "", 1, 0, 3 * paradox::kValuePiece + 4091,
     false},
    {"Appended", "paradoxdriver/fields/memo.db", "", 1, -1, 2 * paradox::kValuePiece + 17, false},
    {"GraphicLeaderAfterItsHeader", "paradoxdriver/fields/graphic240.db", "", 1, 0,
     2 * paradox::kValuePiece + 100, true},
    {"Protected", "paradoxdriver/encrypt/encryptedmemo.db", "123", 0, 0,
     2 * paradox::kValuePiece + 300, false},
    {"ProtectedAppended", "paradoxdriver/encrypt/encryptedmemo.db", "123", 0, -1,
     paradox::kValuePiece + 5, false},
};

class StreamedValue : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamedValue, ReadsBackWholeAndInPiecesAndPassesTheCheck) {
  const StreamCase& c = GetParam();
  REQUIRE_SAMPLE(sample, c.sample);
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(sample, dir.path());
  std::string value = Pattern(c.size, static_cast<uint32_t>(c.size));
  if (c.graphic)
    value = paradox::WithGraphicHeader(value.substr(paradox::kGraphicHeaderSize),
                                       paradox::kGraphicTypeBitmap);
  auto t = OpenWritable(path, c.password);
  ASSERT_TRUE(t);
  const uint64_t record = c.record < 0 ? t->record_count() : uint64_t(c.record);
  paradox::MemoryValueSource source(value);
  const paradox::FieldUpdate update{c.field, {}, &source};
  paradox::Status s = c.record < 0 ? t->AppendRecord({update}) : t->UpdateRecord(record, {update});
  ASSERT_TRUE(s.ok()) << s.message();
  t.reset();

  t = OpenWritable(path, c.password);
  std::string rec, whole, pieces;
  ASSERT_TRUE(t->ReadRecord(record, &rec).ok());
  ASSERT_TRUE(t->ReadBlob(rec, c.field, &whole).ok());
  EXPECT_TRUE(whole == value);
  size_t largest = 0;
  s = t->ReadBlobTo(rec, c.field, [&](std::string_view piece) {
    largest = std::max(largest, piece.size());
    pieces.append(piece);
    return paradox::Status::OK();
  });
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_TRUE(pieces == value);
  EXPECT_LE(largest, paradox::kValuePiece);
  // Parts of it, read without what comes before them.
  const struct {
    uint64_t offset;
    size_t n;
  } kRanges[] = {{0, 10}, {c.size - 5, 100}, {c.size, 10}, {c.size + 7, 10}, {paradox::kValuePiece - 3, 6}, {1, c.size}};
  for (const auto& r : kRanges) {
    std::string part = "stale";
    s = t->ReadBlobRange(rec, c.field, r.offset, r.n, &part);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_TRUE(part == (r.offset < c.size ? value.substr(r.offset, r.n) : std::string()))
        << "offset " << r.offset << ", " << r.n << " bytes";
  }
  // The same value again is not rewritten.
  const std::string mb = testing_support::ReadFileBytes(path.substr(0, path.size() - 2) + "mb");
  ASSERT_TRUE(t->UpdateRecord(record, {update}).ok());
  EXPECT_EQ(testing_support::ReadFileBytes(path.substr(0, path.size() - 2) + "mb").size(), mb.size());
  t.reset();
  EXPECT_EQ(CheckProblems(path, c.password), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamedValue, testing::ValuesIn(kStreamCases),
                         [](const testing::TestParamInfo<StreamCase>& i) { return i.param.name; });

// A source that fails after handing out `good` bytes, or that claims a
// size it never delivers.
class FailingSource : public paradox::ValueSource {
 public:
  FailingSource(uint64_t size, uint64_t good) : size_(size), good_(good) {}
  uint64_t size() const override { return size_; }
  paradox::Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    if (offset + n > good_) return paradox::Status::IOError("the source went away");
    std::fill_n(out, n, 'q');
    return paradox::Status::OK();
  }

 private:
  uint64_t size_, good_;
};

TEST(StreamedValue, AFailingOrOversizedSourceChangesNothing) {
  REQUIRE_SAMPLE(sample, "paradoxdriver/fields/memo.db");
  const struct {
    const char* name;
    uint64_t size, good;
    paradox::Status::Code code;
  } kCases[] = {
      {"fails in its third piece", 4 * paradox::kValuePiece, 2 * paradox::kValuePiece + 7,
       paradox::Status::Code::kIOError},
      // A block run holds at most 65,535 blocks of 4 KiB, its 9-byte head included.
      {"past the format's limit", 0xFFFFull * 4096 - 8, 4096, paradox::Status::Code::kNotSupported},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const std::string path = testing_support::CopyTable(sample, dir.path());
    const std::string mb = path.substr(0, path.size() - 2) + "mb";
    const std::string db_before = testing_support::ReadFileBytes(path);
    const std::string mb_before = testing_support::ReadFileBytes(mb);
    auto t = OpenWritable(path, "");
    ASSERT_TRUE(t);
    FailingSource source(c.size, c.good);
    paradox::Status s = t->UpdateRecord(0, {{1, {}, &source}});
    EXPECT_EQ(s.code(), c.code) << s.message();
    s = t->AppendRecord({{1, {}, &source}});
    EXPECT_EQ(s.code(), c.code) << s.message();
    t.reset();
    EXPECT_TRUE(testing_support::ReadFileBytes(path) == db_before);
    EXPECT_TRUE(testing_support::ReadFileBytes(mb) == mb_before);
    EXPECT_FALSE(paradox::FileSystem::Default()->Exists(path + "-journal"));
    EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
  }
}

}  // namespace
