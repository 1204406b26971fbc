#include "mainwindow/code_page_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "controls/db_memo.h"
#include "controls/event.h"
#include "dataaccess/table.h"
#include "mainwindow/editor_menu.h"
#include "mainwindow/main_form.h"
#include "mainwindow/table_memory.h"

namespace {

struct PageName {
  uint16_t page;
  const char* name;
};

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

QString PageLabel(uint16_t page) {
  for (const PageName& p : kPageNames) {
    if (p.page == page) return QString("%1  %2").arg(page).arg(QString::fromLatin1(p.name));
  }
  return QString::number(page);
}

}  // namespace

TCodePageMenu::TCodePageMenu(TfMain* form) : QObject(form), form_(form) {
  form->ValueMenu->AddSection([this](QMenu& menu, const TValueTarget&) {
    if (form_->T->Active()) menu.addMenu(Menu(&menu));
  });
}

QMenu* TCodePageMenu::Menu(QWidget* parent) {
  const TTable* T = form_->T;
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
  auto* group = new QActionGroup(menu);
  for (uint16_t page : pages) {
    QString text = PageLabel(page);
    if (page == header) text += QStringLiteral(" (header)");
    if (page == suggested) text += QStringLiteral(" (suggested)");
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(page == in_use);
    action->setData(page);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, page] {
      RaiseEvent([&] { Reopen(page); });
    });
  }
  return menu;
}

void TCodePageMenu::Reopen(uint16_t page) {
  TTable* T = form_->T;
  if (!T->Active() || page == T->CodePage()) return;
  // The memo's pending text goes into the record; the table stores it
  // before it closes, or refuses and nothing changes.
  if (!form_->dbM->isHidden()) form_->dbM->UpdateRecord();
  const QString shown = form_->EditorMenu->Field();
  const int index = shown.isEmpty() ? -1 : T->FieldDefs().IndexOf(shown);
  T->ReopenWithCodePage(page);
  form_->Memory->CodePageChosen(T->FilePath(), page, T->HeaderCodePage());
  // Names are decoded with the code page too: the field is found by place.
  if (index >= 0 && index < T->FieldDefs().Count()) {
    form_->SelectEditorField(T->FieldDefs()[index]);
    form_->dbG->SetSelectedField(T->Fields(index));
  }
}
