/*
 * Turns a content entry's parsed data into display text: its description, a list of labelled
 * facts, and its features with their heading and titles. The lookups by entry try one data type
 * after another and answer for the first that fits; an entry that fits none gives an empty or null
 * result. Facts are collected in the order they are to be read and pass through one helper that
 * drops empty values, so a missing detail is mostly handled by passing empty text.
 */
#include "vtt_app/content_editors/entry_texts.h"

#include <QStringList>

#include "vtt_app/content/entry_summary.h"
#include "vtt_rules/background_data.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/condition_data.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/feat_data.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/species_data.h"
#include "vtt_rules/spell_data.h"

namespace app {

namespace {

QString factWord(std::string_view text) { return contentText(text); }

// Works for any rules enum that has a `rules::label`. An empty list gives an empty string, which
// makes `addFact` leave the fact out.
template <class E>
QString labelsJoined(const std::vector<E>& values, const QString& separator) {
  QStringList words;
  for (const E& value : values) words << factWord(rules::label(value));
  return words.join(separator);
}

QString textsJoined(const std::vector<std::string>& values) {
  QStringList words;
  for (const std::string& value : values) words << contentText(value);
  return words.join(QStringLiteral(", "));
}

// The progression's numeric value is the index into the names, so their order must match the enum,
// and a new progression needs a name here. Index 1 with an ability labelled "Wisdom" gives "Half
// caster, Wisdom". No spellcasting gives empty text and so no fact.
QString spellcastingText(const std::optional<rules::Spellcasting>& casting) {
  if (!casting) return {};
  static const char* const progressions[] = {"Full caster", "Half caster", "Third caster", "Pact Magic"};
  return QString::fromLatin1(progressions[static_cast<std::size_t>(casting->progression())]) + QStringLiteral(", ") +
         factWord(rules::label(casting->ability()));
}

// Emptiness is the single test, so a number is kept even when it is 0, and text with fixed words
// around a value is kept as well. Callers that want such a fact left out must check first.
void addFact(std::vector<EntryFact>& facts, const QString& label, const QString& value) {
  if (!value.isEmpty()) facts.push_back({label, value});
}

void itemFacts(std::vector<EntryFact>& facts, const rules::ItemData& item) {
  addFact(facts, QStringLiteral("Category"), factWord(rules::label(item.category())));
  addFact(facts, QStringLiteral("Type"), item.type() ? contentText(*item.type()) : QString());
  if (item.rarity()) addFact(facts, QStringLiteral("Rarity"), factWord(rules::label(*item.rarity())));
  // A bonus of 2 reads "+2"; zero or less gives no fact.
  if (item.bonus() > 0) addFact(facts, QStringLiteral("Magic bonus"), QStringLiteral("+") + QString::number(item.bonus()));
  // An item can carry attunement data that says none is required, so having the data is not
  // enough.
  if (item.attunement() && item.attunement()->required()) {
    addFact(facts, QStringLiteral("Attunement"), contentText(item.attunement()->label()));
  }
  // A maximum of 7 that recharges "1d6 at dawn" reads "7 (regains 1d6 at dawn)". Without recharge
  // text the number stands alone.
  if (item.charges()) {
    QString charges = QString::number(item.charges()->max());
    if (item.charges()->recharge() && !item.charges()->recharge()->empty()) {
      charges += QStringLiteral(" (regains ") + contentText(*item.charges()->recharge()) + QStringLiteral(")");
    }
    addFact(facts, QStringLiteral("Charges"), charges);
  }
  // The category decides as well as the data: weapon details on an item of another category are
  // not shown.
  if (const auto& weapon = item.weapon(); weapon && item.category() == rules::ItemCategory::weapon) {
    addFact(facts, QStringLiteral("Weapon"), contentText(weapon->kind()));
    // For example "1d8 Slashing (1d10 two-handed)", where the bracket appears for versatile
    // weapons alone.
    QString damage = contentText(weapon->damage()) + QLatin1Char(' ') + factWord(rules::label(weapon->damageType()));
    if (weapon->versatile()) damage += QStringLiteral(" (") + contentText(*weapon->versatile()) + QStringLiteral(" two-handed)");
    addFact(facts, QStringLiteral("Damage"), damage);
    if (weapon->range()) addFact(facts, QStringLiteral("Range"), contentText(weapon->range()->label()));
    addFact(facts, QStringLiteral("Properties"), labelsJoined(weapon->properties(), QStringLiteral(", ")));
    // The mastery's label is made from its JSON text, not taken from `rules::label` like the
    // properties above.
    if (weapon->mastery()) {
      addFact(facts, QStringLiteral("Mastery"), contentText(rules::enumLabel(rules::jsonText(*weapon->mastery()))));
    }
    if (weapon->ammunition()) addFact(facts, QStringLiteral("Ammunition"), contentText(*weapon->ammunition()));
  }
  // Shields share the armor data, so both categories are let in.
  if (const auto& armor = item.armor();
      armor && (item.category() == rules::ItemCategory::armor || item.category() == rules::ItemCategory::shield)) {
    // A shield is named by itself, while the other categories get the word added, as in "Heavy
    // armor".
    addFact(facts, QStringLiteral("Armor"),
            armor->category() == rules::ArmorCategory::shield
                ? QStringLiteral("Shield")
                : factWord(rules::label(armor->category())) + QStringLiteral(" armor"));
    addFact(facts, QStringLiteral("Armor Class"), contentText(armor->armorClassLabel()));
    if (armor->strength()) addFact(facts, QStringLiteral("Strength"), QString::number(*armor->strength()));
    if (armor->stealthDisadvantage()) addFact(facts, QStringLiteral("Stealth"), QStringLiteral("Disadvantage"));
  }
  // Cost and weight are outside the category checks, so they end the list for weapons, armor and
  // all other items alike.
  addFact(facts, QStringLiteral("Cost"), contentText(item.cost()));
  addFact(facts, QStringLiteral("Weight"), contentText(item.weight()));
}

}  // namespace

// `parsedAs` gives null when the entry is not of the type asked for, so the first match returns.
// An entry that reads as none of these types gives empty text.
QString entryMainText(const rules::ContentEntry& entry) {
  if (const auto* data = entry.parsedAs<rules::ConditionData>()) return contentText(data->description());
  if (const auto* data = entry.parsedAs<rules::ItemData>()) return contentText(data->description());
  if (const auto* data = entry.parsedAs<rules::SpellData>()) return contentText(data->description());
  if (const auto* data = entry.parsedAs<rules::FeatData>()) return contentText(data->description());
  if (const auto* data = entry.parsedAs<rules::BackgroundData>()) return contentText(data->description());
  if (const auto* data = entry.parsedAs<rules::SpeciesData>()) return contentText(data->description());
  if (const auto* data = entry.parsedAs<rules::SubclassData>()) return contentText(data->description());
  if (const auto* data = entry.parsedAs<rules::ClassData>()) return contentText(data->description());
  return {};
}

// One chain of else-ifs, so an entry gets the facts of a single type. A new content type needs its
// own branch here, or its entries have no facts.
std::vector<EntryFact> entryFacts(const rules::ContentEntry& entry) {
  std::vector<EntryFact> facts;
  if (const auto* condition = entry.parsedAs<rules::ConditionData>()) {
    // A condition with 6 levels reads "1 to 6"; one without levels has no facts at all.
    if (condition->levels()) addFact(facts, QStringLiteral("Levels"), QStringLiteral("1 to ") + QString::number(*condition->levels()));
  } else if (const auto* item = entry.parsedAs<rules::ItemData>()) {
    itemFacts(facts, *item);
  } else if (const auto* spell = entry.parsedAs<rules::SpellData>()) {
    const QString school = factWord(rules::label(spell->school()));
    // Level 0 reads "Cantrip (Evocation)" and level 3 reads "3 (Evocation)".
    addFact(facts, QStringLiteral("Level"),
            spell->level() == 0 ? QStringLiteral("Cantrip (") + school + QStringLiteral(")")
                                : QString::number(spell->level()) + QStringLiteral(" (") + school + QStringLiteral(")"));
    addFact(facts, QStringLiteral("Casting time"),
            contentText(spell->castingTime()) + (spell->ritual() ? QStringLiteral(" or ritual") : QString()));
    addFact(facts, QStringLiteral("Range"), contentText(spell->range()));
    addFact(facts, QStringLiteral("Components"), contentText(spell->components()));
    // A concentration spell lasting "1 minute" reads "Concentration, 1 minute".
    addFact(facts, QStringLiteral("Duration"),
            (spell->concentration() ? QStringLiteral("Concentration, ") : QString()) + contentText(spell->duration()));
    addFact(facts, QStringLiteral("Classes"), textsJoined(spell->classes()));
    addFact(facts, QStringLiteral("At higher levels"), contentText(spell->higherLevels()));
  } else if (const auto* feat = entry.parsedAs<rules::FeatData>()) {
    addFact(facts, QStringLiteral("Category"), contentText(rules::enumLabel(rules::jsonText(feat->category()))));
    addFact(facts, QStringLiteral("Prerequisite"), feat->prerequisite() ? contentText(*feat->prerequisite()) : QString());
    // A minimum of 1 or less tells the reader nothing, so the fact starts at 2.
    if (feat->minimumLevel() >= 2) addFact(facts, QStringLiteral("Minimum level"), QString::number(feat->minimumLevel()));
    if (feat->repeatable()) addFact(facts, QStringLiteral("Repeatable"), QStringLiteral("Yes"));
  } else if (const auto* background = entry.parsedAs<rules::BackgroundData>()) {
    addFact(facts, QStringLiteral("Ability scores"), labelsJoined(background->abilityScores(), QStringLiteral(", ")));
    QString feat = contentText(background->feat().key());
    // The choice is added in brackets only if there is a feat to attach it to; otherwise the
    // brackets alone would make the text non-empty and keep the fact.
    if (!feat.isEmpty() && background->feat().choice()) feat += QStringLiteral(" (") + contentText(*background->feat().choice()) + QStringLiteral(")");
    addFact(facts, QStringLiteral("Feat"), feat);
    addFact(facts, QStringLiteral("Skills"), labelsJoined(background->skills(), QStringLiteral(", ")));
    addFact(facts, QStringLiteral("Tools"), textsJoined(background->tools()));
    addFact(facts, QStringLiteral("Equipment"), contentText(background->equipment()));
  } else if (const auto* species = entry.parsedAs<rules::SpeciesData>()) {
    addFact(facts, QStringLiteral("Creature type"), contentText(species->creatureType()));
    QStringList sizes;
    for (rules::Size size : species->sizes()) sizes << contentText(rules::enumLabel(rules::jsonText(size)));
    // Several sizes are alternatives, hence "Small or Medium".
    addFact(facts, QStringLiteral("Size"), sizes.join(QStringLiteral(" or ")));
    addFact(facts, QStringLiteral("Size details"), contentText(species->sizeDescription()));
    addFact(facts, QStringLiteral("Speed"), QString::number(species->speed()) + QStringLiteral(" ft."));
  } else if (const auto* subclass = entry.parsedAs<rules::SubclassData>()) {
    // This is a subclass's one fact, so a subclass without spellcasting returns an empty list.
    addFact(facts, QStringLiteral("Spellcasting"), spellcastingText(subclass->spellcasting()));
  } else if (const auto* type = entry.parsedAs<rules::ClassData>()) {
    addFact(facts, QStringLiteral("Hit die"), QStringLiteral("d") + QString::number(type->hitDie()));
    // `all()` tells whether the abilities are needed together: two of them read "Strength and
    // Charisma" if so, "Strength or Dexterity" if not.
    addFact(facts, QStringLiteral("Primary ability"),
            labelsJoined(type->abilities(), type->all() ? QStringLiteral(" and ") : QStringLiteral(" or ")));
    addFact(facts, QStringLiteral("Saving throws"), labelsJoined(type->savingThrows(), QStringLiteral(", ")));
    // An empty option list means no restriction, so a count of 3 reads "Choose 3 from any skill"
    // instead of ending after "from".
    const QString skills = type->skillOptions().empty() ? QStringLiteral("any skill")
                                                        : labelsJoined(type->skillOptions(), QStringLiteral(", "));
    addFact(facts, QStringLiteral("Skills"),
            QStringLiteral("Choose ") + QString::number(type->skillCount()) + QStringLiteral(" from ") + skills);
    addFact(facts, QStringLiteral("Weapons"), textsJoined(type->weapons()));
    addFact(facts, QStringLiteral("Armor"), textsJoined(type->armor()));
    addFact(facts, QStringLiteral("Tools"), textsJoined(type->tools()));
    addFact(facts, QStringLiteral("Spellcasting"), spellcastingText(type->spellcasting()));
    addFact(facts, QStringLiteral("Subclass at level"), QString::number(type->subclassLevel()));
    addFact(facts, QStringLiteral("Multiclassing"), textsJoined(type->multiclassProficiencies()));
    QStringList columns;
    // The names of the columns are listed, not the values under them.
    for (const rules::TableColumn& column : type->table()) columns << contentText(column.name());
    addFact(facts, QStringLiteral("Table"), columns.join(QStringLiteral(", ")));
    addFact(facts, QStringLiteral("Starting equipment"), contentText(type->startingEquipment()));
  }
  return facts;
}

// The pointer leads into the entry's own parsed data, so it must not outlive the entry. Null means
// that this type of entry has no such list, which differs from a list that is empty.
const std::vector<rules::Feature>* entryFeatures(const rules::ContentEntry& entry) {
  if (const auto* data = entry.parsedAs<rules::ClassData>()) return &data->features();
  if (const auto* data = entry.parsedAs<rules::SubclassData>()) return &data->features();
  if (const auto* data = entry.parsedAs<rules::SpeciesData>()) return &data->traits();
  if (const auto* data = entry.parsedAs<rules::FeatData>()) return &data->benefits();
  return nullptr;
}

// Kinds without a heading of their own also get "Features", so the heading does not tell whether
// the entry has any; `entryFeatures` does.
QString entryFeaturesHeading(rules::ContentKind kind) {
  if (kind == rules::ContentKind::species) return QStringLiteral("Traits");
  if (kind == rules::ContentKind::feat) return QStringLiteral("Benefits");
  return QStringLiteral("Features");
}

// Levels are listed in stored order: one level gives "Extra Attack · level 5", two give "· levels
// 4, 8", and none leaves the bare name.
QString featureTitle(const rules::Feature& feature) {
  QString title = contentText(feature.name());
  if (feature.levels().empty()) return title;
  QStringList levels;
  for (int level : feature.levels()) levels << QString::number(level);
  return title + QStringLiteral(" · level") + (levels.size() >= 2 ? QStringLiteral("s") : QString()) + QLatin1Char(' ') +
         levels.join(QStringLiteral(", "));
}

// Ends in a colon because it leads into the options; a count described as "2" reads "Choose 2:".
QString featureChoiceLine(const rules::FeatureChoice& choice) {
  return QStringLiteral("Choose ") + contentText(choice.count().describe()) + QStringLiteral(":");
}

}  // namespace app
