#pragma once
// The worker behind the monster editor. It owns a monster's data object (the stat block JSON) and edits it in
// place. Numbers the rules can work out from the scores, the challenge rating and the proficiencies are
// stored worked out unless the author types another number; a typed number stays, and is remembered as
// typed over, until the author resets it. After every change the editor calls `workOut`, which rewrites
// every number that is not typed over, the attacks of traits and actions, and their attack lines.
//
// Attacks and damage parts are tracked as objects, not by their contents: the draft marks each one it tracks
// with a number under `kDraftMarkKey`, which survives the moves and copies the JSON containers make when
// members are inserted around it. The marks live only in `data()`; `writtenData()` is the data to store.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/monster_attack.h"
#include "vtt_rules/monster_data.h"
#include "vtt_rules/monster_numbers.h"
#include "vtt_rules/proficiency.h"
#include "vtt_rules/skill.h"

namespace rules {

// One number that can be typed over.
class MonsterNumber {
 public:
  enum class Kind { initiative, hitPoints, passivePerception, experience, save, skill, attackBonus };

  static MonsterNumber initiative() { return MonsterNumber(Kind::initiative); }
  static MonsterNumber hitPoints() { return MonsterNumber(Kind::hitPoints); }
  static MonsterNumber passivePerception() { return MonsterNumber(Kind::passivePerception); }
  static MonsterNumber experience() { return MonsterNumber(Kind::experience); }
  static MonsterNumber save(Ability ability);
  static MonsterNumber skill(Skill skill);
  // The attack object, by identity.
  static MonsterNumber attackBonus(const base::Json& attack);

  Kind kind() const { return _kind; }
  // Set for a save.
  const std::optional<Ability>& ability() const { return _ability; }
  // Set for a skill.
  const std::optional<Skill>& skillOf() const { return _skill; }
  // Set for an attack bonus.
  JsonIdentity attack() const { return _attack; }

  std::size_t hash() const;
  friend bool operator==(const MonsterNumber&, const MonsterNumber&) = default;

 private:
  explicit MonsterNumber(Kind kind) : _kind(kind) {}
  Kind _kind;
  std::optional<Ability> _ability;
  std::optional<Skill> _skill;
  JsonIdentity _attack = 0;
};

struct TypedOver {
  MonsterNumber number;
  std::string label;     // "Initiative", "Strength save", "Stealth", an attack's plain name, "XP"
  int typed = 0;         // the stored value
  int workedOut = 0;     // the rules' value
  bool isBonus = false;  // shown with a sign
  friend bool operator==(const TypedOver&, const TypedOver&) = default;
};

struct MonsterGap {
  std::string message;
  // What to open to fix it: the text "name", an entry object of `data()` (valid until the data changes), or
  // a number.
  std::variant<std::string, const base::Json*, MonsterNumber> target;
};

class MonsterDraft {
 public:
  // Infers what is typed over from the stored numbers and every attack's ability; does not work out.
  explicit MonsterDraft(base::Json data);

  // The data object, edited in place by the editor and the draft; it carries the draft's marks.
  base::Json& data() { return _data; }
  const base::Json& data() const { return _data; }
  // The data without the marks: what the editor stores or shows as raw JSON.
  base::Json writtenData() const;

  // Reading. A missing "abilities", "savingThrows" or "skills" object is created empty; values of the wrong
  // JSON type read as absent and numbers are truncated.
  int score(Ability ability);
  int modifier(Ability ability);
  // "0" when absent.
  std::string challengeRating() const;
  int proficiencyBonus() const;
  int workedOutSave(Ability ability);
  int workedOutSkill(Skill skill);
  Proficiency skillProficiency(Skill skill);
  // The Dexterity modifier plus the proficiency bonus times `proficiency` (0, 1 or 2), else times the
  // remembered one; the modifier alone when the initiative is typed over.
  int workedOutInitiative(std::optional<int> proficiency = std::nullopt);
  int workedOutPassivePerception();
  // The base dice with the Constitution modifier once per die when it is added; none without base dice.
  std::optional<HitDice> hitDice();
  std::optional<int> workedOutHitPoints();
  int workedOutExperience() const;
  // The entry objects of the five sections, in stat block order, skipping list elements that are no objects.
  std::vector<std::pair<MonsterSection, base::Json*>> entries();
  std::vector<TypedOver> typedOver();
  // The monster's problems; `name` is the entry's name, which lives outside the data.
  std::vector<MonsterGap> gaps(std::string_view name);

  const std::set<Ability>& typedSaves() const { return _typedSaves; }
  const std::set<Skill>& typedSkills() const { return _typedSkills; }
  const std::set<Skill>& expertise() const { return _expertise; }
  // 0, 1 or 2; none when the initiative is typed over.
  const std::optional<int>& initiativeProficiency() const { return _initiativeProficiency; }
  bool passivePerceptionTyped() const { return _passivePerceptionTyped; }
  bool hitPointsTyped() const { return _hitPointsTyped; }
  bool experienceTyped() const { return _experienceTyped; }
  const std::optional<HitDice>& baseHitDice() const { return _baseHitDice; }
  bool addConstitution() const { return _addConstitution; }

  // Typing and setting: each stores the value and updates what is typed over; call `workOut` after.
  void typeInitiative(int value);
  void setInitiativeProficiency(int proficiency);
  void typeSave(Ability ability, int value);
  void setSave(Ability ability, bool on);
  void typeSkill(Skill skill, int value);
  void setSkill(Skill skill, Proficiency proficiency);
  void typePassivePerception(int value);
  void typeHitPoints(int value);
  void typeExperience(int value);
  void setHitDice(int count, int sides, bool addConstitution);
  std::string setChallengeRating(std::string text);
  // Forgets that a number is typed over, then works out.
  void reset(const MonsterNumber& number);
  // Rewrites every number that is not typed over, then every attack and its attack line.
  void workOut();

  // Attacks. `attack` and `part` are objects inside `data()`.
  std::optional<Ability> attackAbility(base::Json& attack);
  // The part adds the attack ability's modifier.
  bool addsAbility(const base::Json& part) const;
  // The dice of its own that a part adding the modifier keeps ("1d8" of "1d8+3"); none for another part.
  std::optional<std::string> ownDice(const base::Json& part) const;
  // None before the attack is worked out or when it has no ability.
  std::optional<int> workedOutAttackBonus(const base::Json& attack);
  void setAttackAbility(base::Json& attack, std::optional<Ability> ability);
  void typeAttackBonus(base::Json& attack, int value);
  void setAddsAbility(base::Json& attack, base::Json& part, bool adds);
  void setPartDice(base::Json& part, const std::string& dice);
  // For a duplicated entry: the duplicate (a copy of the source, marks and all) becomes an attack of its own
  // that works as the source does, and its description is left alone until it changes.
  void copyAttack(base::Json& source, base::Json& duplicate);

  // "Melee Attack Roll: +5, reach 5 ft. Hit: 7 (1d8 + 3) Slashing damage."
  static std::string attackLine(const MonsterAttack& attack);

 private:
  struct AttackWorking {
    std::optional<Ability> ability;
    bool bonusTyped = false;
  };

  // Creates a missing or null "abilities", "savingThrows" or "skills" object, so that reading them later
  // never inserts into the data (which would move the members that references point at).
  void ensureObjects();
  // The object under `key`, or an empty one when the value is no object (left as it is).
  const base::Json& readObject(std::string_view key) const;
  // The object under `key`; a value that is no object is replaced.
  base::Json& writeObject(std::string_view key);
  int clampedSum(long long value) const;
  AttackWorking& working(base::Json& attack);
  void inferAttack(base::Json& attack);
  void workOutAttack(base::Json& entry, base::Json& attack);
  void rewrite(base::Json& entry, const base::Json& attack);
  // The object's mark, marking it first when it has none.
  JsonIdentity mark(base::Json& object);
  // Gives a copied object (one whose mark an earlier one has) a mark of its own, marks new ones, and forgets
  // what the draft knew of objects that are gone.
  void remark();

  base::Json _data;
  std::set<Ability> _typedSaves;
  std::set<Skill> _typedSkills;
  std::set<Skill> _expertise;
  std::optional<int> _initiativeProficiency;
  bool _passivePerceptionTyped = false;
  bool _hitPointsTyped = false;
  bool _experienceTyped = false;
  std::optional<HitDice> _baseHitDice;
  bool _addConstitution = true;
  JsonIdentity _lastMark = 0;
  std::map<JsonIdentity, AttackWorking> _attackWorking;
  std::map<JsonIdentity, std::string> _flatDice;
  std::map<JsonIdentity, std::string> _rememberedText;
};

}  // namespace rules

template <>
struct std::hash<rules::MonsterNumber> {
  std::size_t operator()(const rules::MonsterNumber& number) const { return number.hash(); }
};
