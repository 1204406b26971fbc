// The hex view of the editor panel: it stands in for the memo editor while
// it is on (Ctrl+H) and the field holds binary or bytes, and shows an OLE
// field chosen from its cell.
#pragma once

#include <QObject>
#include <QString>

#include "dataaccess/field_defs.h"

class QAction;
class QMenu;
class TDBHexView;
class TfMain;
struct TValueTarget;

class TEditorHexView : public QObject {
  Q_OBJECT
 public:
  // Puts the view in the editor panel, hidden, beside the memo editor.
  explicit TEditorHexView(TfMain* form);

  TDBHexView* dbHex;
  QAction* Action;  // "Hex view", Ctrl+H, checkable

  // True when field `d` can be shown in the hex view (binary, bytes, OLE).
  static bool Viewable(const TFieldDef& d);
  bool ViewableField(const QString& name) const;
  // Whether the user chose the hex view for the fields it can show.
  bool On() const { return on_; }
  // Turns the hex view on or off for the field the editor panel shows.
  void Set(bool on);
  // Swaps the memo editor for the hex view, or back, as the view's state
  // and the field the memo editor is bound to ask.
  void Apply();
  // Shows field `d` in the hex view (an OLE field, chosen from its cell).
  void ShowField(const TFieldDef& d);
  // The value menu's hex view entries for `target`.
  void AddMenuEntries(QMenu& menu, const TValueTarget& target);

 private:
  TfMain* form_;
  bool on_ = false;
};
