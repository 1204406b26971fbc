// The grid's context menu: the value menu for the cell under the pointer.
#pragma once

#include <QObject>
#include <QPoint>

#include "mainwindow/value_menu.h"

class QMenu;
class TColumn;
class TfMain;

class TGridMenu : public QObject {
  Q_OBJECT
 public:
  // Takes the grid's right clicks.
  explicit TGridMenu(TfMain* form);

  // The value of a grid cell (record `recno`, from 0, in `Column`).
  TValueTarget Target(int recno, TColumn* Column) const;
  // The menu at `global`, for the record and column under the pointer (-1
  // and nullptr outside the cells).
  void Popup(const QPoint& global, int recno, TColumn* Column);
  // Puts the menu's actions into `menu` (tests trigger them from here).
  void Fill(QMenu& menu, int recno, TColumn* Column);

 private:
  TfMain* form_;
};
