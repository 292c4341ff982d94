/*
 * Filters text in place: input is never rejected, only rewritten, with the caret moved to match.
 */
#include "vtt_app/ui/kept_characters_validator.h"

#include <utility>

namespace app {

KeptCharactersValidator::KeptCharactersValidator(std::function<bool(QChar)> keep, QObject* parent)
    : QValidator(parent), _keep(std::move(keep)) {}

QValidator::State KeptCharactersValidator::validate(QString& input, int& position) const {
  QString kept;
  kept.reserve(input.size());
  int caret = 0;
  for (qsizetype i = 0; i < input.size(); ++i) {
    const QChar c = input.at(i);
    if (!_keep(c)) continue;
    kept.append(c);
    // Keeping digits, "1a2" with the caret at 2 becomes "12" with the caret at 1.
    if (i < position) ++caret;
  }
  input = kept;
  position = caret;
  return Acceptable;
}

}  // namespace app
