#include "vtt_rules/amount_context.h"

#include "vtt_rules/dice_text.h"

namespace rules {

AmountContext::AmountContext(int level, int proficiencyBonus, AbilityScores scores, std::optional<Columns> columns)
    : _level(level), _proficiencyBonus(proficiencyBonus), _scores(scores), _columns(std::move(columns)) {}

const TableColumn* AmountContext::findColumn(std::string_view name) const {
  if (!_columns) return nullptr;
  for (const TableColumn& candidate : **_columns) {
    if (candidate.name() == name) return &candidate;
  }
  return nullptr;
}

std::optional<int> AmountContext::column(std::string_view name) const {
  const TableColumn* found = findColumn(name);
  return found ? found->numberAt(_level) : std::nullopt;
}

std::optional<std::string> AmountContext::dice(std::string_view name) const {
  const TableColumn* found = findColumn(name);
  const std::string* cell = found ? found->cellAt(_level) : nullptr;
  return cell ? singleDie(*cell) : std::nullopt;
}

AmountContext AmountContext::withScores(AbilityScores scores) const {
  AmountContext copy = *this;
  copy._scores = scores;
  return copy;
}

}  // namespace rules
