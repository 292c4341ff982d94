/*
 * Reads the impact answer from the top down: the list reader checks that each element is an object
 * and hands it to the character reader, which collects the problem lines. An exception from one
 * element ends the whole read, so no partial list is returned.
 */
#include "vtt_app/campaigns/table_rules_impact.h"

#include <string>

#include "base/json_read.h"
#include "vtt_app/campaigns/record_fields.h"

namespace app {

AffectedCharacter AffectedCharacter::fromJson(const base::Json& object) {
  record_fields::object(object, "An affected character");
  QString name = record_fields::text(object, "name");
  QString ownerName = record_fields::text(object, "ownerName");
  QStringList problems;
  const base::Json& lines = base::readArray(object, "problems");
  for (std::size_t index = 0; index < lines.size(); ++index) {
    // The index goes into the error text, so a wrong third line is reported as "problems"[2].
    problems.push_back(
        QString::fromStdString(base::asString(lines[index], "\"problems\"[" + std::to_string(index) + "]")));
  }
  base::readString(object, "characterId");
  return AffectedCharacter(std::move(name), std::move(ownerName), std::move(problems));
}

TableRulesImpact TableRulesImpact::fromJson(const base::Json& object) {
  record_fields::object(object, "A table rules impact");
  const base::Json& list = base::readArray(object, "affected");
  std::vector<AffectedCharacter> affected;
  affected.reserve(list.size());
  for (std::size_t index = 0; index < list.size(); ++index) {
    // The position is named here because the character reader does not know its own index.
    affected.push_back(
        AffectedCharacter::fromJson(base::requireObject(list[index], "\"affected\"[" + std::to_string(index) + "]")));
  }
  return TableRulesImpact(std::move(affected));
}

}  // namespace app
