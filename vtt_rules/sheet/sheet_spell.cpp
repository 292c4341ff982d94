#include "vtt_rules/sheet/sheet_spell.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>

#include "base/ascii_space.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace rules {

namespace {

std::string lowerTrimmedRange(std::string_view text) {
  std::string out(base::trimAsciiSpace(text));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isRangeDigit(char c) { return c >= '0' && c <= '9'; }
// The leading number of a lower-cased range and what follows it after any spaces; none without digits or
// past the range of int.
struct LeadingRangeNumber {
  std::int64_t value;
  std::string_view rest;
};
std::optional<LeadingRangeNumber> leadingRangeNumber(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && isRangeDigit(text[end])) ++end;
  if (end == 0) return std::nullopt;
  int value = 0;
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + end, value);
  if (error != std::errc()) return std::nullopt;
  std::size_t rest = end;
  while (rest < text.size() && base::isAsciiSpace(text[rest])) ++rest;
  return LeadingRangeNumber{value, text.substr(rest)};
}

std::optional<int> rangeFeetOnly(std::string_view lowered) {
  const auto number = leadingRangeNumber(lowered);
  if (!number) return std::nullopt;
  for (const std::string_view unit : {"feet", "foot", "ft"}) {
    if (number->rest.starts_with(unit)) return static_cast<int>(number->value);
  }
  return std::nullopt;
}

const SpellRoll* damagingRoll(const SpellData& spell) {
  const auto& roll = spell.roll();
  if (!roll || roll->kind() == SpellRollKind::healing || roll->kind() == SpellRollKind::tempHp) return nullptr;
  return &*roll;
}

std::string joinedDamageLabels(const std::vector<DamageType>& types) {
  std::string text;
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i > 0) text += " or ";
    text += label(types[i]);
  }
  return text;
}

}  // namespace

std::optional<int> rangeInFeet(std::string_view text) {
  const std::string lowered = lowerTrimmedRange(text);
  if (lowered.starts_with("self") || lowered == "touch") return 0;
  if (const auto feet = rangeFeetOnly(lowered)) return feet;
  const auto number = leadingRangeNumber(lowered);
  if (number && number->rest.starts_with("mile")) {
    const std::int64_t feet = number->value * 5280;
    if (feet <= std::numeric_limits<int>::max()) return static_cast<int>(feet);
  }
  return std::nullopt;
}

std::optional<int> SheetSpell::level() const {
  const SpellData* spell = data();
  return spell ? std::optional<int>(spell->level()) : std::nullopt;
}

std::optional<std::string> SheetSpell::range() const {
  const SpellData* spell = data();
  if (!spell) return std::nullopt;
  const std::string& text = spell->range();
  std::int64_t sum = 0;
  for (const SheetSpellBonus& bonus : bonuses) {
    if (bonus.kind == SpellBonusKind::range) sum += bonus.amount;
  }
  const auto feet = rangeInFeet(text);
  if (sum == 0 || !feet || *feet == 0) return text;
  if (const auto plain = rangeFeetOnly(lowerTrimmedRange(text))) {
    const auto digits = std::find_if(text.begin(), text.end(), isRangeDigit);
    const auto digitsEnd = std::find_if_not(digits, text.end(), isRangeDigit);
    return std::string(text.begin(), digits) + std::to_string(*plain + sum) + std::string(digitsEnd, text.end());
  }
  return text + " + " + std::to_string(sum) + " ft";
}

std::optional<SheetSpellcasting> casterFor(std::string_view source, std::span<const SheetSpellcasting> casters,
                                           std::span<const SheetClass> classes) {
  for (const SheetSpellcasting& caster : casters) {
    if (caster.name == source) return caster;
  }
  const auto sheetClass = std::find_if(classes.begin(), classes.end(), [source](const SheetClass& candidate) {
    return candidate.entry.name() == source || (candidate.subclass && candidate.subclass->name() == source);
  });
  if (sheetClass == classes.end()) return std::nullopt;
  for (const SheetSpellcasting& caster : casters) {
    if (caster.sourceId == sheetClass->entry.id()) return caster;
  }
  return std::nullopt;
}

bool damages(const SpellData& spell) {
  const SpellRoll* roll = damagingRoll(spell);
  return roll && !roll->damage().empty();
}

std::set<DamageType> damageTypes(const SpellData& spell) {
  std::set<DamageType> types;
  const SpellRoll* roll = damagingRoll(spell);
  if (!roll) return types;
  const auto add = [&types](const std::vector<DamagePart>& parts) {
    for (const DamagePart& part : parts) {
      if (part.damageType()) types.insert(*part.damageType());
    }
  };
  add(roll->damage());
  for (const SpellScaling& step : roll->scaling()) add(step.damage());
  return types;
}

bool fits(const SpellFilter& filter, const SpellData& spell, const std::optional<std::string>& listKey) {
  if (!filter.classes().empty() &&
      (!listKey || std::find(filter.classes().begin(), filter.classes().end(), *listKey) == filter.classes().end())) {
    return false;
  }
  if (filter.levels() == SpellLevels::cantrips && spell.level() != 0) return false;
  if (filter.levels() == SpellLevels::slotted && spell.level() <= 0) return false;
  if (filter.school() && *filter.school() != spell.school()) return false;
  if (filter.damaging() && !damages(spell)) return false;
  if (!filter.damageTypes().empty()) {
    const std::set<DamageType> dealt = damageTypes(spell);
    if (std::none_of(filter.damageTypes().begin(), filter.damageTypes().end(),
                     [&dealt](DamageType type) { return dealt.contains(type); })) {
      return false;
    }
  }
  if (filter.minRange() && *filter.minRange() > rangeInFeet(spell.range()).value_or(0)) return false;
  return true;
}

std::vector<SheetSpellBonus> spellBonuses(const SheetSpell& spell, const std::optional<std::string>& listKey,
                                          std::span<const AppliedSpellBonus> bonuses, const ContextOf& contextOf) {
  std::vector<SheetSpellBonus> result;
  const SpellData* data = spell.data();
  if (!data) return result;
  const auto& roll = data->roll();
  const bool healingRoll = roll && roll->kind() == SpellRollKind::healing;
  const bool leveled = data->level() > 0;
  for (const AppliedSpellBonus& applied : bonuses) {
    const SpellBonusEffect& effect = applied.effect;
    const AmountContext context = contextOf(applied.context);
    if (context.level() < effect.fromLevel().value_or(1)) continue;
    if (effect.choose() && std::find(applied.picks.begin(), applied.picks.end(), spell.key) == applied.picks.end()) {
      continue;
    }
    if (!fits(effect.spells(), *data, listKey)) continue;
    const auto make = [&](SpellBonusKind kind, const std::optional<Amount>& amount, bool plusSlot) {
      SheetSpellBonus bonus{.source = applied.name, .kind = kind, .plusSlot = plusSlot};
      if (amount) {
        bonus.amount = amount->valueIn(context).value_or(0);
        if (const auto* modifier = amount->as<AbilityModifierAmount>()) bonus.ability = modifier->ability();
      }
      if (kind == SpellBonusKind::damage) bonus.damageTypes = effect.spells().damageTypes();
      result.push_back(std::move(bonus));
    };
    const SpellRoll* damaging = damagingRoll(*data);
    if (effect.damage() && damaging && !damaging->damage().empty())
      make(SpellBonusKind::damage, effect.damage(), false);
    if (healingRoll && (effect.healing() || effect.healingPlusSlot())) {
      if (leveled) {
        make(SpellBonusKind::healing, effect.healing(), effect.healingPlusSlot());
      } else if (!effect.healingPlusSlot()) {
        make(SpellBonusKind::healing, effect.healing(), false);
      }
    }
    if (healingRoll && effect.maxHealingDice()) make(SpellBonusKind::maxHealingDice, std::nullopt, false);
    if (effect.selfHealing() && healingRoll && leveled) make(SpellBonusKind::selfHealing, effect.selfHealing(), true);
    if (effect.range() && rangeInFeet(data->range()).value_or(0) > 0)
      make(SpellBonusKind::range, effect.range(), false);
    if (effect.note()) {
      const std::string trimmed(base::trimAsciiSpace(*effect.note()));
      if (!trimmed.empty()) {
        result.push_back(SheetSpellBonus{.source = applied.name, .kind = SpellBonusKind::note, .note = trimmed});
      }
    }
  }
  return result;
}

std::string SheetSpellBonus::line(std::optional<int> slotLevel) const {
  const int a = amount;
  const int s = plusSlot && slotLevel ? *slotLevel : 0;
  std::string suffix;
  if (ability) {
    suffix = " (" + std::string(label(*ability)) + ")";
  } else if (plusSlot && slotLevel) {
    suffix = " (" + std::to_string(a) + " + slot level)";
  }
  std::string text;
  switch (kind) {
    case SpellBonusKind::damage:
      text = signedText(a) + suffix + " to" +
             (damageTypes.empty() ? " damage" : " " + joinedDamageLabels(damageTypes) + " damage");
      break;
    case SpellBonusKind::healing:
      text = plusSlot && !slotLevel ? signedText(a) + " + slot level healing" : signedText(a + s) + " healing" + suffix;
      break;
    case SpellBonusKind::maxHealingDice:
      text = "healing dice at their maximum";
      break;
    case SpellBonusKind::selfHealing:
      text = slotLevel ? "you regain " + std::to_string(a + s) : "you regain " + std::to_string(a) + " + slot level";
      break;
    case SpellBonusKind::range:
      text = signedText(a) + " ft range";
      break;
    case SpellBonusKind::note:
      text = sentence(note.value_or(""));
      break;
  }
  std::string out = source + ": " + text;
  if (!out.ends_with('.')) out += '.';
  return out;
}

}  // namespace rules
