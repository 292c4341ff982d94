/*
 * Builds a species' typed data from a JSON object, field by field, refusing input that is not an
 * object.
 */
#include "vtt_rules/species_data.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

SpeciesData SpeciesData::fromJson(const base::Json& data) {
  base::requireObject(data, "Species data");
  SpeciesData species;
  species._description = readText(data, "description");
  species._creatureType = readText(data, "creatureType");
  species._sizes = base::Shared(readWordList(data, "sizes", sizeFromJson));
  species._sizeDescription = readText(data, "sizeDescription");
  // A missing speed gives 30, and a fraction is cut off: 25.5 becomes 25.
  species._speed = readTruncatedInt(data, "speed", 30);
  species._traits = base::Shared(readObjectList(data, "traits", Feature::fromJson));
  return species;
}

}  // namespace rules
