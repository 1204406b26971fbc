#include "mainwindow/picture_store.h"

#include <QLocale>
#include <QStringList>

#include "controls/application.h"
#include "controls/db_memo.h"
#include "dataaccess/database_error.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"
#include "picture/bitmap.h"

namespace {

// The picture to store, asked about when it is large; nullptr when the
// user cancels.
const TBitmap* AskWhenLarge(const TBitmap& bitmap, TBitmap& scaled) {
  if (bitmap.Bytes().size() <= kLargePictureBytes || !Application) return &bitmap;
  const QLocale english(QLocale::English);
  const QString question =
      QStringLiteral("This picture takes %1 MB as a bitmap (%2 \u00D7 %3 pixels).")
          .arg(english.toString(double(bitmap.Bytes().size()) / (1 << 20), 'f', 1))
          .arg(bitmap.Image().width())
          .arg(bitmap.Image().height());
  const QString informative = QStringLiteral("Store it scaled to fit %1 pixels, or at full size?").arg(kScaledPictureSide);
  const QStringList buttons{QStringLiteral("Scale to fit %1 pixels").arg(kScaledPictureSide),
                            QStringLiteral("Store full size")};
  switch (Application->Choose(question, informative, buttons)) {
    case 0:
      scaled = bitmap.FittedTo(kScaledPictureSide);
      return &scaled;
    case 1:
      return &bitmap;
    default:
      return nullptr;
  }
}

}  // namespace

void StorePicture(TTable& table, const QString& field_name, const TBitmap& bitmap) {
  // Text typed in the memo goes into the record first, so that posting
  // below stores it too instead of dropping it.
  if (fMain) fMain->dbM->UpdateRecord();
  const bool was_browsing = table.State() == dsBrowse;
  table.Edit();
  auto leave = [&] {
    if (was_browsing) table.Cancel();
  };
  TField* field = field_name.isEmpty() ? nullptr : table.FindField(field_name);
  if (!field) {
    // Nothing to store the picture in: leave the record as it was.
    leave();
    throw EDatabaseError(QStringLiteral("No graphic field is selected"));
  }
  TBitmap scaled;
  const TBitmap* chosen = AskWhenLarge(bitmap, scaled);
  if (!chosen) {
    leave();
    return;
  }
  try {
    if (chosen->Empty())
      field->Clear();
    else
      field->SetAsBytes(chosen->GraphicValue());
  } catch (...) {
    leave();
    throw;
  }
  table.Post();
}
