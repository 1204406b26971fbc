#include "controls/search_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TSearchBar::TSearchBar(const QString& caption, QWidget* parent)
    : QWidget(parent), text_(new QLineEdit(this)), status_(new QLabel(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(new QLabel(caption, this));
  layout->addWidget(text_, 1);
  auto button = [this, layout](const QString& text, const QString& tip, auto slot) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, slot);
    layout->addWidget(b);
  };
  button(QStringLiteral("Previous"), QStringLiteral("Shift+Enter, Shift+F3"), [this] { Find(true); });
  button(QStringLiteral("Next"), QStringLiteral("Enter, F3"), [this] { Find(false); });
  layout->addWidget(status_);
  button(QStringLiteral("\u00D7"), QStringLiteral("Esc"), [this] { Close(); });
  connect(text_, &QLineEdit::textChanged, this, [this] { status_->clear(); });
  hide();
}

QString TSearchBar::Text() const { return text_->text(); }
QString TSearchBar::Status() const { return status_->text(); }
void TSearchBar::SetStatus(const QString& status) { status_->setText(status); }

void TSearchBar::Open() {
  show();
  text_->setFocus(Qt::ShortcutFocusReason);
  text_->selectAll();
}

void TSearchBar::Close() {
  hide();
  status_->clear();
  if (OnClose) OnClose();
}

void TSearchBar::Find(bool backward) {
  if (OnFind) OnFind(backward);
}

void TSearchBar::keyPressEvent(QKeyEvent* event) {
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
