// The main window: the file bar, the grid over the one table, and the editor
// panel (caption panel plus memo editor or picture view) under it.
#pragma once

#include <QRect>
#include <QString>

#include "controls/db_grid.h"
#include "controls/form.h"
#include "dataaccess/field_defs.h"
#include "dataaccess/field_type.h"
#include "mainwindow/value_menu.h"

class QAction;
class QMenu;
class TButton;
class TDBHexView;
class TFindBar;
class TDataSource;
class TDBImage;
class TDBMemo;
class TEdit;
class TLabel;
class TOpenDialog;
class TPanel;
class TSplitter;
class TTable;

class TfMain : public TForm {
  Q_OBJECT
 public:
  explicit TfMain(QWidget* parent = nullptr);
  ~TfMain() override;

  // Components, owned by the window.
  TOpenDialog* od1;  // picture chooser
  TTable* T;
  TDataSource* DST;
  TPanel* pFile;
  TPanel* pMain;
  TEdit* eFile;
  TLabel* Label1;
  TButton* bOpen;
  TDBGrid* dbG;
  TSplitter* Splitter1;
  TDBMemo* dbM;
  TPanel* pMemo;  // caption panel of the editor
  TDBImage* DBI;
  TOpenDialog* od;  // table chooser

  // Event handlers.
  void dbGKeyUp(int Key, Qt::KeyboardModifiers Shift);
  void dbGCellClick(TColumn* Column);
  void bOpenClick();
  void FormShow();
  QString GetHint(TFieldType ft);
  void dbGDrawColumnCell(const QRect& Rect, int DataCol, TColumn* Column, TGridDrawState State);
  void DBIClick();
  void odCanClose(bool& CanClose);
  void od1CanClose(bool& CanClose);
  void FormCloseQuery(bool& CanClose);
  // The grid's context menu at `global`, for the record and column under
  // the pointer (-1 and nullptr outside the cells).
  void dbGContextPopup(const QPoint& global, int recno, TColumn* Column);
  // Puts the grid menu's actions into `menu` (tests trigger them from here).
  void FillGridMenu(QMenu& menu, int recno, TColumn* Column);

  // The context menu of a value (editor panel, picture, grid cell): other
  // features add their entries with ValueMenu->AddSection.
  TValueMenu* ValueMenu;
  // The field and record the editor panel shows; `place` and `widget` say
  // where the user asked.
  TValueTarget EditorTarget(TValuePlace place, QWidget* widget) const;
  // What the editor panel shows now: a picture, a hex dump or text.
  TValuePlace EditorPlace() const;
  // Right click at `pos` (in `control`'s coordinates) on the editor panel.
  void EditorContextMenu(QWidget* control, const QPoint& pos);
  // The value of a grid cell (record `recno`, from 0, in `Column`).
  TValueTarget GridTarget(int recno, TColumn* Column) const;

  // Points the editor panel at field `d`: memo editor, picture view or
  // nothing, with the caption and tooltip to match.
  void SelectEditorField(const TFieldDef& d);

  // Views of a value (view_actions.cc). The hex view stands in for the memo
  // editor while it is on (Ctrl+H) and the field holds binary or bytes; the
  // find bar sits under the memo editor (Ctrl+F).
  TDBHexView* dbHex;
  TFindBar* findBar;
  QAction* HexViewAction;    // Ctrl+H, checkable
  QAction* WordWrapAction;   // checkable, on at start
  QAction* FitPictureAction; // checkable
  // True when field `d` can be shown in the hex view (binary, bytes, OLE).
  static bool HexViewable(const TFieldDef& d);
  bool HexViewableField(const QString& name) const;
  // Turns the hex view on or off for the field the editor panel shows.
  void SetHexView(bool on);
  // Shows field `d` in the hex view (an OLE field, chosen from its cell).
  void ShowInHexView(const TFieldDef& d);
  // The field the editor panel shows, or "" when none.
  QString EditorField() const;
  // A "Code page" submenu: the supported code pages, the one in use checked,
  // the header's and the engine's guess marked. Choosing one reopens the
  // table with it (ReopenWithCodePage).
  QMenu* CodePageMenu(QWidget* parent);
  // Reopens the table reading its text in `page`, for this run only, and
  // shows the same record and field again.
  void ReopenWithCodePage(uint16_t page);
  // The value menu's view entries (find, word wrap, hex view, picture
  // scale) and its "Code page" submenu, sections of ValueMenu.
  void AddViewMenuActions();
  void AddCodePageMenuActions();

 protected:
  // Keys no control took: the editor panel's view keys (Ctrl+F for the
  // memo's find bar; Ctrl++, Ctrl+-, Ctrl+0 for the picture) work from
  // anywhere in the window.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateComponents();
  void ShowEditorMenu(QWidget* control, const QPoint& pos);
  void CreateViewComponents();
  // Swaps the memo editor for the hex view, or back, as the hex view's
  // state and the field shown ask.
  void ApplyHexView();
  bool hex_view_on_ = false;
  // "Delete record?", naming the record by its number and first field.
  bool ConfirmRecordDelete();
  // Stores an edit that was not posted yet; throws when the table refuses.
  void PostPendingEdit();
};

// The window, set when it is created.
extern TfMain* fMain;
