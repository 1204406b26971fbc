// The context menu of one field value: right click on the memo editor, the
// picture view, the caption panel or a grid cell. Every feature that acts on
// a value registers a section; a section adds its actions for the value at
// hand (or none), and sections are separated in the order they registered.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class TField;
class TTable;

// Where the menu was asked for: the editor panel showing text, a picture or
// a hex dump, or a grid cell.
enum class TValuePlace { Memo, Picture, Hex, Grid };

// The value a menu acts on: a field of one record of the window's table.
struct TValueTarget {
  TValuePlace place = TValuePlace::Memo;
  TTable* table = nullptr;
  int record = -1;  // from 0; -1 when the table has no current record
  QString field;    // empty when the editor panel shows no field
  QWidget* widget = nullptr;  // the control that was clicked

  // The field in the open table, or nullptr.
  TField* Field() const;
  // Makes `record` the table's current record (posting an edit first, as
  // any move does). Actions call it before they read or write the value.
  void MakeCurrent() const;
};

class TValueMenu : public QObject {
  Q_OBJECT
 public:
  using Section = std::function<void(QMenu& menu, const TValueTarget& target)>;

  explicit TValueMenu(QObject* parent = nullptr) : QObject(parent) {}

  void AddSection(Section section);

  // Adds the registered sections' actions to `menu` (after what it holds).
  void Fill(QMenu& menu, const TValueTarget& target) const;
  // Fills `menu` and shows it at `global` (through the application's popup
  // hook in tests). Nothing shows when it ends up empty.
  void Popup(QMenu& menu, const TValueTarget& target, const QPoint& global) const;

  // An action that runs `run` on the target's record when chosen; an error
  // it throws goes to the error box.
  static QAction* AddAction(QMenu& menu, const QString& text, const TValueTarget& target,
                            std::function<void()> run);

 private:
  std::vector<Section> sections_;
};
