// The sheet assembly: the finished second walk turned into a character sheet, step by step in a fixed order
// (the order of notes and warnings depends on it).
#include "vtt_rules/sheet/derive/sheet_assembly.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/saturated_int.h"
#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/monster_data.h"
#include "vtt_rules/sheet/ability_checks.h"
#include "vtt_rules/sheet/adjusted_value.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/derive/walk.h"
#include "vtt_rules/sheet/sheet_text.h"
#include "vtt_rules/species_data.h"

namespace rules::detail {

namespace {

// Used to fill both score maps and to go through the save adjustments, so all six abilities get an
// entry in each map.
constexpr Ability kAssemblyAbilities[] = {Ability::strength,     Ability::dexterity, Ability::constitution,
                                          Ability::intelligence, Ability::wisdom,    Ability::charisma};

std::string assemblyLowered(std::string_view text) {
  std::string lower(text);
  // The cast matters: std::tolower is undefined for negative values other than EOF, and a plain
  // char can be negative for bytes past 127, such as those of UTF-8 letters.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool assemblyContains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string damageTypeLabels(const std::vector<DamageType>& types, std::string_view separator) {
  std::string text;
  for (const DamageType type : types) {
    if (!text.empty()) text += separator;
    text += label(type);
  }
  return text;
}

}  // namespace

// Judges a free-text condition by looking for fixed phrases in its lowercase form. The negated
// phrases are tested before "wearing", because "aren't wearing armor" contains both. "While you
// aren't wearing any armor or wielding a shield" holds with neither on and fails with either one.
// A text that mentions no armor is undecided, which callers turn into a note for the player
// instead of a number.
ArmorTruth armorCondition(std::string_view condition, std::optional<ArmorCategory> worn, bool shield) {
  if (condition.empty()) return ArmorTruth::holds;
  const std::string text = assemblyLowered(condition);
  if (!assemblyContains(text, "armor")) return ArmorTruth::undecided;
  if (assemblyContains(text, "n't wearing") || assemblyContains(text, "not wearing") ||
      assemblyContains(text, "no armor")) {
    // "Heavy armor" narrows the ban to that category, so light and medium armor pass, unless the
    // text also says "any armor". With nothing worn the heavy test passes too, since an empty
    // optional differs from every category.
    const bool armorPart = assemblyContains(text, "heavy armor") && !assemblyContains(text, "any armor")
                               ? worn != ArmorCategory::heavy
                               : !worn.has_value();
    // A shield in hand only matters when the condition mentions one.
    const bool holds = assemblyContains(text, "shield") ? armorPart && !shield : armorPart;
    return holds ? ArmorTruth::holds : ArmorTruth::fails;
  }
  if (assemblyContains(text, "wearing")) {
    if (!worn) return ArmorTruth::fails;
    // Several categories may be named and one match is enough: a text naming light and medium
    // holds for either and fails for heavy. A text that names none, such as "while wearing armor",
    // is met by whatever is worn.
    std::vector<ArmorCategory> named;
    for (const ArmorCategory category : {ArmorCategory::light, ArmorCategory::medium, ArmorCategory::heavy}) {
      if (assemblyContains(text, assemblyLowered(label(category)))) named.push_back(category);
    }
    if (named.empty()) return ArmorTruth::holds;
    return std::find(named.begin(), named.end(), *worn) != named.end() ? ArmorTruth::holds : ArmorTruth::fails;
  }
  return ArmorTruth::undecided;
}

namespace {

// An amount that has no value in this context counts as 0, so callers can add it without a check.
int assemblyValue(const AmountContext& context, const Amount& amount) { return amount.valueIn(context).value_or(0); }

// The armor that counts.
struct Worn {
  std::string name;
  ArmorCategory category = ArmorCategory::light;
  // With every bonus added.
  int base = 0;
  // The Strength score the armor asks for; a lower final score costs 10 feet of walking speed, and
  // none means no such penalty.
  std::optional<int> strength;
  bool stealthDisadvantage = false;
};

// One way to work out armor class, with the abilities that went into it. The effect pass collects
// candidates from features, armorClass() adds the ordinary formula, and the highest value wins.
struct ArmorCandidate {
  int value = 0;
  std::set<Ability> abilities;
};

// Builds one sheet from a finished walk. The steps share running totals in the fields: early steps
// and the effect pass fill them, later steps turn them into sheet values. The walk is held by
// reference and must outlive the assembler. Nothing resets the totals and the sheet is moved out
// at the end, so each object is good for a single assemble() call.
class SheetAssembler {
 public:
  explicit SheetAssembler(const Walk& walk) : _walk(walk), _build(walk.build()), _out(walk.results()) {
    // A copy, so the walk's warnings come first on the sheet and the walk's own results stay
    // unchanged.
    _warnings = _out.warnings;
  }

  CharacterSheet assemble();

 private:
  int modifier(Ability ability) const { return _scores.modifier(ability); }
  // Passes a worked number through the player's adjustments for that target. Steps that record
  // worked values on the sheet store the number from before this call.
  int adjusted(const AdjustmentTarget& target, int worked) const {
    return adjustedValue(_build.adjustments(), target, worked);
  }
  const Adjustment* adjustmentFor(const AdjustmentTarget& target) const {
    return _build.adjustments().find(target.key());
  }
  // Without a state this is false, so a caller for which a stateless effect is always on has to
  // test for that first.
  bool stateOn(const std::optional<std::string>& state) const { return state && _walk.states().contains(*state); }
  void whileOn(const std::string& state, std::string longText, std::string shortText);

  void scores();
  void items();
  bool armorWarnings();
  void skillsAndSaves();
  void hitPoints();
  void effectPass();
  // Dispatches over the effect kinds: one `gather` per kind the assembly takes.
  void effectOf(const Applied& applied);
  void gather(const StateEffect& state, const Applied& applied, const AmountContext& context);
  void gather(const RollEdgeEffect& edge, const Applied& applied, const AmountContext& context);
  void gather(const ArmorClassEffect& formula, const Applied& applied, const AmountContext& context);
  void gather(const ArmorClassBonusEffect& bonus, const Applied& applied, const AmountContext& context);
  void gather(const ResistanceEffect& resistance, const Applied& applied, const AmountContext& context);
  void gather(const ResourceEffect& resource, const Applied& applied, const AmountContext& context);
  void gather(const ResourceRechargeEffect& recharge, const Applied& applied, const AmountContext& context);
  void gather(const SenseEffect& sense, const Applied& applied, const AmountContext& context);
  void gather(const SpeedEffect& speed, const Applied& applied, const AmountContext& context);
  void gather(const HitPointsEffect& hitPoints, const Applied& applied, const AmountContext& context);
  void gather(const InitiativeEffect& initiative, const Applied& applied, const AmountContext& context);
  void gather(const UnknownEffect& unknown, const Applied& applied, const AmountContext& context);
  void gather(const SpellsEffect& spells, const Applied& applied, const AmountContext& context);
  void gather(const SpellBonusEffect& bonus, const Applied& applied, const AmountContext& context);
  void gather(const AttackEffect& attack, const Applied& applied, const AmountContext& context);
  void gather(const WeaponBonusEffect& weaponBonus, const Applied& applied, const AmountContext& context);
  void gather(const MartialArtsEffect& arts, const Applied& applied, const AmountContext& context);
  void gather(const WildShapeEffect& wild, const Applied& applied, const AmountContext& context);
  // Proficiencies, expertise, ability scores and feats: the walk took them.
  template <class Kind>
  void gather(const Kind&, const Applied&, const AmountContext&) {}
  void armorClass();
  void vitals();
  void resources();
  void multiclassWarnings();
  void abilityMethodWarnings();
  void openChoices();
  void wildShape(const MonsterData& monster);
  void attacks();
  void spellcasting();
  void slots();
  // For contexts stored during the effect pass, which still carry the scores of the walk; the
  // final scores are put in when the amount is read.
  AmountContext finalContext(const AmountContext& context) const { return context.withScores(_scores); }

  const Walk& _walk;
  const CharacterBuild& _build;
  const WalkResults& _out;
  CharacterSheet::Fields _sheet;
  std::vector<std::string> _warnings;
  std::vector<std::string> _notes;
  // Set by scores(), the first step; a modifier taken before that would come from default scores.
  AbilityScores _scores;

  // Items, armor and armor class.
  std::vector<SheetResource> _itemCharges;
  // The first equipped body armor among the carried items, or else the armor set on the build.
  std::optional<Worn> _worn;
  // Goes into every armor class candidate. It is 0 for an untrained shield while _shieldName stays
  // set, so whether a shield is held must be tested by the name.
  int _shieldBonus = 0;
  std::optional<std::string> _shieldName;
  std::vector<ArmorCandidate> _armorCandidates;
  // Added after the best candidate is chosen, so it never decides which formula wins.
  int _flatArmorClass = 0;

  // Vitals.
  long long _hitPointTotal = 0;
  // The walking speed used when there is no species or its entry holds no species data.
  int _baseWalk = 30;
  // Kept apart from the base because set speeds compete by maximum while bonuses add up.
  long long _walkBonus = 0;
  std::map<Movement, long long> _otherSpeeds;
  // Only the kind of movement is kept, since the walking speed is not final until vitals().
  std::set<Movement> _equalToWalk;
  std::vector<std::string> _speedNotes;
  std::map<SenseKind, int> _senses;
  std::set<DamageType> _resistances;
  long long _initiativeBonus = 0;

  // States, roll edges and resources.
  std::vector<std::pair<std::string, StateEffect>> _states;
  // Texts by state key, gathered for states that are off as well, so the sheet can tell what
  // starting one would do.
  std::map<std::string, std::vector<std::string>> _stateLong;
  std::map<std::string, std::vector<std::string>> _stateShort;
  std::vector<SheetRollEdge> _rollEdges;
  std::vector<SheetResource> _featureResources;
  // Recharge by resource key. Held back until resources(), because the effect that changes a
  // recharge may be applied before the one that grants the resource.
  std::map<std::string, Rest> _rechargeOverrides;

  // Handed to the attack, spell and wild-shape steps.
  std::vector<SheetSpell> _grantedSpells;
  std::vector<AppliedAttack> _attackEffects;
  std::vector<WeaponBonus> _weaponBonuses;
  std::vector<MartialArts> _martialArts;
  std::vector<AppliedSpellBonus> _spellBonuses;
  std::optional<FormRules> _formRules;
};

// Records what an effect does while a state is on. The long list keeps repeats, the short one
// drops them: two effects that each give a resistance leave two long lines but a single
// "resistant" in the summary.
void SheetAssembler::whileOn(const std::string& state, std::string longText, std::string shortText) {
  _stateLong[state].push_back(std::move(longText));
  std::vector<std::string>& shorts = _stateShort[state];
  if (std::find(shorts.begin(), shorts.end(), shortText) == shorts.end()) shorts.push_back(std::move(shortText));
}

void SheetAssembler::scores() {
  std::vector<std::string> capped;
  _scores = _walk.finalScores(true, &capped);
  for (const std::string& note : capped) {
    // The same note may already have come from the walk's warnings, copied in the constructor; it
    // is shown once.
    if (std::find(_warnings.begin(), _warnings.end(), note) == _warnings.end()) _warnings.push_back(note);
  }
  for (const Ability ability : kAssemblyAbilities) _sheet.scores[ability] = _scores[ability];
}

// Goes through the carried items once, in build order, filling the item list, the charge resources
// and the armor and shield that count. It must run before the effect pass, whose armor conditions
// ask what is worn. Armor and shield set directly on the build are fallbacks for when no equipped
// item supplied one.
void SheetAssembler::items() {
  int attuned = 0;
  int missing = 0;
  const ContentLibrary& library = _walk.library();
  for (const CarriedItem& carried : _build.items()) {
    const ContentEntry* entry = library.ofKindById(ContentKind::item, carried.itemId());
    // A name the player gave wins. Otherwise a positive bonus is put in front, so a Longsword with
    // bonus 1 is listed as "+1 Longsword".
    std::string name = carried.name()         ? *carried.name()
                       : !entry               ? std::string("Missing item")
                       : carried.bonus() >= 1 ? "+" + std::to_string(carried.bonus()) + " " + entry->name()
                                              : entry->name();
    _sheet.items.push_back(SheetItem{
        .carried = carried, .name = name, .entry = entry ? std::optional<ContentEntry>(*entry) : std::nullopt});
    // An entry that does not hold item data counts as missing as well. Such an item stays on the
    // list under its name but gives no attunement, charges or armor.
    const auto* data = entry ? entry->parsedAs<ItemData>() : nullptr;
    if (!data) {
      ++missing;
      continue;
    }
    if (data->attunement() && data->attunement()->required() && carried.attuned()) ++attuned;
    if (const auto& charges = data->charges()) {
      const std::string key = itemChargesKey(carried.itemId());
      // Several carried copies of one item share one resource.
      const bool known = std::any_of(_itemCharges.begin(), _itemCharges.end(),
                                     [&key](const SheetResource& resource) { return resource.key == key; });
      if (!known) {
        _itemCharges.push_back(SheetResource{
            .key = key,
            .name = name,
            .max = charges->max(),
            .workedMax = charges->max(),
            .recharge = std::nullopt,
            .custom = false,
            .shortRestRegain = std::nullopt,
            .source = charges->recharge() ? "Charges: regains " + *charges->recharge() : std::string("Charges"),
            .description = data->description()});
      }
    }
    if (!carried.equipped() || !data->armor()) continue;
    const ItemArmor& armor = *data->armor();
    // Added in long long and then brought into int range, so extreme stored bonuses cannot
    // overflow. Base 14 with a carried bonus of 1 and an item bonus of 1 gives 16.
    const int base = base::saturatedInt(static_cast<long long>(armor.base()) + carried.bonus() + data->bonus());
    if (armor.category() == ArmorCategory::shield) {
      // The first equipped shield counts; later ones are listed but add nothing.
      if (!_shieldName) {
        _shieldBonus = base;
        _shieldName = name;
      }
    } else if (!_worn) {
      _worn = Worn{name, armor.category(), base, armor.strength(), armor.stealthDisadvantage()};
    }
  }
  if (attuned > 3) {
    _warnings.push_back("Attuned to " + std::to_string(attuned) + " items: a character can be attuned to at most 3.");
  }
  if (missing == 1) {
    _warnings.push_back("An item this character carries is no longer in the campaign.");
  } else if (missing > 1) {
    _warnings.push_back(std::to_string(missing) + " items this character carries are no longer in the campaign.");
  }
  // Armor set on the build has no item entry, so it brings neither a Strength requirement nor a
  // Stealth penalty.
  if (!_worn && _build.armor()) {
    _worn = Worn{_build.armor()->name(), _build.armor()->category(), _build.armor()->base(), std::nullopt, false};
  }
  if (!_shieldName && _build.shield()) {
    // The build only says that a shield is used, so it gets the ordinary bonus of 2.
    _shieldBonus = 2;
    _shieldName = "Shield";
  }
  // The character still counts as having the shield; only its armor class is lost.
  if (!armorWarnings()) _shieldBonus = 0;
}

// Warns about worn armor and shields without training, and returns whether the shield bonus may
// stay: true with no shield or a trained one, false otherwise. Untrained body armor only gets a
// warning and keeps its armor class.
bool SheetAssembler::armorWarnings() {
  // Multiclass notes are read without their "<class name>: " lead, so a class named like an armor category
  // trains nothing.
  std::vector<std::string> trained;
  if (const auto it = _out.proficiencies.find(ProficiencyCategory::armor); it != _out.proficiencies.end()) {
    for (const std::string& text : it->second) trained.push_back(assemblyLowered(text));
  }
  for (const std::string& list : _out.multiclassProficiencyLists) trained.push_back(assemblyLowered(list));
  // Training is matched as part of a text, so "light and medium armor" covers both. "All armor"
  // covers everything asked here, including shields, since they go through the same test.
  const auto anyTrained = [&trained](std::string_view part) {
    return std::any_of(trained.begin(), trained.end(), [part](const std::string& text) {
      return assemblyContains(text, part) || assemblyContains(text, "all armor");
    });
  };
  if (_worn) {
    const std::string category(label(_worn->category));
    if (!anyTrained(assemblyLowered(category))) {
      _warnings.push_back("Not trained with " + category + " armor (" + _worn->name +
                          "): Disadvantage on Strength and Dexterity rolls, and no spells.");
    }
  }
  if (!_shieldName) return true;
  if (anyTrained("shield")) return true;
  _warnings.push_back("Not trained with Shields: no AC from " + *_shieldName + ".");
  return false;
}

// Written in layers, each replacing the one before: proficiency from the walk, expertise from the
// picks, then the player's adjustments. An adjustment to none therefore removes even expertise.
void SheetAssembler::skillsAndSaves() {
  for (const auto& word : kSkillWords) {
    _sheet.skills[word.value] =
        _out.skillProficiencies.contains(word.value) ? Proficiency::proficient : Proficiency::none;
  }
  for (const PendingExpertise& pending : _out.pendingExpertise) {
    for (const std::string& pick : _out.decisions[pending.decision].picks) {
      // A pick that names no skill is passed over.
      if (const auto skill = tryParseSkill(pick)) _sheet.skills[*skill] = Proficiency::expertise;
    }
  }
  for (const auto& word : kSkillWords) {
    const Adjustment* adjustment = adjustmentFor(AdjustmentTarget::ofSkill(word.value));
    if (adjustment && adjustment->proficiency()) _sheet.skills[word.value] = *adjustment->proficiency();
  }

  _sheet.saves = _out.saveProficiencies;
  for (const Ability ability : kAssemblyAbilities) {
    const Adjustment* adjustment = adjustmentFor(AdjustmentTarget::ofSave(ability));
    if (!adjustment || !adjustment->proficiency()) continue;
    // Saves are a set, in or out, so any adjusted proficiency other than none puts the ability in.
    if (*adjustment->proficiency() == Proficiency::none) {
      _sheet.saves.erase(ability);
    } else {
      _sheet.saves.insert(ability);
    }
  }
}

// Adds up hit points and hit dice class by class. With averages, a first class with a d10 at level
// 3 and Constitution +2 gives 10 + 2 = 12 for level 1, then 2 times (6 + 2) = 16, so 28 in all.
// Bonuses from effects are added to the same total later, in the effect pass.
void SheetAssembler::hitPoints() {
  const bool rolled = hitPointsFor(_walk.tableRules(), _build) == HitPointMethod::rolled;
  const int constitution = modifier(Ability::constitution);
  long long missing = 0;
  const auto& classLevels = _build.classes();
  for (std::size_t position = 0; position < classLevels.size(); ++position) {
    const ClassLevel& classLevel = classLevels[position];
    const ContentEntry* entry = _walk.library().ofKindById(ContentKind::characterClass, classLevel.classId());
    const auto* data = entry ? entry->parsedAs<ClassData>() : nullptr;
    // A missing class still takes its place: no later class gets the full first die.
    if (!data) continue;
    const long long die = data->hitDie();
    const long long level = classLevel.level();
    if (level <= 0) continue;
    // Classes with the same die share one entry: 3 levels and 2 levels with a d8 make five d8s.
    const int* had = _sheet.hitDice.find(data->hitDie());
    _sheet.hitDice.set(data->hitDie(), base::saturatedInt((had ? *had : 0) + level));
    const bool first = position == 0;
    if (first) _hitPointTotal += std::max(1LL, die + constitution);
    // The levels that take the average or a roll; the first class's roll index starts at its level 2.
    const long long averaged = first ? level - 1 : level;
    // The average rounded up, in integer arithmetic: 4 for a d6, 5 for a d8, 6 for a d10.
    const long long average = die / 2 + 1;
    long long fromRolls = 0;
    if (rolled) {
      const auto& rolls = classLevel.hitPointRolls();
      // Rolls beyond the levels to fill are ignored, and levels without a roll take the average. A
      // later class at level 4 with 2 stored rolls uses both, averages the other 2 levels and
      // reports 2 as missing.
      fromRolls = std::min<long long>(averaged, static_cast<long long>(rolls.size()));
      for (long long i = 0; i < fromRolls; ++i) {
        // The floor of 1 applies to each level by itself, not to the sum: a roll of 1 with
        // Constitution -2 still adds 1.
        _hitPointTotal += std::max(1LL, static_cast<long long>(rolls[static_cast<std::size_t>(i)]) + constitution);
      }
      missing += averaged - fromRolls;
    }
    _hitPointTotal += (averaged - fromRolls) * std::max(1LL, average + constitution);
  }
  if (missing == 1) {
    _warnings.push_back("1 hit point roll is missing; the average is used.");
  } else if (missing > 1) {
    _warnings.push_back(std::to_string(missing) + " hit point rolls are missing; the average is used.");
  }
}

// Sends every applied effect to its gather overload, then builds the state list. The base walking
// speed is set first, because set speeds are compared with it. States wait until the loop is over,
// since an effect tied to a state may be applied before the one that declares it; until then their
// texts are held by state key.
void SheetAssembler::effectPass() {
  if (_out.species) {
    if (const auto* species = _out.species->parsedAs<SpeciesData>()) _baseWalk = species->speed();
  }
  for (const Applied& applied : _out.applied) effectOf(applied);

  // States, and the final names of the roll edges.
  for (const auto& [source, state] : _states) {
    const auto longTexts = _stateLong.find(state.key());
    const auto shortTexts = _stateShort.find(state.key());
    std::string summary;
    if (shortTexts != _stateShort.end()) {
      for (const std::string& text : shortTexts->second) summary += (summary.empty() ? "" : ", ") + text;
    }
    _sheet.states.push_back(
        SheetState{.key = state.key(),
                   .name = state.name(),
                   .startedBy = state.startedBy(),
                   .effects = longTexts == _stateLong.end() ? std::vector<std::string>{} : longTexts->second,
                   .summary = std::move(summary)});
  }
  // With all states known, an edge tied to one takes the state's name as its source. If no effect
  // declares that state, it keeps the source of its own effect.
  for (SheetRollEdge& edge : _rollEdges) {
    const auto& state = edge.effect.whileState();
    if (!state) continue;
    const auto kept = std::find_if(_states.begin(), _states.end(),
                                   [&state](const auto& pair) { return pair.second.key() == *state; });
    if (kept != _states.end()) edge.source = kept->second.name();
  }
  _sheet.rollEdges = _rollEdges;
}

void SheetAssembler::effectOf(const Applied& applied) {
  // The context still holds the scores the walk used; amounts here must follow the final ones.
  const AmountContext context = applied.context.withScores(_scores);
  // Overload resolution picks the gather for the record's type. A kind without its own overload
  // falls into the empty template and is ignored without a compile error, so a new effect kind
  // needs an overload here to show up.
  applied.effect.visit([&](const auto& record) { gather(record, applied, context); });
}

void SheetAssembler::gather(const StateEffect& state, const Applied& applied, const AmountContext&) {
  // The first effect to declare a key gives the state its name and starter. Later ones with that
  // key are dropped, though texts tied to the key still join it.
  const bool known = std::any_of(_states.begin(), _states.end(),
                                 [&state](const auto& pair) { return pair.second.key() == state.key(); });
  if (!known) _states.emplace_back(applied.source, state);
}

void SheetAssembler::gather(const RollEdgeEffect& edge, const Applied& applied, const AmountContext&) {
  if (edge.whileState()) {
    std::string shortText = edge.edge() == RollEdge::advantage ? "Adv. " : "Disadv. ";
    if (edge.abilities().empty()) {
      shortText += "d20s";
    } else {
      std::string abilities;
      for (const Ability ability : edge.abilities())
        abilities += (abilities.empty() ? "" : ", ") + std::string(label(ability));
      shortText += abilities;
    }
    whileOn(*edge.whileState(), std::string(label(edge.edge())) + " on " + rollEdgeRolls(edge), shortText);
  }
  // The text above is recorded for a state that is off too, but the edge itself only counts
  // without a state or while the state is on.
  if (!edge.whileState() || stateOn(edge.whileState())) _rollEdges.push_back({edge, applied.source});
}

// Turns a feature's armor class formula into a candidate when its armor condition holds, or into a
// note with the finished number when the condition cannot be judged. Base 10 with Dexterity +3 and
// Wisdom +2 and no shield gives 15. A formula that does not allow a shield is dropped while one is
// held, even an untrained one that adds nothing.
void SheetAssembler::gather(const ArmorClassEffect& formula, const Applied& applied, const AmountContext&) {
  const ArmorTruth truth = armorCondition(formula.condition(), _worn ? std::optional(_worn->category) : std::nullopt,
                                          _shieldName.has_value());
  if (truth == ArmorTruth::fails || (_shieldName && !formula.shieldAllowed())) return;
  long long value = static_cast<long long>(formula.base()) + _shieldBonus;
  std::set<Ability> abilities;
  for (const Ability ability : formula.abilities()) {
    value += modifier(ability);
    abilities.insert(ability);
  }
  if (truth == ArmorTruth::undecided) {
    _notes.push_back("AC " + std::to_string(value) + " " + sentence(formula.condition()) + " (" + applied.source + ")");
  } else {
    _armorCandidates.push_back({base::saturatedInt(value), std::move(abilities)});
  }
}

void SheetAssembler::gather(const ArmorClassBonusEffect& bonus, const Applied& applied, const AmountContext&) {
  const std::string text = signedText(bonus.bonus()) + " AC";
  // A state outranks the condition: while it is on, the bonus counts without judging the
  // condition, and while it is off, a condition, if there is one, becomes a note.
  if (bonus.whileState()) {
    whileOn(*bonus.whileState(), text, text);
    if (stateOn(bonus.whileState())) {
      _flatArmorClass = base::saturatedInt(static_cast<long long>(_flatArmorClass) + bonus.bonus());
    } else if (bonus.condition()) {
      _notes.push_back(text + " " + sentence(*bonus.condition()) + " (" + applied.source + ")");
    }
    return;
  }
  const std::string condition = bonus.condition().value_or("");
  switch (armorCondition(condition, _worn ? std::optional(_worn->category) : std::nullopt, _shieldName.has_value())) {
    case ArmorTruth::holds:
      _flatArmorClass = base::saturatedInt(static_cast<long long>(_flatArmorClass) + bonus.bonus());
      break;
    case ArmorTruth::fails:
      break;
    // The bonus is left out of the number and shown as a note, so the player adds it when the
    // condition is met.
    case ArmorTruth::undecided:
      _notes.push_back(text + " " + sentence(condition) + " (" + applied.source + ")");
      break;
  }
}

void SheetAssembler::gather(const ResistanceEffect& resistance, const Applied& applied, const AmountContext&) {
  const std::string types = damageTypeLabels(resistance.damageTypes(), ", ");
  // Reads the condition without a check, so it may be called only where one is set.
  const auto note = [&] {
    _notes.push_back("Resistance to " + types + " " + sentence(*resistance.condition()) + " (" + applied.source + ")");
  };
  if (resistance.whileState()) {
    whileOn(*resistance.whileState(), "Resistance to " + types, "resistant");
    // An active state grants the resistance whether or not there is also a condition; an inactive
    // one leaves at most a note.
    if (stateOn(resistance.whileState())) {
      _resistances.insert(resistance.damageTypes().begin(), resistance.damageTypes().end());
    } else if (resistance.condition()) {
      note();
    }
  } else if (resistance.condition()) {
    // Not judged: shown for the player to apply.
    note();
  } else {
    _resistances.insert(resistance.damageTypes().begin(), resistance.damageTypes().end());
  }
}

void SheetAssembler::gather(const ResourceEffect& resource, const Applied& applied, const AmountContext& context) {
  const std::optional<int> uses = resource.uses().valueIn(context);
  // An amount without a value, or below 1, means there is nothing to spend, so no resource is
  // listed.
  if (!uses || *uses < 1) return;
  std::optional<int> regain;
  if (resource.shortRestRegain()) regain = resource.shortRestRegain()->valueIn(context);
  // Not merged: two effects with one key give two resources.
  _featureResources.push_back(SheetResource{.key = resource.key(),
                                            .name = resource.name(),
                                            .max = *uses,
                                            .workedMax = *uses,
                                            .recharge = resource.recharge(),
                                            .custom = false,
                                            .shortRestRegain = regain,
                                            .source = applied.source,
                                            .description = applied.description});
}

void SheetAssembler::gather(const ResourceRechargeEffect& recharge, const Applied&, const AmountContext&) {
  // When several effects name the same resource, the last one applied wins.
  _rechargeOverrides[recharge.resource()] = recharge.recharge();
}

void SheetAssembler::gather(const SenseEffect& sense, const Applied&, const AmountContext&) {
  // A new sense starts at 0 and the longest range wins, ranges are not added: 60 and 120 feet give
  // 120.
  int& range = _senses[sense.sense()];
  range = std::max(range, sense.range());
}

void SheetAssembler::gather(const SpeedEffect& speed, const Applied& applied, const AmountContext& context) {
  // A set speed is used before a bonus when an effect has both; with neither, as an effect that
  // only says "equal to walking" may have, the amount is 0.
  const long long amount = speed.value() ? *speed.value() : speed.bonus() ? assemblyValue(context, *speed.bonus()) : 0;
  const std::string condition = speed.condition().value_or("");
  const ArmorTruth truth =
      armorCondition(condition, _worn ? std::optional(_worn->category) : std::nullopt, _shieldName.has_value());
  if (truth == ArmorTruth::fails) return;
  if (truth == ArmorTruth::undecided) {
    const std::string what = speed.equalToWalk() ? "equal to your walking speed"
                             : speed.value()     ? std::to_string(amount) + " ft."
                                                 : "+" + std::to_string(amount) + " ft.";
    _notes.push_back(enumLabel(assemblyLowered(valueName(speed.movement()))) + " speed " + what + " " +
                     sentence(condition) + " (" + applied.source + ")");
    return;
  }
  if (speed.movement() == Movement::walk) {
    // Set walking speeds compete and the highest stays, while bonuses add up: base 30, a set speed
    // of 35 and a bonus of 10 give 45 in vitals().
    if (speed.value()) {
      _baseWalk = std::max(_baseWalk, *speed.value());
    } else {
      _walkBonus += amount;
    }
  } else if (speed.equalToWalk()) {
    _equalToWalk.insert(speed.movement());
  } else {
    long long& current = _otherSpeeds[speed.movement()];
    current = speed.value() ? std::max<long long>(current, amount) : current + amount;
  }
}

void SheetAssembler::gather(const HitPointsEffect& hitPoints, const Applied&, const AmountContext& context) {
  _hitPointTotal += assemblyValue(context, hitPoints.bonus());
}

void SheetAssembler::gather(const InitiativeEffect& initiative, const Applied&, const AmountContext& context) {
  _initiativeBonus += assemblyValue(context, initiative.bonus());
}

void SheetAssembler::gather(const UnknownEffect& unknown, const Applied& applied, const AmountContext&) {
  // An effect that could not be read changes no number, but the player still sees that it is
  // there.
  _notes.push_back("An effect this app doesn't know (" + unknown.type() + ") from " + applied.source);
}

// Lists spells a feature grants from the level each grant names. Only key, name and source are
// filled in here; entry, caster and bonuses follow in spellcasting(), once the casters are worked
// out.
void SheetAssembler::gather(const SpellsEffect& spells, const Applied& applied, const AmountContext& context) {
  for (const SpellGrant& grant : spells.spells()) {
    if (context.level() < grant.level()) continue;
    // The first grant of a spell wins, and its source later decides which caster the spell uses.
    if (std::any_of(_grantedSpells.begin(), _grantedSpells.end(),
                    [&grant](const SheetSpell& spell) { return spell.key == grant.spell(); })) {
      continue;
    }
    const ContentEntry* entry = _walk.library().byKey(ContentKind::spell, grant.spell());
    SheetSpell spell;
    spell.key = grant.spell();
    // A spell missing from the library is still listed, under a name made from its key.
    spell.name = entry ? entry->name() : nameFromKey(grant.spell());
    spell.source = applied.source;
    _grantedSpells.push_back(std::move(spell));
  }
}

void SheetAssembler::gather(const SpellBonusEffect& bonus, const Applied& applied, const AmountContext&) {
  // Stores the walk's context, not the updated one; spellcasting() puts the final scores in when
  // it works out the amounts.
  _spellBonuses.push_back(AppliedSpellBonus{bonus, applied.context, applied.name, applied.picks});
}

void SheetAssembler::gather(const AttackEffect& attack, const Applied& applied, const AmountContext&) {
  _attackEffects.push_back(AppliedAttack{attack, applied.source, applied.featureKey, applied.key, applied.description});
}

void SheetAssembler::gather(const WeaponBonusEffect& weaponBonus, const Applied& applied,
                            const AmountContext& context) {
  const auto record = [this](const std::string& state, const std::string& longText, const std::string& shortText) {
    whileOn(state, longText, shortText);
  };
  // The state's texts are recorded before the check below, so a state that is off can still show
  // this bonus.
  if (weaponBonus.whileState()) whileWeaponBonus(weaponBonus, context, record);
  if (weaponBonus.whileState() && !stateOn(weaponBonus.whileState())) return;
  std::optional<std::string> dice = weaponBonus.dice();
  // Fixed dice go through doubledDice from the level in diceAt on. A dice column is read only when
  // there are no fixed dice.
  if (dice && weaponBonus.diceAt() && context.level() >= *weaponBonus.diceAt()) {
    dice = doubledDice(*dice);
  } else if (!dice && weaponBonus.diceColumn()) {
    dice = context.dice(*weaponBonus.diceColumn());
  }
  _weaponBonuses.push_back(WeaponBonus{weaponBonus, applied.name, applied.source,
                                       weaponBonus.attack() ? assemblyValue(context, *weaponBonus.attack()) : 0,
                                       weaponBonus.damage() ? assemblyValue(context, *weaponBonus.damage()) : 0, dice});
}

void SheetAssembler::gather(const MartialArtsEffect& arts, const Applied&, const AmountContext& context) {
  _martialArts.push_back(MartialArts{arts, arts.diceColumn() ? context.dice(*arts.diceColumn()) : std::nullopt});
}

// Takes the form rules from the first wild-shape effect; later ones are ignored.
void SheetAssembler::gather(const WildShapeEffect& wild, const Applied& applied, const AmountContext& context) {
  if (_formRules) return;
  std::optional<std::string> resourceKey;
  // Looks through all applied effects, not the resources gathered so far, because the matching
  // resource may come later in the pass. Feature and source must both match, so another feature's
  // resource is not taken for this one.
  for (const Applied& other : _out.applied) {
    const auto* resource = other.effect.as<ResourceEffect>();
    if (resource && other.featureKey == applied.featureKey && other.source == applied.source) {
      resourceKey = resource->key();
      break;
    }
  }
  _formRules = FormRules(context.level(), wild, resourceKey);
}

void SheetAssembler::attacks() {
  std::vector<std::string> proficiencies;
  if (const auto it = _out.proficiencies.find(ProficiencyCategory::weapon); it != _out.proficiencies.end()) {
    proficiencies = it->second;
  }
  proficiencies.insert(proficiencies.end(), _out.multiclassProficiencyLists.begin(),
                       _out.multiclassProficiencyLists.end());
  // Body armor or a shield turns martial arts off for all attacks by passing an empty list. A
  // shield without training counts here as well, since its name is still set.
  const bool armored = _worn.has_value() || _shieldName.has_value();
  _sheet.attacks = sheetAttacks({.items = _sheet.items,
                                 .attackEffects = _attackEffects,
                                 .weaponBonuses = _weaponBonuses,
                                 .martialArts = armored ? std::span<const MartialArts>() : _martialArts,
                                 .modifierOf = [this](Ability ability) { return modifier(ability); },
                                 .proficiencyBonus = _walk.proficiencyBonus(),
                                 .proficiencies = proficiencies,
                                 .customAttacks = _build.customAttacks(),
                                 .adjustments = &_build.adjustments()});
}

// Works out the casters first, because each spell copies the one it uses. Then it joins granted
// and known spells into one list, adds the bonuses, and checks each class against its limits. The
// steps read the lists built before them, so the two are moved into the sheet only at the end.
void SheetAssembler::spellcasting() {
  const int bonus = _walk.proficiencyBonus();
  const ContentLibrary& library = _walk.library();
  std::vector<SheetSpellcasting> casters;
  for (const Caster& caster : _out.casters) {
    SheetSpellcasting out;
    const int level = caster.level;
    out.name = caster.name;
    out.ability = caster.spellcasting.ability();
    out.modifier = modifier(out.ability);
    // With proficiency bonus 3 and modifier +4 the save DC is 15 and the attack bonus 7. The
    // adjusted numbers are kept beside these worked ones.
    out.workedSaveDc = base::saturatedInt(8LL + bonus + out.modifier);
    out.workedAttackBonus = base::saturatedInt(static_cast<long long>(bonus) + out.modifier);
    out.saveDc = adjusted(AdjustmentTarget::spellDc(caster.classEntry.id()), out.workedSaveDc);
    out.attackBonus = adjusted(AdjustmentTarget::spellAttack(caster.classEntry.id()), out.workedAttackBonus);
    out.progression = caster.spellcasting.progression();
    out.sourceId = caster.classEntry.id();
    const std::string& key = caster.classEntry.key();
    // For an entry that belongs to a character, the part of the key from '~' on is cut off, so
    // "wizard~x" uses the list key "wizard". Keys of other entries are taken whole.
    out.listKey =
        caster.classEntry.characterId() && key.find('~') != std::string::npos ? key.substr(0, key.find('~')) : key;
    out.level = level;
    if (out.progression == CasterProgression::pact) {
      // Rises by one every two levels up to 5: level 1 gives 1, level 3 gives 2, and level 9 and
      // above give 5.
      out.maxSpellLevel = level > 0 ? std::min((level + 1) / 2, 5) : 0;
    } else {
      // Slower casters look up the slot table at a part of their level, rounded up: level 5 counts
      // as 3 for a half caster, and level 7 counts as 3 for what is neither full nor half.
      const int effective = out.progression == CasterProgression::full   ? level
                            : out.progression == CasterProgression::half ? (level + 1) / 2
                                                                         : (level + 2) / 3;
      const auto row = spellSlotsAt(effective);
      // The last entry of the row is its highest spell level; an empty row means no slots, so 0.
      out.maxSpellLevel = row.empty() ? 0 : row.rbegin()->first;
    }
    // Gives none when the class table has no such column or no number at this level; the matching
    // limit is then not checked further down.
    const auto columnNumber = [&caster, level](std::string_view name) -> std::optional<int> {
      const auto column = caster.column(name);
      return column ? column->numberAt(level) : std::nullopt;
    };
    out.cantripsKnown = columnNumber("Cantrips");
    out.preparedCount = columnNumber("Prepared Spells");
    out.extraLists = caster.spellcasting.spellLists();
    out.allSpellLists = caster.spellcasting.allSpellLists();
    casters.push_back(std::move(out));
  }
  // The fallback for spells that lead to no caster. Among several casters the highest adjusted
  // attack bonus wins, the earlier one on a tie; without casters it is worked out from the
  // abilities. It is a copy, so it stays valid whatever happens to the list.
  const SheetSpellcasting best =
      casters.empty() ? bestCasting(
                            bonus, [this](Ability ability) { return modifier(ability); }, _build.adjustments())
                      : *std::max_element(casters.begin(), casters.end(),
                                          [](const SheetSpellcasting& a, const SheetSpellcasting& b) {
                                            return a.attackBonus < b.attackBonus;
                                          });

  std::vector<SheetSpell> spells;
  for (SheetSpell spell : _grantedSpells) {
    const ContentEntry* entry = library.byKey(ContentKind::spell, spell.key);
    spell.entry = entry ? std::optional<ContentEntry>(*entry) : std::nullopt;
    spell.caster = casterFor(spell.source, casters, _out.classes).value_or(best);
    spell.granted = true;
    // Granted spells need no preparing, and the limit checks below skip them.
    spell.prepared = true;
    spells.push_back(std::move(spell));
  }
  int missing = 0;
  for (const KnownSpell& known : _build.spells()) {
    const ContentEntry* entry = library.byId(known.spellId());
    if (!entry || entry->kind() != ContentKind::spell) {
      ++missing;
      continue;
    }
    const auto caster = std::find_if(casters.begin(), casters.end(), [&known](const SheetSpellcasting& candidate) {
      // The first test is needed because two empty optionals compare equal: without it, a spell
      // with no class would match a caster with no source id.
      return known.classId() && candidate.sourceId == known.classId();
    });
    const ContentEntry* classEntry = known.classId() ? library.byId(*known.classId()) : nullptr;
    SheetSpell spell;
    spell.key = entry->key();
    spell.name = entry->name();
    // Falls back from the caster to the class entry, which covers a class that is in the library
    // but is not among the casters, and then to "Other".
    spell.source = caster != casters.end() ? caster->name : classEntry ? classEntry->name() : "Other";
    spell.entry = *entry;
    spell.classId = known.classId();
    spell.known = known;
    // A cantrip counts as prepared without being marked. A spell with no level does not, since an
    // empty optional never equals 0.
    spell.prepared = known.prepared() || spell.level() == 0;
    spell.caster = caster != casters.end() ? *caster : best;
    spells.push_back(std::move(spell));
  }
  if (missing == 1) {
    _warnings.push_back("A spell this character knows is no longer in the campaign.");
  } else if (missing > 1) {
    _warnings.push_back(std::to_string(missing) + " spells this character knows are no longer in the campaign.");
  }

  const ContextOf contextOf = [this](const AmountContext& context) { return finalContext(context); };
  for (SheetSpell& spell : spells) {
    std::optional<std::string> listKey;
    // A known spell uses the key of its own class entry; a granted one uses the list key of the
    // caster its source leads to, and has none if there is no such caster.
    if (spell.known) {
      const ContentEntry* classEntry = library.byId(spell.classId.value_or(""));
      if (classEntry) listKey = classEntry->key();
    } else if (const auto caster = casterFor(spell.source, casters, _out.classes)) {
      listKey = caster->listKey;
    }
    spell.bonuses = spellBonuses(spell, listKey, _spellBonuses, contextOf);
  }

  std::set<std::string> checked;
  for (const SheetSpellcasting& caster : casters) {
    // Two casters may come from one class entry; its spells are counted only once, so no warning
    // appears twice.
    if (!caster.sourceId || !checked.insert(*caster.sourceId).second) continue;
    int cantrips = 0;
    int prepared = 0;
    std::vector<std::string> tooHigh;
    for (const SheetSpell& spell : spells) {
      if (spell.granted || !spell.known || spell.classId != caster.sourceId) continue;
      const int level = spell.level().value_or(0);
      if (level == 0) {
        ++cantrips;
      } else if (spell.prepared) {
        ++prepared;
      }
      // Applies to known spells whether prepared or not.
      if (level > caster.maxSpellLevel) tooHigh.push_back(spell.name);
    }
    // Only going over the limit is reported; knowing or preparing fewer is fine.
    if (caster.cantripsKnown && cantrips > *caster.cantripsKnown) {
      _warnings.push_back(caster.name + " knows " + std::to_string(cantrips) + " cantrips, not " +
                          std::to_string(*caster.cantripsKnown) + ".");
    }
    if (caster.preparedCount && prepared > *caster.preparedCount) {
      _warnings.push_back(caster.name + " has " + std::to_string(prepared) + " spells prepared, not " +
                          std::to_string(*caster.preparedCount) + ".");
    }
    if (!tooHigh.empty()) {
      _warnings.push_back(caster.name + " can prepare spells up to level " + std::to_string(caster.maxSpellLevel) +
                          ": " + joined(tooHigh, ", ") + ".");
    }
  }
  _sheet.spellcasting = std::move(casters);
  _sheet.spells = std::move(spells);
}

void SheetAssembler::slots() {
  std::vector<CasterLevels> levels;
  for (const Caster& caster : _out.casters) levels.push_back({caster.spellcasting.progression(), caster.level});
  // All casting classes go into one combined caster level, which gives a single row of shared
  // slots.
  _sheet.spellSlots = spellSlotsAt(spellcasterLevel(levels));
  // Pact slots are kept apart from the shared ones and come from the first pact caster only.
  const auto pact = std::find_if(_out.casters.begin(), _out.casters.end(), [](const Caster& caster) {
    return caster.spellcasting.progression() == CasterProgression::pact;
  });
  if (pact == _out.casters.end()) return;
  const auto columnNumber = [&pact](std::string_view name) -> std::optional<int> {
    const auto column = pact->column(name);
    return column ? column->numberAt(pact->level) : std::nullopt;
  };
  // The numbers in the class table are used first; the built-in ones fill in for a column that is
  // missing or has no number at this level.
  _sheet.pactMagic = PactMagic{columnNumber("Spell Slots").value_or(pactSlotCount(pact->level)),
                               columnNumber("Slot Level").value_or(pactSlotLevel(pact->level))};
}

// Adds the ordinary formula to the candidates from features, takes the best, and puts the flat
// bonuses on top. It has to follow the effect pass, which fills the candidates, and come before
// vitals(), because it may lower the walking bonus.
void SheetAssembler::armorClass() {
  const int dexterity = modifier(Ability::dexterity);
  // Without armor: 10 plus Dexterity plus shield, so Dexterity +3 with a shield of 2 gives 15. It
  // also guarantees at least one candidate for the search below.
  ArmorCandidate formula{.value = 10 + dexterity + _shieldBonus, .abilities = {Ability::dexterity}};
  if (_worn) {
    switch (_worn->category) {
      case ArmorCategory::medium:
        // Dexterity counts for at most 2: base 14, Dexterity +4 and a shield of 2 give 18. A
        // negative modifier still lowers it.
        formula.value = _worn->base + std::min(dexterity, 2) + _shieldBonus;
        break;
      case ArmorCategory::heavy:
        // Heavy armor ignores Dexterity altogether, even a negative modifier, so no ability is
        // recorded for it.
        formula = {.value = _worn->base + _shieldBonus, .abilities = {}};
        break;
      default:
        formula.value = _worn->base + dexterity + _shieldBonus;
        break;
    }
  }
  _armorCandidates.push_back(std::move(formula));
  int best = std::numeric_limits<int>::min();
  for (const ArmorCandidate& candidate : _armorCandidates) best = std::max(best, candidate.value);
  for (const ArmorCandidate& candidate : _armorCandidates) {
    // On a tie, the abilities of every candidate that reaches the best value are recorded.
    if (candidate.value == best)
      _sheet.armorClassAbilities.insert(candidate.abilities.begin(), candidate.abilities.end());
  }
  const int worked = base::saturatedInt(static_cast<long long>(best) + _flatArmorClass);
  _sheet.worked.set(AdjustmentTarget::ofVital(Vital::armorClass).key(), worked);
  _sheet.armorClass = adjusted(AdjustmentTarget::ofVital(Vital::armorClass), worked);

  if (_worn && _worn->strength && _scores[Ability::strength] < *_worn->strength) {
    _notes.push_back("Speed \u221210 ft.: " + _worn->name + " needs Strength " + std::to_string(*_worn->strength) +
                     ".");
    // Taken from the bonus, not the base, so it applies in full whichever set speed won.
    _walkBonus -= 10;
  }
  if (_worn && _worn->stealthDisadvantage) {
    _notes.push_back("Disadvantage on Stealth checks in " + _worn->name + ".");
    _sheet.stealthDisadvantage = true;
  }
  _sheet.armorName = _worn ? std::optional(_worn->name) : std::nullopt;
  _sheet.shieldName = _shieldName;
}

// Turns the totals into speed, initiative, hit points, senses and resistances. The worked numbers
// are stored under their target keys beside the adjusted ones, so both are available on the sheet.
void SheetAssembler::vitals() {
  const int workedWalk = base::saturatedInt(_baseWalk + _walkBonus);
  const int walk = adjusted(AdjustmentTarget::ofVital(Vital::speed), workedWalk);
  const int workedInitiative = base::saturatedInt(modifier(Ability::dexterity) + _initiativeBonus);
  const int workedMaxHp = base::saturatedInt(_hitPointTotal);
  _sheet.worked.set(AdjustmentTarget::ofVital(Vital::speed).key(), workedWalk);
  _sheet.worked.set(AdjustmentTarget::ofVital(Vital::initiative).key(), workedInitiative);
  _sheet.worked.set(AdjustmentTarget::ofVital(Vital::maxHp).key(), workedMaxHp);
  // The bonus before the player's adjustment; the one from proficiencyBonus() is used everywhere
  // else in the assembly.
  _sheet.worked.set(AdjustmentTarget::ofVital(Vital::proficiency).key(), _walk.rawProficiencyBonus());
  _sheet.initiative = adjusted(AdjustmentTarget::ofVital(Vital::initiative), workedInitiative);
  _sheet.maxHp = adjusted(AdjustmentTarget::ofVital(Vital::maxHp), workedMaxHp);

  for (const auto& word : kSenseKindWords) {
    const AdjustmentTarget target = AdjustmentTarget::ofSense(word.value);
    if (!adjustmentFor(target)) continue;
    const auto it = _senses.find(word.value);
    // A sense the character lacks starts at 0, so an adjustment can add one, and a result below 1
    // takes the sense away.
    const int current = it == _senses.end() ? 0 : it->second;
    _sheet.worked.set(target.key(), current);
    const int range = adjusted(target, current);
    if (range < 1) {
      _senses.erase(word.value);
    } else {
      _senses[word.value] = range;
    }
  }
  std::erase_if(_senses, [](const auto& sense) { return sense.second <= 0; });
  _sheet.senses = _senses;

  if (const Adjustment* adjustment = adjustmentFor(AdjustmentTarget::resistances())) {
    // Removed before the additions, so a type in both lists ends up resisted.
    for (const DamageType type : adjustment->remove()) _resistances.erase(type);
    _resistances.insert(adjustment->add().begin(), adjustment->add().end());
  }
  _sheet.resistances = _resistances;

  _sheet.speeds[Movement::walk] = walk;
  for (const Movement movement : {Movement::fly, Movement::swim, Movement::climb, Movement::burrow}) {
    if (_equalToWalk.contains(movement)) {
      // Uses the final walking speed, with bonuses, armor penalty and adjustment already in it.
      _sheet.speeds[movement] = walk;
    } else if (const auto it = _otherSpeeds.find(movement); it != _otherSpeeds.end()) {
      _sheet.speeds[movement] = base::saturatedInt(it->second);
    }
  }
}

// Lists feature resources first, then item charges, then those added by hand. Recharge overrides
// reach only the feature resources, while the player's adjustments come last and apply to all
// three by key.
void SheetAssembler::resources() {
  std::vector<SheetResource> list;
  for (SheetResource resource : _featureResources) {
    if (const auto it = _rechargeOverrides.find(resource.key); it != _rechargeOverrides.end()) {
      resource.recharge = it->second;
      // A full refill on a short rest leaves nothing for the partial regain to do.
      if (it->second == Rest::shortRest) resource.shortRestRegain = std::nullopt;
    }
    list.push_back(std::move(resource));
  }
  list.insert(list.end(), _itemCharges.begin(), _itemCharges.end());
  for (const CustomResource& custom : _build.customResources()) {
    list.push_back(SheetResource{.key = custom.key(),
                                 .name = custom.name(),
                                 .max = custom.max(),
                                 .workedMax = custom.max(),
                                 .recharge = custom.recharge(),
                                 .custom = true,
                                 .shortRestRegain = std::nullopt,
                                 .source = "Added by hand",
                                 .description = ""});
  }
  for (SheetResource& resource : list) {
    const AdjustmentTarget target = AdjustmentTarget::resourceMax(resource.key);
    const Adjustment* adjustment = adjustmentFor(target);
    if (!adjustment) continue;
    resource.workedMax = resource.max;
    resource.max = adjusted(target, resource.max);
    // An adjustment that sets no recharge lands in the long rest case, where the inner test leaves
    // the recharge as it was. A long rest keeps the partial regain on a short rest; the other two
    // choices clear it.
    switch (adjustment->recharge().value_or(AdjustedRecharge::longRest)) {
      case AdjustedRecharge::shortRest:
        resource.recharge = Rest::shortRest;
        resource.shortRestRegain = std::nullopt;
        break;
      case AdjustedRecharge::longRest:
        if (adjustment->recharge()) resource.recharge = Rest::longRest;
        break;
      case AdjustedRecharge::never:
        resource.recharge = std::nullopt;
        resource.shortRestRegain = std::nullopt;
        break;
    }
  }
  _sheet.resources = std::move(list);
}

// Checks every class, the first included, once there are at least two. A class passes with 13 in
// all of its primary abilities or in any one of them, as its data says, measured by the final
// scores.
void SheetAssembler::multiclassWarnings() {
  if (_out.classes.size() < 2) return;
  for (const SheetClass& sheetClass : _out.classes) {
    const auto* data = sheetClass.entry.parsedAs<ClassData>();
    if (!data || data->abilities().empty()) continue;
    const auto meets = [this](Ability ability) { return _scores[ability] >= 13; };
    const auto& abilities = data->abilities();
    const bool met = data->all() ? std::all_of(abilities.begin(), abilities.end(), meets)
                                 : std::any_of(abilities.begin(), abilities.end(), meets);
    if (!met) {
      _warnings.push_back("Multiclassing with " + sheetClass.entry.name() + " needs 13 " + multiclassAbilities(*data) +
                          ".");
    }
  }
}

void SheetAssembler::abilityMethodWarnings() {
  for (std::string& problem : abilityScoreProblems(_build, _walk.tableRules(), _walk.library().campaignId())) {
    _warnings.push_back(std::move(problem));
  }
}

void SheetAssembler::openChoices() {
  long long open = 0;
  for (const Decision& decision : _out.decisions) {
    if (decision.isComplete() || decision.kind == DecisionKind::text) continue;
    // Languages and equipment, like free texts, may stay open without a warning; they are still
    // among the sheet's decisions.
    if (decision.topic == DecisionTopic::languages || decision.topic == DecisionTopic::equipment) continue;
    ++open;
  }
  if (open == 1) {
    _warnings.push_back("1 choice still to make.");
  } else if (open > 1) {
    _warnings.push_back(std::to_string(open) + " choices still to make.");
  }
}

// Puts the form's numbers over the finished sheet, so it must run after the steps that set scores,
// armor class, speeds, senses and attacks. Intelligence, Wisdom and Charisma, maximum hit points
// and spells stay the character's own.
void SheetAssembler::wildShape(const MonsterData& monster) {
  const auto monsterScore = [&monster](Ability ability) {
    for (const auto& [key, score] : monster.abilities()) {
      if (key == ability) return score;
    }
    // An ability the monster does not list counts as 10, which has a modifier of 0.
    return 10;
  };
  for (const Ability ability : {Ability::strength, Ability::dexterity, Ability::constitution}) {
    _sheet.scores[ability] = monsterScore(ability);
  }
  // The worked map keeps the character's own armor class.
  _sheet.armorClass = monster.armorClass();
  _sheet.speeds.clear();
  for (const auto& [movement, feet] : monster.speeds()) _sheet.speeds[movement] = feet;
  // Swaps one Dexterity modifier for the other and keeps all other bonuses: initiative 5 with the
  // character at +3 and the form at +2 becomes 4.
  _sheet.initiative =
      base::saturatedInt(static_cast<long long>(_sheet.initiative) + abilityModifier(monsterScore(Ability::dexterity)) -
                         modifier(Ability::dexterity));
  for (const auto& [sense, range] : monster.senses()) {
    int& current = _sheet.senses[sense];
    // The character keeps a sense that reaches farther than the form's.
    current = std::max(current, range);
  }
  SheetForm form{.entry = *_walk.form(), .skills = {}, .saves = {}};
  for (const auto& [skill, bonus] : monster.skills()) form.skills[skill] = bonus;
  for (const auto& [ability, bonus] : monster.savingThrows()) form.saves[ability] = bonus;
  _sheet.form = std::move(form);
  _sheet.size = monster.size();
  std::vector<SheetAttack> attacks = formAttacks(*_walk.form(), monster);
  for (const SheetAttack& attack : _sheet.attacks) {
    // Weapon attacks are replaced by the form's own; the other kinds follow after those.
    if (attack.kind != AttackKind::weapon) attacks.push_back(attack);
  }
  _sheet.attacks = std::move(attacks);
}

// The order is part of the result. Scores come first, since modifiers are needed everywhere; items
// precede the effect pass, which asks about armor; the effect pass precedes the steps that use
// what it gathered; and armor class precedes vitals. Moving a step that adds notes or warnings
// also changes the order the player sees.
CharacterSheet SheetAssembler::assemble() {
  scores();
  items();
  skillsAndSaves();
  hitPoints();
  effectPass();
  armorClass();
  attacks();
  vitals();
  resources();
  spellcasting();
  multiclassWarnings();
  abilityMethodWarnings();
  if (auto warning = formCountWarning(static_cast<int>(_build.knownForms().size()), _formRules)) {
    _warnings.push_back(std::move(*warning));
  }
  openChoices();

  // A form whose entry holds no monster data is passed over, and the sheet stays the character's
  // own.
  const auto* monster = _walk.form() ? _walk.form()->parsedAs<MonsterData>() : nullptr;
  if (monster) {
    wildShape(*monster);
  } else if (_build.size()) {
    // Size comes from the form, then from the player's choice, then from the species if it has
    // exactly one size; otherwise it is left unset.
    _sheet.size = _build.size();
  } else if (const auto* species = _out.species ? _out.species->parsedAs<SpeciesData>() : nullptr;
             species && species->sizes().size() == 1) {
    _sheet.size = species->sizes().front();
  }
  slots();
  _sheet.formRules = _formRules;
  const AbilityScores base = _walk.finalScores(false);
  for (const Ability ability : kAssemblyAbilities) _sheet.baseScores[ability] = base[ability];

  _sheet.adjustments = _build.adjustments();
  _sheet.level = _walk.level();
  _sheet.proficiencyBonus = _walk.proficiencyBonus();
  _sheet.species = _out.species;
  _sheet.background = _out.background;
  _sheet.classes = _out.classes;
  _sheet.proficiencies = _out.proficiencies;
  _sheet.multiclassProficiencies = _out.multiclassProficiencies;
  _sheet.features = _out.features;
  _sheet.featEntries = _out.featEntries;
  _sheet.feats = _out.feats;
  _sheet.decisions = _out.decisions;
  _sheet.notes = std::move(_notes);
  _sheet.warnings = std::move(_warnings);
  return CharacterSheet(std::move(_sheet));
}

}  // namespace

CharacterSheet Walk::sheet() const { return SheetAssembler(*this).assemble(); }

}  // namespace rules::detail
