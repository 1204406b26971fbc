// The form definition: every component of the window and its settings.
#include "mainwindow/main_form.h"

#include "controls/align_layout.h"
#include "controls/application.h"
#include "controls/button.h"
#include "controls/db_hex_view.h"
#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/edit.h"
#include "controls/font.h"
#include "controls/label.h"
#include "controls/open_dialog.h"
#include "controls/panel.h"
#include "controls/splitter.h"
#include "dataaccess/data_source.h"
#include "dataaccess/table.h"
#include "mainwindow/code_page_menu.h"
#include "mainwindow/editor_hex_view.h"
#include "mainwindow/editor_menu.h"
#include "mainwindow/file_drop.h"
#include "mainwindow/grid_menu.h"
#include "mainwindow/grid_picture_keys.h"
#include "mainwindow/memo_find.h"
#include "mainwindow/memo_word_wrap.h"
#include "mainwindow/picture_zoom.h"
#include "mainwindow/status_line.h"
#include "mainwindow/table_memory.h"
#include "mainwindow/store_undo.h"
#include "mainwindow/table_export_action.h"
#include "mainwindow/table_repair_action.h"
#include "mainwindow/table_find.h"
#include "mainwindow/value_actions.h"
#include "mainwindow/window_keys.h"
#include "picture/picture_formats.h"

#include <QHeaderView>
#include <QMenu>

TfMain* fMain = nullptr;

TfMain::TfMain(QWidget* parent) : TForm(parent) {
  fMain = this;
  CreateComponents();
}

TfMain::~TfMain() {
  // Controls go before the table and data source they point at.
  delete pMain;
  delete pFile;
  if (fMain == this) fMain = nullptr;
}

void TfMain::CreateComponents() {
  od1 = new TOpenDialog(this);
  T = new TTable(this);
  DST = new TDataSource(this);
  pFile = new TPanel(this);
  pMain = new TPanel(this);
  eFile = new TEdit(pFile);
  Label1 = new TLabel(pFile);
  bOpen = new TButton(pFile);
  dbG = new TDBGrid(pMain);
  Splitter1 = new TSplitter(pMain);
  dbM = new TDBMemo(pMain);
  pMemo = new TPanel(pMain);
  DBI = new TDBImage(pMain);
  od = new TOpenDialog(this);
  ValueMenu = new TValueMenu(this);

  SetCaption(QStringLiteral("Lorvane"));
  WindowState = wsMaximized;
  SetBounds(306, 196, 608, 623);
  SetColor(clBtnFace);
  setFont(MakeFont(QStringLiteral("MS Sans Serif"), -11));
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, ToQColor(clWindowText));
  setPalette(palette);
  OnShow = [this] {
    FormShow();
    StatusLine->WindowShown();
  };
  OnCloseQuery = [this](bool& CanClose) { FormCloseQuery(CanClose); };

  TAlignLayout* form_layout = TAlignLayout::Of(this);
  form_layout->SetAlign(pFile, alTop, 49);
  form_layout->SetAlign(pMain, alClient, 547);

  pFile->setGeometry(0, 0, 600, 49);

  Label1->setGeometry(3, 22, 67, 13);
  Label1->setFont(MakeFont(QStringLiteral("Tahoma"), -11, true));
  Label1->SetCaption(QStringLiteral("Nume tabel:"));

  eFile->setGeometry(74, 19, 377, 21);
  eFile->setEnabled(false);
  eFile->SetColor(14215660);
  eFile->setFont(MakeFont(QStringLiteral("Tahoma"), -11));
  eFile->SetText(QStringLiteral("*.DB"));

  bOpen->setGeometry(456, 18, 136, 25);
  bOpen->SetCaption(QStringLiteral("Alege DB"));
  bOpen->OnClick = [this] { bOpenClick(); };

  pMain->setGeometry(0, 49, 600, 547);
  TAlignLayout* main_layout = TAlignLayout::Of(pMain);
  main_layout->SetAlign(dbG, alTop, 247);
  main_layout->SetAlign(Splitter1, alTop, 10);
  main_layout->SetAlign(pMemo, alTop, 36);
  main_layout->SetAlign(dbM, alClient, 252);
  main_layout->SetAlign(DBI, alClient, 252);

  dbG->SetDataSource(DST);
  dbG->Options = dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                 dgConfirmDelete | dgCancelOnExit;
  dbG->horizontalHeader()->setFont(MakeFont(QStringLiteral("MS Sans Serif"), -11));
  dbG->setVisible(false);
  dbG->OnCellClick = [this](TColumn* Column) { dbGCellClick(Column); };
  dbG->OnDrawColumnCell = [this](const QRect& Rect, int DataCol, TColumn* Column,
                                 TGridDrawState State) {
    dbGDrawColumnCell(Rect, DataCol, Column, State);
  };
  dbG->OnKeyUp = [this](int Key, Qt::KeyboardModifiers Shift) { dbGKeyUp(Key, Shift); };
  dbG->ConfirmDelete = [this] { return ConfirmRecordDelete(); };

  Splitter1->SetBeveled(true);
  Splitter1->setCursor(Qt::SplitVCursor);
  Splitter1->SetColor(clBtnFace);

  pMemo->SetBevelOuter(bvLowered);
  pMemo->setFont(MakeFont(QStringLiteral("Tahoma"), -11, true));
  pMemo->SetShowHint(true);
  pMemo->SetCaption(QString());

  dbM->SetDataSource(DST);
  dbM->setVisible(false);

  DBI->SetDataSource(DST);
  DBI->setVisible(false);
  DBI->OnClick = [this] { DBIClick(); };

  setTabOrder(bOpen, dbG);
  setTabOrder(dbG, dbM);
  setTabOrder(dbM, DBI);

  od->Filter = QStringLiteral("*.db : Tabele paradox|*.db");
  od->Options = ofHideReadOnly | ofEnableSizing;
  od->OnCanClose = [this](bool& CanClose) {
    odCanClose(CanClose);
    if (T->Active()) Memory->TableOpened(T->FilePath());
    StatusLine->TableChosen();
  };

  od1->Filter = PictureChooserFilter();
  od1->Options = ofHideReadOnly | ofEnableSizing;
  od1->OnCanClose = [this](bool& CanClose) { od1CanClose(CanClose); };

  T->TableType = ttParadox;
  DST->SetDataSet(T);
  DST->AutoEdit = true;

  CreateFeatures();
}

void TfMain::CreateFeatures() {
  EditorMenu = new TEditorMenu(this);
  for (QWidget* control : {static_cast<QWidget*>(dbM), static_cast<QWidget*>(DBI), static_cast<QWidget*>(pMemo)})
    EditorMenu->Watch(control);
  GridMenu = new TGridMenu(this);
  new TGridPictureKeys(this);
  new TFileDrop(this);

  HexView = new TEditorHexView(this);
  EditorMenu->Watch(HexView->dbHex);  // its menu is the memo editor's it stands in for
  MemoFind = new TMemoFind(this);
  WordWrap = new TMemoWordWrap(this);
  PictureZoom = new TPictureZoom(this);

  // The value menu's sections, in the order they show.
  new TValueFileActions(ValueMenu);
  ValueMenu->AddSection([this](QMenu& menu, const TValueTarget& target) {
    MemoFind->AddMenuEntries(menu, target);
    WordWrap->AddMenuEntries(menu, target);
    HexView->AddMenuEntries(menu, target);
    PictureZoom->AddMenuEntries(menu, target);
  });
  TableFind = new TTableFind(this);
  ValueMenu->AddSection([this](QMenu& menu, const TValueTarget& target) { TableFind->AddMenuEntries(menu, target); });
  new TTableExport(ValueMenu, T);
  new TTableRepair(this);
  CodePages = new TCodePageMenu(this);
  StoreUndo = new TStoreUndo(this);
  StatusLine = new TStatusLine(this);
  Memory = new TTableMemory(this);
  new TWindowKeys(this);
}
