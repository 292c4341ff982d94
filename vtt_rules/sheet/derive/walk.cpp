/*
 * Goes through a character's build against the content library and gathers what it grants, and
 * what it still asks the player, into _out. run() visits the sources in a fixed order; each passes
 * its features to feature(), which hands their effects to effect(). Effects become proficiencies,
 * score increases, decisions, or entries in `applied`. Player picks are looked up by a path key,
 * checked by validChoices() and recorded by decide(), and can in turn grant more. finalScores()
 * then reads the gathered increases.
 */
#include "vtt_rules/sheet/derive/walk.h"

#include <algorithm>
#include <utility>

#include "base/ascii_space.h"
#include "base/saturated_int.h"
#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/sheet/adjusted_value.h"

namespace rules::detail {

namespace {

constexpr Ability kWalkAbilities[] = {Ability::strength,     Ability::dexterity, Ability::constitution,
                                      Ability::intelligence, Ability::wisdom,    Ability::charisma};

// Only scores the build lists are replaced; the others keep the AbilityScores default.
AbilityScores walkBuildScores(const CharacterBuild& build) {
  AbilityScores scores;
  for (const auto& [ability, score] : build.scores()) scores = scores.with(ability, score);
  return scores;
}

bool walkHasOption(const std::vector<DecisionOption>& options, std::string_view key) {
  return std::any_of(options.begin(), options.end(), [key](const DecisionOption& option) { return option.key == key; });
}

// An empty list means that all six abilities are on offer. The option key is the ability's JSON
// word, because effect() parses the accepted picks back with tryParseAbility.
std::vector<DecisionOption> walkAbilityOptions(const std::vector<Ability>& from) {
  std::vector<DecisionOption> options;
  const auto add = [&options](Ability ability) {
    options.push_back({.key = std::string(jsonText(ability)), .name = std::string(label(ability))});
  };
  if (from.empty()) {
    for (const Ability ability : kWalkAbilities) add(ability);
  } else {
    for (const Ability ability : from) add(ability);
  }
  return options;
}

}  // namespace

// The separator is added only once some text exists, so empty parts at the front leave no mark,
// while a later one does: "", "a", "", "b" with ", " gives "a, , b".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

// The start of the key outranks the caller's fallback: a skill choice inside a feat is listed with
// feats, and one from an item with items. Of the background's keys, only those starting with
// "background/feat" are moved.
DecisionTopic decisionTopic(std::string_view key, DecisionTopic fallback) {
  if (key.starts_with("feat:") || key.starts_with("background/feat") || key.starts_with("granted/")) {
    return DecisionTopic::feats;
  }
  if (key.starts_with("item:")) return DecisionTopic::items;
  return fallback;
}

// An empty list offers every skill in kSkillWords, in that table's order.
std::vector<DecisionOption> skillOptions(const std::vector<Skill>& skills) {
  std::vector<DecisionOption> options;
  const auto add = [&options](Skill skill) {
    options.push_back({.key = std::string(jsonText(skill)), .name = std::string(label(skill))});
  };
  if (skills.empty()) {
    for (const auto& word : kSkillWords) add(word.value);
  } else {
    for (const Skill skill : skills) add(skill);
  }
  return options;
}

// Table rules come from the library if it has them, then from the build, then from the defaults.
// _tableRules only points at them, so library and build must outlive the walk.
Walk::Walk(const CharacterBuild& build, const ContentLibrary& library, AbilityScores scores,
           const std::set<std::string>& states, std::map<std::string, std::string> firstPassFeats,
           std::optional<ContentEntry> form)
    : _build(build),
      _library(library),
      _tableRules(library.tableRules() ? &*library.tableRules()
                  : build.tableRules() ? &*build.tableRules()
                                       : &defaultTableRules()),
      _scores(scores),
      _firstPassFeats(std::move(firstPassFeats)),
      _states(states),
      _form(std::move(form)) {
  // Added up as long long and then squeezed into an int, so extreme class levels can't overflow. A
  // character without classes counts as level 1.
  long long sum = 0;
  for (const ClassLevel& classLevel : build.classes()) sum += classLevel.level();
  _level = std::max(1, base::saturatedInt(sum));
  // Whole-number division raises the bonus every four levels: level 4 gives 3 / 4 + 2 = 2, level 5
  // gives 4 / 4 + 2 = 3. This unadjusted value is kept beside the adjusted one that amounts are
  // worked with.
  _rawProficiencyBonus = (_level - 1) / 4 + 2;
  _proficiencyBonus =
      adjustedValue(build.adjustments(), AdjustmentTarget::ofVital(Vital::proficiency), _rawProficiencyBonus);
}

// Uses the scores handed to the constructor, not those that result from increases gathered during
// this walk; finalScores() works those out separately.
AmountContext Walk::characterContext() const { return AmountContext(_level, _proficiencyBonus, _scores); }

// The order of the calls sets the order in which decisions, features and warnings appear on the
// sheet. "Common" goes in first, and proficient() drops repeats, so a build that lists it again
// still shows it once.
void Walk::run() {
  std::vector<std::string> languages{"Common"};
  languages.insert(languages.end(), _build.languages().begin(), _build.languages().end());
  proficient(ProficiencyCategory::language, languages);
  species();
  background();
  classes();
  grantedFeats();
  customFeatures();
  startingEquipment();
  items();
  // Options of these two depend on the whole walk.
  expertise();
  spellPicks();
}

// Applies the gathered increases one point at a time, each against its own cap. With a score of 19
// and two points capped at 20, the first gives 20 and the second is refused. Refusals are reported
// in `capped`, if the caller passes it. A score already above the cap is left as it is, not
// lowered.
AbilityScores Walk::finalScores(bool adjusted, std::vector<std::string>* capped) const {
  AbilityScores scores = walkBuildScores(_build);
  for (const Increase& increase : _out.increases) {
    const int score = scores[increase.ability];
    if (score < increase.cap) {
      scores = scores.with(increase.ability, score + 1);
    } else if (capped) {
      capped->push_back(increase.source + " can't raise " + std::string(label(increase.ability)) + " past " +
                        std::to_string(increase.cap) + ".");
    }
  }
  // Adjustments come last, so the cap test above never sees them, and the messages in `capped` are
  // the same with or without them.
  if (adjusted) {
    for (const Ability ability : kWalkAbilities) {
      scores = scores.with(ability,
                           adjustedValue(_build.adjustments(), AdjustmentTarget::ofAbility(ability), scores[ability]));
    }
  }
  return scores;
}

// Skills and saving throws are parsed, and words that don't parse are dropped without a warning.
// The other categories are kept as plain text in the order first seen; repeats are found by exact
// comparison, so a different spelling or case counts as another entry.
void Walk::proficient(ProficiencyCategory category, const std::vector<std::string>& values) {
  switch (category) {
    case ProficiencyCategory::skill:
      for (const std::string& value : values) {
        if (const auto skill = tryParseSkill(value)) _out.skillProficiencies.insert(*skill);
      }
      return;
    case ProficiencyCategory::savingThrow:
      for (const std::string& value : values) {
        if (const auto ability = tryParseAbility(value)) _out.saveProficiencies.insert(*ability);
      }
      return;
    default: {
      std::vector<std::string>& list = _out.proficiencies[category];
      for (const std::string& value : values) {
        if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
      }
    }
  }
}

// Null has two meanings: no id was chosen, which is silent, or the id is not in the library, which
// adds a warning. Callers have to test for null in both cases.
const ContentEntry* Walk::find(ContentKind kind, const std::optional<std::string>& id, std::string_view what) {
  if (!id) return nullptr;
  const ContentEntry* entry = _library.ofKindById(kind, *id);
  if (!entry) _out.warnings.push_back("This character's " + std::string(what) + " is no longer in the campaign.");
  return entry;
}

// Records a decision whether or not it has been answered, so that open ones reach the sheet too,
// and returns only the picks that count. Callers grant things from this return value and not from
// the build's raw choices.
std::vector<std::string> Walk::decide(int count, const std::string& key, DecisionKind kind,
                                      std::vector<DecisionOption> options, const std::string& source,
                                      const std::string& name, DecisionTopic topic, DecideExtras extras) {
  // Must come before the decision is built, because the options are moved into it there.
  std::vector<std::string> picks = validChoices(key, kind, count, options, extras.maxPerAbility);
  _out.decisions.push_back(Decision{.key = key,
                                    .name = name,
                                    .source = source,
                                    .kind = kind,
                                    .count = count,
                                    .options = std::move(options),
                                    .picks = picks,
                                    .description = std::move(extras.description),
                                    .maxPerAbility = extras.maxPerAbility,
                                    .limit = extras.limit,
                                    .topic = topic,
                                    .featCategories = std::move(extras.featCategories)});
  return picks;
}

// Filters the stored picks down to those still valid, in stored order, up to `count`. An invalid
// pick takes up no place: with count 2 and picks "old", "a", "b", where "old" is no longer
// offered, the result is "a", "b". Nothing stored, or a count of zero or less, gives an empty
// list.
std::vector<std::string> Walk::validChoices(const std::string& key, DecisionKind kind, int count,
                                            const std::vector<DecisionOption>& options, int maxPerAbility) const {
  std::vector<std::string> accepted;
  const std::vector<std::string>* stored = _build.choices().find(key);
  if (!stored || count <= 0) return accepted;
  for (const std::string& pick : *stored) {
    // This break ends the loop, whereas those inside the switch only skip the current pick. The
    // cast is sound because count is above zero here.
    if (accepted.size() >= static_cast<std::size_t>(count)) break;
    switch (kind) {
      case DecisionKind::text: {
        // Typed answers are trimmed and blank ones skipped, but the same text given twice is
        // accepted twice.
        const std::string_view text = base::trimAsciiSpace(pick);
        if (!text.empty()) accepted.emplace_back(text);
        break;
      }
      case DecisionKind::abilityPoints: {
        if (!walkHasOption(options, pick)) break;
        // 0 means no cap per ability: content written without one must still be completable.
        if (maxPerAbility > 0 && std::count(accepted.begin(), accepted.end(), pick) >= maxPerAbility) break;
        accepted.push_back(pick);
        break;
      }
      case DecisionKind::options: {
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&pick](const DecisionOption& candidate) { return candidate.key == pick; });
        if (option == options.end()) break;
        // A second pick of the same option counts only if the option is marked repeatable.
        if (!option->repeatable && std::find(accepted.begin(), accepted.end(), pick) != accepted.end()) break;
        accepted.push_back(pick);
        break;
      }
    }
  }
  return accepted;
}

// Applies the feature's own effects, then its choice, if it has one, and the effects of the
// options picked, and finally records the feature. The path built here is the key under which the
// build stores picks.
void Walk::feature(const std::string& prefix, const WalkFeature& feature, const AmountContext& context,
                   const std::string& source, const std::optional<std::string>& customId, const ContentEntry* entry,
                   const std::optional<std::string>& fixedChoice) {
  const std::string path = prefix + "/" + feature.key;
  for (std::size_t i = 0; i < feature.effects.size(); ++i) {
    // The effect's index is part of the key, so reordering a feature's effects in the content
    // separates stored picks from the decisions they answered.
    effect(path + "/" + std::to_string(i), feature.effects[i], context, source, feature);
  }

  // A custom feature is identified by customId and gets no key; any other has a key and no
  // customId. The library entry, when given, is copied into the feature.
  SheetFeature gained{.name = feature.name,
                      .source = source,
                      .customId = customId,
                      .entry = entry ? std::optional<ContentEntry>(*entry) : std::nullopt,
                      .key = customId ? std::nullopt : std::optional<std::string>(feature.key),
                      .level = feature.firstLevel(),
                      .description = feature.description};

  if (const FeatureChoice* choice = feature.choice) {
    const auto& choiceOptions = choice->options();
    std::vector<std::string> picks;
    // A fixed choice counts only if the feature really offers that option. It then replaces the
    // player's pick and no decision is recorded; otherwise the choice is asked as usual.
    const bool fixed =
        fixedChoice && std::any_of(choiceOptions.begin(), choiceOptions.end(),
                                   [&](const ChoiceOption& option) { return option.key() == *fixedChoice; });
    if (fixed) {
      picks = {*fixedChoice};
    } else {
      // An amount that has no value in this context still asks for one pick.
      const int count = choice->count().valueIn(context).value_or(1);
      std::vector<DecisionOption> options;
      options.reserve(choiceOptions.size());
      for (const ChoiceOption& option : choiceOptions) {
        options.push_back({option.key(), option.name(), option.description(), option.repeatable()});
      }
      const DecisionTopic topic =
          decisionTopic(path, prefix == "species" ? DecisionTopic::species : DecisionTopic::classOptions);
      picks = decide(count, path, DecisionKind::options, std::move(options), source, feature.name, topic,
                     {.description = feature.description});
    }

    // Loops over the options and not over the picks, so the chosen ones are listed in content
    // order however the player picked them.
    for (const ChoiceOption& option : choiceOptions) {
      const int times = static_cast<int>(std::count(picks.begin(), picks.end(), option.key()));
      if (times == 0) continue;
      gained.choices.push_back(option.name());
      gained.chosenOptions.push_back(option);
      for (int repetition = 1; repetition <= times; ++repetition) {
        // The first taking keeps the plain path and later ones get a suffix: "path/key", then
        // "path/key#2". Each repeat therefore has its own decisions and stored picks.
        const std::string optionPath =
            path + "/" + option.key() + (repetition == 1 ? "" : "#" + std::to_string(repetition));
        const auto& effects = option.effects();
        for (std::size_t k = 0; k < effects.size(); ++k) {
          const Effect& optionEffect = effects[k];
          const auto* spellBonus = optionEffect.as<SpellBonusEffect>();
          // A spell bonus without a pick is applied once, however often the option was taken, and
          // so is a weapon bonus below. Both are stored under the option's name, not the
          // feature's.
          if (spellBonus && !spellBonus->choose()) {
            if (repetition == 1) {
              _out.applied.push_back({.effect = optionEffect,
                                      .context = context,
                                      .source = source,
                                      .name = option.name(),
                                      .description = feature.description});
            }
          } else if (optionEffect.as<WeaponBonusEffect>()) {
            // Unlike the spell bonus above, this one gives the feature's name as its source and
            // the option's own text as its description.
            if (repetition == 1) {
              _out.applied.push_back({.effect = optionEffect,
                                      .context = context,
                                      .source = feature.name,
                                      .name = option.name(),
                                      .description = option.description()});
            }
          } else if (spellBonus) {
            // The pick asks for the effect's count once per time the option was taken.
            if (repetition == 1) {
              spellPick(path + "/" + option.key() + "/" + std::to_string(k), optionEffect, context, source, feature,
                        option.name(), times);
            }
          } else {
            // Everything else is granted again for each repetition, under that repetition's path.
            effect(optionPath + "/" + std::to_string(k), optionEffect, context, source, feature);
          }
        }
      }
    }
  }
  // After whatever its effects added: a feat picked through one of them lists its own features first.
  _out.features.push_back(std::move(gained));
}

// Handles the effects that grant something directly or ask the player, each branch returning when
// done. Whatever matches none of them is stored at the end, with its context, for later steps.
void Walk::effect(const std::string& key, const Effect& effect, const AmountContext& context, const std::string& source,
                  const WalkFeature& feature) {
  if (const auto* proficiency = effect.as<ProficiencyEffect>()) {
    // Without a pick the listed values are simply granted; with one, the same list becomes the
    // options.
    if (!proficiency->choose()) {
      proficient(proficiency->category(), proficiency->values());
      return;
    }
    std::vector<DecisionOption> options;
    std::string words;
    DecisionTopic topic = decisionTopic(key, DecisionTopic::skills);
    const auto& values = proficiency->values();
    switch (proficiency->category()) {
      case ProficiencyCategory::skill: {
        std::vector<Skill> skills;
        for (const std::string& value : values) {
          if (const auto skill = tryParseSkill(value)) skills.push_back(*skill);
        }
        options = skillOptions(skills);
        words = "skills";
        break;
      }
      case ProficiencyCategory::savingThrow:
        for (const Ability ability : kWalkAbilities) {
          const std::string_view code = jsonText(ability);
          // An empty list of values offers all six saving throws. Looping over the abilities keeps
          // their usual order, whatever order the content has.
          if (values.empty() || std::find(values.begin(), values.end(), code) != values.end()) {
            options.push_back({.key = std::string(code), .name = std::string(label(ability))});
          }
        }
        words = "saving throws";
        break;
      case ProficiencyCategory::tool:
        for (const std::string& value : values) options.push_back({.key = value, .name = value});
        words = "tools";
        break;
      case ProficiencyCategory::language:
        for (const std::string& value : values) options.push_back({.key = value, .name = value});
        words = "languages";
        topic = DecisionTopic::languages;
        break;
      case ProficiencyCategory::armor:
      case ProficiencyCategory::weapon:
        for (const std::string& value : values) options.push_back({.key = value, .name = value});
        words = proficiency->category() == ProficiencyCategory::armor ? "armor" : "weapons";
        topic = decisionTopic(key, DecisionTopic::classOptions);
        break;
    }
    // When there is nothing to choose from, such as a tool choice that lists no tools, the player
    // types the answer instead. This must be settled before the options are moved in the next
    // call.
    const DecisionKind kind = options.empty() ? DecisionKind::text : DecisionKind::options;
    const std::vector<std::string> picks =
        decide(*proficiency->choose(), key, kind, std::move(options), source, feature.name + ": " + words, topic,
               {.description = feature.description});
    proficient(proficiency->category(), picks);
    return;
  }
  if (const auto* expertise = effect.as<ExpertiseEffect>()) {
    const int count = expertise->choose().valueIn(context).value_or(0);
    // The decision is only reserved here, so that it keeps its place in the list; its options
    // depend on the whole walk. The index is taken before the push_back and so points at the new
    // entry. An index stays valid as the vector grows, where a pointer would not. An amount
    // without a value means 0 picks here.
    _out.pendingExpertise.push_back({.decision = _out.decisions.size(), .effect = *expertise, .count = count});
    _out.decisions.push_back(Decision{.key = key,
                                      .name = feature.name + ": expertise",
                                      .source = source,
                                      .description = feature.description,
                                      .topic = decisionTopic(key, DecisionTopic::skills)});
    return;
  }
  if (const auto* points = effect.as<AbilityScoresEffect>()) {
    const std::vector<std::string> picks = decide(
        points->points(), key, DecisionKind::abilityPoints, walkAbilityOptions(points->from()), source, feature.name,
        DecisionTopic::feats,
        {.description = feature.description, .limit = points->limit(), .maxPerAbility = points->maxPerAbility()});
    // Each pick is one point, so an ability picked twice adds two increases, each tested against
    // the cap on its own in finalScores().
    for (const std::string& pick : picks) {
      if (const auto ability = tryParseAbility(pick)) {
        _out.increases.push_back({.ability = *ability, .cap = points->limit(), .source = source});
      }
    }
    return;
  }
  // Only a spell bonus that asks for a pick is handled here; one without goes on to the general
  // case at the end.
  if (const auto* spellBonus = effect.as<SpellBonusEffect>(); spellBonus && spellBonus->choose()) {
    spellPick(key, effect, context, source, feature, feature.name, 1);
    return;
  }
  if (const auto* featEffect = effect.as<FeatEffect>()) {
    static const std::vector<int> kFromTheStart{1};
    const std::vector<int>& levels = feature.levels.empty() ? kFromTheStart : feature.levels;
    // Asks for one feat per listed level that has been reached. With levels 4, 8 and 12 at level
    // 9, the keys end in "@4" and "@8", so earlier picks keep their keys as the character
    // advances. A feature without levels counts as gained at level 1.
    for (const int level : levels) {
      if (context.level() >= level) {
        featDecision(key + "@" + std::to_string(level), featEffect->categories(), feature, level, source);
      }
    }
    return;
  }
  // The key and context are stored with the effect, so its amounts can still be worked out at the
  // level and scores it was granted with.
  _out.applied.push_back({.effect = effect,
                          .context = context,
                          .source = source,
                          .featureKey = feature.key,
                          .key = key,
                          .name = feature.name,
                          .description = feature.description});
}

// Custom features take the same path as those from content, with the whole character's level as
// context and no choice of their own. The id serves as both prefix and feature key, so the first
// effect of feature "x" has the key "custom:x/x/0".
void Walk::customFeatures() {
  static const std::vector<int> kNoLevels;
  for (const CustomFeature& custom : _build.customFeatures()) {
    const std::vector<Effect> effects = custom.readEffects();
    const WalkFeature made{custom.id(), custom.name(), kNoLevels, custom.text(), effects, nullptr};
    feature("custom:" + custom.id(), made, characterContext(), custom.source(), custom.id());
  }
}

}  // namespace rules::detail
