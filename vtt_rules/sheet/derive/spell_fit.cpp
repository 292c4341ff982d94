#include "vtt_rules/sheet/derive/spell_fit.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace rules::detail {

namespace {

bool fitDamageRoll(const SpellData& spell) {
  return spell.roll() && spell.roll()->kind() != SpellRollKind::healing &&
         spell.roll()->kind() != SpellRollKind::tempHp;
}

}  // namespace

bool spellDamages(const SpellData& spell) { return fitDamageRoll(spell) && !spell.roll()->damage().empty(); }

std::set<DamageType> spellDamageTypes(const SpellData& spell) {
  std::set<DamageType> types;
  if (!fitDamageRoll(spell)) return types;
  const auto addParts = [&types](const std::vector<DamagePart>& parts) {
    for (const DamagePart& part : parts) {
      if (part.damageType()) types.insert(*part.damageType());
    }
  };
  addParts(spell.roll()->damage());
  for (const SpellScaling& step : spell.roll()->scaling()) addParts(step.damage());
  return types;
}

std::optional<long long> rangeInFeet(std::string_view text) {
  std::string lower;
  for (const char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  const auto first = std::find_if_not(lower.begin(), lower.end(), isSpace);
  const auto last = std::find_if_not(lower.rbegin(), lower.rend(), isSpace).base();
  const std::string trimmed = first < last ? std::string(first, last) : std::string();
  if (trimmed.starts_with("self") || trimmed == "touch") return 0;

  std::size_t digits = 0;
  while (digits < trimmed.size() && std::isdigit(static_cast<unsigned char>(trimmed[digits]))) ++digits;
  if (digits == 0) return std::nullopt;
  // Past any real range; also keeps the number inside a long long.
  if (digits > 12) return std::nullopt;
  const long long number = std::stoll(trimmed.substr(0, digits));
  std::size_t unit = digits;
  while (unit < trimmed.size() && isSpace(trimmed[unit])) ++unit;
  const std::string_view rest = std::string_view(trimmed).substr(unit);
  if (rest.starts_with("feet") || rest.starts_with("foot") || rest.starts_with("ft")) return number;
  if (rest.starts_with("mile")) return number * 5280;
  return std::nullopt;
}

bool spellFits(const SpellFilter& filter, const SpellData& spell, const std::optional<std::string>& listKey) {
  const auto& classes = filter.classes();
  if (!classes.empty() && (!listKey || std::find(classes.begin(), classes.end(), *listKey) == classes.end())) {
    return false;
  }
  if (filter.levels() == SpellLevels::cantrips && spell.level() != 0) return false;
  if (filter.levels() == SpellLevels::slotted && spell.level() <= 0) return false;
  if (filter.school() && *filter.school() != spell.school()) return false;
  if (filter.damaging() && !spellDamages(spell)) return false;
  if (!filter.damageTypes().empty()) {
    const std::set<DamageType> dealt = spellDamageTypes(spell);
    const auto& wanted = filter.damageTypes();
    if (std::none_of(wanted.begin(), wanted.end(), [&dealt](DamageType type) { return dealt.contains(type); })) {
      return false;
    }
  }
  if (filter.minRange() && *filter.minRange() > rangeInFeet(spell.range()).value_or(0)) return false;
  return true;
}

}  // namespace rules::detail
