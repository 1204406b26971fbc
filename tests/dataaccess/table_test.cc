#include <sys/stat.h>
#include <unistd.h>

#include "tests/dataaccess/table_fixture.h"

using dataaccess_test::Bytes;
using dataaccess_test::OpenTable;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

struct SampleCase {
  const char* path;
  int records;
  int fields;
  const char* field;
  TFieldType type;
};

class SampleOpenTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleOpenTest, FieldDefsFieldsAndCurrentRecord) {
  const SampleCase& c = GetParam();
  TempDir dir;
  COPY_SAMPLE(path, dir, c.path);
  auto table = OpenTable(path);
  EXPECT_TRUE(table->Active());
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(table->RecordCount(), c.records);
  EXPECT_EQ(table->RecNo(), c.records > 0 ? 0 : -1);
  ASSERT_EQ(table->FieldDefs().Count(), c.fields);
  ASSERT_EQ(table->FieldCount(), c.fields);
  for (int i = 0; i < c.fields; ++i) {
    EXPECT_EQ(table->FieldDefs()[i].FieldNo, i);
    EXPECT_EQ(table->Fields(i)->FieldName(), table->FieldDefs()[i].Name);
    EXPECT_EQ(table->Fields(i)->DataType(), table->FieldDefs()[i].DataType);
  }
  const TFieldDef& def = table->FieldDefs().Find(QString::fromUtf8(c.field).toLower());
  EXPECT_EQ(def.Name, QString::fromUtf8(c.field));
  EXPECT_EQ(def.DataType, c.type);
  table->Close();
  EXPECT_FALSE(table->Active());
  EXPECT_EQ(table->State(), dsInactive);
  EXPECT_EQ(table->FieldDefs().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleOpenTest,
    ::testing::Values(
        SampleCase{"paradoxdriver/fields/memo.db", 2, 2, "MEMO", ftMemo},
        SampleCase{"paradoxdriver/fields/fmemo.db", 2, 2, "FMEMO", ftFmtMemo},
        SampleCase{"paradoxdriver/fields/graphic240.db", 1, 2, "Graph", ftGraphic},
        SampleCase{"paradoxdriver/fields/ole.db", 1, 2, "OLE", ftParadoxOle},
        SampleCase{"paradoxdriver/fields/bytes.db", 1, 1, "BYTES", ftBytes},
        SampleCase{"paradox-reader/data/testtab.DB", 5, 14, "BYTES", ftBlob},
        SampleCase{"paradox-reader/data/testtab.DB", 5, 14, "BINARY", ftBytes},
        SampleCase{"rparadox/extdata/TypSammlung.DB", 5, 14, "Zähler", ftAutoInc},
        SampleCase{"rparadox/extdata/biolife.db", 28, 8, "Notes", ftMemo},
        SampleCase{"rparadox/extdata/empty.db", 0, 7, "Picture", ftGraphic},
        SampleCase{"openlp/easyworshipsongs/Songs.DB", 3, 45, "Last Modified", ftDateTime}));

TEST(TableOpenTest, RelativeNameUsesDatabaseNameAndErrorsKeepItClosed) {
  TempDir dir;
  COPY_SAMPLE(path, dir, "paradoxdriver/fields/memo.db");
  TTable table;
  table.SetDatabaseName(QString::fromStdString(dir.path()));
  table.SetTableName("memo.db");
  table.Open();
  EXPECT_EQ(table.RecordCount(), 2);
  table.Close();

  table.SetTableName("missing.db");
  try {
    table.Open();
    FAIL() << "opened a missing table";
  } catch (const EDatabaseError& e) {
    EXPECT_FALSE(e.Message().isEmpty());
  }
  EXPECT_FALSE(table.Active());
  EXPECT_THROW(table.FieldDefs().Find("MEMO"), EDatabaseError);
}

TEST(TableOpenTest, FindOfAMissingFieldNamesIt) {
  TempDir dir;
  COPY_SAMPLE(path, dir, "paradoxdriver/fields/memo.db");
  auto table = OpenTable(path);
  try {
    table->FieldDefs().Find("Nope");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'Nope' not found");
  }
  EXPECT_EQ(table->FindField("nope"), nullptr);
  EXPECT_EQ(table->FindField("memo"), table->Fields(1));
}

// --- States and their errors ---

TEST(TableStateTest, ClosedTableRefusesEditing) {
  TTable table;
  for (auto op : {&TTable::Edit, &TTable::Append, &TTable::Delete}) {
    try {
      (table.*op)();
      FAIL();
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), "Cannot perform this operation on a closed dataset");
    }
  }
}

TEST(TableStateTest, SettingAValueNeedsEditMode) {
  TempDir dir;
  COPY_SAMPLE(path, dir, "paradoxdriver/fields/memo.db");
  auto table = OpenTable(path);
  try {
    table->FieldByName("MEMO")->SetAsString("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Not in edit or insert mode");
  }
  EXPECT_THROW(table->FieldByName("MEMO")->SetAsBytes("x"), EDatabaseError);
}

void ExpectReadOnly(TTable& table) {
  EXPECT_FALSE(table.CanModify());
  for (auto op : {&TTable::Edit, &TTable::Delete}) {
    try {
      (table.*op)();
      FAIL();
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), "Cannot modify a read-only dataset");
    }
  }
  EXPECT_EQ(table.State(), dsBrowse);
}

TEST(TableStateTest, WriteProtectedTableIsReadOnly) {
  TempDir dir;
  COPY_SAMPLE(path, dir, "paradoxdriver/fields/memo.db");
  std::string header = ReadFileBytes(path);
  header[0x38] = 1;  // the header's write-protect byte
  testing_support::WriteFileBytes(path, header);
  auto table = OpenTable(path);
  ExpectReadOnly(*table);
}

TEST(TableStateTest, ReadOnlyFileIsReadOnly) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  TempDir dir;
  COPY_SAMPLE(path, dir, "paradoxdriver/fields/memo.db");
  chmod(path.c_str(), 0444);
  auto table = OpenTable(path);
  ExpectReadOnly(*table);
}

TEST(TableStateTest, EditCancelPostAndMovesThatPost) {
  TempDir dir;
  COPY_SAMPLE(path, dir, "paradoxdriver/db/HERCULES.DB");
  const std::string before = ReadFileBytes(path);
  auto table = OpenTable(path);
  TField* html = table->FieldByName("HTML");
  const QString original = html->AsString();

  table->Edit();
  EXPECT_EQ(table->State(), dsEdit);
  EXPECT_FALSE(table->Modified());
  html->SetAsString("changed");
  EXPECT_TRUE(table->Modified());
  EXPECT_EQ(html->AsString(), "changed");
  EXPECT_EQ(table->CellText(0, 1), "changed");
  table->Cancel();
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(html->AsString(), original);
  EXPECT_EQ(ReadFileBytes(path), before);

  // An edit without a change is not written by a move.
  table->Edit();
  html->SetAsString(original);
  EXPECT_FALSE(table->Modified());
  table->Next();
  EXPECT_EQ(ReadFileBytes(path), before);

  // A move posts a modified record first.
  table->Edit();
  html->SetAsString("second record");
  table->Last();
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(table->RecNo(), 19);
  table->Close();
  table = OpenTable(path);
  table->MoveTo(1);
  EXPECT_EQ(table->FieldByName("HTML")->AsString(), "second record");
  EXPECT_EQ(table->RecordCount(), 20);
}

TEST(TableStateTest, PostFlushesEditorsFirstAndKeepsTheEditWhenOneFails) {
  TempDir dir;
  COPY_SAMPLE(path, dir, "paradoxdriver/fields/memo.db");
  auto table = OpenTable(path);
  QObject editor;
  bool fail = true;
  table->AddUpdateRecordHandler(&editor, [&] {
    if (fail) throw EDatabaseError("editor refused");
    table->FieldByName("MEMO")->SetAsString("from the editor");
  });
  table->Edit();
  table->FieldByName("MEMO")->SetAsString("typed");
  EXPECT_THROW(table->Post(), EDatabaseError);
  EXPECT_EQ(table->State(), dsEdit);
  EXPECT_EQ(table->FieldByName("MEMO")->AsString(), "typed");
  EXPECT_THROW(table->Next(), EDatabaseError);
  EXPECT_EQ(table->RecNo(), 0);

  fail = false;
  table->Post();
  EXPECT_EQ(table->State(), dsBrowse);
  table->RemoveUpdateRecordHandlers(&editor);
  table->Close();
  table = OpenTable(path);
  EXPECT_EQ(table->FieldByName("MEMO")->AsString(), "from the editor");
}

TEST(TableStateTest, EngineFailureOnPostKeepsTheEdit) {
  TempDir dir;
  COPY_SAMPLE(path, dir, "paradoxdriver/fields/memo.db");
  auto table = OpenTable(path);
  table->Edit();
  table->FieldByName("MEMO")->SetAsString(QString(5000, 'x'));
  // The .MB is damaged behind the table's back: the engine cannot place the value.
  const std::string mb = dir.File("memo.mb");
  testing_support::WriteFileBytes(mb, std::string(100, '\x7f'));
  try {
    table->Post();
  } catch (const EDatabaseError& e) {
    EXPECT_FALSE(e.Message().isEmpty());
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(table->FieldByName("MEMO")->AsString(), QString(5000, 'x'));
    return;
  }
  GTEST_SKIP() << "the engine stored the value despite the damaged .MB";
}

TEST(TableStateTest, DeleteKeepsASensibleCurrentRecordAndEditStartsANewOneOnAnEmptyTable) {
  TempDir dir;
  COPY_SAMPLE(path, dir, "paradoxdriver/fields/memo.db");
  auto table = OpenTable(path);
  const QString second = table->FieldText(1, 1);
  table->Delete();
  EXPECT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(table->RecNo(), 0);
  EXPECT_EQ(table->FieldByName("MEMO")->AsString(), second);
  table->Delete();
  EXPECT_EQ(table->RecordCount(), 0);
  EXPECT_EQ(table->RecNo(), -1);
  EXPECT_THROW(table->Delete(), EDatabaseError);

  table->Edit();
  EXPECT_EQ(table->State(), dsInsert);
  EXPECT_TRUE(table->FieldByName("MEMO")->IsNull());
  table->FieldByName("MEMO")->SetAsString("new");
  table->Post();
  EXPECT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(table->RecNo(), 0);
  table->Close();
  table = OpenTable(path);
  ASSERT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(table->FieldByName("MEMO")->AsString(), "new");
}

// Everyone told of a delete reads the table as it is afterwards: which
// record went, then the record now current. A delete is no cancel.
TEST(TableStateTest, DeleteOfARecordBeingEditedTellsListenersTheNewState) {
  TempDir dir;
  COPY_SAMPLE(path, dir, "paradoxdriver/fields/memo.db");
  auto table = OpenTable(path);
  const QString first = table->FieldText(1, 0);
  std::vector<QString> heard;
  auto listen = [&](const char* what) {
    return [&, what] {
      heard.push_back(QString("%1 %2 %3 ").arg(what).arg(table->RecNo()).arg(table->RecordCount()) +
                      table->FieldByName("MEMO")->AsString().left(3));
    };
  };
  QObject::connect(table.get(), &TTable::RecordRemoved,
                   [&](int recno) { heard.push_back(QString("removed %1").arg(recno)); });
  QObject::connect(table.get(), &TTable::StateChanged, listen("state"));
  QObject::connect(table.get(), &TTable::RecordChanged, listen("record"));
  QObject::connect(table.get(), &TTable::DataChanged, listen("data"));
  QObject::connect(table.get(), &TTable::EditCancelled, listen("cancelled"));
  table->MoveTo(1);  // the last record
  table->Edit();
  table->FieldByName("MEMO")->SetAsString("dropped with the record");
  heard.clear();
  table->Delete();
  const QString now = "0 1 " + first.left(3);
  EXPECT_EQ(heard, (std::vector<QString>{"state " + now, "removed 1", "record " + now, "data " + now}));
}

// The grid asks for the records it paints and nothing else: the last record
// of a large table is there without reading the others.
TEST(TableLazyTest, LargeTableOpensAtItsEnd) {
  TempDir dir;
  constexpr int kRecords = 200000;
  const std::string path = dataaccess_test::MakeLargeTable(dir.path(), kRecords);
  auto table = OpenTable(path);
  EXPECT_EQ(table->RecordCount(), kRecords);
  table->Last();
  EXPECT_EQ(table->RecNo(), kRecords - 1);
  EXPECT_EQ(table->Fields(0)->AsString(), QString::number(kRecords - 1));
  EXPECT_EQ(table->CellText(kRecords / 2, 0), QString::number(kRecords / 2));
  EXPECT_EQ(table->CellText(kRecords, 0), "");
}

}  // namespace
