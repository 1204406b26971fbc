#include <QImage>

#include "dataaccess/binary_text.h"
#include "dataaccess/blob_display.h"
#include "dataaccess/memo_text.h"
#include "picture/bmp_encoder.h"
#include "tests/dataaccess/table_fixture.h"

using dataaccess_test::Bytes;
using dataaccess_test::MakeMemoTable;
using dataaccess_test::OpenTable;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

// --- What the grid shows ---

struct CellCase {
  const char* sample;
  const char* field;
  int recno;
  const char* text;
};

class CellTextTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellTextTest, ShowsTheValuePlainly) {
  const CellCase& c = GetParam();
  TempDir dir;
  COPY_SAMPLE(path, dir, c.sample);
  auto table = OpenTable(path);
  const int field = table->FieldDefs().IndexOf(QString::fromUtf8(c.field));
  ASSERT_GE(field, 0);
  EXPECT_EQ(table->CellText(c.recno, field), QString::fromUtf8(c.text));
  table->MoveTo(c.recno);
  EXPECT_EQ(table->Fields(field)->DisplayText(), QString::fromUtf8(c.text));
}

constexpr const char* kTestTab = "paradox-reader/data/testtab.DB";

INSTANTIATE_TEST_SUITE_P(
    Samples, CellTextTest,
    ::testing::Values(
        CellCase{kTestTab, "ALPHA", 0, "AAA"}, CellCase{kTestTab, "NUMBER", 1, "-222.22"},
        CellCase{kTestTab, "MONEY", 0, "111.11"}, CellCase{kTestTab, "SHORT", 1, "-222"},
        CellCase{kTestTab, "BCD", 1, "-222.22"}, CellCase{kTestTab, "DATE", 0, "2011-11-11"},
        CellCase{kTestTab, "TIME", 1, "22:22:22"},
        CellCase{kTestTab, "TIMESTAMP", 0, "2011-11-11 11:11:11"},
        CellCase{kTestTab, "LOGICAL", 0, "True"}, CellCase{kTestTab, "LOGICAL", 1, "False"},
        CellCase{kTestTab, "BINARY", 0, "31 32 33"},      // Bytes field, readable form
        CellCase{kTestTab, "BYTES", 0, "(Binary, 1 byte)"},  // binary BLOB
        CellCase{kTestTab, "BYTES", 1, ""}, CellCase{kTestTab, "MEMO", 0, "111"},
        CellCase{"paradoxdriver/fields/bytes.db", "BYTES", 0, "31 00 32 00 33"},
        CellCase{"paradoxdriver/fields/fmemo.db", "FMEMO", 0, "123"},
        CellCase{"paradoxdriver/fields/ole.db", "OLE", 0, "(OLE, 365928 bytes)"},
        CellCase{"paradoxdriver/fields/graphic240.db", "Graph", 0, "(Graphic 149×125, 20086 bytes)"},
        CellCase{"rparadox/extdata/biolife.db", "Graphic", 0, "(Graphic 250×150, 38886 bytes)"},
        CellCase{"rparadox/extdata/TypSammlung.DB", "Währung", 2, "13.002"},
        CellCase{"rparadox/extdata/TypSammlung.DB", "Memo", 2,
                 "Dies ist eine Memo im 'Fünften Datensat'"},  // ü from code page 1252
        CellCase{"paradoxdriver/db/HERCULES.DB", "HTML", 1, "<TABLE>…"},
        // leading blanks skipped, so the cell shows words rather than a tab
        CellCase{"paradoxdriver/db/CUSTOMER.DB", "Comments", 1,
                 "The length of the leader may be zero for type B fields. The…"}));

// A graphic cell names the picture's size when the BMP's headers give it,
// from the leader alone when that holds them; bytes that only start "BM"
// give no size.
TEST(GraphicDisplayTextTest, SizeOnlyFromBmpHeaders) {
  QImage image(149, 125, QImage::Format_RGB32);
  image.fill(Qt::blue);
  const QByteArray encoded = EncodeBmp24(image);
  const std::string bmp(encoded.constData(), static_cast<size_t>(encoded.size()));
  std::string unknown_dib = bmp;
  unknown_dib[14] = 41;
  const struct {
    const char* what;
    std::string head;
    const char* text;
  } kCases[] = {
      {"whole BMP", bmp, "(Graphic 149×125, 56000 bytes)"},
      {"first 26 bytes", bmp.substr(0, 26), "(Graphic 149×125, 56000 bytes)"},
      {"first 25 bytes", bmp.substr(0, 25), "(Graphic, 56000 bytes)"},
      {"DIB header of unknown size", unknown_dib, "(Graphic, 56000 bytes)"},
      {"not a BMP", std::string(60, 'x'), "(Graphic, 56000 bytes)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GraphicDisplayText(c.head, 56000), QString::fromUtf8(c.text));
  }
}

// --- Memo text: line ends, code pages, unchanged values ---

struct LineEndCase {
  std::string stored;
  QString typed;  // as the editor gives it, "\n" line ends
  std::string expected;
};

class MemoLineEndTest : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(MemoLineEndTest, StoredTextKeepsTheValuesConvention) {
  const LineEndCase& c = GetParam();
  TempDir dir;
  const std::string path = MakeMemoTable(dir.path(), 1252, {c.stored});
  auto table = OpenTable(path);
  table->Edit();
  table->Fields(1)->SetAsString(c.typed);
  table->Post();
  table->Close();
  table = OpenTable(path);
  EXPECT_EQ(table->Fields(1)->AsBytes(), Bytes(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Conventions, MemoLineEndTest,
    ::testing::Values(LineEndCase{"a\r\nb", "a\nb\nc", "a\r\nb\r\nc"},
                      LineEndCase{"a\nb", "a\nb\nc", "a\nb\nc"},
                      LineEndCase{"a\rb", "a\nb\nc", "a\rb\rc"},
                      LineEndCase{"", "x\ny", "x\r\ny"},
                      LineEndCase{"one line", "one\nline", "one\r\nline"},
                      // Text that already carries CR LF is not doubled.
                      LineEndCase{"a\r\nb", "a\r\nb\r\nc", "a\r\nb\r\nc"}));

// Line ends the edit did not touch stay as stored; a new line takes the
// value's most used line end. Per value: a letter at the end, a line typed
// in the middle, no edit.
INSTANTIATE_TEST_SUITE_P(
    UntouchedLines, MemoLineEndTest,
    ::testing::Values(
        LineEndCase{"one\ntwo\nthree", "one\ntwo\nthreeZ", "one\ntwo\nthreeZ"},
        LineEndCase{"one\ntwo\nthree", "one\nnew\ntwo\nthree", "one\nnew\ntwo\nthree"},
        LineEndCase{"one\ntwo\nthree", "one\ntwo\nthree", "one\ntwo\nthree"},
        LineEndCase{"one\r\ntwo\r\nthree", "one\ntwo\nthreeZ", "one\r\ntwo\r\nthreeZ"},
        LineEndCase{"one\r\ntwo\r\nthree", "one\nnew\ntwo\nthree", "one\r\nnew\r\ntwo\r\nthree"},
        LineEndCase{"one\r\ntwo\r\nthree", "one\ntwo\nthree", "one\r\ntwo\r\nthree"},
        LineEndCase{"one\rtwo\rthree", "one\ntwo\nthreeZ", "one\rtwo\rthreeZ"},
        LineEndCase{"one\rtwo\rthree", "one\nnew\ntwo\nthree", "one\rnew\rtwo\rthree"},
        LineEndCase{"one\rtwo\rthree", "one\ntwo\nthree", "one\rtwo\rthree"},
        LineEndCase{"one\r\ntwo\nthree\rfour", "one\ntwo\nthree\nfourZ", "one\r\ntwo\nthree\rfourZ"},
        LineEndCase{"one\r\ntwo\nthree\rfour", "one\nnew\ntwo\nthree\nfour",
                    "one\r\nnew\r\ntwo\nthree\rfour"},
        LineEndCase{"one\r\ntwo\nthree\rfour", "one\ntwo\nthree\nfour", "one\r\ntwo\nthree\rfour"},
        LineEndCase{"one line", "one lineZ", "one lineZ"},
        LineEndCase{"one line", "one\nnew\nline", "one\r\nnew\r\nline"},
        LineEndCase{"one line", "one line", "one line"},
        // a letter typed on a middle line, two lines joined
        LineEndCase{"one\r\ntwo\nthree\rfour", "one\ntwoZ\nthree\nfour", "one\r\ntwoZ\nthree\rfour"},
        LineEndCase{"one\r\ntwo\nthree\rfour", "one\ntwothree\nfour", "one\r\ntwothree\rfour"},
        // CR CR LF is a lone CR and a CR LF, as the editor shows it
        LineEndCase{"a\r\r\nb", "a\n\nbZ", "a\r\r\nbZ"},
        // a line end at the very end, a new line after it taking the first
        // of two equally used line ends
        LineEndCase{"a\nb\r\n", "a\nb\nZ\n", "a\nb\r\nZ\n"},
        // the most used line end, not the first
        LineEndCase{"a\r\nb\nc\nd", "a\nb\nc\nd\ne", "a\r\nb\nc\nd\ne"}));

TEST(MemoTextTest, UnchangedMemoIsNeverRewritten) {
  TempDir dir;
  // Record 1 mixes CR LF with lone CRs, record 2 uses CR LF.
  COPY_SAMPLE(path, dir, "paradoxdriver/db/CUSTOMER.DB");
  const std::string db = ReadFileBytes(path);
  const std::string mb = ReadFileBytes(dir.File("CUSTOMER.MB"));
  auto table = OpenTable(path);
  TField* comments = table->FieldByName("Comments");
  for (int recno : {1, 2}) {
    table->MoveTo(recno);
    table->Edit();
    comments->SetAsString(NormalizeLineEnds(comments->AsString()));  // what the editor holds
    comments->SetAsString(comments->AsString());
    EXPECT_FALSE(table->Modified()) << recno;
    table->Post();
  }
  table->Close();
  EXPECT_EQ(ReadFileBytes(path), db);
  EXPECT_EQ(ReadFileBytes(dir.File("CUSTOMER.MB")), mb);
}

TEST(MemoTextTest, CodePageBestFitAndCharactersWithout) {
  TempDir dir;
  const std::string path = MakeMemoTable(dir.path(), 1250, {"Bun\xe3"});  // "Bună" in 1250
  auto table = OpenTable(path);
  TField* note = table->Fields(1);
  EXPECT_EQ(note->AsString(), QString::fromUtf8("Bună"));

  table->Edit();
  note->SetAsString(QString::fromUtf8("șțȘȚ ăîâ"));
  EXPECT_EQ(note->AsBytes(), QByteArray("\xba\xfe\xaa\xde\x20\xe3\xee\xe2"));
  EXPECT_EQ(note->AsString(), QString::fromUtf8("şţŞŢ ăîâ"));
  table->Post();

  const std::string db = ReadFileBytes(path);
  table->Edit();
  try {
    note->SetAsString(QString::fromUtf8("şi 日本"));
    FAIL() << "stored a character code page 1250 does not have";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("Note")) << e.Message().toStdString();
  }
  EXPECT_FALSE(table->Modified());
  EXPECT_EQ(note->AsString(), QString::fromUtf8("şţŞŢ ăîâ"));
  table->Post();
  EXPECT_EQ(ReadFileBytes(path), db);
}

// --- Formatted memos: shown, never stored from text ---

TEST(FormattedMemoTest, ShowsThePlainTextAndRefusesTextEdits) {
  TempDir dir;
  COPY_SAMPLE(path, dir, "paradoxdriver/fields/fmemo.db");
  auto table = OpenTable(path);
  TField* fmemo = table->FieldByName("FMEMO");
  EXPECT_EQ(fmemo->AsString(), "123");
  EXPECT_FALSE(fmemo->CanEditAsText());
  table->Edit();
  fmemo->SetAsString("123");  // unchanged: nothing to refuse
  try {
    fmemo->SetAsString("1234");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Formatted memo fields cannot be edited as text");
  }
  EXPECT_FALSE(table->Modified());
}

// --- Bytes fields in their readable form ---

struct ReadableCase {
  QString text;
  const char* bytes;  // nullptr: the text is refused
};

class BytesFieldTest : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(BytesFieldTest, ParsesExactlyTheFieldWidth) {
  const ReadableCase& c = GetParam();
  TempDir dir;
  COPY_SAMPLE(path, dir, kTestTab);
  auto table = OpenTable(path);
  TField* field = table->FieldByName("BINARY");  // a Y5 field holding 31 32 33
  table->Edit();
  if (c.bytes) {
    field->SetAsString(c.text);
    EXPECT_EQ(field->AsBytes(), QByteArray(c.bytes, 5));
    return;
  }
  EXPECT_THROW(field->SetAsString(c.text), EDatabaseError);
  EXPECT_FALSE(table->Modified());
  EXPECT_EQ(field->AsString(), "31 32 33");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BytesFieldTest,
    ::testing::Values(ReadableCase{"31 32 33", "123\0\0"}, ReadableCase{" ff\t0a\n", "\xff\n\0\0\0"},
                      ReadableCase{"00 01 02 03 04", "\0\1\2\3\4"}, ReadableCase{"", "\0\0\0\0\0"},
                      ReadableCase{"3", nullptr}, ReadableCase{"313", nullptr},
                      ReadableCase{"zz", nullptr}, ReadableCase{"+1", nullptr},
                      ReadableCase{"31,32", nullptr}, ReadableCase{"00 01 02 03 04 05", nullptr}));

// --- Binary values: one character per byte, zero bytes included ---

TEST(BinaryFieldTest, TextRoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const QString text = BinaryText(all);
  EXPECT_EQ(text.size(), 256);
  EXPECT_EQ(BinaryBytes(text, "B"), all);
  EXPECT_EQ(BinaryBytes(NormalizeLineEnds(text), "B"), all);  // no CR for an editor to eat
  EXPECT_EQ(BinaryBytes(QString(QChar(0)) + "a", "B"), std::string("\0a", 2));
  EXPECT_THROW(BinaryBytes(QString::fromUtf8("€"), "B"), EDatabaseError);
}

TEST(BinaryFieldTest, StoredValueRoundTripsThroughText) {
  TempDir dir;
  COPY_SAMPLE(path, dir, kTestTab);
  using namespace std::string_literals;  // the value's length from the literal, zero bytes and all
  const std::string value = "\0\r\n\x01\xff\x7f zero\0end"s;
  auto table = OpenTable(path);
  TField* field = table->FieldByName("BYTES");
  table->Edit();
  field->SetAsBytes(Bytes(value));
  table->Post();
  table->Close();

  table = OpenTable(path);
  field = table->FieldByName("BYTES");
  EXPECT_EQ(field->AsBytes(), Bytes(value));
  table->Edit();
  field->SetAsString(field->AsString());
  EXPECT_FALSE(table->Modified());
  field->SetAsString(field->AsString() + "!");
  EXPECT_EQ(field->AsBytes(), Bytes(value + "!"));
}

}  // namespace
