// Ways of looking at a value: the hex view, the memo's find bar and word
// wrap, the picture's fit and zoom, and reading the table in another code
// page. None of them changes the window's layout until the user asks.
#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <memory>

#include "controls/align_layout.h"
#include "controls/db_hex_view.h"
#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/event.h"
#include "controls/find_bar.h"
#include "controls/panel.h"
#include "dataaccess/data_source.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"

namespace {

struct PageName {
  uint16_t page;
  const char* name;
};

// The order here does not affect the menu, which follows TTable::SupportedCodePages(). Names are
// read as Latin-1, so keep them to that character set.
constexpr PageName kPageNames[] = {
    {437, "DOS United States"},         {737, "DOS Greek"},
    {850, "DOS Western European"},      {852, "DOS Central European"},
    {857, "DOS Turkish"},               {860, "DOS Portuguese"},
    {861, "DOS Icelandic"},             {863, "DOS Canadian French"},
    {865, "DOS Nordic"},                {866, "DOS Cyrillic"},
    {869, "DOS Greek 2"},               {1250, "Windows Central European"},
    {1251, "Windows Cyrillic"},         {1252, "Windows Western European"},
    {1253, "Windows Greek"},            {1254, "Windows Turkish"},
    {1257, "Windows Baltic"},
};

// Searches the name table from the start: 437 gives "437  DOS United States", and a page without
// an entry gives just its number, so a newly supported page still gets a usable label.
QString PageLabel(uint16_t page) {
  for (const PageName& p : kPageNames) {
    if (p.page == page) return QString("%1  %2").arg(page).arg(QString::fromLatin1(p.name));
  }
  return QString::number(page);
}

}  // namespace

void TfMain::CreateViewComponents() {
  dbHex = new TDBHexView(pMain);
  dbHex->SetDataSource(DST);
  dbHex->setVisible(false);
  // The find bar is given the memo here, so dbM and pMain must exist before this method runs.
  findBar = new TFindBar(dbM, pMain);
  TAlignLayout* main_layout = TAlignLayout::Of(pMain);
  main_layout->SetAlign(dbHex, alClient, 252);
  main_layout->SetAlign(findBar, alBottom, findBar->sizeHint().height());

  HexViewAction = new QAction(QStringLiteral("Hex view"), this);
  HexViewAction->setCheckable(true);
  HexViewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  HexViewAction->setShortcutContext(Qt::WindowShortcut);
  // The action otherwise sits only in menus built for one click. Adding it to the window keeps
  // Ctrl+H working while no menu is open.
  addAction(HexViewAction);
  // Uses triggered, which setChecked does not emit, so the setChecked calls in SetHexView and
  // ShowInHexView cannot come back through this handler.
  connect(HexViewAction, &QAction::triggered, this, [this](bool on) {
    RaiseEvent([&] { SetHexView(on); });
    // The click has checked it already; refused, the view stays as it was.
    HexViewAction->setChecked(hex_view_on_);
  });

  WordWrapAction = new QAction(QStringLiteral("Word wrap"), this);
  WordWrapAction->setCheckable(true);
  WordWrapAction->setChecked(dbM->lineWrapMode() != QPlainTextEdit::NoWrap);
  // Uses toggled, so the memo follows a change of the check mark however it was made. The initial
  // state is set before connecting and so does not write the mode back.
  connect(WordWrapAction, &QAction::toggled, this, [this](bool on) {
    dbM->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });

  FitPictureAction = new QAction(QStringLiteral("Fit to window"), this);
  FitPictureAction->setCheckable(true);
  connect(FitPictureAction, &QAction::triggered, this, [this](bool on) { DBI->SetFitToWindow(on); });

  // Right click on the hex view: the editor panel's value menu, as on the
  // memo editor it stands in for.
  dbHex->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(dbHex, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { EditorContextMenu(dbHex, pos); });
}

// Registers one section that chooses its entries by the place clicked. The word wrap, fit and hex
// actions are members that outlive the menu: adding them to a menu does not hand over ownership,
// and their check marks carry over to the next one.
void TfMain::AddViewMenuActions() {
  ValueMenu->AddSection([this](QMenu& menu, const TValueTarget& target) {
    switch (target.place) {
      case TValuePlace::Memo:
        if (dbM->isHidden() || dbM->DataField().isEmpty()) return;
        // The text after the tab is only displayed in the shortcut column. The key itself is
        // handled in keyPressEvent, so the two must be changed together.
        menu.addAction(QStringLiteral("Find…\tCtrl+F"), this, [this] { findBar->Open(); });
        menu.addAction(WordWrapAction);
        if (HexViewableField(target.field)) menu.addAction(HexViewAction);
        return;
      case TValuePlace::Hex:
        menu.addAction(HexViewAction);
        return;
      case TValuePlace::Picture:
        if (DBI->isHidden()) return;
        // Zooming by key does not touch the check mark, so it is read from the picture each time
        // the menu opens. The action listens to triggered, so this does not set the fit again.
        FitPictureAction->setChecked(DBI->FitToWindow());
        menu.addAction(FitPictureAction);
        menu.addAction(QStringLiteral("Zoom in\tCtrl++"), this, [this] { DBI->ZoomIn(); });
        menu.addAction(QStringLiteral("Zoom out\tCtrl+-"), this, [this] { DBI->ZoomOut(); });
        menu.addAction(QStringLiteral("Natural size\tCtrl+0"), this, [this] {
          DBI->ZoomNatural();
          FitPictureAction->setChecked(false);
        });
        return;
      case TValuePlace::Grid: {
        if (target.record < 0 || !HexViewableField(target.field)) return;
        // Checked while the editor panel shows this cell's field as hex.
        QAction* hex = TValueMenu::AddAction(menu, QStringLiteral("Hex view"), target, [this, target] {
          // Decided from the panel's state at the moment of the click, not from the check mark. By
          // then AddAction has already made the clicked record current.
          if (!dbHex->isHidden() && dbHex->DataField() == target.field) {
            SetHexView(false);
            return;
          }
          // The section offered this entry only for a name found in FieldDefs, so the index is
          // expected to be valid. The same index serves FieldDefs and Fields.
          const int index = T->FieldDefs().IndexOf(target.field);
          ShowInHexView(T->FieldDefs()[index]);
          dbG->SetSelectedField(T->Fields(index));
        });
        hex->setCheckable(true);
        hex->setChecked(!dbHex->isHidden() && dbHex->DataField() == target.field);
        return;
      }
    }
  });
}

void TfMain::AddCodePageMenuActions() {
  ValueMenu->AddSection([this](QMenu& menu, const TValueTarget&) {
    // The submenu is a child of the menu being filled and is deleted with it. The target is
    // ignored, so the entry appears for every place while the table is open.
    if (T->Active()) menu.addMenu(CodePageMenu(&menu));
  });
}

bool TfMain::HexViewableField(const QString& name) const {
  // An empty name, a closed table and an unknown name all end as -1, and FieldDefs is not touched
  // while the table is closed.
  const int index = name.isEmpty() || !T->Active() ? -1 : T->FieldDefs().IndexOf(name);
  return index >= 0 && HexViewable(T->FieldDefs()[index]);
}

// Handles Ctrl+F for a shown memo and the zoom keys for a shown picture. Whatever it does not use
// goes to TForm; a key it uses reaches the accept at the end, so it is not passed on to a parent.
void TfMain::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Drops the keypad flag, so Ctrl with the keypad's plus, minus or 0 matches like the main keys.
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  if (!(mods & Qt::ControlModifier)) {
    TForm::keyPressEvent(event);
    return;
  }
  if (key == Qt::Key_F && mods == Qt::ControlModifier && !dbM->isHidden() && !dbM->DataField().isEmpty()) {
    findBar->Open();
  } else if (DBI->isHidden()) {
    TForm::keyPressEvent(event);
    return;
  } else if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
    DBI->ZoomIn();
  } else if (key == Qt::Key_Minus && mods == Qt::ControlModifier) {
    DBI->ZoomOut();
  } else if (key == Qt::Key_0 && mods == Qt::ControlModifier) {
    DBI->ZoomNatural();
  } else {
    TForm::keyPressEvent(event);
    return;
  }
  event->accept();
}

bool TfMain::HexViewable(const TFieldDef& d) {
  return d.DataType == ftBlob || d.DataType == ftBytes || d.DataType == ftParadoxOle;
}

// Asks the editors in the order memo, hex view, picture, and takes the field of the first one not
// hidden. The result is empty when none is shown.
QString TfMain::EditorField() const {
  if (!dbM->isHidden()) return dbM->DataField();
  if (!dbHex->isHidden()) return dbHex->DataField();
  if (!DBI->isHidden()) return DBI->DataField();
  return QString();
}

void TfMain::SetHexView(bool on) {
  // Text typed in the memo goes into the record before the view changes.
  if (on && !dbM->isHidden()) dbM->UpdateRecord();
  // Set only after the memo's text was accepted. If UpdateRecord throws, the flag keeps its old
  // value and the action's handler restores the check mark from it.
  hex_view_on_ = on;
  HexViewAction->setChecked(on);
  // The field on the panel (or, when it shows nothing, the grid's current
  // one: an OLE field) again, in the view now chosen.
  QString name = DBI->isHidden() ? EditorField() : QString();
  // While a picture is shown the name stays empty, so the choice is remembered for later and the
  // picture remains on the panel.
  if (name.isEmpty() && DBI->isHidden() && T->Active() && dbG->SelectedField())
    name = dbG->SelectedField()->FieldName();
  const int index = name.isEmpty() || !T->Active() ? -1 : T->FieldDefs().IndexOf(name);
  if (index >= 0) {
    SelectEditorField(T->FieldDefs()[index]);
  } else {
    ApplyHexView();
  }
}

// Brings the panel in line with hex_view_on_. The field is taken from the memo even while the memo
// is hidden, which is why ShowInHexView binds the memo too. With the flag on but a field
// HexViewable refuses, the hex view is hidden and the flag stays on for the next suitable field.
void TfMain::ApplyHexView() {
  const QString name = dbM->DataField();
  const int index = name.isEmpty() || !T->Active() ? -1 : T->FieldDefs().IndexOf(name);
  const bool editor_shown = !dbM->isHidden() || !dbHex->isHidden();
  const bool hex = hex_view_on_ && editor_shown && index >= 0 && HexViewable(T->FieldDefs()[index]);
  if (hex) {
    dbHex->SetDataField(name);
    dbM->setVisible(false);
    findBar->setVisible(false);
    dbHex->setVisible(true);
  } else {
    dbHex->setVisible(false);
    dbHex->SetDataField(QString());
  }
}

void TfMain::ShowInHexView(const TFieldDef& d) {
  if (!HexViewable(d)) return;
  // Must come before the memo is bound to another field, because the pending text belongs to the
  // old one. If it throws, the panel has not changed yet.
  dbM->UpdateRecord();
  DBI->setVisible(false);
  dbM->setVisible(false);
  findBar->setVisible(false);
  // Bound like the memo editor would be, so the panel reads the same.
  dbM->SetDataField(d.Name);
  pMemo->SetCaption(d.Name);
  pMemo->SetHint(GetHint(d.DataType));
  hex_view_on_ = true;
  HexViewAction->setChecked(true);
  dbHex->SetDataField(d.Name);
  dbHex->setVisible(true);
}

// Builds a new menu on each call, owned by `parent`, with a disabled title line stating what the
// table header says and one checkable entry per supported page.
QMenu* TfMain::CodePageMenu(QWidget* parent) {
  auto* menu = new QMenu(QStringLiteral("Code page"), parent);
  if (!T->Active()) {
    menu->setEnabled(false);
    return menu;
  }
  const uint16_t header = T->HeaderCodePage();
  const uint16_t in_use = T->CodePage();
  const uint16_t suggested = T->SuggestedCodePage();
  const QList<uint16_t> pages = TTable::SupportedCodePages();
  QAction* title = menu->addAction(
      header == 0 ? QStringLiteral("The header names no code page")
                  : QString("The header says %1%2")
                        .arg(header)
                        .arg(pages.contains(header) ? QString() : QStringLiteral(" (not supported)")));
  title->setEnabled(false);
  menu->addSeparator();
  // The group is exclusive, so one page at most is checked. If the page in use is not among the
  // supported ones, none is.
  auto* group = new QActionGroup(menu);
  for (uint16_t page : pages) {
    QString text = PageLabel(page);
    // Both marks can land on one entry: with 852 in the header and also suggested, it reads "852
    // DOS Central European (header) (suggested)".
    if (page == header) text += QStringLiteral(" (header)");
    if (page == suggested) text += QStringLiteral(" (suggested)");
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(page == in_use);
    action->setData(page);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, page] {
      RaiseEvent([&] { ReopenWithCodePage(page); });
    });
  }
  return menu;
}

void TfMain::ReopenWithCodePage(uint16_t page) {
  // Choosing the page already in use ends here, without closing and reopening the table.
  if (!T->Active() || page == T->CodePage()) return;
  // The memo's pending text goes into the record; the table stores it
  // before it closes, or refuses and nothing changes.
  if (!dbM->isHidden()) dbM->UpdateRecord();
  const QString shown = EditorField();
  const int index = shown.isEmpty() ? -1 : T->FieldDefs().IndexOf(shown);
  T->ReopenWithCodePage(page);
  // Names are decoded with the code page too: the field is found by place.
  if (index >= 0 && index < T->FieldDefs().Count()) {
    SelectEditorField(T->FieldDefs()[index]);
    dbG->SetSelectedField(T->Fields(index));
  }
}
