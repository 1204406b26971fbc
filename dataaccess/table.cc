#include "dataaccess/table.h"

#include <QDate>
#include <QFile>
#include <QDir>
#include <QPointer>
#include <QTime>
#include <algorithm>
#include <map>

#include "dataaccess/binary_text.h"
#include "dataaccess/blob_display.h"
#include "dataaccess/database_error.h"
#include "paradox/formatted_memo.h"
#include "dataaccess/memo_text.h"
#include "dataaccess/readable_bytes.h"
#include "dataaccess/session.h"
#include "dataaccess/session_open.h"
#include "dataaccess/record_cache.h"
#include "dataaccess/value_text.h"
#include "paradox/table.h"
#include "paradox/value_codec.h"
#include "picture/bmp_check.h"

namespace {

const QString kClosed = QStringLiteral("Cannot perform this operation on a closed dataset");
const QString kReadOnly = QStringLiteral("Cannot modify a read-only dataset");
const QString kNotEditing = QStringLiteral("Not in edit or insert mode");
const QString kEmpty = QStringLiteral("Cannot perform this operation on an empty dataset");

QString Message(const paradox::Status& s) {
  return s.message().empty() ? QStringLiteral("Table operation failed")
                             : QString::fromStdString(s.message());
}

void ThrowIfFailed(const paradox::Status& s) {
  if (!s.ok()) throw EDatabaseError(Message(s));
}

}  // namespace

struct TTable::Impl {
  mutable RecordCache cache;
  // Field → its new value: the whole value for BLOB fields, the raw
  // in-record bytes for the others.
  std::map<int, std::string> edits;
  // BLOB values of the current record, read once.
  mutable std::map<int, std::string> blobs;
  std::string blank;  // an all-NULL record: the base of a new one
  int count = 0;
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
    engine_.reset();
    impl_->cache.Clear();
    impl_->edits.clear();
    impl_->blobs.clear();
    impl_->count = 0;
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
  ThrowIfFailed(OpenThroughSession(QFile::encodeName(path).toStdString(), options, &engine));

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
  impl_->cache.Clear();
  impl_->edits.clear();
  impl_->blobs.clear();
  impl_->count = static_cast<int>(engine->record_count());
  impl_->blank.assign(engine->info().record_size, '\0');
  impl_->writable = engine->writable() && !engine->info().write_protected;
  // The window deletes records; the walk its first delete needs starts now.
  if (impl_->writable) engine->WalkChainAhead();
  engine_ = std::move(engine);
  recno_ = impl_->count > 0 ? 0 : -1;
  SetState(dsBrowse);
  emit ActiveChanged(true);
  emit RecordChanged(recno_);
}

QString TTable::FilePath() const {
  if (QDir::isRelativePath(table_name_) && !database_name_.isEmpty()) return QDir(database_name_).filePath(table_name_);
  return table_name_;
}

int TTable::RecordCount() const { return Active() ? impl_->count : 0; }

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
  if (impl_->count == 0) return;
  recno = std::clamp(recno, 0, impl_->count - 1);
  if (recno == recno_) return;
  CheckBrowseMode();
  recno_ = recno;
  impl_->blobs.clear();
  emit RecordChanged(recno_);
}

void TTable::First() { MoveTo(0); }
void TTable::Last() { MoveTo(impl_->count - 1); }
void TTable::Next() { MoveTo(recno_ + 1); }
void TTable::Prior() { MoveTo(recno_ - 1); }

bool TTable::Modified() const { return !impl_->edits.empty(); }

bool TTable::CanModify() const { return Active() && impl_->writable; }

void TTable::Edit() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (!CanModify()) throw EDatabaseError(kReadOnly);
  if (impl_->count == 0) {
    Append();
    return;
  }
  impl_->edits.clear();
  SetState(dsEdit);
}

void TTable::Append() {
  CheckActive();
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError(kReadOnly);
  impl_->edits.clear();
  // The new record is shown where it will be stored: after the last one.
  recno_before_insert_ = recno_;
  recno_ = impl_->count;
  SetState(dsInsert);
  emit RecordInserted(recno_);
  emit RecordChanged(recno_);
  emit DataChanged();
}

void TTable::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  RunUpdateRecord();
  std::vector<paradox::FieldUpdate> updates;
  for (const auto& [field, bytes] : impl_->edits) updates.push_back({field, bytes});

  if (state_ == dsEdit) {
    if (!updates.empty()) {
      ThrowIfFailed(engine_->UpdateRecord(static_cast<uint64_t>(recno_), updates));
      impl_->cache.Erase(static_cast<uint64_t>(recno_));
    }
  } else {
    ThrowIfFailed(engine_->AppendRecord(updates));
    impl_->count = static_cast<int>(engine_->record_count());
    impl_->cache.Clear();
  }
  const bool inserted = state_ == dsInsert;
  impl_->edits.clear();
  impl_->blobs.clear();
  if (inserted) recno_ = impl_->count - 1;
  SetState(dsBrowse);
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
  impl_->edits.clear();
  SetState(dsBrowse);
  if (inserting) {
    const int dropped = recno_;
    recno_ = std::min(recno_before_insert_, impl_->count - 1);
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
  if (impl_->count == 0) throw EDatabaseError(kEmpty);
  if (!CanModify()) throw EDatabaseError(kReadOnly);
  ThrowIfFailed(engine_->DeleteRecord(static_cast<uint64_t>(recno_)));
  // The table is brought up to date before anyone hears of it: listeners
  // read the record that is current after the delete.
  const int deleted = recno_;
  impl_->edits.clear();
  impl_->count = static_cast<int>(engine_->record_count());
  impl_->cache.Clear();
  impl_->blobs.clear();
  if (recno_ >= impl_->count) recno_ = impl_->count - 1;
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
  if (recno < 0 || recno >= impl_->count) return impl_->blank;
  if (auto* entry = impl_->cache.Find(static_cast<uint64_t>(recno))) return entry->raw;
  std::string raw;
  ThrowIfFailed(engine_->ReadRecord(static_cast<uint64_t>(recno), &raw));
  return impl_->cache.Insert(static_cast<uint64_t>(recno), std::move(raw))->raw;
}

const std::string& TTable::CurrentBase() const {
  return state_ == dsInsert ? impl_->blank : Record(recno_);
}

std::string TTable::ValueOf(const std::string& record, int field) const {
  const paradox::Field& f = engine_->fields().at(field);
  if (!f.is_blob()) return record.substr(f.offset, f.width);
  paradox::Value value;
  ThrowIfFailed(engine_->DecodeValue(record, field, &value));
  if (value.is_null()) return std::string();
  std::string bytes;
  ThrowIfFailed(engine_->ReadBlob(record, field, &bytes));
  return bytes;
}

std::string TTable::OriginalValue(int field) const {
  CheckActive();
  const paradox::Field& f = engine_->fields().at(field);
  if (!f.is_blob()) return ValueOf(CurrentBase(), field);
  if (state_ == dsInsert || recno_ < 0) return std::string();
  auto cached = impl_->blobs.find(field);
  if (cached != impl_->blobs.end()) return cached->second;
  std::string bytes = ValueOf(CurrentBase(), field);
  impl_->blobs[field] = bytes;
  return bytes;
}

std::string TTable::CurrentValue(int field) const {
  CheckActive();
  auto edited = impl_->edits.find(field);
  if (edited != impl_->edits.end()) return edited->second;
  return OriginalValue(field);
}

QString TTable::TextOfValue(int field, const std::string& value) const {
  using paradox::FieldType;
  const paradox::Field& f = engine_->fields().at(field);
  const paradox::CodePage& cp = engine_->code_page();
  switch (f.type) {
    case FieldType::kMemo:
      return MemoText(value, cp);
    case FieldType::kFmtMemo: {
      std::string plain;
      return MemoText(paradox::FormattedMemoPlainText(value, &plain) ? plain : value, cp);
    }
    case FieldType::kBinary:
      return BinaryText(value);
    case FieldType::kGraphic:
    case FieldType::kOle:
      return DisplayOfValue(field, value);
    case FieldType::kBytes:
      return BytesToReadable(value);
    default: {
      paradox::Value decoded;
      ThrowIfFailed(paradox::DecodeField(f, value, &decoded));
      return ValueText(decoded, cp);
    }
  }
}

QString TTable::DisplayOfValue(int field, const std::string& value) const {
  const paradox::Field& f = engine_->fields().at(field);
  if (!f.is_blob()) return TextOfValue(field, value);
  QString text;
  BlobDisplayText(f.type, value, value.size(), engine_->code_page(), &text);
  return text;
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
  if (recno < 0 || (recno == recno_ && state_ != dsBrowse)) {
    return TextOfValue(field, CurrentValue(field));
  }
  return TextOfValue(field, ValueOf(Record(recno), field));
}

QString TTable::FieldDisplayText(int field) const {
  return DisplayOfValue(field, CurrentValue(field));
}

QString TTable::CellText(int recno, int field) const {
  try {
    if (!Active() || field < 0 || field >= FieldCount()) return QString();
    if (recno == recno_ && state_ != dsBrowse) return FieldDisplayText(field);
    if (recno < 0 || recno >= impl_->count) return QString();
    const paradox::Field& f = engine_->fields().at(field);
    const std::string& record = Record(recno);
    if (!f.is_blob()) return TextOfValue(field, ValueOf(record, field));

    RecordCache::Entry* entry = impl_->cache.Find(static_cast<uint64_t>(recno));
    auto known = entry->blob_text.find(field);
    if (known != entry->blob_text.end()) return known->second;

    paradox::Value value;
    ThrowIfFailed(engine_->DecodeValue(record, field, &value));
    const uint64_t length = value.is_null() ? 0 : static_cast<uint64_t>(value.integer);
    // The leader holds the first bytes of the value (of the BMP, for graphics).
    std::string_view leader(record.data() + f.offset,
                            std::min<uint64_t>(f.leader_size(), length));
    QString text;
    bool done = false;
    if (f.type == paradox::FieldType::kGraphic) {
      if (length > leader.size() && picture::CheckBmp(leader).sized) {
        text = GraphicDisplayText(leader, length);
        done = true;
      }
    } else {
      done = BlobDisplayText(f.type, leader, length, engine_->code_page(), &text);
    }
    if (!done) {
      std::string whole = ValueOf(record, field);
      BlobDisplayText(f.type, whole, whole.size(), engine_->code_page(), &text);
    }
    // Reading the value may have dropped the entry; look it up again.
    if (auto* again = impl_->cache.Find(static_cast<uint64_t>(recno))) again->blob_text[field] = text;
    return text;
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
  // A value set back to what the record holds is no change at all.
  const std::string original = OriginalValue(field);
  if (value == original) {
    if (impl_->edits.erase(field) == 0) return;
  } else {
    auto existing = impl_->edits.find(field);
    if (existing != impl_->edits.end() && existing->second == value) return;
    impl_->edits[field] = std::move(value);
  }
  emit DataChanged();
}

namespace {

// Non-BLOB values typed as text: the inverse of ValueText for the kinds a
// user may reasonably type. Empty text is NULL.
paradox::Value ParseValue(const paradox::Field& f, const QString& text, const QString& name,
                          const paradox::CodePage& cp) {
  using paradox::FieldType;
  using Kind = paradox::Value::Kind;
  paradox::Value v;
  const QString t = text.trimmed();
  if (t.isEmpty()) return v;
  bool ok = true;
  switch (f.type) {
    case FieldType::kAlpha: {
      std::string bytes;
      paradox::Status s = cp.FromUtf8(text.toStdString(), &bytes);
      if (!s.ok()) throw EDatabaseError(QString("Field '%1': %2").arg(name, Message(s)));
      v.kind = Kind::kText;
      v.bytes = bytes;
      return v;
    }
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kAutoInc:
      v.kind = Kind::kInteger;
      v.integer = t.toLongLong(&ok);
      break;
    case FieldType::kNumber:
    case FieldType::kCurrency:
      v.kind = Kind::kFloat;
      v.real = t.toDouble(&ok);
      break;
    case FieldType::kLogical:
      v.kind = Kind::kBool;
      ok = t.compare("True", Qt::CaseInsensitive) == 0 || t.compare("False", Qt::CaseInsensitive) == 0;
      v.boolean = t.compare("True", Qt::CaseInsensitive) == 0;
      break;
    case FieldType::kDate: {
      QDate d = QDate::fromString(t, "yyyy-MM-dd");
      ok = d.isValid();
      v.kind = Kind::kDate;
      v.integer = d.toJulianDay() - 1721425;
      break;
    }
    case FieldType::kTime: {
      QTime tm = QTime::fromString(t, t.count(':') == 2 ? "hh:mm:ss" : "hh:mm");
      ok = tm.isValid();
      v.kind = Kind::kTime;
      v.integer = tm.msecsSinceStartOfDay();
      break;
    }
    default:
      throw EDatabaseError(QString("Field '%1' cannot be edited as text").arg(name));
  }
  if (!ok) throw EDatabaseError(QString("'%1' is not a valid value for field '%2'").arg(text, name));
  return v;
}

}  // namespace

void TTable::SetFieldText(int field, const QString& text) {
  using paradox::FieldType;
  CheckEditing();
  const paradox::Field& f = engine_->fields().at(field);
  const QString& name = field_defs_[field].Name;
  switch (f.type) {
    case FieldType::kMemo: {
      if (NormalizeLineEnds(text) == NormalizeLineEnds(FieldText(field))) return;
      std::string bytes = EncodeMemoText(text, CurrentValue(field), engine_->code_page(), name);
      SetFieldBytes(field, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
      return;
    }
    case FieldType::kFmtMemo:
      if (NormalizeLineEnds(text) == NormalizeLineEnds(FieldText(field))) return;
      throw EDatabaseError(QStringLiteral("Formatted memo fields cannot be edited as text"));
    case FieldType::kBinary: {
      std::string bytes = BinaryBytes(text, name);
      SetFieldBytes(field, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
      return;
    }
    case FieldType::kGraphic:
    case FieldType::kOle:
      if (text == FieldText(field)) return;
      throw EDatabaseError(QString("Field '%1' cannot be edited as text").arg(name));
    case FieldType::kBytes: {
      std::string bytes = ReadableToBytes(text, static_cast<int>(f.width), name);
      SetFieldBytes(field, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
      return;
    }
    default: {
      if (text == FieldText(field)) return;
      paradox::Value value = ParseValue(f, text, name, engine_->code_page());
      std::string raw(f.width, '\0');
      if (!value.is_null()) {
        paradox::Status s = paradox::EncodeField(f, value, &raw);
        if (!s.ok()) throw EDatabaseError(QString("Field '%1': %2").arg(name, Message(s)));
      }
      SetFieldBytes(field, QByteArray(raw.data(), static_cast<qsizetype>(raw.size())));
      return;
    }
  }
}

void TTable::ClearField(int field) {
  CheckEditing();
  SetFieldBytes(field, QByteArray());
}
