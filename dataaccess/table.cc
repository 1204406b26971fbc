#include "dataaccess/table.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <algorithm>

#include "dataaccess/database_error.h"
#include "dataaccess/edit_buffer.h"
#include "dataaccess/record_reader.h"
#include "dataaccess/session.h"
#include "dataaccess/session_open.h"
#include "dataaccess/status_error.h"
#include "paradox/blob_file.h"
#include "dataaccess/value_display.h"
#include "dataaccess/value_parse.h"
#include "paradox/paradox_table.h"

namespace {

const QString kClosed = QStringLiteral("Cannot perform this operation on a closed dataset");
const QString kReadOnly = QStringLiteral("Cannot modify a read-only dataset");
const QString kNotEditing = QStringLiteral("Not in edit or insert mode");
const QString kEmpty = QStringLiteral("Cannot perform this operation on an empty dataset");

}  // namespace

struct TTable::Impl {
  TRecordReader records;
  TEditBuffer edits;
  bool writable = false;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> update_handlers;
};

TTable::TTable(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {}

TTable::~TTable() = default;

bool TTable::Active() const { return engine_ != nullptr; }

void TTable::SetActive(bool active) {
  if (active == Active()) return;
  suggested_code_page_ = -1;
  if (!active) {
    impl_->records.Reset(nullptr);
    engine_.reset();
    impl_->edits.DropEdits();
    impl_->edits.ForgetOriginals();
    field_defs_.Clear();
    fields_.clear();
    recno_ = -1;
    SetState(dsInactive);
    emit ActiveChanged(false);
    return;
  }

  const QString path = FilePath();
  paradox::OpenOptions options;
  options.writable = true;
  options.code_page = Session.TableCodePage(path);
  std::unique_ptr<paradox::Table> engine;
  bool cancelled = false;
  const paradox::Status opened =
      OpenThroughSession(QFile::encodeName(path).toStdString(), options, &engine, &cancelled);
  open_failure_ = opened.ok() || cancelled ? QString() : StatusMessage(opened);
  open_cancelled_ = cancelled;
  ThrowIfFailed(opened);

  field_defs_.Clear();
  fields_.clear();
  const auto& fields = engine->fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    TFieldDef def;
    def.Name = QString::fromStdString(fields[i].name);
    def.DataType = FieldTypeOf(fields[i].type);
    def.Size = fields[i].size;
    def.FieldNo = static_cast<int>(i);
    fields_.push_back(std::make_unique<TField>(this, def.FieldNo, def.Name, def.DataType));
    field_defs_.Add(std::move(def));
  }
  impl_->records.Reset(engine.get());
  impl_->edits.DropEdits();
  impl_->edits.ForgetOriginals();
  impl_->writable = engine->writable() && !engine->info().write_protected;
  // The window deletes records; the walk its first delete needs starts now.
  if (impl_->writable) engine->WalkChainAhead();
  engine_ = std::move(engine);
  recno_ = impl_->records.Count() > 0 ? 0 : -1;
  SetState(dsBrowse);
  emit ActiveChanged(true);
  emit RecordChanged(recno_);
}

QString TTable::FilePath() const {
  if (QDir::isRelativePath(table_name_) && !database_name_.isEmpty()) return QDir(database_name_).filePath(table_name_);
  return table_name_;
}

int TTable::RecordCount() const { return Active() ? impl_->records.Count() : 0; }

TField* TTable::FindField(const QString& name) const {
  int index = field_defs_.IndexOf(name);
  return index < 0 ? nullptr : fields_.at(index).get();
}

TField* TTable::FieldByName(const QString& name) const {
  TField* field = FindField(name);
  if (!field) throw EDatabaseError(QString("Field '%1' not found").arg(name));
  return field;
}

// --- Navigation and states ---

void TTable::CheckActive() const {
  if (!Active()) throw EDatabaseError(kClosed);
}

void TTable::CheckEditing() const {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) throw EDatabaseError(kNotEditing);
}

void TTable::SetState(TDataSetState state) {
  if (state == state_) return;
  state_ = state;
  emit StateChanged(state_);
}

void TTable::RunUpdateRecord() {
  emit UpdateRecord();
  auto handlers = impl_->update_handlers;  // a handler may rebind an editor
  for (auto& [owner, handler] : handlers) {
    if (!owner.isNull()) handler();
  }
}

void TTable::CheckBrowseMode() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  RunUpdateRecord();
  if (Modified()) {
    Post();
  } else {
    Cancel();
  }
}

void TTable::MoveTo(int recno) {
  CheckActive();
  const int count = impl_->records.Count();
  if (count == 0) return;
  recno = std::clamp(recno, 0, count - 1);
  if (recno == recno_) return;
  CheckBrowseMode();
  recno_ = recno;
  impl_->edits.ForgetOriginals();
  emit RecordChanged(recno_);
}

void TTable::First() { MoveTo(0); }
void TTable::Last() { MoveTo(impl_->records.Count() - 1); }
void TTable::Next() { MoveTo(recno_ + 1); }
void TTable::Prior() { MoveTo(recno_ - 1); }

bool TTable::Modified() const { return impl_->edits.Modified(); }

bool TTable::CanModify() const { return Active() && impl_->writable; }

void TTable::Edit() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (!CanModify()) throw EDatabaseError(kReadOnly);
  if (impl_->records.Count() == 0) {
    Append();
    return;
  }
  impl_->edits.DropEdits();
  SetState(dsEdit);
}

void TTable::Append() {
  CheckActive();
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError(kReadOnly);
  impl_->edits.DropEdits();
  // The new record is shown where it will be stored: after the last one.
  recno_before_insert_ = recno_;
  recno_ = impl_->records.Count();
  SetState(dsInsert);
  emit RecordInserted(recno_);
  emit RecordChanged(recno_);
  emit DataChanged();
}

void TTable::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  RunUpdateRecord();
  const std::vector<paradox::FieldUpdate> updates = impl_->edits.Updates();

  const bool inserted = state_ == dsInsert;
  if (!updates.empty() || inserted) {
    QList<int> fields;
    for (const paradox::FieldUpdate& update : updates) fields.push_back(update.field);
    emit AboutToStore(inserted ? -1 : recno_, fields);
  }
  if (!inserted) {
    if (!updates.empty()) {
      ThrowIfFailed(engine_->UpdateRecord(static_cast<uint64_t>(recno_), updates));
      impl_->records.Forget(recno_);
    }
  } else {
    ThrowIfFailed(engine_->AppendRecord(updates));
    impl_->records.Recount();
  }
  const bool stored = !updates.empty() || inserted;
  impl_->edits.DropEdits();
  impl_->edits.ForgetOriginals();
  if (inserted) recno_ = impl_->records.Count() - 1;
  SetState(dsBrowse);
  if (stored) emit Stored(inserted ? -1 : recno_);
  if (inserted) {
    // Its row was announced when the insert began.
    emit RecordsChanged();
    emit RecordChanged(recno_);
  }
  emit DataChanged();
}

void TTable::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  const bool inserting = state_ == dsInsert;
  impl_->edits.DropEdits();
  SetState(dsBrowse);
  if (inserting) {
    const int dropped = recno_;
    recno_ = std::min(recno_before_insert_, impl_->records.Count() - 1);
    emit RecordRemoved(dropped);
    emit RecordChanged(recno_);
  }
  emit EditCancelled();
  emit DataChanged();
}

void TTable::Delete() {
  CheckActive();
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (impl_->records.Count() == 0) throw EDatabaseError(kEmpty);
  if (!CanModify()) throw EDatabaseError(kReadOnly);
  ThrowIfFailed(engine_->DeleteRecord(static_cast<uint64_t>(recno_)));
  // The table is brought up to date before anyone hears of it: listeners
  // read the record that is current after the delete.
  const int deleted = recno_;
  impl_->edits.DropEdits();
  impl_->records.Recount();
  impl_->edits.ForgetOriginals();
  if (recno_ >= impl_->records.Count()) recno_ = impl_->records.Count() - 1;
  SetState(dsBrowse);
  emit RecordRemoved(deleted);
  emit RecordsChanged();
  emit RecordChanged(recno_);
  emit DataChanged();
}

void TTable::AddUpdateRecordHandler(QObject* owner, std::function<void()> handler) {
  impl_->update_handlers.push_back({QPointer<QObject>(owner), std::move(handler)});
}

void TTable::RemoveUpdateRecordHandlers(QObject* owner) {
  std::erase_if(impl_->update_handlers,
                [owner](const auto& h) { return h.first == owner || h.first.isNull(); });
}

// --- Values ---

const std::string& TTable::Record(int recno) const {
  CheckActive();
  return impl_->records.Record(recno);
}

const std::string& TTable::CurrentBase() const {
  return state_ == dsInsert ? impl_->records.Blank() : Record(recno_);
}

std::string TTable::OriginalValue(int field) const {
  CheckActive();
  const paradox::Field& f = engine_->fields().at(field);
  if (!f.is_blob()) return impl_->records.Value(CurrentBase(), field);
  if (state_ == dsInsert || recno_ < 0) return std::string();
  if (const std::string* read = impl_->edits.Original(field)) return *read;
  std::string bytes = impl_->records.Value(CurrentBase(), field);
  impl_->edits.KeepOriginal(field, bytes);
  return bytes;
}

std::string TTable::CurrentValue(int field) const {
  CheckActive();
  if (const std::string* edited = impl_->edits.Edited(field)) return *edited;
  return OriginalValue(field);
}

qint64 TTable::ValueLength(int field) const {
  CheckActive();
  if (const std::string* edited = impl_->edits.Edited(field)) return static_cast<qint64>(edited->size());
  const paradox::Field& f = engine_->fields().at(field);
  if (!f.is_blob() || state_ == dsInsert || recno_ < 0) return static_cast<qint64>(CurrentValue(field).size());
  const std::string& record = CurrentBase();
  const paradox::BlobDescriptor d = paradox::ParseBlobDescriptor(record.data() + f.offset, f.width);
  if (d.in_leader()) return static_cast<qint64>(CurrentValue(field).size());
  return d.length;
}

QByteArray TTable::ValuePart(int field, qint64 offset, qint64 n) const {
  CheckActive();
  const auto part = [&](const std::string& whole) {
    if (offset < 0 || offset >= static_cast<qint64>(whole.size()) || n <= 0) return QByteArray();
    return QByteArray(whole.data() + offset, static_cast<qsizetype>(std::min<qint64>(n, whole.size() - offset)));
  };
  if (const std::string* edited = impl_->edits.Edited(field)) return part(*edited);
  const paradox::Field& f = engine_->fields().at(field);
  if (!f.is_blob() || state_ == dsInsert || recno_ < 0) return part(CurrentValue(field));
  if (offset < 0 || n <= 0) return QByteArray();
  std::string bytes;
  ThrowIfFailed(engine_->ReadBlobRange(CurrentBase(), field, static_cast<uint64_t>(offset), static_cast<size_t>(n), &bytes));
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray TTable::FieldBytes(int field) const {
  std::string bytes = CurrentValue(field);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool TTable::FieldIsNull(int field) const {
  std::string bytes = CurrentValue(field);
  return bytes.find_first_not_of('\0') == std::string::npos;
}

QString TTable::FieldText(int field, int recno) const {
  CheckActive();
  const paradox::Field& f = engine_->fields().at(field);
  if (recno < 0 || (recno == recno_ && state_ != dsBrowse))
    return StoredValueText(f, CurrentValue(field), engine_->code_page());
  return StoredValueText(f, impl_->records.Value(Record(recno), field), engine_->code_page());
}

QString TTable::FieldDisplayText(int field) const {
  const std::string value = CurrentValue(field);
  return StoredValueDisplay(engine_->fields().at(field), value, engine_->code_page());
}

QString TTable::CellText(int recno, int field) const {
  try {
    if (!Active() || field < 0 || field >= FieldCount()) return QString();
    if (recno == recno_ && state_ != dsBrowse) return FieldDisplayText(field);
    if (recno < 0 || recno >= impl_->records.Count()) return QString();
    return impl_->records.CellText(recno, field);
  } catch (const EDatabaseError& e) {
    return QString("(%1)").arg(e.Message());
  }
}

// --- Changing values ---

void TTable::SetFieldBytes(int field, const QByteArray& bytes) {
  CheckEditing();
  const paradox::Field& f = engine_->fields().at(field);
  std::string value(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (!f.is_blob()) {
    if (value.size() > f.width) {
      throw EDatabaseError(QString("Field '%1' holds at most %2 bytes, %3 given")
                               .arg(field_defs_[field].Name)
                               .arg(f.width)
                               .arg(value.size()));
    }
    value.resize(f.width, '\0');
  }
  if (impl_->edits.Set(field, std::move(value), OriginalValue(field))) emit DataChanged();
}

void TTable::SetFieldText(int field, const QString& text) {
  CheckEditing();
  const TTypedValue typed{engine_->fields().at(field), field_defs_[field].Name, engine_->code_page(),
                          [this, field] { return FieldText(field); },
                          [this, field] { return CurrentValue(field); }};
  const std::optional<std::string> bytes = ParseFieldText(typed, text);
  if (bytes) SetFieldBytes(field, QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
}

void TTable::ClearField(int field) {
  CheckEditing();
  SetFieldBytes(field, QByteArray());
}

const std::string& TTable::CurrentRecordBytes() { return impl_->records.Record(recno_); }

QByteArray TTable::StoredRecord(int recno) const {
  const std::string& record = Record(recno);
  return QByteArray(record.data(), static_cast<qsizetype>(record.size()));
}

void TTable::RecordStored(int recno) {
  impl_->records.Forget(recno);
  impl_->edits.ForgetOriginals();
  emit Stored(recno);
  emit DataChanged();
}
