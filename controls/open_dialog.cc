/*
 * Runs a file chooser in which each confirmed file must pass TOpenDialog::Confirm before the
 * chooser closes. Execute either takes a name from the application's hook or shows a Qt dialog
 * whose accept is overridden; both routes meet in Confirm, so the overwrite question and
 * OnCanClose work alike. A refusal ends the hook route with false but leaves the dialog open.
 */
#include "controls/open_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "controls/application.h"
#include "controls/event.h"

namespace {

// Runs the can-close event while the dialog is still on screen.
class ConfirmingFileDialog : public QFileDialog {
 public:
  ConfirmingFileDialog(QWidget* parent, TOpenDialog* owner) : QFileDialog(parent), owner_(owner) {}

  void accept() override {
    const QStringList files = selectedFiles();
    // A directory typed into the name box is entered, not confirmed.
    if (files.isEmpty() || QFileInfo(files.first()).isDir()) {
      QFileDialog::accept();
      return;
    }
    // Skipping the base call keeps the dialog running, so the user can choose again.
    if (owner_->Confirm(files.first())) QFileDialog::accept();
  }

 private:
  TOpenDialog* owner_;
};

}  // namespace

QString TOpenDialog::StoredDir(const QString& dir) {
  // The length test keeps a lone separator and also makes the look at the character before the
  // last one valid.
  if (dir.size() > 1 && (dir.endsWith(QLatin1Char('\\')) || dir.endsWith(QLatin1Char('/'))) &&
      dir.at(dir.size() - 2) != QLatin1Char(':'))
    return dir.left(dir.size() - 1);
  return dir;
}

QStringList TOpenDialog::NameFilters() const {
  QStringList result;
  const QStringList parts = Filter.split(QLatin1Char('|'));
  // Parts are taken in pairs, and a description left without patterns is ignored. "Text|*.txt;
  // *.log" becomes "Text (*.txt *.log)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
  }
  return result;
}

bool TOpenDialog::Confirm(const QString& fileName) {
  if (saving_ && (Options & ofOverwritePrompt) && QFileInfo::exists(fileName) && Application &&
      !Application->Confirm(
          QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(fileName).fileName())))
    return false;
  // Set before the event so that the handler can read the chosen name; it stays set even if the
  // handler refuses.
  FileName = fileName;
  bool can_close = true;
  if (OnCanClose) RaiseEvent([&] { OnCanClose(can_close); });
  return can_close;
}

bool TOpenDialog::Execute() {
  if (Application && Application->ChooseFileHook) {
    const QString chosen = Application->ChooseFileHook(*this);
    // An empty name from the hook counts as a cancelled chooser, and FileName keeps its value.
    if (chosen.isEmpty()) return false;
    return Confirm(chosen);
  }
  QWidget* owner = QApplication::activeWindow();
  if (!owner) owner = qobject_cast<QWidget*>(parent());
  ConfirmingFileDialog dialog(owner, this);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(saving_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The overwrite question is asked by Confirm, the same way with or without a dialog.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setFileMode((Options & ofFileMustExist) && !saving_ ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
  dialog.setNameFilters(NameFilters());
  dialog.setSizeGripEnabled(Options & ofEnableSizing);
  if (!Title.isEmpty()) dialog.setWindowTitle(Title);
  if (!initial_dir_.isEmpty()) dialog.setDirectory(initial_dir_);
  if (!SidebarDirs.isEmpty()) {
    QList<QUrl> places = dialog.sidebarUrls();
    for (const QString& dir : SidebarDirs) {
      const QUrl url = QUrl::fromLocalFile(dir);
      // Folders already in the sidebar are not added twice.
      if (!places.contains(url)) places.append(url);
    }
    dialog.setSidebarUrls(places);
  }
  if (saving_ && !FileName.isEmpty()) dialog.selectFile(FileName);
  return dialog.exec() == QDialog::Accepted;
}
