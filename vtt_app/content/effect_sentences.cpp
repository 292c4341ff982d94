/*
 * Turns rule effects into the short English sentences shown to the user. `describeEffect` tries
 * the effect as one concrete type after another and returns the sentence of the first match;
 * longer sentences are built by helpers that collect their parts in a list and join them, so
 * missing parts leave no stray separators. Several helpers return text that already starts with
 * its own blank or comma, which lets callers append it without checking whether it is empty.
 * Nothing is stored between calls.
 */
#include "vtt_app/content/effect_sentences.h"

#include <QStringList>

#include "vtt_rules/enum_label.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace app {

namespace {

// The size is passed along because a string_view need not end in a null character.
QString utf8Text(std::string_view words) { return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size())); }

QString amountWords(const rules::Amount& amount) { return QString::fromStdString(amount.describe()); }

// Takes the label the rules keep for the value, while `enumLabelOf` derives one from the value's
// JSON word. The two are not interchangeable: each caller picks the one that fits its enum.
template <class E>
QString labelOf(E value) {
  return utf8Text(rules::label(value));
}

template <class E>
QString enumLabelOf(E value) {
  return QString::fromStdString(rules::enumLabel(rules::jsonText(value)));
}

// " (<condition>)" after a blank; nothing for an empty or missing condition.
QString whileCondition(const std::optional<std::string>& condition) {
  if (!condition || condition->empty()) return {};
  return QStringLiteral(" (") + QString::fromStdString(*condition) + QLatin1Char(')');
}

// Joins the JSON codes, not the labels, which keeps lists of abilities short. An empty list gives
// an empty text.
QString abilityCodes(const std::vector<rules::Ability>& abilities, const QString& separator) {
  QStringList codes;
  for (rules::Ability ability : abilities) codes << utf8Text(rules::jsonText(ability));
  return codes.join(separator);
}

// The first one set wins: a fixed value, then a bonus, then the walking speed. The value is tested
// for presence, so a fixed speed of 0 still shows as "0 ft.". With none of them set the text is
// empty.
QString speedText(const rules::SpeedEffect& effect) {
  if (effect.value()) return QString::number(*effect.value()) + QStringLiteral(" ft.");
  if (effect.bonus()) return QLatin1Char('+') + amountWords(*effect.bonus()) + QStringLiteral(" ft.");
  if (effect.equalToWalk()) return QStringLiteral("equal to walking");
  return {};
}

// The values are plain words. Only skills and saving throws are looked up for their labels; a word
// the lookup does not know, and any value of another category, is shown as it is stored.
QString proficiencyText(const rules::ProficiencyEffect& effect) {
  QStringList values;
  for (const std::string& value : effect.values()) {
    QString shown = QString::fromStdString(value);
    if (effect.category() == rules::ProficiencyCategory::skill) {
      if (const auto skill = rules::findWord<rules::Skill>(value)) shown = labelOf(*skill);
    } else if (effect.category() == rules::ProficiencyCategory::savingThrow) {
      if (const auto ability = rules::findWord<rules::Ability>(value)) shown = labelOf(*ability);
    }
    values << shown;
  }
  const QString list = values.join(QStringLiteral(", "));
  // Without a choice the values are simply listed. With a choice of 2 among a and b the text is
  // "choose 2 of a, b", and with no values just "choose 2".
  if (!effect.choose()) return list;
  QString chosen = QStringLiteral("choose ") + QString::number(*effect.choose());
  if (!values.isEmpty()) chosen += QStringLiteral(" of ") + list;
  return chosen;
}

// Starts with its own comma because it continues the sentence about a resource's uses.
QString shortRestText(const std::optional<rules::Amount>& regain) {
  if (!regain) return {};
  return QStringLiteral(", ") + amountWords(*regain) + QStringLiteral(" on a short rest");
}

QString spellGrantText(const rules::SpellGrant& grant) {
  QString shown = QString::fromStdString(grant.spell());
  // Level 1 or lower adds nothing; a grant at level 3 is followed by " (level 3)".
  if (grant.level() >= 2) shown += QStringLiteral(" (level ") + QString::number(grant.level()) + QLatin1Char(')');
  return shown;
}

QString featCategories(const std::vector<rules::FeatCategory>& categories) {
  QStringList labels;
  for (rules::FeatCategory category : categories) labels << enumLabelOf(category);
  return labels.join(QStringLiteral(" or "));
}

// Collects what is added to hit, to damage and as dice, then says which weapons, which ability and
// under which condition.
QString weaponBonusText(const rules::WeaponBonusEffect& effect) {
  QStringList parts;
  if (effect.attack()) parts << QLatin1Char('+') + amountWords(*effect.attack()) + QStringLiteral(" to hit");
  if (effect.damage()) parts << QLatin1Char('+') + amountWords(*effect.damage()) + QStringLiteral(" damage");
  if (effect.dice() || effect.diceColumn()) {
    // Fixed dice win over a column when both are set. The column's text ends in " in" on purpose:
    // `describeExtraDice` looks for that ending, so a column named X becomes "+the X column in
    // damage dice". Changing the ending here means changing the test there.
    const QString dice = effect.dice() ? QString::fromStdString(*effect.dice())
                                       : QStringLiteral("the ") + QString::fromStdString(*effect.diceColumn()) +
                                             QStringLiteral(" column in");
    parts << describeExtraDice(dice, effect.damageTypes(), effect.diceAt());
  }
  QString sentence = parts.join(QStringLiteral(", ")) + QStringLiteral(" with ") + labelOf(effect.weapons());
  if (effect.ability()) sentence += QStringLiteral(" using ") + labelOf(*effect.ability());
  return sentence + whileCondition(effect.condition());
}

// Which spells a spell bonus reaches.
QString bonusSpellsText(const rules::SpellBonusEffect& effect) {
  const rules::SpellFilter& filter = effect.spells();
  // Only a choice of exactly one spell is singular. Without a choice the optional is empty, which
  // does not equal 1, so the plural is used.
  const bool plural = effect.choose() != 1;
  QStringList noun;
  // An empty list of classes sets no limit and adds no word. Several are joined by "or", and the
  // stored keys are turned into names first.
  if (!filter.classes().empty()) {
    QStringList names;
    for (const std::string& key : filter.classes()) names << QString::fromStdString(rules::nameFromKey(key));
    noun << names.join(QStringLiteral(" or "));
  }
  if (filter.school()) noun << labelOf(*filter.school());
  if (filter.levels() == rules::SpellLevels::cantrips) {
    noun << (plural ? QStringLiteral("cantrips") : QStringLiteral("cantrip"));
  } else if (filter.levels() == rules::SpellLevels::slotted) {
    noun << (plural ? QStringLiteral("leveled spells") : QStringLiteral("leveled spell"));
  } else {
    noun << (plural ? QStringLiteral("spells") : QStringLiteral("spell"));
  }
  QStringList qualifier;
  const QString verb = plural ? QStringLiteral("deal") : QStringLiteral("deals");
  // Named damage types come before the general damaging flag, since their phrase already says that
  // the spell deals damage.
  if (!filter.damageTypes().empty()) {
    QStringList types;
    for (rules::DamageType type : filter.damageTypes()) types << labelOf(type);
    qualifier << QStringLiteral("that ") + verb + QLatin1Char(' ') + types.join(QStringLiteral(" or ")) +
                     QStringLiteral(" damage");
  } else if (filter.damaging()) {
    qualifier << QStringLiteral("that ") + verb + QStringLiteral(" damage");
  }
  if (filter.minRange()) {
    qualifier << QStringLiteral("with a range of ") + QString::number(*filter.minRange()) + QStringLiteral(" ft or more");
  }
  // The tail carries its own leading blank, so both sentences below can append it even when it is
  // empty.
  const QString tail = qualifier.isEmpty() ? QString() : QLatin1Char(' ') + qualifier.join(QLatin1Char(' '));
  // An empty filter reads "on every spell" only when nothing is picked; a choice of 2 with an
  // empty filter reads "on 2 picked spells". A choice of 1 among damaging cantrips gives "on 1
  // picked cantrip that deals damage".
  if (!effect.choose()) {
    if (filter.isEmpty()) return QStringLiteral("on every spell");
    return QStringLiteral("on ") + noun.join(QLatin1Char(' ')) + tail;
  }
  return QStringLiteral("on ") + QString::number(*effect.choose()) + QStringLiteral(" picked ") +
         noun.join(QLatin1Char(' ')) + tail;
}

// Whether the column's name already ends with the word "die" or "dice".
bool namesADie(const QString& column) {
  // The comparison ignores case, so "Die" and "die" count alike.
  const QString lower = column.toLower();
  for (const QString& word : {QStringLiteral("die"), QStringLiteral("dice")}) {
    if (!lower.endsWith(word)) continue;
    // Index of the character before the word, or -1 when the word is the whole name. "Martial Arts
    // Die" has 16 characters, so 16 - 3 - 1 = 12 is the blank and the name counts; in "melodie"
    // index 3 is the letter "o", so it does not.
    const qsizetype before = lower.size() - word.size() - 1;
    if (before < 0 || !lower.at(before).isLetterOrNumber()) return true;
  }
  return false;
}

}  // namespace

QString restWord(rules::Rest rest) {
  // Anything other than a short rest is worded as a long one, so a further kind of rest would need
  // its own case here.
  return rest == rules::Rest::shortRest ? QStringLiteral("short rest") : QStringLiteral("long rest");
}

// Builds "+<dice> <types> damage" from a list of words, so missing types leave no double blank.
// With "1d6", a type labelled "Fire" and level 11 it gives "+1d6 fire damage (twice the dice from
// level 11)".
QString describeExtraDice(const QString& dice, const std::vector<rules::DamageType>& damageTypes,
                          std::optional<int> diceAt) {
  QStringList words{QLatin1Char('+') + dice};
  if (!damageTypes.empty()) {
    QStringList types;
    for (rules::DamageType type : damageTypes) types << labelOf(type).toLower();
    words << types.join(QStringLiteral(" or "));
  }
  // Dice that end in " in" come from a column, as `weaponBonusText` words them, and need "damage
  // dice" to finish the phrase.
  words << (dice.endsWith(QStringLiteral(" in")) ? QStringLiteral("damage dice") : QStringLiteral("damage"));
  if (diceAt) words << QStringLiteral("(twice the dice from level ") + QString::number(*diceAt) + QLatin1Char(')');
  return words.join(QLatin1Char(' '));
}

// First lists what is added, in a fixed order, then which spells it reaches and from which level.
// The caller supplies the wording of amounts, so the same sentence can show a formula or something
// else; `describeEffect` passes `amountWords`.
QString describeSpellBonus(const rules::SpellBonusEffect& effect, const AmountText& amountText) {
  QStringList added;
  if (effect.damage()) added << QLatin1Char('+') + amountText(*effect.damage()) + QStringLiteral(" to damage");
  // The amount and the slot level share one phrase: an amount worded "2" together with the slot
  // level gives "+2 + the slot level healing", and the slot level alone "+the slot level healing".
  if (effect.healing() || effect.healingPlusSlot()) {
    QStringList healing;
    if (effect.healing()) healing << amountText(*effect.healing());
    if (effect.healingPlusSlot()) healing << QStringLiteral("the slot level");
    added << QLatin1Char('+') + healing.join(QStringLiteral(" + ")) + QStringLiteral(" healing");
  }
  if (effect.maxHealingDice()) added << QStringLiteral("healing dice at their maximum");
  if (effect.selfHealing()) {
    // The slot level is part of this sentence whatever the amount is; no flag switches it off as
    // `healingPlusSlot` does above.
    added << QStringLiteral("the caster regains ") + amountText(*effect.selfHealing()) + QStringLiteral(" + the slot level");
  }
  if (effect.range()) added << QLatin1Char('+') + amountText(*effect.range()) + QStringLiteral(" ft range");
  if (effect.note()) {
    // Trimmed before the test, so a note of nothing but blanks counts as no note and adds no empty
    // quotes.
    const QString note = QString::fromStdString(*effect.note()).trimmed();
    if (!note.isEmpty()) added << QLatin1Char('"') + note + QLatin1Char('"');
  }
  // The spells are named even when nothing is added yet: with an empty filter the text is "Nothing
  // yet, on every spell".
  QString sentence = added.isEmpty() ? QStringLiteral("Nothing yet") : added.join(QStringLiteral(", "));
  sentence += QStringLiteral(", ") + bonusSpellsText(effect);
  if (effect.fromLevel()) sentence += QStringLiteral(", from level ") + QString::number(*effect.fromLevel());
  return sentence;
}

// Level 4 with 6 forms, a limit of "1/2" and no flying gives "level 4, 6 forms up to CR 1/2, no
// fly". Only a count of exactly 1 drops the plural "s".
QString beastShapeRow(const rules::WildShapeRow& row) {
  return QStringLiteral("level %1, %2 form%3 up to CR %4, %5")
      .arg(row.level())
      .arg(row.known())
      .arg(row.known() == 1 ? QString() : QStringLiteral("s"), QString::fromStdString(row.maxCr()),
           row.fly() ? QStringLiteral("flying allowed") : QStringLiteral("no fly"));
}

// Takes the separate pieces and not an effect, so it also words a combination that is still being
// filled in.
QString martialArtsText(const std::vector<rules::Ability>& abilities, const std::optional<std::string>& diceColumn,
                        rules::MartialArtsWeapons weapons) {
  QStringList parts;
  if (!abilities.empty()) parts << abilityCodes(abilities, QStringLiteral(" or "));
  if (diceColumn) {
    const QString column = QString::fromStdString(*diceColumn);
    // The word "die" is added only when the column does not end in it: "Martial Arts Die" stays as
    // it is, while a column named X becomes "the X die".
    parts << QStringLiteral("the ") + column + (namesADie(column) ? QString() : QStringLiteral(" die"));
  }
  // With neither an ability nor a column there is nothing to say, so the text tells the user what
  // to pick; the weapons alone do not make a sentence.
  if (parts.isEmpty()) return QStringLiteral("Not finished yet: pick an ability or a counter");
  return QStringLiteral("Use ") + parts.join(QStringLiteral(" and ")) + QStringLiteral(" with ") + labelOf(weapons) +
         QStringLiteral(" while unarmored");
}

// Each branch returns, so an effect gets exactly one sentence. A new effect type needs a branch
// here, or it falls through to the empty text at the end.
QString describeEffect(const rules::Effect& effect) {
  if (const auto* initiative = effect.as<rules::InitiativeEffect>()) {
    return QStringLiteral("Initiative +") + amountWords(initiative->bonus());
  }
  if (const auto* scores = effect.as<rules::AbilityScoresEffect>()) {
    // 2 points, at most 2 to one and a limit of 20 give "+2 to ability scores (at most 2 to one,
    // up to 20)". The abilities follow after a colon only when the effect names some.
    QString sentence = QStringLiteral("+%1 to ability scores (at most %2 to one, up to %3)")
                           .arg(scores->points())
                           .arg(scores->maxPerAbility())
                           .arg(scores->limit());
    if (!scores->from().empty()) sentence += QStringLiteral(": ") + abilityCodes(scores->from(), QStringLiteral(" or "));
    return sentence;
  }
  if (const auto* spells = effect.as<rules::SpellsEffect>()) {
    QStringList grants;
    for (const rules::SpellGrant& grant : spells->spells()) grants << spellGrantText(grant);
    return QStringLiteral("Spells: ") + grants.join(QStringLiteral(", "));
  }
  if (const auto* resistance = effect.as<rules::ResistanceEffect>()) {
    QStringList labels;
    for (rules::DamageType type : resistance->damageTypes()) labels << labelOf(type);
    return QStringLiteral("Resistance to ") + labels.join(QStringLiteral(", ")) + whileCondition(resistance->condition());
  }
  if (const auto* hitPoints = effect.as<rules::HitPointsEffect>()) {
    return QStringLiteral("Hit point maximum +") + amountWords(hitPoints->bonus());
  }
  if (const auto* bonus = effect.as<rules::ArmorClassBonusEffect>()) {
    return QStringLiteral("+%1 Armor Class").arg(bonus->bonus()) + whileCondition(bonus->condition());
  }
  if (const auto* armor = effect.as<rules::ArmorClassEffect>()) {
    // The abilities are appended one by one as a sum: base 13 and an ability whose code is DEX
    // give "Armor Class 13 + DEX". The remark about the Shield comes before the condition, each in
    // its own brackets.
    QString sentence = QStringLiteral("Armor Class ") + QString::number(armor->base());
    for (rules::Ability ability : armor->abilities()) sentence += QStringLiteral(" + ") + utf8Text(rules::jsonText(ability));
    if (armor->shieldAllowed()) sentence += QStringLiteral(" (a Shield still adds)");
    return sentence + whileCondition(armor->condition());
  }
  if (const auto* speed = effect.as<rules::SpeedEffect>()) {
    return enumLabelOf(speed->movement()) + QStringLiteral(" speed ") + speedText(*speed) + whileCondition(speed->condition());
  }
  if (const auto* sense = effect.as<rules::SenseEffect>()) {
    return enumLabelOf(sense->sense()) + QLatin1Char(' ') + QString::number(sense->range()) + QStringLiteral(" ft.");
  }
  if (const auto* expertise = effect.as<rules::ExpertiseEffect>()) {
    QString sentence = QStringLiteral("Expertise in ") + amountWords(expertise->choose()) + QLatin1Char(' ');
    // Without a list the choice is among the skills the character is proficient in: an amount
    // worded "2" gives "Expertise in 2 proficient skills". With a list the skills are named after
    // "of".
    if (expertise->from().empty()) return sentence + QStringLiteral("proficient skills");
    QStringList skills;
    for (rules::Skill skill : expertise->from()) skills << labelOf(skill);
    return sentence + QStringLiteral("of ") + skills.join(QStringLiteral(", "));
  }
  if (const auto* proficiency = effect.as<rules::ProficiencyEffect>()) {
    return enumLabelOf(proficiency->category()) + QStringLiteral(" proficiency: ") + proficiencyText(*proficiency);
  }
  if (const auto* recharge = effect.as<rules::ResourceRechargeEffect>()) {
    return QString::fromStdString(recharge->resource()) + QStringLiteral(" now comes back on a ") +
           restWord(recharge->recharge());
  }
  // A resource X worded with 2 uses, a long rest and 1 regained gives "X: 2 uses, all back on a
  // long rest, 1 on a short rest". Without a short-rest amount the last part is missing.
  if (const auto* resource = effect.as<rules::ResourceEffect>()) {
    return QString::fromStdString(resource->name()) + QStringLiteral(": ") + amountWords(resource->uses()) +
           QStringLiteral(" uses, all back on a ") + restWord(resource->recharge()) +
           shortRestText(resource->shortRestRegain());
  }
  if (const auto* edge = effect.as<rules::RollEdgeEffect>()) {
    QString sentence = labelOf(edge->edge()) + QStringLiteral(" on ") + QString::fromStdString(rules::rollEdgeRolls(*edge));
    // The state's name is shown as stored, and the phrase appears only when the edge depends on a
    // state.
    if (edge->whileState()) sentence += QStringLiteral(" while ") + QString::fromStdString(*edge->whileState()) + QStringLiteral(" is on");
    return sentence;
  }
  if (const auto* state = effect.as<rules::StateEffect>()) {
    QString sentence = QStringLiteral("State: ") + QString::fromStdString(state->name());
    if (state->startedBy()) sentence += QStringLiteral(", on when ") + QString::fromStdString(*state->startedBy()) + QStringLiteral(" is used");
    return sentence;
  }
  if (const auto* wildShape = effect.as<rules::WildShapeEffect>()) {
    QStringList rows;
    for (const rules::WildShapeRow& row : wildShape->table()) rows << beastShapeRow(row);
    // Rows are parted by semicolons because each row already has commas inside.
    return QStringLiteral("Wild Shape forms: ") + rows.join(QStringLiteral("; "));
  }
  if (const auto* attack = effect.as<rules::AttackEffect>()) {
    return QStringLiteral("Attack: ") + QString::fromStdString(attack->name()) + QStringLiteral(", ") +
           QString::fromStdString(attack->damage()) + QLatin1Char(' ') + labelOf(attack->damageType()) +
           QStringLiteral(" (") + abilityCodes(attack->abilities(), QStringLiteral(" or ")) + QLatin1Char(')');
  }
  if (const auto* weapon = effect.as<rules::WeaponBonusEffect>()) return weaponBonusText(*weapon);
  if (const auto* feat = effect.as<rules::FeatEffect>()) {
    // No categories means no brackets, so the text is never "A feat ()".
    if (feat->categories().empty()) return QStringLiteral("A feat");
    return QStringLiteral("A feat (") + featCategories(feat->categories()) + QLatin1Char(')');
  }
  if (const auto* martial = effect.as<rules::MartialArtsEffect>()) {
    return martialArtsText(martial->abilities(), martial->diceColumn(), martial->weapons());
  }
  if (const auto* spellBonus = effect.as<rules::SpellBonusEffect>()) return describeSpellBonus(*spellBonus, amountWords);
  // Shows the stored type name, so an effect the rules do not know is still visible to the user
  // and can be told from others.
  if (const auto* unknown = effect.as<rules::UnknownEffect>()) {
    return QStringLiteral("Unknown effect: ") + QString::fromStdString(unknown->type());
  }
  // Reached only when no branch above matched; callers then get an empty text, not a failure.
  return {};
}

}  // namespace app
