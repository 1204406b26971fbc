/*
 * Shows bytes as a grid of character cells and edits them in place. The bytes come either from
 * bytes_ or, in paged mode, from a reader whose last part is cached; Size and ByteAt hide the
 * difference from layout and painting. Painting and mouse handling share the same column
 * arithmetic, so they must change together. Keys either move the cursor through SetCursor or edit
 * through Change, which asks permission, applies the edit, refreshes the view and then notifies.
 */
#include "controls/hex_view.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr int kPerLine = 16;
// A paged value is read in parts this large, a screenful many times over.
constexpr qint64 kPartSize = 64 * 1024;
constexpr int kHexColumn = 10;    // after the 8-digit offset and two spaces
// The last hex pair starts at 10 + 3 * 15 + 1 = 56 and fills cells 56 and 57; cells 58 and 59 stay
// blank.
constexpr int kCharColumn = 60;   // after 16 hex pairs, a gap in the middle, two spaces

// Each byte takes three cells, and the second half is shifted by one for the gap: byte 7 starts at
// 31, byte 8 at 35.
int HexColumnOf(int byte_in_line) { return kHexColumn + 3 * byte_in_line + (byte_in_line >= 8 ? 1 : 0); }

QChar Shown(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  return b >= 0x20 && b < 0x7F ? QChar(b) : QChar('.');
}

}  // namespace

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
}

void THexView::SetBytes(const QByteArray& bytes) {
  bytes_ = bytes;
  paged_length_ = -1;
  read_part_ = nullptr;
  part_.clear();
  // No part is cached now, so the next paged read must call the reader.
  part_at_ = -1;
  cursor_ = 0;
  low_nibble_ = false;
  UpdateScrollBars();
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

void THexView::SetPagedBytes(qint64 length, PartReader read) {
  // This must come first, because it resets the paged fields set below. The scroll range it
  // computes is for an empty value, hence the second UpdateScrollBars at the end.
  SetBytes(QByteArray());
  paged_length_ = std::max<qint64>(length, 0);
  read_part_ = std::move(read);
  read_only_ = true;
  UpdateScrollBars();
}

qsizetype THexView::Size() const { return Paged() ? paged_length_ : bytes_.size(); }

bool THexView::ByteAt(qsizetype offset, char* byte) const {
  if (!Paged()) {
    *byte = bytes_[offset];
    return true;
  }
  if (part_at_ < 0 || offset < part_at_ || offset >= part_at_ + kPartSize) {
    // Parts start at multiples of kPartSize: offset 70000 lies in the part at 65536. As that size
    // is a multiple of 16, no line straddles two parts. A short or empty answer is cached too, so
    // the bytes missing from it are reported as unreadable without asking again while this part
    // stays current.
    part_at_ = offset - offset % kPartSize;
    part_ = read_part_(part_at_, kPartSize);
  }
  if (offset - part_at_ >= part_.size()) return false;
  *byte = part_[offset - part_at_];
  return true;
}

void THexView::SetCursor(qsizetype offset, bool in_chars) {
  // The place after the last byte is allowed only where a byte can be added; otherwise the cursor
  // stops at the last byte, or at 0 when there is none.
  cursor_ = std::clamp<qsizetype>(offset, 0, fixed_length_ || Paged() ? std::max<qsizetype>(Size() - 1, 0) : Size());
  in_chars_ = in_chars;
  low_nibble_ = false;
  EnsureCursorVisible();
  viewport()->update();
}

qsizetype THexView::LineCount() const {
  // One line more when the bytes fill their last line: room for a new byte.
  const qsizetype room = fixed_length_ || read_only_ ? 0 : 1;
  // With 16 bytes this gives (16 + 1 + 15) / 16 = 2 lines when bytes can be added and 1 when not.
  // An empty value still has one line.
  return std::max<qsizetype>(1, (Size() + room + kPerLine - 1) / kPerLine);
}

QString THexView::LineText(qsizetype line) const {
  const qsizetype start = line * kPerLine;
  QString text = QString::number(start, 16).toUpper().rightJustified(8, '0');
  // Padding up to the character column first lets the loop overwrite the hex pairs in place while
  // it appends the characters at the end.
  text += QString(kCharColumn - text.size(), ' ');
  for (int j = 0; j < kPerLine && start + j < Size(); ++j) {
    char byte = 0;
    if (!ByteAt(start + j, &byte)) {
      // A part that could not be read shows as such, never as made-up bytes.
      text.replace(HexColumnOf(j), 2, QStringLiteral("??"));
      text += QLatin1Char('?');
      continue;
    }
    const QString pair = QString::number(static_cast<unsigned char>(byte), 16).toUpper().rightJustified(2, '0');
    text.replace(HexColumnOf(j), 2, pair);
    text += Shown(byte);
  }
  while (text.endsWith(' ')) text.chop(1);
  return text;
}

int THexView::CharWidth() const { return fontMetrics().horizontalAdvance(QLatin1Char('0')); }
int THexView::LineHeight() const { return fontMetrics().height(); }
// Counts whole lines only, and at least one, so that paging still moves in a very low view.
int THexView::VisibleLines() const { return std::max(1, viewport()->height() / LineHeight()); }

void THexView::UpdateScrollBars() {
  const qsizetype lines = LineCount();
  // The scroll bar counts lines, not pixels: its value is the first line shown.
  verticalScrollBar()->setRange(0, static_cast<int>(std::max<qsizetype>(0, lines - VisibleLines())));
  verticalScrollBar()->setPageStep(VisibleLines());
  const int width = (kCharColumn + kPerLine + 1) * CharWidth();
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexView::EnsureCursorVisible() {
  const qsizetype line = cursor_ / kPerLine;
  QScrollBar* bar = verticalScrollBar();
  if (line < bar->value()) bar->setValue(static_cast<int>(line));
  if (line >= bar->value() + VisibleLines()) bar->setValue(static_cast<int>(line - VisibleLines() + 1));
}

void THexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void THexView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  const int cw = CharWidth(), lh = LineHeight();
  // The left margin of 4 pixels is subtracted again in mousePressEvent.
  const int x0 = 4 - horizontalScrollBar()->value();
  const qsizetype first = verticalScrollBar()->value();
  const qsizetype cursor_line = cursor_ / kPerLine;
  // One line beyond the whole ones covers a partly visible line at the bottom.
  for (qsizetype line = first; line < LineCount() && line < first + VisibleLines() + 1; ++line) {
    const int y = static_cast<int>(line - first) * lh;
    if (line == cursor_line && hasFocus()) {
      // The cursor in the column being typed into, its twin in the other.
      const int j = static_cast<int>(cursor_ % kPerLine);
      // In the hex column the mark covers both digits, or just the second once the first has been
      // typed.
      const QRect hex(x0 + (HexColumnOf(j) + (low_nibble_ ? 1 : 0)) * cw, y,
                      (low_nibble_ || in_chars_ ? 1 : 2) * cw, lh);
      const QRect chr(x0 + (kCharColumn + j) * cw, y, cw, lh);
      painter.fillRect(in_chars_ ? chr : hex, palette().highlight());
      painter.fillRect(in_chars_ ? hex : chr, palette().alternateBase());
    }
    // Each character in its own cell of CharWidth(): a string drawn whole
    // advances by fractions of a pixel and drifts from the cells that the
    // cursor and the mouse go by.
    const QString text = LineText(line);
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (i == 0 || i == kHexColumn)
        painter.setPen(i == 0 ? palette().color(QPalette::Disabled, QPalette::Text) : palette().color(QPalette::Text));
      if (text[i] != QLatin1Char(' '))
        painter.drawText(x0 + static_cast<int>(i) * cw, y + fontMetrics().ascent(), QString(text[i]));
    }
  }
}

void THexView::mousePressEvent(QMouseEvent* event) {
  QAbstractScrollArea::mousePressEvent(event);
  const QPoint p = event->position().toPoint();
  const int col = (p.x() - 4 + horizontalScrollBar()->value()) / CharWidth();
  const qsizetype line = verticalScrollBar()->value() + p.y() / LineHeight();
  int j = -1;
  bool chars = false;
  if (col >= kCharColumn) {
    j = col - kCharColumn;
    chars = true;
  } else {
    for (int k = 0; k < kPerLine; ++k) {
      // The blank after a pair counts as part of it. The middle gap, cell 34, matches no byte, so
      // a click there or on the offset leaves the cursor alone.
      if (col >= HexColumnOf(k) && col < HexColumnOf(k) + 3) j = k;
    }
  }
  if (j >= 0 && j < kPerLine) SetCursor(line * kPerLine + j, chars);
}

// Refusing the focus change makes Qt pass Tab on to keyPressEvent, which switches the column.
bool THexView::focusNextPrevChild(bool next) {
  // Tab moves between the two columns, never out of the view.
  Q_UNUSED(next);
  return false;
}

// Every edit goes through here. The edit runs only after both refusals are ruled out, so cursor
// moves belonging to it must be made inside it.
bool THexView::Change(const std::function<void()>& edit) {
  if (read_only_) return false;
  if (OnBeginChange && !OnBeginChange()) return false;
  edit();
  UpdateScrollBars();
  EnsureCursorVisible();
  viewport()->update();
  if (OnChanged) OnChanged();
  return true;
}

void THexView::TypeHexDigit(int digit) {
  if (fixed_length_ && cursor_ >= bytes_.size()) return;
  Change([&] {
    // Typing at the end adds a zero byte first, which the digit then modifies like an existing
    // one.
    if (cursor_ == bytes_.size()) bytes_.append('\0');
    auto b = static_cast<unsigned char>(bytes_[cursor_]);
    // The first digit sets the high half and the second the low half: on 0x41, typing 7 gives
    // 0x71, and E then gives 0x7E and moves on.
    b = low_nibble_ ? static_cast<unsigned char>((b & 0xF0) | digit)
                    : static_cast<unsigned char>((b & 0x0F) | (digit << 4));
    bytes_[cursor_] = static_cast<char>(b);
    if (low_nibble_ && (!fixed_length_ || cursor_ + 1 < bytes_.size())) ++cursor_;
    low_nibble_ = !low_nibble_;
  });
}

void THexView::TypeCharacter(char byte) {
  if (fixed_length_ && cursor_ >= bytes_.size()) return;
  Change([&] {
    if (cursor_ == bytes_.size()) bytes_.append('\0');
    bytes_[cursor_] = byte;
    // At the last byte of a fixed-length value the cursor stays, so the next character overwrites
    // the same byte.
    if (!fixed_length_ || cursor_ + 1 < bytes_.size()) ++cursor_;
    low_nibble_ = false;
  });
}

void THexView::keyPressEvent(QKeyEvent* event) {
  const qsizetype last = fixed_length_ || Paged() ? std::max<qsizetype>(Size() - 1, 0) : Size();
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  auto move = [&](qsizetype to) {
    SetCursor(std::clamp<qsizetype>(to, 0, last), in_chars_);
    event->accept();
  };
  switch (event->key()) {
    // After one typed digit, Left returns to the high half of the same byte, since SetCursor
    // clears low_nibble_.
    case Qt::Key_Left: return move(cursor_ - (low_nibble_ ? 0 : 1));
    case Qt::Key_Right: return move(cursor_ + 1);
    case Qt::Key_Up: return move(cursor_ - kPerLine);
    case Qt::Key_Down: return move(cursor_ + kPerLine);
    case Qt::Key_PageUp: return move(cursor_ - kPerLine * VisibleLines());
    case Qt::Key_PageDown: return move(cursor_ + kPerLine * VisibleLines());
    case Qt::Key_Home: return move(ctrl ? 0 : cursor_ - cursor_ % kPerLine);
    // From offset 19 this goes to 19 - 3 + 15 = 31, the end of the line, or to the last position
    // if that comes earlier.
    case Qt::Key_End: return move(ctrl ? last : cursor_ - cursor_ % kPerLine + kPerLine - 1);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      SetCursor(cursor_, !in_chars_);
      event->accept();
      return;
    case Qt::Key_Insert:
      if (!fixed_length_ && event->modifiers() == Qt::NoModifier) {
        Change([&] {
          // The cursor stays put and so stands on the new byte.
          bytes_.insert(cursor_, '\0');
          low_nibble_ = false;
        });
        event->accept();
        return;
      }
      break;
    case Qt::Key_Delete:
      if (!fixed_length_ && cursor_ < bytes_.size()) {
        Change([&] {
          bytes_.remove(cursor_, 1);
          low_nibble_ = false;
        });
      }
      event->accept();
      return;
    case Qt::Key_Backspace:
      if (!fixed_length_ && cursor_ > 0) {
        Change([&] {
          // The cursor steps back inside the edit, so a refused change leaves it where it was.
          bytes_.remove(--cursor_, 1);
          low_nibble_ = false;
        });
      }
      event->accept();
      return;
    default:
      break;
  }
  const QString text = event->text();
  if (!ctrl && text.size() == 1) {
    const QChar c = text[0];
    if (in_chars_ && c.unicode() >= 0x20 && c.unicode() < 0x7F) {
      TypeCharacter(static_cast<char>(c.unicode()));
      event->accept();
      return;
    }
    const int digit = QString(c).toInt(nullptr, 16);
    bool is_hex = false;
    QString(c).toInt(&is_hex, 16);
    if (!in_chars_ && is_hex) {
      TypeHexDigit(digit);
      event->accept();
      return;
    }
  }
  QAbstractScrollArea::keyPressEvent(event);
}
