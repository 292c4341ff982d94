/*
 * Builds a Spellcasting from a JSON object, checking its shape before any key is read. The default
 * constructor is private, so outside code gets its first instance through this factory.
 */
#include "vtt_rules/spellcasting.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

Spellcasting Spellcasting::fromJson(const base::Json& object) {
  base::requireObject(object, "Spellcasting");
  Spellcasting spellcasting;
  spellcasting._progression = casterProgressionFromJson(base::readString(object, "progression"));
  spellcasting._ability = abilityFromJson(base::readString(object, "ability"));
  spellcasting._spellLists = base::Shared(base::readStrings(object, "spellLists"));
  spellcasting._allSpellLists = readFlag(object, "allSpellLists");
  return spellcasting;
}

}  // namespace rules
