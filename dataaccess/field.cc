#include "dataaccess/field.h"

#include "dataaccess/database_error.h"
#include "dataaccess/table.h"
#include "dataaccess/value_parse.h"

bool TField::IsBlob() const {
  switch (type_) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftTypedBinary:
      return true;
    default:
      return false;
  }
}

bool TField::IsNull() const { return table_->FieldIsNull(index_); }
QByteArray TField::AsBytes() const { return table_->FieldBytes(index_); }
QString TField::AsString() const { return table_->FieldText(index_); }
QString TField::DisplayText() const { return table_->FieldDisplayText(index_); }
void TField::SetAsString(const QString& text) { table_->SetFieldText(index_, text); }
void TField::SetAsBytes(const QByteArray& bytes) { table_->SetFieldBytes(index_, bytes); }
void TField::Clear() { table_->ClearField(index_); }

bool TField::CanEditAsText() const { return type_ != ftFmtMemo && type_ != ftGraphic && type_ != ftParadoxOle; }

bool TField::TooLargeForText() const {
  return type_ == ftBlob && table_->ValueLength(index_) > kLargestTextValue;
}

QString TField::TextEditRefusal() const {
  if (type_ == ftFmtMemo) return FormattedMemoRefusal();
  if (!CanEditAsText()) return NoTextRefusal(name_);
  if (TooLargeForText()) return TooLargeForTextRefusal(name_, table_->ValueLength(index_));
  return QString();
}

void TField::CheckEditableAsText() const {
  const QString refusal = TextEditRefusal();
  if (!refusal.isEmpty()) throw EDatabaseError(refusal);
}
