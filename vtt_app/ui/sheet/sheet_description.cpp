#include "vtt_app/ui/sheet/sheet_description.h"

namespace app {

std::vector<SheetDescriptionPart> SheetDescription::shown() const {
  std::vector<SheetDescriptionPart> kept;
  for (const SheetDescriptionPart& part : parts) {
    if (!part.text.trimmed().isEmpty()) kept.push_back(part);
  }
  return kept;
}

}  // namespace app
