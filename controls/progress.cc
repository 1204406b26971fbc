#include "controls/progress.h"

#include <QApplication>
#include <QProgressDialog>

#include "controls/application.h"

TProgress::TProgress(const QString& label) : label_(label) {}

TProgress::~TProgress() = default;

bool TProgress::Step(qint64 done, qint64 total) {
  if (Application && Application->ProgressHook) return Application->ProgressHook(done, total);
  if (!dialog_) {
    dialog_ = std::make_unique<QProgressDialog>(QApplication::activeWindow());
    if (Application) dialog_->setWindowTitle(Application->Title);
    dialog_->setLabelText(label_);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(500);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    // QProgressDialog counts in int: a thousandth of the way is enough.
    dialog_->setMaximum(1000);
  }
  dialog_->setValue(total <= 0 ? 1000 : static_cast<int>(done * 1000 / total));
  QCoreApplication::processEvents();
  return !dialog_->wasCanceled();
}
