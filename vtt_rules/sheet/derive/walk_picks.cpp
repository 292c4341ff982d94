// The walk's equipment steps and the picks settled at its end: expertise and spell picks.
#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "vtt_rules/background_data.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/derive/walk.h"
#include "vtt_rules/sheet/sheet_spell.h"
#include "vtt_rules/spell_data.h"

namespace rules::detail {

// First half of a spell pick. It records the bonus and reserves a decision at this place in the
// order; spellPicks() fills in the options, count and picks later. The effect must be a spell
// bonus, as the result of the cast is used without a check.
void Walk::spellPick(const std::string& key, const Effect& effect, const AmountContext& context,
                     const std::string& source, const WalkFeature& feature, const std::string& name, int times) {
  const auto& bonus = *effect.as<SpellBonusEffect>();
  // The sheet applies the bonus only to the spells that end up in its picks.
  _out.applied.push_back(
      {.effect = effect, .context = context, .source = source, .name = name, .description = feature.description});
  // The bonus is recorded above even when its level isn't reached. It then has no pending entry,
  // so its picks stay empty and no question is asked. A bonus without a level starts at 1.
  if (context.level() < bonus.fromLevel().value_or(1)) return;
  // Multiplied as long long so that a large number from the content can't overflow an int; the
  // clamp below makes the cast back fit. An option picked twice with a choose of 1 gives 2.
  const long long count = static_cast<long long>(times) * bonus.choose().value_or(0);
  // Both positions depend on the order here: the decision's index is the size before it is pushed
  // below, the bonus was just pushed above. Indexes stay right while the vectors grow, which
  // pointers wouldn't.
  _out.pendingSpellPicks.push_back({.decision = _out.decisions.size(),
                                    .applied = _out.applied.size() - 1,
                                    .count = static_cast<int>(std::clamp<long long>(count, -1'000'000, 1'000'000))});
  const bool cantrips = bonus.spells().levels() == SpellLevels::cantrips;
  _out.decisions.push_back(Decision{.key = key,
                                    .name = name + (cantrips ? ": cantrips" : ": spells"),
                                    .source = source,
                                    .description = feature.description,
                                    .topic = decisionTopic(key, DecisionTopic::classOptions),
                                    .spellPick = true,
                                    .shortNote = learnFirst(bonus.spells())});
}

// Builds the hint for a pick from its filter, in the order class, school, kind of spell, then
// conditions. Class wiz, cantrips and FIRE give "Learn a Wizard cantrip that deals Fire damage
// first."
std::string Walk::learnFirst(const SpellFilter& filter) const {
  std::vector<std::string> classNames;
  for (const std::string& classKey : filter.classes()) {
    // A class the library lacks still gets a readable name, made from its key.
    const ContentEntry* entry = _library.byKey(ContentKind::characterClass, classKey);
    classNames.push_back(entry ? entry->name() : nameFromKey(classKey));
  }
  std::vector<std::string> what;
  if (!classNames.empty()) what.push_back(joined(classNames, " or "));
  if (filter.school()) what.emplace_back(label(*filter.school()));
  if (filter.levels() == SpellLevels::cantrips) {
    what.emplace_back("cantrip");
  } else if (filter.levels() == SpellLevels::slotted) {
    what.emplace_back("leveled spell");
  } else {
    what.emplace_back("spell");
  }
  const std::string whatText = joined(what, " ");

  std::vector<std::string> conditions;
  // Named damage types already imply damage, so the general wording is used just when there are
  // none.
  if (!filter.damageTypes().empty()) {
    std::vector<std::string> types;
    for (const DamageType type : filter.damageTypes()) types.emplace_back(label(type));
    conditions.push_back(" that deals " + joined(types, " or ") + " damage");
  } else if (filter.damaging()) {
    conditions.emplace_back(" that deals damage");
  }
  if (filter.minRange() && *filter.minRange() > 0) {
    conditions.push_back(" with a range of " + std::to_string(*filter.minRange()) + " ft or more");
  }
  // The article follows the first letter of whatever word comes first. The cast to unsigned char
  // is needed because tolower is undefined for negative char values.
  const char first = whatText.empty() ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(whatText[0])));
  const std::string article = std::string_view("aeiou").find(first) != std::string_view::npos ? "an" : "a";
  // Each condition starts with its own space, so joining with a bare comma gives ", with a range
  // of" after the first.
  return "Learn " + article + " " + whatText + joined(conditions, ",") + " first.";
}

// Fills in the expertise placeholders. It must run after the last step that gives skill
// proficiencies, or skills gained later would be missing from the options.
void Walk::expertise() {
  for (const PendingExpertise& pending : _out.pendingExpertise) {
    std::vector<Skill> from = pending.effect.from();
    // An effect that names no skills allows every skill.
    if (from.empty()) {
      for (const auto& word : kSkillWords) from.push_back(word.value);
    }
    std::vector<DecisionOption> options;
    for (const Skill skill : from) {
      if (_out.skillProficiencies.contains(skill)) {
        options.push_back({.key = std::string(jsonText(skill)), .name = std::string(label(skill))});
      }
    }
    Decision& placeholder = _out.decisions[pending.decision];
    // The stored picks are checked against the options before those are moved into the decision
    // below.
    placeholder.picks = validChoices(placeholder.key, DecisionKind::options, pending.count, options);
    placeholder.kind = DecisionKind::options;
    placeholder.count = pending.count;
    placeholder.options = std::move(options);
  }
}

// Second half of spellPick(): matches the known spells against each pending filter and writes the
// result to both the decision and the bonus.
void Walk::spellPicks() {
  if (_out.pendingSpellPicks.empty()) return;
  struct KnownFit {
    // Both pointers are borrowed from the library's entries and own nothing.
    const ContentEntry* entry;
    const SpellData* data;
    std::optional<std::string> classKey;
  };
  std::vector<KnownFit> known;
  for (const KnownSpell& spell : _build.spells()) {
    const ContentEntry* entry = _library.byId(spell.spellId());
    const auto* data = entry ? entry->parsedAs<SpellData>() : nullptr;
    // A known spell whose id leads to no spell data is passed over without a warning here.
    if (!data) continue;
    // Stays empty when the spell names no class or the class isn't in the library; the filter then
    // gets no class to compare with.
    std::optional<std::string> classKey;
    if (spell.classId()) {
      if (const ContentEntry* classEntry = _library.byId(*spell.classId())) classKey = classEntry->key();
    }
    known.push_back({entry, data, std::move(classKey)});
  }
  for (const PendingSpellPick& pending : _out.pendingSpellPicks) {
    Applied& applied = _out.applied[pending.applied];
    const SpellFilter& filter = applied.effect.as<SpellBonusEffect>()->spells();
    std::vector<DecisionOption> options;
    std::set<std::string, std::less<>> offered;
    for (const KnownFit& spell : known) {
      if (!fits(filter, *spell.data, spell.classKey)) continue;
      // The same spell known through two classes is offered once.
      if (!offered.insert(spell.entry->key()).second) continue;
      options.push_back({.key = spell.entry->key(), .name = spell.entry->name()});
    }
    Decision& placeholder = _out.decisions[pending.decision];
    std::vector<std::string> picks = validChoices(placeholder.key, DecisionKind::options, pending.count, options);
    // Nothing stored and no real choice: every fitting spell is picked, without storing anything.
    if (picks.empty() && pending.count >= static_cast<int>(options.size())) {
      for (const DecisionOption& option : options) picks.push_back(option.key);
    }
    // The bonus gets a copy first, since the next line moves the list into the decision.
    applied.picks = picks;
    placeholder.picks = std::move(picks);
    placeholder.kind = DecisionKind::options;
    placeholder.count = pending.count;
    placeholder.options = std::move(options);
  }
}

// Asks about the packages of the build's first class and of the background. If the first class
// isn't in the library, the second doesn't take its place.
void Walk::startingEquipment() {
  if (!_build.classes().empty()) {
    const ContentEntry* classEntry =
        _library.ofKindById(ContentKind::characterClass, _build.classes().front().classId());
    const auto* data = classEntry ? classEntry->parsedAs<ClassData>() : nullptr;
    if (data && !data->startingPackages().empty()) {
      packages(StartingSource::characterClass, classEntry->name(), data->startingPackages());
    }
  }
  // The background was stored in the results by an earlier step of the walk, so this one has to
  // come after it.
  if (_out.background) {
    const auto* data = _out.background->parsedAs<BackgroundData>();
    if (data && !data->startingPackages().empty()) {
      packages(StartingSource::background, _out.background->name(), data->startingPackages());
    }
  }
}

// Asks which package to take and, once one is picked, asks about each line in it that leaves a
// choice. Packages are told apart by label; if two share one, the first is used.
void Walk::packages(StartingSource kind, const std::string& sourceName, const std::vector<StartingPackage>& packages) {
  const std::string key = kind == StartingSource::characterClass ? "equipment/class" : "equipment/background";
  std::vector<DecisionOption> options;
  for (const StartingPackage& package : packages) options.push_back({.key = package.label(), .name = package.label()});
  const std::vector<std::string> picks = decide(1, key, DecisionKind::options, std::move(options), sourceName,
                                                "Starting equipment", DecisionTopic::equipment, {});
  if (picks.empty()) return;
  const auto chosen = std::find_if(packages.begin(), packages.end(), [&picks](const StartingPackage& package) {
    return package.label() == picks.front();
  });
  if (chosen == packages.end()) return;
  const auto& lines = chosen->items();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const PackageItem& line = lines[n];
    if (line.item() || line.choose().empty()) continue;
    std::vector<DecisionOption> itemOptions;
    for (const std::string& itemKey : line.choose()) {
      // Items the library lacks are left out of the options.
      if (const ContentEntry* item = _library.byKey(ContentKind::item, itemKey)) {
        itemOptions.push_back({.key = itemKey, .name = item->name()});
      }
    }
    decide(1, key + "/" + std::to_string(n), DecisionKind::options, std::move(itemOptions), sourceName,
           line.name().value_or("Pick one"), DecisionTopic::equipment, {});
  }
}

// Runs the effects of carried items that are in use, as if each item were a feature without
// levels.
void Walk::items() {
  static const std::vector<int> kNoItemLevels;
  std::set<std::string, std::less<>> counted;
  const auto& carried = _build.items();
  for (std::size_t i = 0; i < carried.size(); ++i) {
    const CarriedItem& item = carried[i];
    const ContentEntry* entry = _library.ofKindById(ContentKind::item, item.itemId());
    const auto* data = entry ? entry->parsedAs<ItemData>() : nullptr;
    if (!data || data->effects().empty()) continue;
    const bool attunes = data->attunement() && data->attunement()->required();
    // Attunement takes the place of equipping, except for armor, which needs both. An attuned
    // cloak counts unworn; attuned plate doesn't.
    const bool inUse = attunes ? item.attuned() && (!data->armor() || item.equipped()) : item.equipped();
    if (!inUse) continue;
    // A second ring of the same item adds nothing.
    if (!counted.insert(item.itemId()).second) continue;
    const std::string& name = item.name() ? *item.name() : entry->name();
    const WalkFeature made{entry->key(), name, kNoItemLevels, data->description(), data->effects(), nullptr};
    const AmountContext context = characterContext();
    for (std::size_t j = 0; j < data->effects().size(); ++j) {
      // The key uses the position among all carried items, including skipped ones. Leaving the
      // counter to run over them keeps an item's key the same when another is taken off.
      effect("item:" + std::to_string(i) + "/" + std::to_string(j), data->effects()[j], context, name, made);
    }
  }
}

}  // namespace rules::detail
