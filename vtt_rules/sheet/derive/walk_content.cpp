// The walk's species, background, class and feat steps.
#include <algorithm>
#include <set>
#include <utility>

#include "vtt_rules/background_data.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/feat_data.h"
#include "vtt_rules/sheet/derive/walk.h"
#include "vtt_rules/species_data.h"

namespace rules::detail {

namespace {

// The order in which the abilities are offered when the table rules let a background raise any of
// them.
constexpr Ability kContentAbilities[] = {Ability::strength,     Ability::dexterity, Ability::constitution,
                                         Ability::intelligence, Ability::wisdom,    Ability::charisma};

}  // namespace

// The entry is recorded before its data is parsed, so the results hold the species even when it
// has no readable data and gives no traits. Traits are held against the character's level, not a
// class level: one first gained at 5 is skipped at level 4.
void Walk::species() {
  const ContentEntry* entry = find(ContentKind::species, _build.speciesId(), "species");
  if (!entry) return;
  _out.species = *entry;
  const auto* data = entry->parsedAs<SpeciesData>();
  if (!data) return;
  // The size is not raised as a decision here. A species with a single size needs no pick and
  // gives no warning.
  if (data->sizes().size() >= 2 && !_build.size()) {
    _out.warnings.push_back("Pick a size for your " + entry->name() + ".");
  }
  for (const Feature& trait : data->traits()) {
    if (trait.firstLevel() > _level) continue;
    feature("species", WalkFeature::of(trait), characterContext(), entry->name(), std::nullopt, entry);
  }
}

// Applies the background's skills and tools, then its ability points, then its feat. The feat has
// to stay last, because a feat missing from the library ends the method early.
void Walk::background() {
  const ContentEntry* entry = find(ContentKind::background, _build.backgroundId(), "background");
  if (!entry) return;
  _out.background = *entry;
  const auto* data = entry->parsedAs<BackgroundData>();
  if (!data) return;
  // A set, so a skill that another source also gives is held once.
  _out.skillProficiencies.insert(data->skills().begin(), data->skills().end());
  proficient(ProficiencyCategory::tool, data->tools());

  const bool any = _tableRules->backgroundIncreases() == BackgroundIncreaseRule::any;
  std::vector<DecisionOption> options;
  const auto addOption = [&options](Ability ability) {
    // The key is the ability's JSON word, which the loop over the picks parses back into an
    // ability.
    options.push_back({.key = std::string(jsonText(ability)), .name = std::string(label(ability))});
  };
  if (any) {
    for (const Ability ability : kContentAbilities) addOption(ability);
  } else {
    for (const Ability ability : data->abilityScores()) addOption(ability);
  }
  const std::string description =
      any ? "Increase one ability by 2 and another by 1, or three abilities by 1. None can go past 20."
          : "Increase one of these by 2 and another by 1, or all three by 1. None can go past 20.";
  // Each pick is one point, and an ability may be picked twice. Strength, strength, dexterity
  // means +2 and +1; three different abilities mean +1 each.
  const std::vector<std::string> picks =
      decide(3, "background/abilities", DecisionKind::abilityPoints, std::move(options), entry->name(),
             "Ability score increases", DecisionTopic::abilities, {.description = description, .maxPerAbility = 2});
  // One increase per point rather than a sum per ability, so the cap works point by point: two
  // points on a score of 19 give 20 and the second is lost.
  for (const std::string& pick : picks) {
    if (const auto ability = tryParseAbility(pick)) {
      _out.increases.push_back({.ability = *ability, .cap = 20, .source = entry->name()});
    }
  }

  // Looked up by key, unlike the feats the build grants, which are looked up by id. The warning
  // has to show that key because there is no entry to take a name from.
  const ContentEntry* featEntry = _library.byKey(ContentKind::feat, data->feat().key());
  if (!featEntry) {
    _out.warnings.push_back(entry->name() + " grants the feat " + data->feat().key() +
                            ", which this campaign doesn't have.");
    return;
  }
  // Not recorded among the feat picks: a background's feat never keeps a feat out of another decision.
  feat("background/feat", *featEntry, data->feat().choice());
}

// Walks the classes in the build's order, which matters: the first position alone gives saving
// throws, a skill decision and full proficiencies. Each class then adds its features and caster,
// followed by those of its subclass.
void Walk::classes() {
  const auto& classLevels = _build.classes();
  for (std::size_t position = 0; position < classLevels.size(); ++position) {
    const ClassLevel& classLevel = classLevels[position];
    const ContentEntry* classEntry = _library.ofKindById(ContentKind::characterClass, classLevel.classId());
    const auto* data = classEntry ? classEntry->parsedAs<ClassData>() : nullptr;
    if (!data) {
      // The position still counts: a missing first class keeps its place as the first.
      _out.warnings.push_back("This character's class is no longer in the campaign.");
      continue;
    }
    const std::string prefix = "class:" + classEntry->id();
    // The level in this class, which gates features and fills the contexts below. In a build with
    // 3 levels in one class and 2 in another, the second class's features stop at 2, though the
    // character is level 5.
    const int level = classLevel.level();

    const ContentEntry* subclassEntry = nullptr;
    if (classLevel.subclassId()) {
      subclassEntry = _library.ofKindById(ContentKind::subclass, *classLevel.subclassId());
      // A subclass that can't be found leaves the pointer null and the class goes on without one.
      // One taken too early is warned about but kept, and its features are still gated by their
      // own first level.
      if (!subclassEntry) {
        _out.warnings.push_back("This character's subclass is no longer in the campaign.");
      } else if (level < data->subclassLevel()) {
        _out.warnings.push_back(classEntry->name() + " gets a subclass at level " +
                                std::to_string(data->subclassLevel()) + ".");
      }
    }
    _out.classes.push_back(
        SheetClass{.entry = *classEntry,
                   .subclass = subclassEntry ? std::optional<ContentEntry>(*subclassEntry) : std::nullopt,
                   .level = level});

    if (position == 0) {
      _out.saveProficiencies.insert(data->savingThrows().begin(), data->savingThrows().end());
      // An empty skill list in the class data offers every skill, as `skillOptions` falls back to
      // the standard order.
      const std::vector<std::string> picks =
          decide(data->skillCount(), prefix + "/skills", DecisionKind::options, skillOptions(data->skillOptions()),
                 classEntry->name(), "Skill proficiencies", DecisionTopic::skills, {});
      proficient(ProficiencyCategory::skill, picks);
      proficient(ProficiencyCategory::armor, data->armor());
      proficient(ProficiencyCategory::weapon, data->weapons());
      proficient(ProficiencyCategory::tool, data->tools());
    } else if (!data->multiclassProficiencies().empty()) {
      // Not proficiencies of their own: the armor check reads these notes.
      const std::string list = joined(data->multiclassProficiencies(), ", ");
      _out.multiclassProficiencies.push_back(classEntry->name() + ": " + list);
      _out.multiclassProficiencyLists.push_back(list);
    }

    // Mixes two scopes: the level and table columns belong to this class, while the proficiency
    // bonus is the whole character's.
    const AmountContext classContext(level, _proficiencyBonus, _scores, AmountContext::Columns(data->table()));
    for (const Feature& classFeature : data->features()) {
      if (classFeature.firstLevel() > level) continue;
      feature(prefix, WalkFeature::of(classFeature), classContext, classEntry->name(), std::nullopt, classEntry);
    }
    if (data->spellcasting()) {
      _out.casters.push_back(Caster{.name = classEntry->name(),
                                    .spellcasting = *data->spellcasting(),
                                    .classEntry = *classEntry,
                                    .level = level,
                                    .columns = {}});
    }

    const auto* subclass = subclassEntry ? subclassEntry->parsedAs<SubclassData>() : nullptr;
    // Everything below belongs to the subclass, so work that each class needs must come before
    // this line.
    if (!subclass) continue;
    // A copy, since the class's columns are appended and the subclass's own table must stay as it
    // is. Subclass features can then read amounts from either table, with the subclass's columns
    // listed first.
    std::vector<TableColumn> columns = subclass->table();
    columns.insert(columns.end(), data->table().begin(), data->table().end());
    const AmountContext subclassContext(level, _proficiencyBonus, _scores, AmountContext::Columns(std::move(columns)));
    const std::string subclassPrefix = "subclass:" + subclassEntry->id();
    for (const Feature& subclassFeature : subclass->features()) {
      if (subclassFeature.firstLevel() > level) continue;
      feature(subclassPrefix, WalkFeature::of(subclassFeature), subclassContext, subclassEntry->name(), std::nullopt,
              subclassEntry);
    }
    // `classEntry` is still the class here, so the subclass's own table travels in `columns`,
    // which the class's caster leaves empty.
    if (subclass->spellcasting()) {
      _out.casters.push_back(Caster{.name = subclassEntry->name(),
                                    .spellcasting = *subclass->spellcasting(),
                                    .classEntry = *classEntry,
                                    .level = level,
                                    .columns = subclass->table()});
    }
  }
}

// Missing feats are counted and reported in one warning at the end, so three lost feats give one
// line, not three.
void Walk::grantedFeats() {
  int missing = 0;
  for (const GrantedFeat& granted : _build.grantedFeats()) {
    const ContentEntry* entry = _library.ofKindById(ContentKind::feat, granted.featId());
    if (!entry) {
      ++missing;
      continue;
    }
    // Keyed by the grant's entry id, not the feat's, so two grants of the same feat keep separate
    // keys and choices.
    const std::string key = "granted/" + granted.entryId();
    _out.featPicks[key] = entry->id();
    feat(key, *entry, std::nullopt, granted);
  }
  if (missing == 1) {
    _out.warnings.push_back("A feat this character was given is no longer in the campaign.");
  } else if (missing > 1) {
    _out.warnings.push_back(std::to_string(missing) + " feats this character was given are no longer in the campaign.");
  }
}

// Runs a feat's benefits through `feature` and then gathers what they produced into one
// `SheetFeat`. A benefit can lead to another feat, which re-enters this method, so the inner feat
// lands in `feats` before the outer one, while `featEntries` has the outer one first.
void Walk::feat(const std::string& key, const ContentEntry& entry, const std::optional<std::string>& fixedChoice,
                const std::optional<GrantedFeat>& granted) {
  const auto* data = entry.parsedAs<FeatData>();
  if (!data) return;
  _out.featEntries.push_back(entry);
  const std::string source = "Feat: " + entry.name();
  // Features from here on were added during this call. Without the mark, a feat taken twice would
  // also collect the features of its first taking, which have the same source.
  const std::size_t mark = _out.features.size();
  // A feat with no benefits still gets one feature, made from its description.
  if (data->benefits().empty()) {
    _out.features.push_back(
        SheetFeature{.name = entry.name(), .source = source, .level = 1, .description = data->description()});
  }
  for (const Feature& benefit : data->benefits()) {
    feature(key, WalkFeature::of(benefit), characterContext(), source, std::nullopt, &entry, fixedChoice);
  }
  SheetFeat taken{.entry = entry, .granted = granted, .description = data->description()};
  if (!data->benefits().empty()) {
    // Features of a further feat taken through one of these benefits carry that feat's source.
    for (std::size_t i = mark; i < _out.features.size(); ++i) {
      if (_out.features[i].source == source) taken.features.push_back(_out.features[i]);
    }
  }
  _out.feats.push_back(std::move(taken));
}

const std::vector<Walk::FeatOffer>& Walk::featsOnOffer() const {
  // Filled before use and not changed afterwards, so the returned reference stays good for the
  // walk. Entries without feat data are left out, which is why callers can use `data` without a
  // null check.
  if (!_featsOnOffer) {
    _featsOnOffer.emplace();
    for (const ContentEntry* candidate : _library.ofKind(ContentKind::feat)) {
      const auto* data = candidate->parsedAs<FeatData>();
      if (!data) continue;
      std::string description(label(data->category()));
      // Shown, not checked.
      if (data->prerequisite()) description += " · Prerequisite: " + *data->prerequisite();
      _featsOnOffer->push_back(
          {candidate,
           data,
           {.key = candidate->id(), .name = candidate->name(), .description = std::move(description)}});
    }
  }
  return *_featsOnOffer;
}

void Walk::featDecision(const std::string& key, const std::vector<FeatCategory>& categories, const WalkFeature& feature,
                        int level, const std::string& source) {
  // Pass 2 leaves out the feats pass 1 settled elsewhere, so a feat taken once is not offered again.
  std::set<std::string, std::less<>> taken;
  for (const auto& [pickKey, featId] : _firstPassFeats) {
    // The feat settled under this same key stays on offer; otherwise a pick made in pass 1 would
    // vanish from its own options in pass 2.
    if (pickKey != key) taken.insert(featId);
  }
  std::vector<DecisionOption> options;
  options.reserve(featsOnOffer().size());
  for (const FeatOffer& offer : featsOnOffer()) {
    const FeatData& data = *offer.data;
    // An empty category list means feats of any category.
    if (!categories.empty() && std::find(categories.begin(), categories.end(), data.category()) == categories.end()) {
      continue;
    }
    // Compares the character's level. The `level` parameter is used for the decision's name alone.
    if (_level < data.minimumLevel()) continue;
    if (!data.repeatable() && taken.contains(offer.entry->id())) continue;
    // A copy, so moving `options` into `decide` leaves the cached offers whole for the next
    // decision.
    options.push_back(offer.option);
  }
  // A feature gained at levels 4 and 8 raises two decisions, told apart as "(level 4)" and "(level
  // 8)".
  const std::string name =
      feature.levels.size() < 2 ? feature.name : feature.name + " (level " + std::to_string(level) + ")";
  const std::vector<std::string> picks =
      decide(1, key, DecisionKind::options, std::move(options), source, name, DecisionTopic::feats,
             {.description = feature.description, .featCategories = categories});
  // With nothing picked, no feat is recorded, so `featPicks` holds settled decisions only.
  if (picks.empty()) return;
  const ContentEntry* entry = _library.byId(picks.front());
  if (!entry) return;
  _out.featPicks[key] = entry->id();
  // The prefix keeps decisions raised inside the feat apart from the decision that chose it.
  feat("feat:" + key, *entry);
}

}  // namespace rules::detail
