#pragma once
// The class table as the content editors change it in place: the ordered column maps under a class's or
// subclass's "table", each {"name", "values"} with one text per level (index 0 for level 1, exactly 20 as the
// editors write them, "—" before the column starts). Columns the spellcasting settings own are wizard
// columns; every other column is a counter that the features' modifiers can use, through a column amount
// {"type": "column", "column": <name>} or a "diceColumn" naming it.
//
// Data edited as JSON may hold any shape: a `table` that is not a list, a column without `values` and a name
// that is not text read as absent, and nothing here throws.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace rules {

inline constexpr int kClassTableLevels = 20;
// The cell of a level before the column starts.
inline constexpr std::string_view kNoValue = "\u2014";

// The list under "table", stored first as an empty list when there is none (or it is not a list).
base::Json& table(base::Json& data);
// The first column named `name`; null when there is none. Valid until the data changes.
base::Json* column(base::Json& data, std::string_view name);
const base::Json* column(const base::Json& data, std::string_view name);
// Replaces the first such column's values, else appends a new column at the end.
void setColumn(base::Json& data, std::string_view name, const std::vector<std::string>& values);
// Removes every column of that name; a map without a table stays as it is.
void removeColumn(base::Json& data, std::string_view name);
// Renames the first column named `from`, and every reference to it inside "features". Does not check for a
// clash.
void renameColumn(base::Json& data, std::string_view from, std::string_view to);

// Exactly 20 texts: the values, cut after the 20th, padded with "—".
std::vector<std::string> columnValues(const base::Json& column);
// "—" without a value, the value when the first and last agree, else "2 → 6".
std::string counterRange(const base::Json& column);
// The columns that are not wizard columns, in table order. Valid until the data changes.
std::vector<const base::Json*> counters(const base::Json& data);
// "Proficiency Bonus", "Cantrips", "Prepared Spells", "Spell Slots", "Slot Level" and "Level <1-9> Slots".
bool isWizardColumn(std::string_view name);
// Each column name referenced inside "features", with the name of the first feature that uses it.
std::map<std::string, std::string> columnsInUse(const base::Json& data);
// The same in order of first use: (column, first feature using it).
std::vector<std::pair<std::string, std::string>> columnsInUseInOrder(const base::Json& data);

}  // namespace rules
