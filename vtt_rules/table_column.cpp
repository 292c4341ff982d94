/*
 * Reads a class table column and looks up its cells by level. Number lookup goes through the cell
 * lookup, so both share one range check and a level without a cell has no number.
 */
#include "vtt_rules/table_column.h"

#include <algorithm>

#include "base/json_read.h"
#include "base/saturated_int.h"

namespace rules {

TableColumn::TableColumn(std::string name, std::vector<std::string> values)
    : _name(std::move(name)), _values(std::move(values)) {}

TableColumn TableColumn::fromJson(const base::Json& object) {
  base::requireObject(object, "A table column");
  auto name = base::readString(object, "name");
  return TableColumn(std::move(name), base::readStrings(object, "values"));
}

const std::string* TableColumn::cellAt(int level) const {
  // Levels below 1 are refused before the cast, which would turn a negative level into a huge
  // index.
  if (level < 1 || static_cast<std::size_t>(level) > _values->size()) return nullptr;
  return &(*_values)[static_cast<std::size_t>(level) - 1];
}

std::optional<int> TableColumn::numberAt(int level) const {
  const std::string* cell = cellAt(level);
  if (!cell) return std::nullopt;
  const std::size_t first = cell->find_first_of("0123456789");
  if (first == std::string::npos) return std::nullopt;
  // Only the character directly before the first digit counts as a sign: "x-4y" gives -4, but "-
  // 7" gives 7.
  const bool negative = first > 0 && (*cell)[first - 1] == '-';
  // Long digit runs saturate: past the int range every value reads as its bound.
  constexpr long long cap = 1LL << 40;
  long long value = 0;
  for (std::size_t i = first; i < cell->size() && (*cell)[i] >= '0' && (*cell)[i] <= '9'; ++i) {
    // Capping at every step keeps the product far inside long long however long the run is, yet
    // well above the int range, so the final saturation still sees it as too large.
    value = std::min(value * 10 + ((*cell)[i] - '0'), cap);
  }
  if (negative) value = -value;
  return base::saturatedInt(value);
}

}  // namespace rules
