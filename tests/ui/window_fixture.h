// A main window under test: the application object with its modal parts
// replaced (error boxes and questions are recorded, the choosers answer
// with a prepared file name), and sample tables copied to a temp folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/application.h"
#include "controls/open_dialog.h"
#include "mainwindow/main_form.h"
#include "tests/catalogue/scoped_env.h"
#include "tests/support/samples.h"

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
    };
    app_.ConfirmHook = [this](const QString& question) {
      questions_.push_back(question);
      return confirm_;
    };
    app_.ChooseFileHook = [this](TOpenDialog&) {
      ++choosers_shown_;
      return std::exchange(next_file_, QString());
    };
    Application = &app_;
    form_ = std::make_unique<TfMain>();
  }
  void TearDown() override {
    form_.reset();
    Application = nullptr;
  }

  TfMain& W() { return *form_; }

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
  bool confirm_ = true;
  QString next_file_;
  int choosers_shown_ = 0;
};

}  // namespace ui_testing

#define REQUIRE_COPY(var, relative)           \
  const std::string var = Copy(relative);     \
  if (var.empty()) GTEST_SKIP() << "sample not found: " << (relative)
