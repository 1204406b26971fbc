/*
 * Builds a context menu from callbacks kept in registration order and runs a chosen action on the
 * record the menu was opened for. Fill calls the sections, Popup shows what they added, and
 * AddAction ties an entry to a copy of its target. A section appears only in menus filled after it
 * was registered.
 */
#include "mainwindow/value_menu.h"

#include <QAction>
#include <QMenu>

#include "controls/application.h"
#include "controls/event.h"
#include "dataaccess/table.h"

TField* TValueTarget::Field() const {
  if (!table || !table->Active() || field.isEmpty()) return nullptr;
  return table->FindField(field);
}

void TValueTarget::MakeCurrent() const {
  // The record number is checked when the action runs, since the table may have closed or lost
  // records while the menu was open.
  if (table && table->Active() && record >= 0 && record < table->RecordCount() &&
      table->RecNo() != record)
    table->MoveTo(record);
}

void TValueMenu::AddSection(Section section) { sections_.push_back(std::move(section)); }

void TValueMenu::Fill(QMenu& menu, const TValueTarget& target) const {
  for (const Section& section : sections_) {
    // A separator between groups, none dangling at either end.
    if (!menu.isEmpty() && !menu.actions().back()->isSeparator()) menu.addSeparator();
    section(menu, target);
  }
  if (!menu.isEmpty() && menu.actions().back()->isSeparator())
    menu.removeAction(menu.actions().back());
}

void TValueMenu::Popup(QMenu& menu, const TValueTarget& target, const QPoint& global) const {
  Fill(menu, target);
  if (menu.isEmpty()) return;
  if (Application) {
    Application->PopupMenu(menu, global);
  } else {
    menu.exec(global);
  }
}

QAction* TValueMenu::AddAction(QMenu& menu, const QString& text, const TValueTarget& target,
                               std::function<void()> run) {
  QAction* action = menu.addAction(text);
  QObject::connect(action, &QAction::triggered, action, [target, run = std::move(run)] {
    RaiseEvent([&] {
      target.MakeCurrent();
      run();
    });
  });
  return action;
}
