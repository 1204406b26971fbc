#include "dataaccess/status_error.h"

#include "dataaccess/database_error.h"

QString StatusMessage(const paradox::Status& s) {
  return s.message().empty() ? QStringLiteral("Table operation failed") : QString::fromStdString(s.message());
}

void ThrowIfFailed(const paradox::Status& s) {
  if (!s.ok()) throw EDatabaseError(StatusMessage(s));
}
