// The table component: one Paradox table over the storage engine, with a
// current record, browse/edit/insert states and field objects.
//
// Records are read lazily through a small cache around what is being shown,
// so a table of a million records opens and scrolls like one of ten.
#pragma once

#include <QObject>
#include <QString>
#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataaccess/field.h"
#include "dataaccess/field_defs.h"

#include "paradox/status.h"

namespace paradox {
class Table;
struct SecondaryIndexInfo;
}  // namespace paradox
class TTableSearch;
namespace tableexport {
class ByteSink;
class ExportObserver;
struct CsvExportOptions;
struct ExportSummary;
struct SqliteExportOptions;
}  // namespace tableexport

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum TTableType { ttDefault, ttParadox };

class QIODevice;

class TTable : public QObject {
  Q_OBJECT
 public:
  explicit TTable(QObject* parent = nullptr);
  ~TTable() override;

  TTableType TableType = ttParadox;

  // Opening raises EDatabaseError when the file is missing, not a table,
  // locked by another writer, or protected by a password that neither the
  // session remembers nor its password dialog gives (see session_open.h). Closing drops an unposted edit
  // (callers that must keep it post first).
  bool Active() const;
  void SetActive(bool active);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  // A relative TableName is resolved against DatabaseName.
  QString DatabaseName() const { return database_name_; }
  void SetDatabaseName(const QString& name) { database_name_ = name; }
  QString TableName() const { return table_name_; }
  void SetTableName(const QString& name) { table_name_ = name; }
  // TableName resolved against DatabaseName: the .DB that opens.
  QString FilePath() const;
  // Why the last opening failed, in the engine's words ("Wrong password for
  // table NAME", "Table NAME is locked by another program", ...); empty
  // after one that succeeded or was cancelled at the password question.
  const QString& OpenFailure() const { return open_failure_; }
  bool OpenCancelled() const { return open_cancelled_; }

  // Code pages (table_code_page.cc). The page text is read and written
  // with now; the header's word (0 = none stored); the page the engine
  // guesses the text is really in when the header's reads wrong (0 = no
  // guess); every page the engine supports.
  uint16_t CodePage() const;
  uint16_t HeaderCodePage() const;
  uint16_t SuggestedCodePage() const;
  static QList<uint16_t> SupportedCodePages();
  // Stores an unposted edit (throwing, and changing nothing, when that
  // fails), then reopens the table reading and writing text in `page` for
  // the rest of the run (0: the header's page again), on the same record.
  void ReopenWithCodePage(uint16_t page);

  // Text of another file (one to import) read in the table's code page,
  // and memo text as the bytes a memo field stores: each character the
  // page lacks takes its best fit, or raises EDatabaseError naming
  // `field_name` when it has none.
  QString TextInCodePage(const QByteArray& bytes) const;
  QByteArray MemoBytes(const QString& text, const QString& field_name) const;

  // Copies of the whole table (table_export.cc), read from its files: an
  // unposted edit is not in them. CSV into `sink`; SQLite into the
  // database `file` (a path in the file system's encoding); the secondary
  // indexes an SQLite copy recreates.
  paradox::Status ExportToCsv(tableexport::ByteSink* sink, const tableexport::CsvExportOptions& options,
                              tableexport::ExportObserver* observer, tableexport::ExportSummary* summary) const;
  paradox::Status ExportToSqlite(const QString& file, const tableexport::SqliteExportOptions& options,
                                 tableexport::ExportObserver* observer,
                                 tableexport::ExportSummary* summary) const;
  paradox::Status DescribeSecondaryIndexes(std::vector<paradox::SecondaryIndexInfo>* out) const;

  // A search for `text` (not empty) in the table's files (table_search.h):
  // an unposted edit is not in them. Valid until the table closes or
  // changes.
  std::unique_ptr<TTableSearch> TextSearch(const QString& text) const;

  int RecordCount() const;
  TFieldDefs& FieldDefs() { return field_defs_; }
  const TFieldDefs& FieldDefs() const { return field_defs_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* Fields(int index) const { return fields_.at(index).get(); }
  TField* FindField(const QString& name) const;   // nullptr when absent
  TField* FieldByName(const QString& name) const; // throws "Field 'X' not found"

  // Current record, from 0; -1 when there is none.
  int RecNo() const { return recno_; }
  void MoveTo(int recno);  // posts a modified record first, as any move does
  void First();
  void Last();
  void Next();
  void Prior();

  TDataSetState State() const { return state_; }
  bool Modified() const;
  bool CanModify() const;

  // "Cannot perform this operation on a closed dataset" when closed;
  // "Cannot modify a read-only dataset" when the table cannot be written.
  // On a table without records Edit starts a new record (Append).
  void Edit();
  void Append();
  // Progress of a value moved in pieces: bytes done of the total; false
  // cancels.
  using ValueProgress = std::function<bool(qint64 done, qint64 total)>;
  // The bytes of the file at `path` become the value of BLOB field `field`
  // of the current record, read a piece at a time as they are stored, as a
  // change of its own (an unposted edit is stored first). False when
  // cancelled: nothing is stored. For values too large to hold twice.
  bool StoreFileInField(int field, const QString& path, const ValueProgress& progress);
  // The stored value of BLOB field `field` of the current record into the
  // file at `path`, a piece at a time, through a temporary file. False when
  // cancelled: the file is left as it was.
  bool SaveFieldToFile(int field, const QString& path, const ValueProgress& progress);
  // The length of BLOB field `field`'s value in the current record, from
  // the record alone (an edited value: its length).
  qint64 ValueLength(int field) const;
  // Up to `n` bytes of that value from byte `offset` on, read without the
  // rest of it: a part of a value too large to hold.
  QByteArray ValuePart(int field, qint64 offset, qint64 n) const;

  // The problems the engine's check finds in the open table's files, one
  // line each; none for a sound table.
  QStringList CheckFiles() const;
  // Repairs the table's files (paradox/repair.h): an unposted edit is
  // stored first, then the table closes and the repair runs; the caller
  // opens it again. False when cancelled: nothing changed. `report` gets
  // the report's lines. Raises EDatabaseError when the repair fails
  // (nothing changed then either).
  bool RepairFiles(const ValueProgress& progress, QStringList* report);
  // The value of `field` as the current record holds it in the table (an
  // edit aside): its length, and its bytes written to `out` a piece at a
  // time (false when cancelled). Non-BLOB fields give their raw bytes.
  qint64 StoredValueLength(int field) const;
  bool WriteStoredValue(int field, QIODevice& out, const ValueProgress& progress);
  // Record `recno` as the table holds it, BLOB values as their descriptors:
  // it reads differently after any store into that record.
  QByteArray StoredRecord(int recno) const;
  void Post();
  void Cancel();
  // Ends an edit as a move does: the editors' pending text goes into the
  // record, which is stored when modified (throwing when the table
  // refuses it) and dropped when not.
  void CheckBrowseMode();
  // Deletes the current record.
  void Delete();

  // For grids: the display text of a field in any record, without moving.
  // Never throws: an unreadable value shows as "(error text)".
  QString CellText(int recno, int field) const;
  // The display text of a field of the current record, edits included.
  QString FieldDisplayText(int field) const;

  // Bound editors put their pending text into the record here, before every
  // post and move. An exception from a handler stops the post and keeps the
  // edit (the UpdateRecord signal is raised first, for listeners that only watch).
  void AddUpdateRecordHandler(QObject* owner, std::function<void()> handler);
  void RemoveUpdateRecordHandlers(QObject* owner);

  // Internal to the data-access layer: field values of the current record.
  QByteArray FieldBytes(int field) const;
  bool FieldIsNull(int field) const;
  QString FieldText(int field, int recno = -1) const;
  void SetFieldBytes(int field, const QByteArray& bytes);
  void SetFieldText(int field, const QString& text);
  void ClearField(int field);

 signals:
  // Opened or closed: the field list and record count may have changed.
  void ActiveChanged(bool active);
  // The current record moved to another one.
  void RecordChanged(int recno);
  // Values of the current record changed (edit, post, cancel).
  void DataChanged();
  // One record left the table or joined it (at `recno`, as numbered after
  // the change); raised just before RecordsChanged, so a grid can move its
  // rows instead of starting over.
  void RecordRemoved(int recno);
  void RecordInserted(int recno);
  // Records were added or removed.
  void RecordsChanged();
  // An edit was dropped (Cancel); DataChanged follows with the stored values.
  void EditCancelled();
  void StateChanged(TDataSetState state);
  // Raised before a post or a move, so bound editors can put their text
  // into the record (TDBMemo's pending text).
  void UpdateRecord();
  // Every write of values into the table goes between these two: the
  // stored values of `fields` of record `recno` (current) are still there
  // when AboutToStore is raised; a new record gives recno -1. Stored
  // follows only when the write succeeded.
  void AboutToStore(int recno, const QList<int>& fields);
  void Stored(int recno);

 private:
  void CheckActive() const;
  void CheckEditing() const;
  void RunUpdateRecord();
  void SetState(TDataSetState state);
  const std::string& Record(int recno) const;
  const std::string& CurrentBase() const;
  std::string OriginalValue(int field) const;  // as the record holds it
  std::string CurrentValue(int field) const;   // edits included

  struct Impl;
  std::unique_ptr<paradox::Table> engine_;
  std::unique_ptr<Impl> impl_;
  QString database_name_;
  QString table_name_;
  TFieldDefs field_defs_;
  std::vector<std::unique_ptr<TField>> fields_;
  int recno_ = -1;
  int recno_before_insert_ = -1;  // where Cancel returns to from a new record
  TDataSetState state_ = dsInactive;
  // SuggestedCodePage's answer for this open (-1: not asked yet): it reads
  // the first records, and menus ask on every right click.
  mutable int suggested_code_page_ = -1;
  QString open_failure_;
  // For the value streams (table_value_stream.cc).
  const std::string& CurrentRecordBytes();
  void RecordStored(int recno);
  bool open_cancelled_ = false;
};
