#include "mainwindow/status_line.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>

#include "controls/align_layout.h"
#include "controls/db_grid.h"
#include "controls/open_dialog.h"
#include "dataaccess/data_source.h"
#include "dataaccess/session.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"

namespace {

QString Grouped(int n) { return QLocale(QLocale::English).toString(n); }

}  // namespace

TStatusLine::TStatusLine(TfMain* form) : QObject(form), form_(form) {
  Bar = new QStatusBar(form);
  Bar->setSizeGripEnabled(false);
  message_ = new QLabel(Bar);
  record_ = new QLabel(Bar);
  code_page_ = new QLabel(Bar);
  access_ = new QLabel(Bar);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Bar->addWidget(message_, 1);
  for (QLabel* label : {record_, code_page_, access_}) Bar->addPermanentWidget(label);
  TAlignLayout::Of(form)->SetAlign(Bar, alBottom, Bar->sizeHint().height());

  TDataSource* source = form->DST;
  for (auto signal : {&TDataSource::RecordChanged, &TDataSource::RecordRemoved, &TDataSource::RecordInserted}) {
    connect(source, signal, this, [this](int) { if (form_->T->Active()) ShowTable(); });
  }
  connect(source, &TDataSource::RecordsChanged, this, [this] { if (form_->T->Active()) ShowTable(); });
  connect(source, &TDataSource::ActiveChanged, this, [this](bool active) { if (active) ShowTable(); });
}

void TStatusLine::TableChosen() {
  TTable& table = *form_->T;
  const QString name = QFileInfo(form_->od->FileName).fileName();
  if (table.Active()) {
    ShowTable();
    if (form_->dbG->isHidden())
      message_->setText(QStringLiteral("%1: no field the editor can show").arg(name));
    return;
  }
  record_->clear();
  code_page_->clear();
  access_->clear();
  if (!table.OpenFailure().isEmpty())
    message_->setText(table.OpenFailure());
  else if (table.OpenCancelled())
    message_->setText(name);
  else
    message_->setText(QStringLiteral("%1: the table has no records").arg(name));
}

void TStatusLine::WindowShown() {
  const QString problem = Session.AliasConfigProblem();
  if (!problem.isEmpty()) message_->setText(problem);
}

void TStatusLine::ShowTable() {
  TTable& table = *form_->T;
  message_->setText(QFileInfo(table.FilePath()).fileName());
  const int count = table.RecordCount();
  record_->setText(count > 0 ? QStringLiteral("Record %1 of %2").arg(Grouped(table.RecNo() + 1), Grouped(count))
                             : QStringLiteral("No records"));
  const bool chosen = Session.TableCodePage(table.FilePath()) != 0 && table.CodePage() != table.HeaderCodePage();
  code_page_->setText(QStringLiteral("Code page %1%2")
                          .arg(table.CodePage())
                          .arg(chosen ? QStringLiteral(" (chosen)") : QString()));
  access_->setText(table.CanModify() ? QString() : QStringLiteral("read-only"));
}

QString TStatusLine::Text() const {
  QStringList parts;
  for (const QLabel* label : {message_, record_, code_page_, access_})
    if (!label->text().isEmpty()) parts << label->text();
  return parts.join(QStringLiteral(" | "));
}
