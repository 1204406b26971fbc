/*
 * Builds a QFont from a family name and a pixel height, after registering substitutes for two
 * families once per process.
 */
#include "controls/font.h"

#include <QStringList>
#include <cstdlib>

namespace {

void RegisterFallbacks() {
  static const bool done = [] {
    const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                              QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), sans);
    return true;
  }();
  (void)done;
}

}  // namespace

QFont MakeFont(const QString& family, int height, bool bold) {
  RegisterFallbacks();
  QFont font(family);
  // Qt needs a positive pixel size, so heights of -11 and 11 both give 11 pixels.
  font.setPixelSize(std::abs(height));
  font.setBold(bold);
  return font;
}
