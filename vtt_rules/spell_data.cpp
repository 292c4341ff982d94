/*
 * Reads a spell's typed data from a JSON object and joins its components into one line of text. An
 * unusable school fails the whole read, while an unusable roll or light is dropped and the spell
 * kept.
 */
#include "vtt_rules/spell_data.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

SpellData SpellData::fromJson(const Json& data) {
  base::requireObject(data, "Spell data");
  SpellData spell;
  spell._level = readTruncatedInt(data, "level");
  // There is no fallback here: the school must be present and a known stored word.
  spell._school = schoolFromJson(base::readString(data, "school"));
  spell._castingTime = readText(data, "castingTime");
  spell._range = readText(data, "range");
  spell._verbal = readFlag(data, "verbal");
  spell._somatic = readFlag(data, "somatic");
  spell._material = base::readOptionalString(data, "material");
  spell._duration = readText(data, "duration");
  spell._concentration = readFlag(data, "concentration");
  spell._ritual = readFlag(data, "ritual");
  spell._classes = base::Shared(base::readStrings(data, "classes"));
  spell._description = readText(data, "description");
  spell._higherLevels = readText(data, "higherLevels");
  if (const auto roll = data.find("roll"); roll != data.end()) spell._roll = SpellRoll::tryParse(*roll);
  if (const auto light = data.find("light"); light != data.end()) spell._light = ContentLight::tryParse(*light);
  return spell;
}

std::string SpellData::components() const {
  std::string text;
  // Puts the comma before each part but the first, so any mix of components joins cleanly: somatic
  // and material alone give "S, M (...)".
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (_verbal) add("V");
  if (_somatic) add("S");
  if (_material) add("M (" + *_material + ")");
  return text;
}

}  // namespace rules
