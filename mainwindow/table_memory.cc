#include "mainwindow/table_memory.h"

#include <QFileInfo>
#include <QSettings>

#include "controls/open_dialog.h"
#include "dataaccess/session.h"
#include "mainwindow/main_form.h"

namespace {

QString& SettingsFile() {
  static QString file;
  return file;
}

const QString kFolders = QStringLiteral("recent/folders");
const QString kCodePages = QStringLiteral("codePages");
const QString kPath = QStringLiteral("table");
const QString kPage = QStringLiteral("page");

struct ChosenPage {
  QString path;
  uint16_t page;
};

// Paths hold slashes, which QSettings reads as groups: kept as array items.
QList<ChosenPage> ReadPages(QSettings& settings) {
  QList<ChosenPage> pages;
  const int n = settings.beginReadArray(kCodePages);
  for (int i = 0; i < n; ++i) {
    settings.setArrayIndex(i);
    bool ok = false;
    const uint page = settings.value(kPage).toUInt(&ok);
    const QString path = settings.value(kPath).toString();
    if (ok && page > 0 && page <= 0xFFFF && !path.isEmpty()) pages.append({path, static_cast<uint16_t>(page)});
  }
  settings.endArray();
  return pages;
}

void WritePages(QSettings& settings, const QList<ChosenPage>& pages) {
  settings.remove(kCodePages);
  settings.beginWriteArray(kCodePages, static_cast<int>(pages.size()));
  for (int i = 0; i < pages.size(); ++i) {
    settings.setArrayIndex(i);
    settings.setValue(kPath, pages[i].path);
    settings.setValue(kPage, pages[i].page);
  }
  settings.endArray();
}

}  // namespace

void TTableMemory::SetSettingsFile(const QString& file) { SettingsFile() = file; }

std::unique_ptr<QSettings> TTableMemory::OpenSettings() const {
  if (!SettingsFile().isEmpty()) return std::make_unique<QSettings>(SettingsFile(), QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("lorvane"),
                                     QStringLiteral("lorvane"));
}

TTableMemory::TTableMemory(TfMain* form) : QObject(form), form_(form) {
  auto settings = OpenSettings();
  for (const ChosenPage& p : ReadPages(*settings)) Session.SetTableCodePage(p.path, p.page);
  for (const QString& folder : settings->value(kFolders).toStringList()) {
    if (!folder.isEmpty() && !folders_.contains(folder) && folders_.size() < kRecentFolders) folders_.append(folder);
  }
  ShowFolders();
}

TTableMemory::~TTableMemory() = default;

void TTableMemory::TableOpened(const QString& table_path) {
  const QString folder = QFileInfo(table_path).absolutePath();
  folders_.removeAll(folder);
  folders_.prepend(folder);
  while (folders_.size() > kRecentFolders) folders_.removeLast();
  OpenSettings()->setValue(kFolders, folders_);
  ShowFolders();
}

void TTableMemory::CodePageChosen(const QString& table_path, uint16_t page, uint16_t header_page) {
  const QString path = QFileInfo(table_path).absoluteFilePath();
  auto settings = OpenSettings();
  QList<ChosenPage> pages = ReadPages(*settings);
  pages.removeIf([&](const ChosenPage& p) { return p.path == path; });
  if (page != 0 && page != header_page) pages.append({path, page});
  WritePages(*settings, pages);
}

void TTableMemory::ShowFolders() {
  // Folders that are gone are left out of the sidebar but kept: a share
  // may be back next time.
  QStringList present;
  for (const QString& folder : folders_)
    if (QFileInfo(folder).isDir()) present.append(folder);
  form_->od->SidebarDirs = present;
}
