// Start-up: the application object with its title, the main window, the loop.
#include <QApplication>

#include "controls/application.h"
#include "mainwindow/main_form.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lorvane"));
  TApplication application;
  Application = &application;
  application.Title = QStringLiteral("Lorvane");
  int result = 0;
  {
    TfMain window;
    window.Show();
    result = qt.exec();
  }
  Application = nullptr;
  return result;
}
