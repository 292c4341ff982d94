/*
 * Wraps a single text as a description and decides which parts count: `plain` builds on `shown`,
 * so a blank part disappears from both, together with its name.
 */
#include "vtt_app/ui/sheet/sheet_description.h"

#include <QStringList>

namespace app {

SheetDescription SheetDescription::text(QString title, QString kind, QString text, std::optional<std::string> entryId,
                                        std::vector<SheetDescriptionNote> notes) {
  return {.title = std::move(title),
          .kind = std::move(kind),
          .parts = {{std::nullopt, std::move(text)}},
          .entryId = std::move(entryId),
          .notes = std::move(notes)};
}

std::vector<SheetDescriptionPart> SheetDescription::shown() const {
  std::vector<SheetDescriptionPart> kept;
  for (const SheetDescriptionPart& part : parts) {
    // Trimming only decides here; the part is kept with its spaces, which is why `plain` trims
    // again.
    if (!part.text.trimmed().isEmpty()) kept.push_back(part);
  }
  return kept;
}

QString SheetDescription::plain() const {
  QStringList pieces;
  for (const SheetDescriptionPart& part : shown()) {
    // A part "Range" with "  30 ft \n" gives "Range\n30 ft".
    pieces.push_back(part.name ? *part.name + u'\n' + part.text.trimmed() : part.text.trimmed());
  }
  return pieces.join(QStringLiteral("\n\n"));
}

}  // namespace app
