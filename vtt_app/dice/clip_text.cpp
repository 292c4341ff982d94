/*
 * Cuts a text at a grapheme boundary and appends an ellipsis, with the UTF-8 form converting to
 * QString and back around the same code.
 */
#include "vtt_app/dice/clip_text.h"

#include <QTextBoundaryFinder>

namespace app {

QString clipText(const QString& text, int max) {
  if (text.size() <= max) return text;
  if (max < 1) return {};
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
  qsizetype kept = 0;
  // One unit is reserved for the ellipsis. For "Longsword" and 5, the boundaries 1 to 4 are
  // accepted and 5 ends the loop, giving "Long…".
  for (qsizetype next = characters.toNextBoundary(); next != -1 && next <= max - 1; next = characters.toNextBoundary()) {
    kept = next;
  }
  return text.left(kept) + QChar(0x2026);
}

std::string clipText(std::string_view text, int max) {
  return clipText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), max).toStdString();
}

}  // namespace app
