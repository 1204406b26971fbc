// Password-protected tables: the samples read through their password equal
// an independent decode of their files; missing and wrong passwords are
// refused without touching a file; writes keep the files scrambled; a plain
// table protected and unprotected comes back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "paradox/check.h"
#include "paradox/coding.h"
#include "paradox/protection.h"
#include "paradox/paradox_table.h"
#include "paradox/table_protect.h"
#include "tests/support/fault_injection_fs.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

using testing_support::CheckProblems;
using testing_support::ReadAllValues;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

// Both samples open with the password 123, which the tests below pass as a literal.
constexpr char kMemoSample[] = "paradoxdriver/encrypt/encryptedmemo.db";
constexpr char kLevel3Sample[] = "paradoxdriver/encrypt/encrypted35.db";

// Every file of a folder, by name.
std::map<std::string, std::string> Files(const std::string& dir) {
  // Keyed by name and holding whole contents, so comparing two of these maps also catches a file
  // that was added, removed or renamed, not just changed bytes.
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out[e.path().filename().string()] = ReadFileBytes(e.path().string());
  return out;
}

bool AnyFileHolds(const std::string& dir, const std::string& text) {
  for (const auto& [name, bytes] : Files(dir))
    if (bytes.find(text) != std::string::npos) return true;
  return false;
}

// An empty password counts as none given: on a protected table it is expected to yield kEncrypted,
// while a wrong one yields kWrongPassword.
paradox::Status Open(const std::string& path, const std::string& password, bool writable,
                     std::unique_ptr<paradox::Table>* t) {
  paradox::OpenOptions o;
  o.writable = writable;
  o.password = password;
  return paradox::Table::Open(path, o, t);
}

// Decodes a protected table's files straight from the layout (header
// plain; data block n, chunk c keyed (k, k >> 8, c, n); the .MB keyed
// (k, k >> 8, k + 1, (k >> 8) + 1)), writing a plain table `plain.db`/.mb
// into `dir`.
std::string IndependentPlainCopy(const std::string& db_path, const std::string& dir) {
  std::string db = ReadFileBytes(db_path);
  const uint16_t header_size = paradox::GetU16LE(db.data() + 2);
  const uint32_t block_size = uint32_t{static_cast<uint8_t>(db[5])} * 1024;
  const bool level4 = static_cast<uint8_t>(db[0x39]) >= 5;
  // The place of k depends on the version byte at 0x39: 0x5C from 5 upwards, 0x25 below. Only its
  // low 16 bits go into the chunk keys, as a and b.
  const uint32_t k = paradox::GetU32LE(db.data() + (level4 ? 0x5C : 0x25));
  const uint8_t a = k & 0xFF, b = (k >> 8) & 0xFF;
  std::string plain = db;
  // Works on whole 256-byte chunks. A shorter tail keeps its stored bytes, because plain starts as
  // a copy of the file.
  for (size_t at = header_size; at + 256 <= db.size(); at += 256) {
    const size_t in_data = at - header_size;
    // Blocks count from 1 and chunks from 0. With 2048-byte blocks, the chunk 2560 bytes into the
    // data has block 2560 / 2048 + 1 = 2 and chunk 512 / 256 = 2. The block number is cut to one
    // byte, so block 257 is keyed as 1 again.
    const uint8_t block = static_cast<uint8_t>(in_data / block_size + 1);
    const uint8_t chunk = static_cast<uint8_t>(in_data % block_size / 256);
    paradox::UnscrambleChunk({a, b, chunk, block}, db.data() + at, plain.data() + at);
  }
  // With k cleared the copy opens as a plain table; left in place, it would still mark the
  // unscrambled data as protected. The older header also has its word at 0x3E set.
  if (level4) {
    paradox::PutU32LE(plain.data() + 0x5C, 0);
  } else {
    paradox::PutU32LE(plain.data() + 0x25, 0);
    paradox::PutU16LE(plain.data() + 0x3E, 0x0F1F);
  }
  const std::string out = dir + "/plain.db";
  testing_support::WriteFileBytes(out, plain);
  std::filesystem::path mb_path(db_path);
  mb_path.replace_extension(".mb");
  // The extension may be in either case, which matters where file names are case-sensitive. A
  // table with no .MB under either name gets only plain.db.
  if (!std::filesystem::exists(mb_path)) mb_path.replace_extension(".MB");
  if (std::filesystem::exists(mb_path)) {
    const std::string mb = ReadFileBytes(mb_path.string());
    std::string plain_mb = mb;
    // The additions wrap within a byte: k = 0x12FF gives a = 0xFF, b = 0x12, c = 0 and d = 0x13.
    // Unlike the .DB, where the key follows the position, every .MB chunk uses this one key.
    const uint8_t c = static_cast<uint8_t>(a + 1), d = static_cast<uint8_t>(b + 1);
    for (size_t at = 0; at + 256 <= mb.size(); at += 256)
      paradox::UnscrambleChunk({a, b, c, d}, mb.data() + at, plain_mb.data() + at);
    testing_support::WriteFileBytes(dir + "/plain.mb", plain_mb);
  }
  return out;
}

class ProtectedSample : public testing::TestWithParam<const char*> {};

// The table code and IndependentPlainCopy share only UnscrambleChunk and the byte helpers here, so
// a mistake in choosing keys or offsets on one side shows up as different values.
TEST_P(ProtectedSample, ReadsThroughItsPasswordAsAnIndependentDecode) {
  REQUIRE_SAMPLE(path, GetParam());
  TempDir dir;
  const auto values = ReadAllValues(path, "123");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values, ReadAllValues(IndependentPlainCopy(path, dir.path())));
  EXPECT_EQ(CheckProblems(path, "123"), std::vector<std::string>());
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(Open(path, "123", false, &t).ok());
  EXPECT_TRUE(t->info().encrypted);
}

INSTANTIATE_TEST_SUITE_P(Samples, ProtectedSample, testing::Values(kMemoSample, kLevel3Sample));

TEST(ProtectedSample, ValuesAreTheKnownText) {
  REQUIRE_SAMPLE(memo, kMemoSample);
  REQUIRE_SAMPLE(level3, kLevel3Sample);
  const auto m = ReadAllValues(memo, "123");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0][0].size(), 55855u);
  EXPECT_EQ(m[1][0].size(), 494832u);
  EXPECT_EQ(m[0][0].substr(0, 27), " The PARADOX File Structure");
  const auto t = ReadAllValues(level3, "123");
  ASSERT_EQ(t.size(), 2u);
  // The double 1.0 is 3F F0 and six zero bytes, high byte first; the stored form has the top bit
  // flipped, which makes the first byte BF. The explicit length keeps the zeros in the string.
  EXPECT_EQ(t[0][0], std::string("\xBF\xF0\0\0\0\0\0\0", 8));  // 1.0
  // Seven bytes take in the zero after the six characters, so the check also proves that the text
  // ends there.
  EXPECT_EQ(t[0][1].substr(0, 7), std::string("Test 1\0", 7));
  EXPECT_EQ(t[1][1].substr(0, 6), std::string("Test2\0", 6));
}

TEST(ProtectedSample, MissingOrWrongPasswordIsRefusedAndTouchesNoFile) {
  REQUIRE_SAMPLE(sample, kMemoSample);
  TempDir dir;
  const std::string path = testing_support::CopyTable(sample, dir.path());
  // Taken before any attempt and compared after all of them, so a refusal that leaves a lock,
  // journal or altered byte behind fails the test.
  const auto files = Files(dir.path());
  struct Case {
    const char* password;
    paradox::Status::Code code;
    const char* message;
  } cases[] = {
      {"", paradox::Status::Code::kEncrypted, "Table encryptedmemo is protected by a password"},
      {"1234", paradox::Status::Code::kWrongPassword, "Wrong password for table encryptedmemo"},
      {"12", paradox::Status::Code::kWrongPassword, "Wrong password for table encryptedmemo"},
  };
  for (const Case& c : cases) {
    // Writable opens are tried as well, since they must be refused before they prepare anything in
    // the folder.
    for (bool writable : {false, true}) {
      std::unique_ptr<paradox::Table> t;
      paradox::Status s = Open(path, c.password, writable, &t);
      EXPECT_EQ(s.code(), c.code) << c.password;
      EXPECT_EQ(s.message(), c.message);
      EXPECT_EQ(t, nullptr);
    }
    std::vector<std::string> problems;
    // The check and the password change have to refuse with the same message as Open. For the
    // empty password the last call asks for no change at all, and is still refused.
    EXPECT_EQ(paradox::CheckTable(path, c.password, &problems).message(), c.message);
    EXPECT_EQ(paradox::ChangeTablePassword(path, c.password, "").message(), c.message);
  }
  EXPECT_EQ(Files(dir.path()), files);
  // The header alone needs no password.
  paradox::TableInfo info;
  std::vector<paradox::Field> fields;
  ASSERT_TRUE(paradox::Table::Describe(path, {}, &info, &fields).ok());
  EXPECT_TRUE(info.encrypted);
  EXPECT_EQ(info.num_records, 2u);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].name, "TEXT");
}

// Changes on a protected table, then a fresh open: the check passes, the
// values are the new ones (also for an independent decode), and none of the
// new text is readable in any file of the folder.
void ExpectStoredScrambled(const std::string& path, const std::string& password,
                           const testing_support::TableValues& expected,
                           const std::vector<std::string>& secrets) {
  // The table must be closed by now, as every step here opens the files afresh. The text search
  // covers the whole folder, so a leftover file holding plain text fails too; an empty list of
  // secrets skips that search.
  EXPECT_EQ(CheckProblems(path, password), std::vector<std::string>());
  EXPECT_EQ(ReadAllValues(path, password), expected);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  for (const std::string& secret : secrets) EXPECT_FALSE(AnyFileHolds(folder, secret)) << secret;
  TempDir plain;
  EXPECT_EQ(ReadAllValues(IndependentPlainCopy(path, plain.path())), expected);
}

// Each line carries its own offset, so pieces stored in the wrong order or place change the value.
// Text("notes", 12) builds "notes 0" and "notes 8" with their line ends, 16 bytes, and cuts them
// to 12. Size 0 gives an empty string.
std::string Text(const std::string& marker, size_t size) {
  std::string out;
  while (out.size() < size) out += marker + " " + std::to_string(out.size()) + "\n";
  out.resize(size);
  return out;
}

TEST(ProtectedWrites, MemoReplacedRecordDeletedAndAppended) {
  REQUIRE_SAMPLE(sample, kMemoSample);
  TempDir dir;
  const std::string path = testing_support::CopyTable(sample, dir.path());
  const std::string replaced = Text("REPLACED-MEMO", 7000);
  const std::string inline_text = "INLINE-MEMO in the record";
  const std::string appended = Text("APPENDED-MEMO", 3000);
  {
    // The inner scope closes the writable table before the files are examined.
    std::unique_ptr<paradox::Table> t;
    ASSERT_TRUE(Open(path, "123", true, &t).ok());
    ASSERT_TRUE(t->UpdateRecord(0, {{0, replaced}}).ok());
    // Leaves only the replaced memo, so the two appends become records 1 and 2 in the expected
    // values.
    ASSERT_TRUE(t->DeleteRecord(1).ok());
    ASSERT_TRUE(t->AppendRecord({{0, appended}}).ok());
    ASSERT_TRUE(t->AppendRecord({{0, inline_text}}).ok());
  }
  ExpectStoredScrambled(path, "123", {{replaced}, {appended}, {inline_text}},
                        {"REPLACED-MEMO", "APPENDED-MEMO", "INLINE-MEMO"});
}

TEST(ProtectedWrites, InterruptedUnprotectLeavesTheProtectedTableOrThePlainOne) {
  REQUIRE_SAMPLE(sample, kMemoSample);
  bool completed = false;
  int replacements = 0;
  // Each round starts from a fresh copy and lets one more change through before the cut. The loop
  // ends with the first run that is not cut; the limit of 100 makes a change that never finishes
  // fail below rather than run on.
  for (int budget = 0; budget < 100 && !completed; ++budget) {
    TempDir dir;
    const std::string path = testing_support::CopyTable(sample, dir.path());
    testing_support::FaultInjectionFileSystem fs(budget);
    paradox::Status s = paradox::ChangeTablePassword(&fs, path, "123", "");
    completed = !fs.cut();
    // Counts the cuts that left a -replace file behind. The test asks for at least one, since
    // otherwise no round would have given the next open anything of that kind to settle.
    replacements += !completed && std::filesystem::exists(path + "-replace");
    // The next open settles an interrupted change: the old files or the new.
    paradox::TableInfo info;
    std::vector<paradox::Field> fields;
    ASSERT_TRUE(paradox::Table::Describe(path, {}, &info, &fields).ok());
    EXPECT_TRUE(!completed || !info.encrypted);
    // The header decides which password to use, because after a cut either outcome is allowed.
    EXPECT_EQ(ReadAllValues(path, info.encrypted ? "123" : "").size(), 2u) << budget << s.message();
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(replacements, 0);
}

// A table whose .DB and .MB each take several of the pieces the files are
// copied in, so that a cut can fall between any two of them.
std::string MultiPieceTable(const std::string& dir) {
  const std::string path = dir + "/PIECES.DB";
  paradox::TableSpec spec;
  spec.fields = {{"Id", paradox::FieldType::kLong, 0},
                 {"Name", paradox::FieldType::kAlpha, 200},
                 {"Notes", paradox::FieldType::kMemo, 20}};
  EXPECT_TRUE(paradox::CreateTable(path, spec).ok());
  std::unique_ptr<paradox::Table> t;
  EXPECT_TRUE(Open(path, "", true, &t).ok());
  std::vector<std::vector<paradox::FieldUpdate>> records;
  for (int i = 0; i < 6000; ++i) {
    std::string id(4, '\0');
    paradox::PutRecordInt(id.data(), 4, i + 1);
    std::string name = "row " + std::to_string(i);
    // The value is zero-filled to the field's full width of 200 bytes.
    name.resize(200, '\0');
    std::vector<paradox::FieldUpdate> r = {{0, id}, {1, name}};
    // Twelve records get a 200000-byte memo, about 2.4 MB in the .MB. The .DB passes 1 MiB through
    // Id and Name alone: 6000 * 204 = 1224000 bytes.
    if (i % 500 == 0) r.push_back({2, Text("NOTE-" + std::to_string(i), 200000)});
    records.push_back(std::move(r));
  }
  // The ASSERT macros return without a value and cannot be used in a function that returns a
  // string, so a failed open only records a failure. The test of t keeps the append from going
  // through a null pointer.
  EXPECT_TRUE(t && t->AppendRecords(records).ok());
  return path;
}

// Protecting and unprotecting cut after every file operation: the next open
// leaves the old table byte for byte or the new one, which checks clean and
// reads the same values.
TEST(InterruptedPasswordChange, LeavesTheOldTableOrTheNewOne) {
  TempDir source_dir;
  const std::string source = MultiPieceTable(source_dir.path());
  // Guards the premise of the test: a smaller .DB might be copied in a single piece, with no cut
  // falling inside it.
  ASSERT_GT(std::filesystem::file_size(source), 1u << 20);
  const auto values = ReadAllValues(source);
  ASSERT_EQ(values.size(), 6000u);
  TempDir protected_dir;
  const std::string protected_source = testing_support::CopyTable(source, protected_dir.path());
  ASSERT_TRUE(paradox::ChangeTablePassword(protected_source, "", "pw").ok());
  struct Change {
    const char* name;
    std::string table;
    const char* password;
    const char* new_password;
  } changes[] = {{"protect", source, "", "pw"}, {"unprotect", protected_source, "pw", ""}};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    TempDir done_dir;
    // An uninterrupted change gives the reference bytes. Comparing against them works because the
    // same table and password produce the same files each time.
    const std::string done = testing_support::CopyTable(c.table, done_dir.path());
    ASSERT_TRUE(paradox::ChangeTablePassword(done, c.password, c.new_password).ok());
    const auto changed = testing_support::ReadFolder(done_dir.path());
    int old_ones = 0, new_ones = 0;
    bool completed = false;
    for (int budget = 0; !completed; ++budget) {
      SCOPED_TRACE("cut after " + std::to_string(budget) + " changes");
      // The loop itself has no upper bound, so this stops a change that never completes.
      ASSERT_LT(budget, 200);
      TempDir dir;
      const std::string path = testing_support::CopyTable(c.table, dir.path());
      const auto original = testing_support::ReadFolder(dir.path());
      {
        testing_support::FaultInjectionFileSystem fs(budget);
        paradox::Status s = paradox::ChangeTablePassword(&fs, path, c.password, c.new_password);
        completed = !fs.cut();
        // Only an uncut run must report success. After a cut the status is not judged; the settled
        // folder is.
        if (completed) {
          EXPECT_TRUE(s.ok()) << s.message();
        }
      }
      paradox::TableInfo info;
      std::vector<paradox::Field> fields;
      ASSERT_TRUE(paradox::Table::Describe(path, {}, &info, &fields).ok());  // settles it
      const auto settled = testing_support::ReadFolder(dir.path());
      // A mixture, such as a new .DB beside an old .MB, equals neither snapshot and fails at the
      // comparison with changed below.
      if (settled == original) {
        ++old_ones;
        continue;
      }
      ++new_ones;
      // A plain truth test, so that a failure does not print megabytes of file contents as
      // ASSERT_EQ would.
      ASSERT_TRUE(settled == changed);
      EXPECT_EQ(CheckProblems(path, c.new_password), std::vector<std::string>());
      EXPECT_EQ(ReadAllValues(path, c.new_password), values);
    }
    EXPECT_GT(old_ones, 3);
    // The uncut run accounts for one new table, so more than one means that some cut change was
    // also carried through to the new files.
    EXPECT_GT(new_ones, 1);
  }
}

// The files are written anew: they keep the old ones' permission bits, so a
// private table is not left readable by others, above all once it is plain.
TEST(ProtectedWrites, PasswordChangesKeepThePermissionsOfTheFiles) {
  REQUIRE_SAMPLE(sample, kMemoSample);
  TempDir dir;
  const std::string path = testing_support::CopyTable(sample, dir.path());
  namespace fs = std::filesystem;
  const fs::perms private_db = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms group_mb = private_db | fs::perms::group_read;
  std::string mb;
  // The copied folder holds the .DB and its .MB, so whichever file is not path is the .MB, in
  // either case of its extension.
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().string() != path) mb = e.path().string();
  ASSERT_FALSE(mb.empty());
  fs::permissions(path, private_db);
  // The two files get different bits, so giving both the same mode would be noticed.
  fs::permissions(mb, group_mb);
  // The second round protects the plain table the first one left, so both directions are covered
  // on the same files.
  for (auto [password, new_password] : {std::pair{"123", ""}, std::pair{"", "456"}}) {
    ASSERT_TRUE(paradox::ChangeTablePassword(path, password, new_password).ok());
    EXPECT_EQ(fs::status(path).permissions(), private_db);
    EXPECT_EQ(fs::status(mb).permissions(), group_mb);
  }
}

class ProtectPlainSample : public testing::TestWithParam<const char*> {};

TEST_P(ProtectPlainSample, ReadsTheSameAndUnprotectRestoresEveryByte) {
  REQUIRE_SAMPLE(sample, GetParam());
  TempDir dir;
  const std::string path = testing_support::CopyTable(sample, dir.path());
  const auto original_files = Files(dir.path());
  const auto values = ReadAllValues(path);
  ASSERT_FALSE(values.empty());

  ASSERT_TRUE(paradox::ChangeTablePassword(path, "", "secret").ok());
  std::unique_ptr<paradox::Table> t;
  EXPECT_TRUE(Open(path, "", false, &t).IsEncrypted());
  {
    // A run of records read at once unscrambles to the records read singly.
    ASSERT_TRUE(Open(path, "secret", false, &t).ok());
    // Reading one by one and in one run must agree even where the run crosses chunks and blocks
    // with different keys.
    std::string all, record;
    for (uint64_t r = 0; r < t->record_count(); ++r) {
      ASSERT_TRUE(t->ReadRecord(r, &record).ok());
      all += record;
    }
    ASSERT_TRUE(t->ReadRecords(0, t->record_count(), &record).ok());
    EXPECT_EQ(record, all);
    t.reset();
  }
  // The same place IndependentPlainCopy takes k from for the newer header.
  EXPECT_EQ(paradox::GetU32LE(ReadFileBytes(path).data() + 0x5C),
            paradox::PasswordCheckValue("secret"));
  ExpectStoredScrambled(path, "secret", values, {});
  // Every data block and every .MB block is stored changed.
  const auto protected_files = Files(dir.path());
  for (const auto& [name, bytes] : original_files) {
    const std::string& now = protected_files.at(name);
    ASSERT_EQ(now.size(), bytes.size()) << name;
    // The .DB is compared from the end of its header, whose size is the word at offset 2, because
    // the header stays readable. Other files are compared from their first byte. The length test
    // keeps substr from starting before a very short name.
    const size_t from = name.size() > 3 && (name.substr(name.size() - 3) == ".db" ||
                                           name.substr(name.size() - 3) == ".DB")
                            ? paradox::GetU16LE(bytes.data() + 2)
                            : 0;
    // Each 1024-byte piece must differ by itself, so one block left plain is found even if all
    // others are scrambled. compare clips the last piece at the end of the file.
    for (size_t at = from; at < bytes.size(); at += 1024)
      EXPECT_NE(now.compare(at, 1024, bytes, at, 1024), 0) << name << " at " << at;
  }

  ASSERT_TRUE(paradox::ChangeTablePassword(path, "secret", "").ok());
  // Holds for the whole folder: the header is restored as well as the data, and no working file
  // remains.
  EXPECT_EQ(Files(dir.path()), original_files);
}

INSTANTIATE_TEST_SUITE_P(Samples, ProtectPlainSample,
                         testing::Values("rparadox/extdata/biolife.db",
                                         "rparadox/extdata/TypSammlung.DB"));

TEST(ProtectedWrites, PictureAndMemoReplacedInAProtectedCopy) {
  REQUIRE_SAMPLE(sample, "rparadox/extdata/biolife.db");
  TempDir dir;
  const std::string path = testing_support::CopyTable(sample, dir.path());
  ASSERT_TRUE(paradox::ChangeTablePassword(path, "", "pw").ok());
  auto expected = ReadAllValues(path, "pw");
  // Notes M60 is field 6, Graphic G10 field 7; graphic values keep an 8-byte prefix.
  const std::string picture = std::string("\x01\x00\x00\x01\x00\x10\x00\x00", 8) + Text("NEW-PICTURE", 4096);
  const std::string notes = Text("NEW-NOTES", 900);
  {
    std::unique_ptr<paradox::Table> t;
    ASSERT_TRUE(Open(path, "pw", true, &t).ok());
    ASSERT_TRUE(t->UpdateRecord(3, {{7, picture}, {6, notes}}).ok());
    ASSERT_TRUE(t->DeleteRecord(0).ok());
  }
  // Record 3 is changed while record 0 is still present, as in the table. Erasing first would move
  // it to index 2 and the new values would land on the wrong row.
  expected[3][7] = picture;
  expected[3][6] = notes;
  expected.erase(expected.begin());
  ExpectStoredScrambled(path, "pw", expected, {"NEW-PICTURE", "NEW-NOTES"});
}

TEST(ProtectedWrites, ChangesToIndexesAreRefusedBeforeAnyFileIsTouched) {
  TempDir dir;
  const std::string path = dir.File("keyed.db");
  paradox::TableSpec spec;
  spec.fields = {{"Id", paradox::FieldType::kLong, 0}, {"Notes", paradox::FieldType::kMemo, 20}};
  spec.key_fields = 1;
  ASSERT_TRUE(paradox::CreateTable(path, spec).ok());
  // A long is stored high byte first with its top bit flipped, so 1 is 80 00 00 01. The length 4
  // keeps the zeros.
  const std::string one("\x80\0\0\x01", 4), two("\x80\0\0\x02", 4);
  {
    std::unique_ptr<paradox::Table> t;
    ASSERT_TRUE(Open(path, "", true, &t).ok());
    ASSERT_TRUE(t->AppendRecord({{0, one}, {1, Text("first", 100)}}).ok());
  }
  // Protected while its .PX is away; the engine would keep it.
  std::filesystem::rename(dir.File("keyed.px"), dir.File("away.px"));
  ASSERT_TRUE(paradox::ChangeTablePassword(path, "", "pw").ok());
  std::filesystem::rename(dir.File("away.px"), dir.File("keyed.px"));
  // With the .PX back in place even the right password does not allow unprotecting.
  EXPECT_TRUE(paradox::ChangeTablePassword(path, "pw", "").code() ==
              paradox::Status::Code::kNotSupported);

  const auto files = Files(dir.path());
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(Open(path, "pw", true, &t).ok());
  // Both calls run before the loop body starts, so the delete is tried whatever the append
  // returned, and the comparison of files below covers the two together.
  for (paradox::Status s : {t->AppendRecord({{0, two}}), t->DeleteRecord(0)}) {
    EXPECT_EQ(s.code(), paradox::Status::Code::kNotSupported);
    EXPECT_NE(s.message().find("keyed.px"), std::string::npos) << s.message();
  }
  EXPECT_EQ(Files(dir.path()), files);
  // A change that leaves the index alone goes through.
  EXPECT_TRUE(t->UpdateRecord(0, {{1, Text("second", 300)}}).ok());
}

// Protecting with the .MB away would leave its values plain under a
// protected header when it comes back: refused, naming the missing file,
// while any value lives there. A table whose values all fit their leaders
// loses nothing and is protected.
TEST(ProtectedWrites, MissingMbIsRefusedWhileValuesLiveThere) {
  struct Case {
    const char* name;
    size_t memo;    // bytes of the one record's memo (the leader holds 20)
    bool refused;
  } cases[] = {
      {"ValueInTheMb", 300, true},
      {"ValueInTheLeader", 12, false},
      {"NoValue", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("notes.db");
    paradox::TableSpec spec;
    spec.fields = {{"Id", paradox::FieldType::kLong, 0}, {"Notes", paradox::FieldType::kMemo, 30}};
    ASSERT_TRUE(paradox::CreateTable(path, spec).ok());
    {
      std::unique_ptr<paradox::Table> t;
      ASSERT_TRUE(Open(path, "", true, &t).ok());
      ASSERT_TRUE(t->AppendRecord({{0, std::string("\x80\0\0\x01", 4)}}).ok());
      // The second record carries the memo, so the search for values in the .MB has to get past a
      // first record that has none.
      ASSERT_TRUE(t->AppendRecord({{0, std::string("\x80\0\0\x02", 4)}, {1, Text("notes", c.memo)}}).ok());
    }
    // rename throws if there is no file, so this also shows that the .MB exists in the cases that
    // store nothing in it.
    std::filesystem::rename(dir.File("notes.mb"), dir.File("away.mb"));
    const auto files = Files(dir.path());
    paradox::Status s = paradox::ChangeTablePassword(path, "", "pw");
    if (c.refused) {
      EXPECT_TRUE(s.IsNotFound()) << s.message();
      EXPECT_NE(s.message().find("notes.mb is missing"), std::string::npos) << s.message();
      // The .MB under its other name is part of the snapshot, so it must be untouched too.
      EXPECT_EQ(Files(dir.path()), files);
      continue;
    }
    ASSERT_TRUE(s.ok()) << s.message();
    std::unique_ptr<paradox::Table> t;
    ASSERT_TRUE(Open(path, "pw", false, &t).ok());
    std::string record, memo;
    ASSERT_TRUE(t->ReadRecord(1, &record).ok());
    // The .MB is still away here, so the value can only come from the leader in the record.
    ASSERT_TRUE(t->ReadBlob(record, 1, &memo).ok());
    EXPECT_EQ(memo, Text("notes", c.memo));
  }
}

}  // namespace
