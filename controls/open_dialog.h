// A file chooser: filter, starting directory, chosen file name, and an event
// raised when the user confirms a file, before the chooser closes.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

enum TOpenOption {
  ofReadOnly = 1 << 0, ofOverwritePrompt = 1 << 1, ofHideReadOnly = 1 << 2,
  ofNoChangeDir = 1 << 3, ofAllowMultiSelect = 1 << 4, ofPathMustExist = 1 << 5,
  ofFileMustExist = 1 << 6, ofEnableSizing = 1 << 7,
};
using TOpenOptions = unsigned;

class TOpenDialog : public QObject {
  Q_OBJECT
 public:
  explicit TOpenDialog(QObject* parent = nullptr) : QObject(parent) {}

  // A chooser for a file to write (TSaveDialog).
  bool Saving() const { return saving_; }

  // "description|patterns|description|patterns...", patterns separated by ';'.
  QString Filter;
  QString FileName;
  QString Title;
  // Folders listed in the chooser's sidebar after its own places.
  QStringList SidebarDirs;
  // Without ofFileMustExist the chosen file need not exist.
  TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

  // Stored with one trailing separator dropped, unless it follows a colon
  // (C:\DATA\ becomes C:\DATA, C:\ and / stay).
  QString InitialDir() const { return initial_dir_; }
  void SetInitialDir(const QString& dir) { initial_dir_ = StoredDir(dir); }
  static QString StoredDir(const QString& dir);

  // Filter as the file dialog's name filters: "description (pattern pattern)".
  QStringList NameFilters() const;

  // Shows the chooser modally (or asks Application->ChooseFileHook). True
  // when a file was confirmed; FileName then holds it. A chooser for
  // saving suggests the FileName set before.
  bool Execute();

  // Raised when the user confirms a file; clear CanClose to keep the chooser open.
  std::function<void(bool& CanClose)> OnCanClose;

  // Raises OnCanClose for `fileName` as a confirmation does; returns CanClose.
  // A chooser for saving with ofOverwritePrompt first asks before an
  // existing file is replaced; "No" keeps the chooser open.
  bool Confirm(const QString& fileName);

 protected:
  TOpenDialog(QObject* parent, bool saving) : QObject(parent), saving_(saving) {}

 private:
  QString initial_dir_;
  bool saving_ = false;
};
