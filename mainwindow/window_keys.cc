/*
 * Handles Ctrl+O, Ctrl+Q and F1 in an event filter on the main form, and builds the help text that
 * F1 shows. The filter sees a key before the form's own handler does, and returning false lets it
 * go on to TfMain::keyPressEvent. OpenChosenTable is separate from the keys and hands a path to
 * the form's open dialog object.
 */
#include "mainwindow/window_keys.h"

#include <QFileInfo>
#include <QKeyEvent>

#include "controls/application.h"
#include "controls/event.h"
#include "controls/open_dialog.h"
#include "mainwindow/main_form.h"

// The form is also the parent, so the filter is deleted with it and form_ needs no ownership.
TWindowKeys::TWindowKeys(TfMain* form) : QObject(form), form_(form) { form->installEventFilter(this); }

bool TWindowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != form_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Alt is kept in the mask so that Ctrl+Alt+O is not taken for Ctrl+O.
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (key->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
    if (Application) Application->Inform(KeysAndAboutText());
    return true;
  }
  if (mods != Qt::ControlModifier) return false;
  if (key->key() == Qt::Key_O) {
    RaiseEvent([this] { form_->bOpenClick(); });
    return true;
  }
  if (key->key() == Qt::Key_Q) {
    form_->close();
    return true;
  }
  return false;
}

QString KeysAndAboutText() {
  // Display text only: a key changed in its handler must be changed here by hand.
  static const char* const kKeys[][2] = {
      {"Ctrl+O", "choose a table (Alege DB)"},
      {"Ctrl+Q", "close the window"},
      {"arrows, Page Up, Page Down", "move between records"},
      {"Ctrl+Home, Ctrl+End", "first and last record"},
      {"Home, End, Tab", "first, last and next column"},
      {"Ctrl+Delete", "delete the record (asks first)"},
      {"Esc", "drop what was typed into the record"},
      {"Ctrl+F, F3, Shift+F3", "find in the memo, next, previous"},
      {"Ctrl+Shift+F, Enter, Shift+Enter", "find in the whole table, next, previous"},
      {"Ctrl+H", "the memo as hexadecimal bytes"},
      {"Ctrl++, Ctrl+-, Ctrl+0", "zoom the picture in, out, natural size"},
      {"Ctrl+C, Ctrl+V", "copy and paste the picture"},
      {"Ctrl+Alt+Z", "undo the last change stored"},
      {"F1", "this help"},
  };
  QString text = QStringLiteral("<table>");
  for (const auto& row : kKeys)
    text += QStringLiteral("<tr><td><b>%1</b>&nbsp;&nbsp;</td><td>%2</td></tr>")
                .arg(QString::fromUtf8(row[0]).toHtmlEscaped(), QString::fromUtf8(row[1]).toHtmlEscaped());
  text += QStringLiteral("</table><p>Lorvane %1, a viewer and editor of the BLOB fields of Paradox tables.<br>"
                         "Built with Qt %2, running on Qt %3 (GNU LGPL version 3).</p>")
              .arg(QStringLiteral(LORVANE_VERSION), QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()));
  return text;
}

void OpenChosenTable(TfMain& form, const QString& path) {
  // The path is made absolute against the current working directory, so a later change of
  // directory cannot alter its meaning.
  RaiseEvent([&] { form.od->Confirm(QFileInfo(path).absoluteFilePath()); });
}
