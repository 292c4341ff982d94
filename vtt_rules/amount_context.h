#pragma once
// What an amount is worked out against: the level a feature is applied at, the proficiency bonus, the
// ability scores and, for class and subclass features, the class table. The derivation builds one per
// applied feature.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/table_column.h"

namespace rules {

class AmountContext {
 public:
  using Columns = base::Shared<std::vector<TableColumn>>;

  AmountContext(int level, int proficiencyBonus, AbilityScores scores, std::optional<Columns> columns = std::nullopt);

  int level() const { return _level; }
  int proficiencyBonus() const { return _proficiencyBonus; }
  const AbilityScores& scores() const { return _scores; }
  const std::optional<Columns>& columns() const { return _columns; }

  int abilityModifier(Ability ability) const { return _scores.modifier(ability); }
  // The first column named exactly `name`, or none (also when the context has no class table).
  const TableColumn* findColumn(std::string_view name) const;
  // That column's number at the context's level.
  std::optional<int> column(std::string_view name) const;
  // That column's die at the context's level ("1d6"), for bonuses whose dice follow the class table.
  std::optional<std::string> dice(std::string_view name) const;

  AmountContext withScores(AbilityScores scores) const;

  friend bool operator==(const AmountContext&, const AmountContext&) = default;

 private:
  int _level;
  int _proficiencyBonus;
  AbilityScores _scores;
  std::optional<Columns> _columns;
};

}  // namespace rules
