/*
 * Turns parsed JSON into the typed class and subclass records and finds a table column by name.
 * Both readers insist on an object, then fill a default-constructed record one field at a time
 * through shared helpers. A helper that throws ends the whole read, so a caller gets either a
 * complete record or an exception.
 */
#include "vtt_rules/class_data.h"

#include <algorithm>

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

ClassData ClassData::fromJson(const Json& data) {
  base::requireObject(data, "Class data");
  // The two required objects first, so a class without them fails before anything else is read.
  const Json& primaryAbility = base::readObject(data, "primaryAbility");
  const Json& skills = base::readObject(data, "skills");
  ClassData result;
  result._description = readText(data, "description");
  // A fraction is cut toward zero: 10.9 gives 10 and -6.5 gives -6. An absent value gives 8.
  result._hitDie = readTruncatedInt(data, "hitDie", 8);
  result._abilities = base::Shared(readWordList(primaryAbility, "abilities", abilityFromJson));
  result._all = readFlag(primaryAbility, "all");
  result._skillCount = readTruncatedInt(skills, "choose");
  result._skillOptions = base::Shared(readWordList(skills, "from", skillFromJson));
  result._savingThrows = base::Shared(readWordList(data, "savingThrows", abilityFromJson));
  result._weapons = base::Shared(base::readStrings(data, "weapons"));
  result._armor = base::Shared(base::readStrings(data, "armor"));
  result._tools = base::Shared(base::readStrings(data, "tools"));
  result._startingEquipment = readText(data, "startingEquipment");
  result._startingPackages = base::Shared(readStartingPackages(data));
  result._spellcasting = readOptionalRecord(data, "spellcasting", Spellcasting::fromJson);
  result._subclassLevel = readTruncatedInt(data, "subclassLevel", 3);
  result._multiclassProficiencies = base::Shared(base::readStrings(data, "multiclassProficiencies"));
  result._table = base::Shared(readObjectList(data, "table", TableColumn::fromJson));
  result._features = base::Shared(readObjectList(data, "features", Feature::fromJson));
  return result;
}

std::optional<TableColumn> ClassData::column(std::string_view name) const {
  const auto it =
      std::find_if(_table->begin(), _table->end(), [name](const TableColumn& column) { return column.name() == name; });
  if (it == _table->end()) return std::nullopt;
  // The column is copied into the result, so the caller holds no pointer into `_table`.
  return *it;
}

// No field is required here, unlike in a class: an empty object gives an empty description, no
// spellcasting and no features.
SubclassData SubclassData::fromJson(const Json& data) {
  base::requireObject(data, "Subclass data");
  SubclassData result;
  result._description = readText(data, "description");
  result._spellcasting = readOptionalRecord(data, "spellcasting", Spellcasting::fromJson);
  result._table = base::Shared(readObjectList(data, "table", TableColumn::fromJson));
  result._features = base::Shared(readObjectList(data, "features", Feature::fromJson));
  return result;
}

}  // namespace rules
