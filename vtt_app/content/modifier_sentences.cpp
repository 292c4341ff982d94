/*
 * Turns a modifier's JSON into one English sentence for its author. describeModifier reads the
 * JSON into an Effect, modifierSentence finds its kind by trying one type after another, and the
 * longer kinds have a builder of their own. Numbers go through describeAmount and lists through
 * joinWords, so both read alike in every sentence built here. Optional endings such as a condition
 * bring their own leading blank or "; " and are empty when absent, so callers append them
 * unconditionally. Nothing is kept between calls.
 */
#include "vtt_app/content/modifier_sentences.h"

#include <QStringList>
#include <exception>

#include "vtt_app/content/effect_sentences.h"
#include "vtt_rules/effect.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace app {

namespace {

// A string_view need not end in a null byte, so the length is passed along.
QString authorText(std::string_view words) {
  return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

template <class E>
QString authorLabel(E value) {
  return authorText(rules::label(value));
}

// Words an enum by way of its JSON text, for the kinds written out that way: "DARKVISION" becomes
// "Darkvision" and "ORIGIN" becomes "Origin".
template <class E>
QString authorEnumLabel(E value) {
  return QString::fromStdString(rules::enumLabel(rules::jsonText(value)));
}

// Makes a readable name from a key alone, without a library lookup: "channel-divinity" gives
// "Channel Divinity".
QString keyName(const std::string& key) { return QString::fromStdString(rules::nameFromKey(key)); }

QString orList(const QStringList& items) { return joinWords(items, QStringLiteral("or")); }
QString andList(const QStringList& items) { return joinWords(items, QStringLiteral("and")); }

template <class E>
QStringList labelsOf(const std::vector<E>& values) {
  QStringList labels;
  for (E value : values) labels << authorLabel(value);
  return labels;
}

// Damage types stand in the middle of a sentence, so their labels are lowered: "fire and cold
// damage".
QStringList lowerDamageTypes(const std::vector<rules::DamageType>& types) {
  QStringList labels;
  for (rules::DamageType type : types) labels << authorLabel(type).toLower();
  return labels;
}

// A blank and the trimmed condition with its first letter lowered ("While raging" → " while raging").
QString whileText(const std::optional<std::string>& condition) {
  if (!condition) return {};
  QString trimmed = QString::fromStdString(*condition).trimmed();
  // A condition of blanks alone counts as none. Without this return the next line would index an
  // empty string.
  if (trimmed.isEmpty()) return {};
  trimmed[0] = trimmed[0].toLower();
  return QLatin1Char(' ') + trimmed;
}

// A state wins over a condition when both are set: state "rage" with condition "x" gives " while
// Rage is on", and the "x" is not shown. With neither, the result is empty.
QString whileOnText(const std::optional<std::string>& state, const std::optional<std::string>& condition) {
  if (state) return QStringLiteral(" while ") + keyName(*state) + QStringLiteral(" is on");
  return whileText(condition);
}

// Only a fixed amount can be counted in words, so 1 gives "1 use" and 3 gives "3 uses". A column
// is named as a counter, and the remaining kinds fall back on describeAmount, as in "uses equal to
// its proficiency bonus".
QString usesText(const rules::Amount& uses) {
  if (const auto* fixed = uses.as<rules::FixedAmount>()) {
    return fixed->value() == 1 ? QStringLiteral("1 use") : QString::number(fixed->value()) + QStringLiteral(" uses");
  }
  if (const auto* column = uses.as<rules::ColumnAmount>()) {
    return QStringLiteral("as many uses as the ") + QString::fromStdString(column->column()) + QStringLiteral(" counter");
  }
  return QStringLiteral("uses equal to ") + describeAmount(uses);
}

// Begins with "; " because it follows the main recharge: "all back on a long rest; 1 back on a
// short rest".
QString shortRestRegainText(const std::optional<rules::Amount>& regain) {
  if (!regain) return {};
  return QStringLiteral("; ") + describeAmount(*regain) + QStringLiteral(" back on a short rest");
}

QString grantText(const rules::SpellGrant& grant, const SpellNames& spellNames) {
  // A spell missing from the map is still shown, under a name made from its key.
  const auto named = spellNames.find(grant.spell());
  QString text = named != spellNames.end() ? QString::fromStdString(named->second) : keyName(grant.spell());
  // Level 1 goes unmentioned, since a grant from the first level on holds no one back; level 3
  // adds " (from level 3)".
  if (grant.level() >= 2) text += QStringLiteral(" (from level ") + QString::number(grant.level()) + QLatin1Char(')');
  return text;
}

// The one noun here that takes its plural in the middle is handled by itself; the others just add
// an "s".
QString pluralNoun(const QString& noun) {
  if (noun == QStringLiteral("kind of armor")) return QStringLiteral("kinds of armor");
  return noun + QLatin1Char('s');
}

// Words the proficiency in three forms: all listed values, a choice among listed values, or a free
// choice within the category. The items are built first because the first two forms share them.
QString proficiencySentence(const rules::ProficiencyEffect& effect) {
  using rules::ProficiencyCategory;
  QStringList items;
  for (const std::string& value : effect.values()) {
    QString item = QString::fromStdString(value);
    if (effect.category() == ProficiencyCategory::skill) {
      // A value that is no known skill keeps its raw text, so "OTHER" shows as "OTHER" beside
      // "Stealth". Abilities below do the same.
      if (const auto skill = rules::findWord<rules::Skill>(value)) item = authorLabel(*skill);
    } else if (effect.category() == ProficiencyCategory::savingThrow) {
      if (const auto ability = rules::findWord<rules::Ability>(value)) item = authorLabel(*ability);
      item += QStringLiteral(" saving throws");
    }
    items << item;
  }
  QString noun;
  switch (effect.category()) {
    case ProficiencyCategory::skill: noun = QStringLiteral("skill"); break;
    case ProficiencyCategory::savingThrow: noun = QStringLiteral("saving throw"); break;
    case ProficiencyCategory::armor: noun = QStringLiteral("kind of armor"); break;
    case ProficiencyCategory::weapon: noun = QStringLiteral("weapon"); break;
    case ProficiencyCategory::tool: noun = QStringLiteral("tool"); break;
    case ProficiencyCategory::language: noun = QStringLiteral("language"); break;
  }
  // Without a number to choose, the character gets each listed value, so the list is joined with
  // "and". An empty list means the author has not filled it in.
  if (!effect.choose()) {
    if (items.isEmpty()) return QStringLiteral("Proficiency: none yet");
    if (effect.category() == ProficiencyCategory::language) return QStringLiteral("You know ") + andList(items);
    return QStringLiteral("Proficiency in ") + andList(items);
  }
  const int choose = *effect.choose();
  // Only the free choice at the end uses the noun: 1 gives "1 tool", 2 gives "2 weapons".
  if (choose != 1) noun = pluralNoun(noun);
  // The list is appended after arg() has run, so a "%1" inside an authored value would stay as
  // text.
  if (!items.isEmpty()) return QStringLiteral("Proficiency in %1 of ").arg(choose) + orList(items);
  return QStringLiteral("Proficiency in %1 %2 of your choice").arg(choose).arg(noun);
}

// Collects whichever of attack, damage and dice are set, then joins them, so the commas and the
// "and" come out right for one, two or three parts: "+1 to hit, +1 damage and +1d6 fire damage".
QString weaponBonusSentence(const rules::WeaponBonusEffect& effect) {
  QStringList parts;
  if (effect.attack()) parts << QLatin1Char('+') + describeAmount(*effect.attack()) + QStringLiteral(" to hit");
  if (effect.damage()) parts << QLatin1Char('+') + describeAmount(*effect.damage()) + QStringLiteral(" damage");
  // Fixed dice win over a counter when both are set. The counter's text ends in "in" because
  // describeExtraDice goes on with the damage: "+the Sneak Attack counter in damage dice".
  if (effect.dice() || effect.diceColumn()) {
    const QString dice = effect.dice() ? QString::fromStdString(*effect.dice())
                                       : QStringLiteral("the ") + QString::fromStdString(*effect.diceColumn()) +
                                             QStringLiteral(" counter in");
    parts << describeExtraDice(dice, effect.damageTypes(), effect.diceAt());
  }
  QString sentence = andList(parts) + QStringLiteral(" with ") + authorLabel(effect.weapons());
  if (effect.ability()) sentence += QStringLiteral(" made with ") + authorLabel(*effect.ability());
  return sentence + whileOnText(effect.whileState(), effect.condition());
}

QString speedSentence(const rules::SpeedEffect& effect) {
  // Walking is the plain "Speed"; other movements are named first, as in "Climb speed".
  QString sentence = effect.movement() == rules::Movement::walk
                         ? QStringLiteral("Speed")
                         : authorEnumLabel(effect.movement()) + QStringLiteral(" speed");
  sentence += QLatin1Char(' ');
  // The first one set decides: a fixed value, then a bonus, then equality with the walking speed.
  // A value of 30 therefore hides a bonus of 10.
  if (effect.value()) {
    sentence += QStringLiteral("of ") + QString::number(*effect.value()) + QStringLiteral(" feet");
  } else if (effect.bonus()) {
    sentence += QLatin1Char('+') + describeAmount(*effect.bonus()) + QStringLiteral(" feet");
  } else if (effect.equalToWalk()) {
    sentence += QStringLiteral("equal to its walking speed");
  }
  return sentence + whileText(effect.condition());
}

// An empty list of abilities means the points may go to whichever scores the player likes, so the
// general words replace the list.
QString abilityScoresSentence(const rules::AbilityScoresEffect& effect) {
  QString sentence = QStringLiteral("+%1 to ").arg(effect.points());
  sentence += effect.from().empty() ? QStringLiteral("ability scores") : orList(labelsOf(effect.from()));
  // The cap per ability is only worth saying when it is lower than the points: 2 points with a cap
  // of 1 add ", at most 1 to one", while a cap of 2 adds nothing.
  if (effect.maxPerAbility() < effect.points()) sentence += QStringLiteral(", at most %1 to one").arg(effect.maxPerAbility());
  return sentence + QStringLiteral(", up to %1").arg(effect.limit());
}

// Each ability adds its own modifier to the base: base 10 with DEX and CON reads "AC 10 + its
// Dexterity modifier + its Constitution modifier".
QString armorClassSentence(const rules::ArmorClassEffect& effect) {
  QString sentence = QStringLiteral("AC ") + QString::number(effect.base());
  for (rules::Ability ability : effect.abilities()) {
    sentence += QStringLiteral(" + its ") + authorLabel(ability) + QStringLiteral(" modifier");
  }
  if (effect.shieldAllowed()) sentence += QStringLiteral(", and a Shield still adds");
  return sentence + whileText(effect.condition());
}

// as() gives a null pointer unless the effect is of that kind, so the first match returns. A new
// kind of effect needs a branch here, or it reaches the empty text at the end.
QString modifierSentence(const rules::Effect& effect, const SpellNames& spellNames) {
  if (const auto* unknown = effect.as<rules::UnknownEffect>()) {
    return QStringLiteral("A modifier this app doesn't know (") + QString::fromStdString(unknown->type()) +
           QLatin1Char(')');
  }
  // describeAmount is handed over as the wording for numbers, so a shared builder still says "its
  // level" to the author.
  if (const auto* bonus = effect.as<rules::SpellBonusEffect>()) return describeSpellBonus(*bonus, describeAmount);
  if (const auto* martial = effect.as<rules::MartialArtsEffect>()) {
    return martialArtsText(martial->abilities(), martial->diceColumn(), martial->weapons());
  }
  if (const auto* feat = effect.as<rules::FeatEffect>()) {
    QStringList labels;
    for (rules::FeatCategory category : feat->categories()) labels << authorEnumLabel(category);
    if (labels.isEmpty()) return QStringLiteral("A feat to pick");
    return QStringLiteral("A feat to pick: ") + orList(labels);
  }
  if (const auto* weapon = effect.as<rules::WeaponBonusEffect>()) return weaponBonusSentence(*weapon);
  if (const auto* attack = effect.as<rules::AttackEffect>()) {
    return QString::fromStdString(attack->name()) + QStringLiteral(": ") + QString::fromStdString(attack->damage()) +
           QLatin1Char(' ') + authorLabel(attack->damageType()).toLower() + QStringLiteral(" damage, using ") +
           orList(labelsOf(attack->abilities()));
  }
  if (const auto* initiative = effect.as<rules::InitiativeEffect>()) {
    return QLatin1Char('+') + describeAmount(initiative->bonus()) + QStringLiteral(" to initiative");
  }
  if (const auto* scores = effect.as<rules::AbilityScoresEffect>()) return abilityScoresSentence(*scores);
  if (const auto* spells = effect.as<rules::SpellsEffect>()) {
    if (spells->spells().empty()) return QStringLiteral("Spells always prepared: none yet");
    QStringList grants;
    for (const rules::SpellGrant& grant : spells->spells()) grants << grantText(grant, spellNames);
    return QStringLiteral("Always prepared: ") + grants.join(QStringLiteral(", "));
  }
  if (const auto* resistance = effect.as<rules::ResistanceEffect>()) {
    return QStringLiteral("Resistance to ") + andList(lowerDamageTypes(resistance->damageTypes())) +
           QStringLiteral(" damage") + whileOnText(resistance->whileState(), resistance->condition());
  }
  if (const auto* hitPoints = effect.as<rules::HitPointsEffect>()) {
    return QLatin1Char('+') + describeAmount(hitPoints->bonus()) + QStringLiteral(" hit points");
  }
  if (const auto* acBonus = effect.as<rules::ArmorClassBonusEffect>()) {
    return QStringLiteral("+%1 to AC").arg(acBonus->bonus()) + whileOnText(acBonus->whileState(), acBonus->condition());
  }
  if (const auto* armor = effect.as<rules::ArmorClassEffect>()) return armorClassSentence(*armor);
  if (const auto* speed = effect.as<rules::SpeedEffect>()) return speedSentence(*speed);
  if (const auto* sense = effect.as<rules::SenseEffect>()) {
    return authorEnumLabel(sense->sense()) + QLatin1Char(' ') + QString::number(sense->range()) + QStringLiteral(" feet");
  }
  if (const auto* expertise = effect.as<rules::ExpertiseEffect>()) {
    QString sentence = QStringLiteral("Expertise in ") + describeAmount(expertise->choose()) + QLatin1Char(' ');
    // With no list the sentence is already complete, since orList of nothing adds nothing:
    // "Expertise in 2 skills it is proficient in". With one it goes on as "2 of Stealth or
    // Perception".
    sentence += expertise->from().empty() ? QStringLiteral("skills it is proficient in") : QStringLiteral("of ");
    return sentence + orList(labelsOf(expertise->from()));
  }
  if (const auto* proficiency = effect.as<rules::ProficiencyEffect>()) return proficiencySentence(*proficiency);
  if (const auto* recharge = effect.as<rules::ResourceRechargeEffect>()) {
    return keyName(recharge->resource()) + QStringLiteral(" comes back on a ") + restWord(recharge->recharge());
  }
  if (const auto* resource = effect.as<rules::ResourceEffect>()) {
    return QString::fromStdString(resource->name()) + QStringLiteral(": ") + usesText(resource->uses()) +
           QStringLiteral(", all back on a ") + restWord(resource->recharge()) +
           shortRestRegainText(resource->shortRestRegain());
  }
  if (const auto* edge = effect.as<rules::RollEdgeEffect>()) {
    // This effect is worded from its state alone, so no condition is passed.
    return authorLabel(edge->edge()) + QStringLiteral(" on ") + QString::fromStdString(rules::rollEdgeRolls(*edge)) +
           whileOnText(edge->whileState(), std::nullopt);
  }
  if (const auto* state = effect.as<rules::StateEffect>()) {
    QString sentence = QStringLiteral("A state, ") + QString::fromStdString(state->name()) +
                       QStringLiteral(", the character turns on");
    if (state->startedBy()) sentence += QStringLiteral(" by using ") + keyName(*state->startedBy());
    return sentence;
  }
  if (const auto* wildShape = effect.as<rules::WildShapeEffect>()) {
    QStringList rows;
    for (const rules::WildShapeRow& row : wildShape->table()) rows << beastShapeRow(row);
    return QStringLiteral("Beast forms to learn for Wild Shape: ") + rows.join(QStringLiteral("; "));
  }
  return {};
}

}  // namespace

// Two or more items are split into all but the last, joined by commas, and the last after `word`:
// a, b, c with "or" gives "a, b or c". The size check comes first because front() and back() need
// an item.
QString joinWords(const QStringList& items, const QString& word) {
  if (items.size() < 2) return items.isEmpty() ? QString() : items.front();
  return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QLatin1Char(' ') + word + QLatin1Char(' ') +
         items.back();
}

// Words an amount so that it fits inside a longer sentence, without a full stop or a capital.
// Callers put the "+" or the unit around it.
QString describeAmount(const rules::Amount& amount) {
  if (const auto* fixed = amount.as<rules::FixedAmount>()) return QString::number(fixed->value());
  if (const auto* perLevel = amount.as<rules::PerLevelAmount>()) {
    // A multiplier of 1 is left out: 1 gives "its level", 2 gives "2 × its level".
    if (perLevel->multiplier() == 1) return QStringLiteral("its level");
    return QString::number(perLevel->multiplier()) + QStringLiteral(" × its level");
  }
  if (const auto* modifier = amount.as<rules::AbilityModifierAmount>()) {
    QString text = QStringLiteral("its ") + authorLabel(modifier->ability()) + QStringLiteral(" modifier");
    if (modifier->minimum()) text += QStringLiteral(" (at least ") + QString::number(*modifier->minimum()) + QLatin1Char(')');
    return text;
  }
  if (amount.as<rules::ProficiencyBonusAmount>()) return QStringLiteral("its proficiency bonus");
  if (const auto* byLevel = amount.as<rules::ByLevelAmount>()) {
    const std::vector<int>& values = byLevel->values();
    // Must come before front() and back(), which are undefined on an empty vector.
    if (values.empty()) return QStringLiteral("by level");
    // Only the two ends are compared and shown: 2, 2, 2 gives "2", and 2, 3, 4, 5, 6 gives "2 → 6
    // by level".
    if (values.front() == values.back()) return QString::number(values.front());
    return QString::number(values.front()) + QStringLiteral(" → ") + QString::number(values.back()) +
           QStringLiteral(" by level");
  }
  if (const auto* column = amount.as<rules::ColumnAmount>()) {
    return QStringLiteral("the ") + QString::fromStdString(column->column()) + QStringLiteral(" counter");
  }
  if (const auto* unknown = amount.as<rules::UnknownAmount>()) return QString::fromStdString(unknown->describe());
  return {};
}

QString describeModifier(const base::Json& modifier, const SpellNames& spellNames) {
  // A half-filled modifier lacks fields or holds the wrong JSON types; either reads as unfinished.
  try {
    // The wording runs inside the try as well, so a standard exception thrown while building the
    // sentence also reads as unfinished.
    return modifierSentence(rules::Effect::fromJson(modifier), spellNames);
  } catch (const std::exception&) {
    return QStringLiteral("Not finished yet");
  }
}

}  // namespace app
