/*
 * Reads one table row from JSON, filling absent keys with defaults, and writes it back with every
 * key present.
 */
#include "vtt_rules/wild_shape_row.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

WildShapeRow::WildShapeRow(int level, int known, std::string maxCr, bool fly)
    : _level(level), _known(known), _maxCr(std::move(maxCr)), _fly(fly) {}

WildShapeRow WildShapeRow::fromJson(const Json& object) {
  base::requireObject(object, "A wild-shape row");
  const int level = readTruncatedInt(object, "level", 1);
  const int known = readTruncatedInt(object, "known");
  // Kept as text, since a rating such as "1/4" must be written back as it was read.
  auto maxCr = readText(object, "maxCr", "0");
  return WildShapeRow(level, known, std::move(maxCr), readFlag(object, "fly"));
}

Json WildShapeRow::toJson() const {
  return Json{{"level", _level}, {"known", _known}, {"maxCr", _maxCr}, {"fly", _fly}};
}

}  // namespace rules
