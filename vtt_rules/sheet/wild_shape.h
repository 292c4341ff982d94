#pragma once
// Wild shape: the character's form rules at its level (how many forms, the highest challenge rating, flying),
// whether a monster may be a form and why not, the texts the pages show for them, the uses left and the
// current form.
//
//   const FormRules rules(4, effect, "wild-shape");
//   formProblem(rules, wolfData);   // none; a flying beast gives FormProblem::fly
#include <optional>
#include <string>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/effect_types.h"
#include "vtt_rules/monster_data.h"

namespace rules {

class CharacterSheet;
class CharacterUses;
class ContentLibrary;

class FormRules {
 public:
  // `level` is the class level the effect was gained with; `resourceKey` the feature's resource of uses.
  FormRules(int level, WildShapeEffect effect, std::optional<std::string> resourceKey)
      : _level(level), _effect(std::move(effect)), _resourceKey(std::move(resourceKey)) {}

  int level() const { return _level; }
  const WildShapeEffect& effect() const { return _effect; }
  const std::optional<std::string>& resourceKey() const { return _resourceKey; }

  // The row at the level, if any.
  const WildShapeRow* row() const { return _effect.at(_level); }
  bool canShape() const { return row() != nullptr; }
  int known() const;
  // As written ("1/4"); "0" without a row.
  std::string maxCr() const;
  bool fly() const;
  // The lowest level of a row that allows flying.
  std::optional<int> flyLevel() const;

  friend bool operator==(const FormRules&, const FormRules&) = default;

 private:
  int _level;
  WildShapeEffect _effect;
  std::optional<std::string> _resourceKey;
};

enum class FormProblem { notBeast, overCr, fly };

// The type holds "beast" or "beasts" as a whole word.
bool isBeast(const MonsterData& monster);
bool flies(const MonsterData& monster);
// The first reason, in enum order, that the monster cannot be a form; without rules only the beast test.
std::optional<FormProblem> formProblem(const std::optional<FormRules>& rules, const MonsterData& monster);
std::string formProblemText(FormProblem problem, const std::optional<FormRules>& rules);
// A warning when the build knows more forms than its rules allow.
std::optional<std::string> formCountWarning(int count, const std::optional<FormRules>& rules);
// "CR 1/4 · Walk 30 ft, Fly 60 ft".
std::string formSubline(const MonsterData& monster);
// The wild-shape resource's uses left, never below 0; none without rules, a resource key or that resource.
std::optional<int> wildShapeUsesLeft(const CharacterSheet& sheet, const CharacterUses& uses);
// The monster entry of the form the uses name, if the library still has it.
std::optional<ContentEntry> wildShapeForm(const std::optional<std::string>& formId, const ContentLibrary& library);

}  // namespace rules
