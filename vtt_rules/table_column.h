#pragma once
// One named column of a class table ("Rages", "Martial Arts"), with one cell per class level from level 1.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/shared.h"

namespace rules {

class TableColumn {
 public:
  // "name" (required string), "values" (list of strings).
  static TableColumn fromJson(const base::Json& object);

  // The heading, matched exactly by every lookup.
  const std::string& name() const { return _name; }
  // One cell per level; the editors write "—" for an empty cell.
  const std::vector<std::string>& values() const { return *_values; }

  // The cell for a class level, or none outside 1 to the number of cells.
  const std::string* cellAt(int level) const;
  // The first integer in the cell ("+2" → 2, "3 (max 5)" → 3, "-1" → −1); none without digits.
  std::optional<int> numberAt(int level) const;

  friend bool operator==(const TableColumn&, const TableColumn&) = default;

 private:
  TableColumn(std::string name, std::vector<std::string> values);

  std::string _name;
  base::Shared<std::vector<std::string>> _values;
};

}  // namespace rules
