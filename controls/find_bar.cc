/*
 * Connects the search bar to a text editor: the bar's callbacks and the editor's keys, caught by
 * an event filter, both lead to FindInEditor. It reads the text from the bar, moves the editor's
 * cursor to the match and reports a miss in the bar's status. Between calls the search position is
 * simply the editor's cursor.
 */
#include "controls/find_bar.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

TFindBar::TFindBar(QPlainTextEdit* editor, QWidget* parent)
    : TSearchBar(QStringLiteral("Find:"), parent), editor_(editor) {
  OnFind = [this](bool backward) { FindInEditor(backward); };
  OnClose = [this] { editor_->setFocus(Qt::ShortcutFocusReason); };
  editor_->installEventFilter(this);
}

void TFindBar::Open() {
  const QString selected = editor_->textCursor().selectedText();
  // Qt puts a paragraph separator at each line break of a selection, so a selection over several
  // lines leaves the former search text in place.
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) TextBox()->setText(selected);
  TSearchBar::Open();
}

bool TFindBar::FindNext() { return FindInEditor(false); }
bool TFindBar::FindPrevious() { return FindInEditor(true); }

bool TFindBar::FindInEditor(bool backward) {
  const QString what = Text();
  if (what.isEmpty()) {
    Open();
    return false;
  }
  const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  QTextDocument* doc = editor_->document();
  // The search starts beyond the cursor's selection, so a match selected by the last call is not
  // found again until the search wraps.
  QTextCursor found = doc->find(what, editor_->textCursor(), flags);
  if (found.isNull()) {
    // Around the end (or the start) once.
    QTextCursor from(doc);
    if (backward) from.movePosition(QTextCursor::End);
    found = doc->find(what, from, flags);
  }
  if (found.isNull()) {
    SetStatus(QStringLiteral("not found"));
    return false;
  }
  SetStatus(QString());
  editor_->setTextCursor(found);
  return true;
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
  // The bar goes with its editor (the window shows a picture instead).
  if (watched == editor_ && event->type() == QEvent::Hide && editor_->isHidden()) hide();
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Other modifier flags, such as the keypad's, are masked out so that they cannot spoil the
    // comparisons below.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (key->matches(QKeySequence::Find) || (key->key() == Qt::Key_F && mods == Qt::ControlModifier)) {
      Open();
      return true;
    }
    if (key->key() == Qt::Key_F3 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
      FindInEditor(mods == Qt::ShiftModifier);
      return true;
    }
  }
  return TSearchBar::eventFilter(watched, event);
}
