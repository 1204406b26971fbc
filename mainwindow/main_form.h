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

class TButton;
class TCodePageMenu;
class TDataSource;
class TDBImage;
class TDBMemo;
class TEdit;
class TEditorHexView;
class TEditorMenu;
class TGridMenu;
class TLabel;
class TMemoFind;
class TMemoWordWrap;
class TOpenDialog;
class TPanel;
class TPictureZoom;
class TSplitter;
class TStatusLine;
class TStoreUndo;
class TTableFind;
class TTable;
class TTableMemory;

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
  // Points the editor panel at field `d`: memo editor, picture view or
  // nothing, with the caption and tooltip to match.
  void SelectEditorField(const TFieldDef& d);

  // Added features, each a class of its own, created and wired here.
  // The context menu of a value (editor panel, picture, grid cell): the
  // features add their entries with ValueMenu->AddSection.
  TValueMenu* ValueMenu;
  TEditorMenu* EditorMenu;
  TGridMenu* GridMenu;
  TEditorHexView* HexView;
  TMemoFind* MemoFind;
  TMemoWordWrap* WordWrap;
  TPictureZoom* PictureZoom;
  TCodePageMenu* CodePages;
  TStatusLine* StatusLine;
  TTableMemory* Memory;
  TStoreUndo* StoreUndo;
  TTableFind* TableFind;

 private:
  void CreateComponents();
  void CreateFeatures();
  // "Delete record?", naming the record by its number and first field.
  bool ConfirmRecordDelete();
  // Stores an edit that was not posted yet; throws when the table refuses.
  void PostPendingEdit();
};

// The window, set when it is created.
extern TfMain* fMain;
