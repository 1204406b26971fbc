// Keys of the whole window, when no control took them: Ctrl+O chooses a
// table as "Alege DB" does, Ctrl+Q closes the window under its closing
// rules (an unposted edit is stored first; a failed store keeps the window
// open), F1 shows the keys and what this program is.
#pragma once

#include <QObject>
#include <QString>

class TfMain;

class TWindowKeys : public QObject {
  Q_OBJECT
 public:
  explicit TWindowKeys(TfMain* form);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TfMain* form_;
};

// The text F1 shows: the window's keys, the version, Qt's version.
QString KeysAndAboutText();

// Opens `path` (a table named on the command line) as choosing it with
// "Alege DB" would.
void OpenChosenTable(TfMain& form, const QString& path);
