#pragma once
// The derivation's walker: one object per pass that visits a build in a fixed order (languages, species,
// background, classes, granted feats, custom features, starting equipment, carried items, then the expertise
// and spell picks left pending) and collects what the sheet assembly needs. Private to the derivation; tests
// read its results to check the steps before the assembly.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vtt_rules/ability.h"
#include "vtt_rules/amount_context.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/effect.h"
#include "vtt_rules/feat_data.h"
#include "vtt_rules/feature.h"
#include "vtt_rules/proficiency_category.h"
#include "vtt_rules/sheet/caster.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/decision.h"
#include "vtt_rules/sheet/sheet_feature.h"
#include "vtt_rules/skill.h"
#include "vtt_rules/starting_package.h"
#include "vtt_rules/table_rules.h"

namespace rules::detail {

// One ability score point.
struct Increase {
  Ability ability;
  // The score the point may not raise the ability past.
  int cap = 20;
  // What gave it, named in the capped note.
  std::string source;
};

// An effect the walk hands on to the sheet assembly.
struct Applied {
  Effect effect;
  // What it was gained with; the assembly keeps level, bonus and columns and puts the final scores in.
  AmountContext context;
  // The class, subclass, species or background name, "Feat: <name>", item name or custom source.
  std::string source;
  // Empty for an effect of a chosen option and for a spell pick.
  std::string featureKey{};
  std::string key{};
  // The feature's name, or the chosen option's.
  std::string name{};
  std::string description{};
  // A spell bonus with a pick: the spell keys picked.
  std::vector<std::string> picks{};
};

struct PendingExpertise {
  // The placeholder's place in the decisions.
  std::size_t decision = 0;
  ExpertiseEffect effect;
  int count = 0;
};

struct PendingSpellPick {
  std::size_t decision = 0;
  // The spell bonus's place in the applied effects.
  std::size_t applied = 0;
  int count = 0;
};

// A feature as the walk sees it: content features, and the features the walk makes of custom features and
// items.
struct WalkFeature {
  const std::string& key;
  const std::string& name;
  const std::vector<int>& levels;
  const std::string& description;
  const std::vector<Effect>& effects;
  const FeatureChoice* choice = nullptr;

  static WalkFeature of(const Feature& feature) {
    return {feature.key(),         feature.name(),    feature.levels(),
            feature.description(), feature.effects(), feature.choice() ? &*feature.choice() : nullptr};
  }
  int firstLevel() const { return levels.empty() ? 1 : levels.front(); }
};

// What a finished walk collected, in the order met.
struct WalkResults {
  std::vector<Decision> decisions;
  std::vector<Applied> applied;
  std::vector<SheetFeature> features;
  std::vector<Increase> increases;
  std::vector<ContentEntry> featEntries;
  std::vector<SheetFeat> feats;
  // Choice key → feat entry id of every settled feat decision and every granted feat.
  std::map<std::string, std::string> featPicks;
  std::vector<std::string> warnings;
  std::vector<SheetClass> classes;
  std::set<Ability> saveProficiencies;
  std::set<Skill> skillProficiencies;
  std::map<ProficiencyCategory, std::vector<std::string>> proficiencies;
  // "<class name>: <a>, <b>" for classes after the first, and the same without the class name.
  std::vector<std::string> multiclassProficiencies;
  std::vector<std::string> multiclassProficiencyLists;
  std::vector<Caster> casters;
  std::vector<PendingExpertise> pendingExpertise;
  std::vector<PendingSpellPick> pendingSpellPicks;
  std::optional<ContentEntry> species;
  std::optional<ContentEntry> background;
};

class Walk {
 public:
  // The build and library are borrowed for the walk's life.
  Walk(const CharacterBuild& build, const ContentLibrary& library, AbilityScores scores,
       const std::set<std::string>& states, std::map<std::string, std::string> firstPassFeats,
       std::optional<ContentEntry> form = std::nullopt);

  void run();

  // The build's scores with every increase below its cap, then (when `adjusted`) the hand adjustments. A
  // point past its cap is lost; with `capped`, its note is appended there.
  AbilityScores finalScores(bool adjusted = true, std::vector<std::string>* capped = nullptr) const;

  // The sheet assembly over the finished walk.
  CharacterSheet sheet() const;

  int level() const { return _level; }
  int rawProficiencyBonus() const { return _rawProficiencyBonus; }
  int proficiencyBonus() const { return _proficiencyBonus; }
  const TableRules& tableRules() const { return *_tableRules; }
  const CharacterBuild& build() const { return _build; }
  const ContentLibrary& library() const { return _library; }
  const std::set<std::string>& states() const { return _states; }
  const std::optional<ContentEntry>& form() const { return _form; }
  const WalkResults& results() const { return _out; }

 private:
  struct DecideExtras {
    std::string description{};
    std::vector<FeatCategory> featCategories{};
    int limit = 20;
    int maxPerAbility = 0;
  };

  AmountContext characterContext() const;

  // Steps of `run`.
  void species();
  void background();
  void classes();
  void grantedFeats();
  void customFeatures();
  void startingEquipment();
  void items();
  void expertise();
  void spellPicks();

  void proficient(ProficiencyCategory category, const std::vector<std::string>& values);
  const ContentEntry* find(ContentKind kind, const std::optional<std::string>& id, std::string_view what);

  std::vector<std::string> decide(int count, const std::string& key, DecisionKind kind,
                                  std::vector<DecisionOption> options, const std::string& source,
                                  const std::string& name, DecisionTopic topic, DecideExtras extras);
  std::vector<std::string> validChoices(const std::string& key, DecisionKind kind, int count,
                                        const std::vector<DecisionOption>& options, int maxPerAbility = 0) const;

  void feature(const std::string& prefix, const WalkFeature& feature, const AmountContext& context,
               const std::string& source, const std::optional<std::string>& customId = std::nullopt,
               const ContentEntry* entry = nullptr, const std::optional<std::string>& fixedChoice = std::nullopt);
  void effect(const std::string& key, const Effect& effect, const AmountContext& context, const std::string& source,
              const WalkFeature& feature);
  void feat(const std::string& key, const ContentEntry& entry,
            const std::optional<std::string>& fixedChoice = std::nullopt,
            const std::optional<GrantedFeat>& granted = std::nullopt);
  void featDecision(const std::string& key, const std::vector<FeatCategory>& categories, const WalkFeature& feature,
                    int level, const std::string& source);
  void spellPick(const std::string& key, const Effect& effect, const AmountContext& context, const std::string& source,
                 const WalkFeature& feature, const std::string& name, int times);
  std::string learnFirst(const SpellFilter& filter) const;
  void packages(StartingSource kind, const std::string& sourceName, const std::vector<StartingPackage>& packages);

  // A feat the library offers, with its option made once per walk.
  struct FeatOffer {
    const ContentEntry* entry;
    const FeatData* data;
    DecisionOption option;
  };
  const std::vector<FeatOffer>& featsOnOffer() const;

  const CharacterBuild& _build;
  const ContentLibrary& _library;
  const TableRules* _tableRules;
  AbilityScores _scores;
  std::map<std::string, std::string> _firstPassFeats;
  const std::set<std::string>& _states;
  std::optional<ContentEntry> _form;
  int _level = 1;
  int _rawProficiencyBonus = 2;
  int _proficiencyBonus = 2;
  WalkResults _out;
  // `library.ofKind(feat)`, sorted and worded once per walk.
  mutable std::optional<std::vector<FeatOffer>> _featsOnOffer;
};

// The parts with the separator between them.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

// The topic of a decision raised inside a feat or an item: feats or items by its key, else `fallback`.
DecisionTopic decisionTopic(std::string_view key, DecisionTopic fallback);
// One option per skill, in the given order, or per skill of the standard order when none is given.
std::vector<DecisionOption> skillOptions(const std::vector<Skill>& skills);

}  // namespace rules::detail
