// Random sequences of BLOB updates, deletes and appends on copies of the
// sample tables with BLOB fields, followed by an in-memory model of every
// value. Every ten operations the table is closed and reopened; it must hold
// exactly the model's values and pass the check. Each sample has its own
// fixed seed, so a failure repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "paradox/graphic_header.h"
#include "paradox/paradox_table.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

using paradox::FieldType;
using testing_support::TableValues;

const char* const kSamples[] = {
    "paradoxdriver/db-at-ea01cc0e/NOTE1251.DB", "paradoxdriver/db/HERCULES.DB",
    "paradoxdriver/db/CUSTOMER.DB",             "paradoxdriver/fields/fmemo.db",
    "paradoxdriver/fields/ole.db",              "paradoxdriver/fields/graphic240.db",
    "paradoxdriver/fields/memo.db",             "openlp/easyworshipsongs/Songs.DB",
    "paradox-reader/data/testtab.DB",           "rparadox/extdata/TypSammlung.DB",
    "rparadox/extdata/biolife.db",              "rparadox/extdata/empty.db",
};

constexpr int kOperations = 60;
constexpr int kCheckEvery = 10;

// Every file of a folder, to see that a refused change wrote nothing.
std::map<std::string, std::string> FolderBytes(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out[e.path().filename().string()] = testing_support::ReadFileBytes(e.path().string());
  return out;
}

// "" when the table holds exactly the model's values, else the first difference.
std::string Difference(const TableValues& got, const TableValues& want) {
  if (got.size() != want.size())
    return std::to_string(got.size()) + " records, expected " + std::to_string(want.size());
  for (size_t r = 0; r < got.size(); ++r) {
    const std::string where = "record " + std::to_string(r);
    if (got[r].size() != want[r].size()) return where + ": " + got[r].front();  // open failed
    for (size_t f = 0; f < got[r].size(); ++f) {
      const std::string& g = got[r][f];
      if (g != want[r][f])
        return where + " field " + std::to_string(f) + ": " +
               (g.rfind("<error", 0) == 0 ? g : std::to_string(g.size()) + " bytes") +
               ", expected " + std::to_string(want[r][f].size()) + " bytes";
    }
  }
  return "";
}

// The key after `row`'s: the key fields' bytes taken as one big-endian number, plus one.
void NextKey(std::vector<std::string>* row, int key_fields) {
  for (int f = key_fields - 1; f >= 0; --f)
    for (size_t i = (*row)[f].size(); i-- > 0;)
      if (++(*row)[f][i] != 0) return;
}

class RandomWrites : public testing::TestWithParam<size_t> {
 protected:
  uint32_t Pick(uint32_t lo, uint32_t hi) { return lo + gen_() % (hi - lo + 1); }

  // A value for `field` whose length falls in one of the storage classes:
  // empty, in the leader, just above it, a sub-allocated slot, around the
  // 2,048-byte slot limit, a block run (some ending at a 4 KiB boundary).
  // One in five is all zero bytes. Graphic and OLE values carry their prefix.
  std::string Value(const paradox::Field& field) {
    const uint32_t leader = field.leader_size();
    size_t n = 0;
    switch (Pick(0, 6)) {
      case 0: n = 0; break;
      case 1: n = Pick(1, std::max(leader, 1u)); break;
      case 2: n = leader + Pick(1, 16); break;
      case 3: n = Pick(1, 1200); break;
      case 4: n = Pick(2040, 2056); break;
      case 5: n = Pick(2057, 20000); break;
      default: n = 4096 * Pick(1, 4) - 10 + Pick(0, 2); break;  // 9-byte run head
    }
    std::string v(n, '\0');
    if (Pick(0, 4) != 0)
      for (char& c : v) c = static_cast<char>(gen_() & 0xFF);
    if ((field.type == FieldType::kGraphic || field.type == FieldType::kOle) && n > 0) {
      v.resize(std::max<size_t>(n, 8));
      v = paradox::WithGraphicHeader(
          std::string_view(v).substr(8),
          field.type == FieldType::kGraphic ? paradox::kGraphicTypeBitmap : paradox::kGraphicTypeOle);
    }
    return v;
  }

  std::mt19937 gen_;
};

TEST_P(RandomWrites, TableFollowsTheModel) {
  REQUIRE_SAMPLE(src, kSamples[GetParam()]);
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  gen_.seed(static_cast<uint32_t>(GetParam()));
  TableValues model = testing_support::ReadAllValues(path);

  std::unique_ptr<paradox::Table> table;
  paradox::OpenOptions writable;
  writable.writable = true;
  ASSERT_TRUE(paradox::Table::Open(path, writable, &table).ok());
  ASSERT_TRUE(table->writable());
  const std::vector<paradox::Field> fields = table->fields();
  const paradox::TableInfo info = table->info();
  std::vector<int> blobs;
  for (size_t f = 0; f < fields.size(); ++f)
    if (fields[f].is_blob()) blobs.push_back(static_cast<int>(f));
  ASSERT_FALSE(blobs.empty());

  std::string history;  // operations since the last check, for failure messages
  for (int op = 1; op <= kOperations; ++op) {
    const uint32_t dice = Pick(0, 9);
    const size_t n = model.size();
    if (n == 0 || dice == 0) {
      // Append after the last record (with the next key in a keyed table),
      // now and then a few records in one change.
      const int count = Pick(0, 2) == 0 ? static_cast<int>(Pick(2, 5)) : 1;
      std::vector<std::string> row = n ? model.back() : std::vector<std::string>(fields.size());
      std::vector<std::vector<std::string>> rows;
      std::vector<std::vector<paradox::FieldUpdate>> records;
      for (int k = 0; k < count; ++k) {
        for (size_t f = 0; f < fields.size(); ++f) {
          if (fields[f].is_blob()) row[f] = Value(fields[f]);
          else if (n == 0 && k == 0) row[f].assign(fields[f].width, '\0');
        }
        NextKey(&row, info.key_fields);
        rows.push_back(row);
        records.emplace_back();
        for (size_t f = 0; f < fields.size(); ++f) records.back().push_back({static_cast<int>(f), row[f]});
      }
      const auto before = FolderBytes(dir.path());
      paradox::Status s = count == 1 ? table->AppendRecord(records[0]) : table->AppendRecords(records);
      history += "append " + std::to_string(count) +
                 (s.ok() ? std::string() : " refused (" + s.message() + ")") + "; ";
      if (s.ok()) {
        model.insert(model.end(), rows.begin(), rows.end());
      } else {
        ASSERT_TRUE(info.keyed) << history;
        ASSERT_TRUE(s.code() == paradox::Status::Code::kNotSupported ||
                    s.code() == paradox::Status::Code::kInvalidArgument) << history;
        ASSERT_TRUE(FolderBytes(dir.path()) == before) << history;
      }
    } else if (dice == 1 && n > 3) {
      const uint32_t r = Pick(0, static_cast<uint32_t>(n - 1));
      history += "delete " + std::to_string(r) + "; ";
      paradox::Status s = table->DeleteRecord(r);
      ASSERT_TRUE(s.ok()) << s.message() << "\n" << history;
      model.erase(model.begin() + r);
    } else {
      // One BLOB field of a record, sometimes two; now and then the value it has.
      const uint32_t r = Pick(0, static_cast<uint32_t>(n - 1));
      std::vector<paradox::FieldUpdate> updates;
      for (int k = Pick(0, 3) == 0 ? 2 : 1; k > 0; --k) {
        const int f = blobs[Pick(0, static_cast<uint32_t>(blobs.size() - 1))];
        if (!updates.empty() && updates[0].field == f) continue;
        updates.push_back({f, Pick(0, 9) == 0 ? model[r][f] : Value(fields[f])});
        history += "update " + std::to_string(r) + "." + std::to_string(f) + " = " +
                   std::to_string(updates.back().bytes.size()) + " bytes; ";
      }
      paradox::Status s = table->UpdateRecord(r, updates);
      ASSERT_TRUE(s.ok()) << s.message() << "\n" << history;
      for (const auto& u : updates) model[r][u.field] = u.bytes;
    }
    ASSERT_EQ(table->record_count(), model.size()) << history;

    if (op % kCheckEvery == 0) {
      table.reset();
      ASSERT_EQ(Difference(testing_support::ReadAllValues(path), model), "") << history;
      ASSERT_EQ(testing_support::CheckProblems(path), std::vector<std::string>()) << history;
      history.clear();
      ASSERT_TRUE(paradox::Table::Open(path, writable, &table).ok());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, RandomWrites, testing::Range<size_t>(0, std::size(kSamples)),
                         [](const testing::TestParamInfo<size_t>& info) {
                           std::string n = kSamples[info.param];
                           n = n.substr(n.find_last_of('/') + 1);
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
