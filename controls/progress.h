// The progress of a long task: a modal dialog with Cancel that shows once
// the task has run half a second (or Application->ProgressHook instead).
#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

class QProgressDialog;

class TProgress {
 public:
  explicit TProgress(const QString& label);
  ~TProgress();

  // Reports `done` of `total`; false once the user cancelled.
  bool Step(qint64 done, qint64 total);

 private:
  QString label_;
  std::unique_ptr<QProgressDialog> dialog_;
};
