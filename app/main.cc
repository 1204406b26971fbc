// Start-up: the command line (read before any display is needed, so --help
// and --version work anywhere), the application object with its title, the
// main window (opening the table named on the command line), the loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>

#include "controls/application.h"
#include "mainwindow/main_form.h"
#include "mainwindow/window_keys.h"

namespace {

void Print(FILE* out, const QString& text) { fputs(text.toLocal8Bit().constData(), out); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("lorvane"));
  QCoreApplication::setApplicationVersion(QStringLiteral(LORVANE_VERSION));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("View and edit the BLOB fields of Paradox tables."));
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  parser.addOption(help);
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("table"), QStringLiteral("The table (.DB) to open."),
                               QStringLiteral("[TABLE.DB]"));
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (!parser.parse(args)) {
    Print(stderr, QStringLiteral("lorvane: %1\n").arg(parser.errorText()));
    return 2;
  }
  if (parser.isSet(help)) {
    // Without an application object the parser cannot name the program.
    Print(stdout, parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("lorvane")));
    return 0;
  }
  if (parser.isSet(version)) {
    Print(stdout, QStringLiteral("lorvane %1\n").arg(QStringLiteral(LORVANE_VERSION)));
    return 0;
  }
  const QStringList tables = parser.positionalArguments();
  if (tables.size() > 1) {
    Print(stderr, QStringLiteral("lorvane: one table at most\n"));
    return 2;
  }

  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lorvane"));
  TApplication application;
  Application = &application;
  application.Title = QStringLiteral("Lorvane");
  int result = 0;
  {
    TfMain window;
    window.Show();
    if (!tables.isEmpty()) OpenChosenTable(window, tables.front());
    result = qt.exec();
  }
  Application = nullptr;
  return result;
}
