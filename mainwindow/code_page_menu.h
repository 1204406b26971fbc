// "Code page" on the value menu while a table is open: the supported code
// pages, the one in use checked, the header's and the engine's guess
// marked. Choosing one reopens the table reading its text in that page.
#pragma once

#include <QObject>
#include <cstdint>

class QMenu;
class QWidget;
class TfMain;

class TCodePageMenu : public QObject {
  Q_OBJECT
 public:
  explicit TCodePageMenu(TfMain* form);

  // The submenu, owned by `parent`; disabled while no table is open.
  QMenu* Menu(QWidget* parent);
  // Reopens the table reading its text in `page` and shows the same record
  // and field again; the window remembers the choice for the next time.
  void Reopen(uint16_t page);

 private:
  TfMain* form_;
};
