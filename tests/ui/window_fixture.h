// A main window under test: the application object with its modal parts
// replaced (error boxes and questions are recorded, the choosers answer
// with a prepared file name), and sample tables copied to a temp folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "controls/application.h"
#include "controls/open_dialog.h"
#include "dataaccess/session.h"
#include "mainwindow/main_form.h"
#include "mainwindow/table_memory.h"
#include "tests/catalogue/scoped_env.h"
#include "tests/support/samples.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace ui_testing {

inline QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: widgets of a failed test may outlive it.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The bytes of a small BMP file of the given size.
inline QByteArray BmpFile(int width, int height, QColor color = Qt::red) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes;
}

inline QByteArray PngFile(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A keystroke: press and release.
inline void Press(QWidget* w, int key, const QString& text = QString(),
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
}

// A left click at `at`, in `w`'s coordinates.
inline void Click(QWidget* w, const QPoint& at) {
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
  }
}

struct ErrorBox {
  QString title;
  QString text;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtApp();
    env_.Set("LORVANE_ALIASES", dir_.File("no-aliases.cfg"));
    app_.Title = QStringLiteral("Lorvane");
    app_.ErrorBoxHook = [this](const QString& title, const QString& text) {
      errors_.push_back({title, text});
      // A real box is a window of its own: the focused control loses the
      // focus to it (once; a box raised meanwhile finds it gone already).
      QWidget* focused = QApplication::focusWidget();
      if (focused && !box_open_) {
        box_open_ = true;
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(focused, &out);
        box_open_ = false;
      }
    };
    app_.ConfirmHook = [this](const QString& question, const QString& informative) {
      questions_.push_back(question);
      informative_.push_back(informative);
      return confirm_;
    };
    // Three-way questions answer with choice_ (-1: Cancel).
    app_.ChoiceHook = [this](const QString& question, const QStringList&) {
      choice_questions_.push_back(question);
      return choice_;
    };
    app_.ChooseFileHook = [this](TOpenDialog& dialog) {
      ++choosers_shown_;
      last_filter_ = dialog.Filter;
      return std::exchange(next_file_, QString());
    };
    // The password box answers from next_passwords_, in order; when none
    // is left, Cancel.
    app_.PasswordHook = [this](const QString& title, const QString& label) {
      password_questions_.push_back(title + " | " + label);
      if (next_passwords_.empty()) return QString();
      const QString answer = next_passwords_.front();
      next_passwords_.erase(next_passwords_.begin());
      return answer;
    };
    app_.InformHook = [this](const QString& text) { informed_.push_back(text); };
    Session.ForgetPasswords();
    // Remembered folders and code pages stay in the test's own folder.
    TTableMemory::SetSettingsFile(QString::fromStdString(dir_.File("lorvane.conf")));
    Application = &app_;
    form_ = std::make_unique<TfMain>();
  }
  void TearDown() override {
    form_.reset();
    TTableMemory::SetSettingsFile(QString());
    Application = nullptr;
  }

  TfMain& W() { return *form_; }

  // The window on screen (offscreen) and active, so focus moves as for a user.
  void ShowWindow(int width = 1200, int height = 800) {
    W().resize(width, height);
    W().show();
    W().activateWindow();
    QApplication::processEvents();
  }
  // A click on a grid cell, scrolled into view first.
  void ClickCell(int row, int column) {
    TDBGrid& grid = *W().dbG;
    grid.ScrollToRecord(row);
    Click(grid.viewport(), grid.visualRect(grid.RecordIndex(row, column)).center());
  }

  // A writable copy of a sample table; skips the test when it is missing.
  std::string Copy(const std::string& relative) {
    const std::string path = testing_support::SamplePath(relative);
    if (path.empty()) return {};
    return testing_support::CopyTable(path, dir_.path());
  }

  // "Alege DB", then confirming `path` in the table chooser.
  void ChooseTable(const std::string& path) {
    next_file_ = QString::fromStdString(path);
    W().bOpenClick();
  }
  // A click on the picture view, then confirming `path` in the picture chooser.
  void ChoosePicture(const std::string& path) {
    next_file_ = QString::fromStdString(path);
    W().DBIClick();
  }

  // Sets the write-protection flag in a table's header.
  static void WriteProtect(const std::string& table) {
    std::string bytes = testing_support::ReadFileBytes(table);
    bytes[0x38] = 1;
    testing_support::WriteFileBytes(table, bytes);
  }

  std::string WriteFile(const std::string& name, const QByteArray& bytes) {
    const std::string path = dir_.File(name);
    testing_support::WriteFileBytes(path, bytes.toStdString());
    return path;
  }

  testing_support::TempDir dir_;
  ScopedEnv env_;
  TApplication app_;
  std::unique_ptr<TfMain> form_;
  std::vector<ErrorBox> errors_;
  std::vector<QString> questions_;
  std::vector<QString> informative_;  // the informative text of each question
  std::vector<QString> informed_;     // information boxes shown
  bool confirm_ = true;
  bool box_open_ = false;
  QString next_file_;
  int choosers_shown_ = 0;
  QString last_filter_;  // of the last chooser shown
  int choice_ = -1;
  std::vector<QString> choice_questions_;
  std::vector<QString> next_passwords_;
  std::vector<QString> password_questions_;
};

}  // namespace ui_testing

#define REQUIRE_COPY(var, relative)           \
  const std::string var = Copy(relative);     \
  if (var.empty()) GTEST_SKIP() << "sample not found: " << (relative)
