#include "controls/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>

TFindBar::TFindBar(QPlainTextEdit* editor, QWidget* parent)
    : QWidget(parent), editor_(editor), text_(new QLineEdit(this)), status_(new QLabel(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(new QLabel(QStringLiteral("Find:"), this));
  layout->addWidget(text_, 1);
  auto button = [this, layout](const QString& text, const QString& tip, auto slot) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, slot);
    layout->addWidget(b);
  };
  button(QStringLiteral("Previous"), QStringLiteral("Shift+F3"), [this] { FindPrevious(); });
  button(QStringLiteral("Next"), QStringLiteral("F3"), [this] { FindNext(); });
  layout->addWidget(status_);
  button(QStringLiteral("\u00D7"), QStringLiteral("Esc"), [this] { Close(); });
  connect(text_, &QLineEdit::textChanged, this, [this] { status_->clear(); });
  editor_->installEventFilter(this);
  hide();
}

QString TFindBar::Status() const { return status_->text(); }

void TFindBar::Open() {
  const QString selected = editor_->textCursor().selectedText();
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) text_->setText(selected);
  show();
  text_->setFocus(Qt::ShortcutFocusReason);
  text_->selectAll();
}

void TFindBar::Close() {
  hide();
  status_->clear();
  editor_->setFocus(Qt::ShortcutFocusReason);
}

bool TFindBar::FindNext() { return Find(false); }
bool TFindBar::FindPrevious() { return Find(true); }

bool TFindBar::Find(bool backward) {
  const QString what = text_->text();
  if (what.isEmpty()) {
    Open();
    return false;
  }
  const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  QTextDocument* doc = editor_->document();
  QTextCursor found = doc->find(what, editor_->textCursor(), flags);
  if (found.isNull()) {
    // Around the end (or the start) once.
    QTextCursor from(doc);
    if (backward) from.movePosition(QTextCursor::End);
    found = doc->find(what, from, flags);
  }
  if (found.isNull()) {
    status_->setText(QStringLiteral("not found"));
    return false;
  }
  status_->clear();
  editor_->setTextCursor(found);
  return true;
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
  // The bar goes with its editor (the window shows a picture instead).
  if (watched == editor_ && event->type() == QEvent::Hide && editor_->isHidden()) hide();
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (key->matches(QKeySequence::Find) || (key->key() == Qt::Key_F && mods == Qt::ControlModifier)) {
      Open();
      return true;
    }
    if (key->key() == Qt::Key_F3 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
      Find(mods == Qt::ShiftModifier);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFindBar::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  switch (event->key()) {
    case Qt::Key_Escape:
      Close();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
      Find(mods == Qt::ShiftModifier);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}
