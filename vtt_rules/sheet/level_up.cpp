/*
 * Adds a level to a build, records its hit point roll, tells which ability scores block a further
 * class, and compares the sheets from before and after. withLevelIn comes before withHitPointRoll,
 * which takes the class's level in the build as the one just gained. The build functions return
 * changed copies. The other two only read derived sheets, so levelUpChanges needs one sheet
 * derived from each build.
 */
#include "vtt_rules/sheet/level_up.h"

#include <algorithm>
#include <set>

#include "vtt_rules/class_data.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"

namespace rules {

namespace {

// Met when the final score reaches 13: every listed ability when all are required, else any one.
bool meetsMulticlassScores(const CharacterSheet& sheet, const ClassData& data) {
  const auto met = [&](Ability ability) {
    // A missing score counts as 10 and so fails the requirement.
    const auto score = sheet.fields().scores.find(ability);
    return (score == sheet.fields().scores.end() ? 10 : score->second) >= 13;
  };
  return data.all() ? std::all_of(data.abilities().begin(), data.abilities().end(), met)
                    : std::any_of(data.abilities().begin(), data.abilities().end(), met);
}

// The level is part of the identity, so a feature gained again under the same name at a higher
// level counts as new.
std::string levelUpFeatureIdentity(const SheetFeature& feature) {
  return feature.source + "/" + feature.name + "/" + std::to_string(feature.level);
}

int slotCountAt(const std::map<int, int>& slots, int level) {
  const auto found = slots.find(level);
  return found == slots.end() ? 0 : found->second;
}

}  // namespace

CharacterBuild withLevelIn(const CharacterBuild& build, const std::string& classId) {
  std::vector<ClassLevel> classes = build.classes();
  bool found = false;
  for (ClassLevel& entry : classes) {
    if (entry.classId() != classId) continue;
    entry = entry.copyWith({.level = entry.level() + 1});
    found = true;
  }
  // A new class goes to the end: withHitPointRoll treats position 0 as the starting class, so the
  // existing order must hold.
  if (!found) classes.push_back(ClassLevel({.classId = classId, .level = 1}));
  return build.copyWith({.classes = std::move(classes)});
}

CharacterBuild withHitPointRoll(const CharacterBuild& build, const std::string& classId, std::optional<int> roll,
                                std::optional<int> hitDie) {
  std::vector<ClassLevel> classes = build.classes();
  for (std::size_t position = 0; position < classes.size(); ++position) {
    const ClassLevel& entry = classes[position];
    if (entry.classId() != classId) continue;
    // The first class stores no roll for its level 1, so at level 4 it holds three rolls, while a
    // later class at level 4 holds four.
    const int rolled = position == 0 ? entry.level() - 1 : entry.level();
    if (rolled <= 0) continue;
    const auto earlier = static_cast<std::size_t>(rolled - 1);
    std::vector<int> rolls = entry.hitPointRolls();
    // Drops any roll already stored for this level or beyond, so a second call replaces the roll
    // instead of adding another. Without a new roll, the level is simply left with none.
    if (rolls.size() > earlier) rolls.resize(earlier);
    // Fills missing earlier levels with the die's fixed value so the new roll lands at its own
    // level. For a first class at level 4 with rolls {7} and a d10, this gives {7, 6} before the
    // roll is added.
    if (roll && hitDie && rolls.size() < earlier) rolls.resize(earlier, *hitDie / 2 + 1);
    if (roll) rolls.push_back(*roll);
    classes[position] = entry.copyWith({.hitPointRolls = std::move(rolls)});
  }
  return build.copyWith({.classes = std::move(classes)});
}

std::optional<std::string> multiclassBlocker(const CharacterSheet& sheet, const ContentEntry& entry) {
  if (sheet.fields().classes.empty()) return std::nullopt;
  // The new class is checked first, then those already on the sheet, and the first unmet
  // requirement is the one reported.
  std::vector<std::pair<std::string, const ClassData*>> candidates{{entry.name(), entry.parsedAs<ClassData>()}};
  for (const SheetClass& sheetClass : sheet.fields().classes) {
    candidates.emplace_back(sheetClass.entry.name(), sheetClass.entry.parsedAs<ClassData>());
  }
  for (const auto& [name, data] : candidates) {
    // The empty check matters: any_of over no abilities is false, which would block a class that
    // lists no requirement.
    if (data == nullptr || data->abilities().empty() || meetsMulticlassScores(sheet, *data)) continue;
    return "Needs 13 " + multiclassAbilities(*data) + " (" + name + ")";
  }
  return std::nullopt;
}

LevelUpChanges levelUpChanges(const CharacterSheet& before, const CharacterSheet& after) {
  const CharacterSheet::Fields& old = before.fields();
  const CharacterSheet::Fields& now = after.fields();
  LevelUpChanges changes;

  std::set<std::string> known;
  for (const SheetFeature& feature : old.features) known.insert(levelUpFeatureIdentity(feature));
  for (const SheetFeature& feature : now.features) {
    if (!known.contains(levelUpFeatureIdentity(feature))) changes.features.push_back(feature);
  }

  std::set<std::string> keys;
  // Decisions are matched by key alone, so one that is in both sheets is not listed even if its
  // contents differ.
  for (const Decision& decision : old.decisions) keys.insert(decision.key);
  for (const Decision& decision : now.decisions) {
    if (!keys.contains(decision.key)) changes.decisions.push_back(decision);
  }

  changes.proficiencyBonus = {old.proficiencyBonus, now.proficiencyBonus};

  // Levels from both sheets are needed, so that lost slots show too: {1: 2} becoming {2: 2} gives
  // level 1 as 2 to 0 and level 2 as 0 to 2.
  std::set<int> levels;
  for (const auto& [level, count] : old.spellSlots) levels.insert(level);
  for (const auto& [level, count] : now.spellSlots) levels.insert(level);
  for (const int level : levels) {
    const int was = slotCountAt(old.spellSlots, level);
    const int is = slotCountAt(now.spellSlots, level);
    if (was != is) changes.slots[level] = {was, is};
  }

  for (const SheetSpellcasting& caster : now.spellcasting) {
    const auto earlier = std::find_if(old.spellcasting.begin(), old.spellcasting.end(), [&](const auto& other) {
      return other.sourceId == caster.sourceId && other.name == caster.name;
    });
    const bool had = earlier != old.spellcasting.end();
    // A caster that was not there before is compared with 0, so its full counts are reported as
    // gained.
    const int cantrips = caster.cantripsKnown.value_or(0) - (had ? earlier->cantripsKnown.value_or(0) : 0);
    const int prepared = caster.preparedCount.value_or(0) - (had ? earlier->preparedCount.value_or(0) : 0);
    if (cantrips > 0 || prepared > 0) changes.spells.push_back({caster.name, cantrips, prepared});
  }
  return changes;
}

}  // namespace rules
