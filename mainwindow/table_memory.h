// What the window remembers between runs, in the user's configuration
// (~/.config/lorvane/lorvane.conf, XDG_CONFIG_HOME honoured): the folders
// of recently opened tables, listed in the table chooser's sidebar, and the
// code page chosen for a table, used again the next time it opens.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QSettings;
class TfMain;

class TTableMemory : public QObject {
  Q_OBJECT
 public:
  // Reads the settings: chosen code pages go to the session, recent folders
  // to the table chooser.
  explicit TTableMemory(TfMain* form);
  ~TTableMemory() override;

  // After a table was chosen and opened: its folder goes first.
  void TableOpened(const QString& table_path);
  // A code page chosen for the table (0 or the header's own: forget it).
  void CodePageChosen(const QString& table_path, uint16_t page, uint16_t header_page);

  QStringList RecentFolders() const { return folders_; }

  // Tests keep their settings in a file of their own; empty = the user's.
  static void SetSettingsFile(const QString& file);

  static constexpr int kRecentFolders = 8;

 private:
  std::unique_ptr<QSettings> OpenSettings() const;
  void ShowFolders();

  TfMain* form_;
  QStringList folders_;
};
