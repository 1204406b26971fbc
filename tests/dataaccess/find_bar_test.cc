// The memo's find bar: next, previous, wrapping, "not found", closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "controls/find_bar.h"

namespace {

void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
}

class FindBarTest : public ::testing::Test {
 protected:
  FindBarTest() : bar_(&editor_, &parent_) {
    editor_.setParent(&parent_);
    editor_.setPlainText("Alpha beta\nalpha gamma ALPHA");
  }
  // Where the selection starts, -1 when nothing is selected.
  int Selected() const {
    const QTextCursor c = editor_.textCursor();
    return c.hasSelection() ? c.selectionStart() : -1;
  }
  QWidget parent_;
  QPlainTextEdit editor_;
  TFindBar bar_;
};

TEST_F(FindBarTest, CtrlFOpensF3AndShiftF3FindAndWrapAround) {
  EXPECT_TRUE(bar_.isHidden());
  Press(&editor_, Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(bar_.isHidden());
  bar_.TextBox()->setText("alpha");
  Press(bar_.TextBox(), Qt::Key_Return);  // Enter: the first match, any letter case
  EXPECT_EQ(Selected(), 0);
  Press(&editor_, Qt::Key_F3);
  EXPECT_EQ(Selected(), 11);
  Press(bar_.TextBox(), Qt::Key_F3);
  EXPECT_EQ(Selected(), 23);
  Press(&editor_, Qt::Key_F3);  // past the last: back to the first
  EXPECT_EQ(Selected(), 0);
  Press(&editor_, Qt::Key_F3, Qt::ShiftModifier);  // before the first: the last
  EXPECT_EQ(Selected(), 23);
  Press(bar_.TextBox(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), 11);
  EXPECT_EQ(bar_.Status(), "");
}

TEST_F(FindBarTest, NotFoundIsShownInTheBarAndEscClosesIt) {
  bar_.Open();
  bar_.TextBox()->setText("delta");
  EXPECT_FALSE(bar_.FindNext());
  EXPECT_EQ(bar_.Status(), "not found");
  EXPECT_FALSE(bar_.FindPrevious());
  EXPECT_EQ(Selected(), -1);  // the cursor stays where it was
  bar_.TextBox()->setText("gamma");  // typing clears the message
  EXPECT_EQ(bar_.Status(), "");
  Press(bar_.TextBox(), Qt::Key_Escape);
  EXPECT_TRUE(bar_.isHidden());
  // F3 with nothing to find opens the bar.
  bar_.TextBox()->clear();
  Press(&editor_, Qt::Key_F3);
  EXPECT_FALSE(bar_.isHidden());
  // The bar goes with its editor.
  parent_.show();
  editor_.hide();
  EXPECT_TRUE(bar_.isHidden());
}

}  // namespace
