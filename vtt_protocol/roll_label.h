#pragma once
// What a roll is for: the label the roller attaches to a "DICE_ROLL" request and the service returns with
// the roll, with the damage options offered on an attack and the labelled parts of a damage roll. The
// expressions inside are dice notation texts, carried as they are.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace protocol {

enum class RollKind { check, save, skill, initiative, attack, damage, healing, scores };

// The wire text is the value's name in upper case ("CHECK", "SCORES").
std::string_view wireText(RollKind kind);
// The value whose wire text is exactly `text` (case-sensitive), or none.
std::optional<RollKind> rollKindFromWire(std::string_view text);
std::string toString(RollKind kind);  // "RollKind.check"

// One labelled part of a damage roll made of several parts, in expression order.
class RollPart {
 public:
  explicit RollPart(std::string expression, std::optional<std::string> damageType = std::nullopt,
                    std::optional<std::string> source = std::nullopt);

  static RollPart fromJson(const base::Json& json);
  base::Json toJson() const;

  const std::string& expression() const { return _expression; }
  const std::optional<std::string>& damageType() const { return _damageType; }
  // Where the part comes from, such as an extra's name.
  const std::optional<std::string>& source() const { return _source; }

 private:
  std::string _expression;
  std::optional<std::string> _damageType;
  std::optional<std::string> _source;
};

// Extra damage that can be added to a damage option.
class ExtraDamage {
 public:
  ExtraDamage(std::string name, std::string expression, std::string damageType);

  static ExtraDamage fromJson(const base::Json& json);
  base::Json toJson() const;

  const std::string& name() const { return _name; }
  const std::string& expression() const { return _expression; }
  const std::string& damageType() const { return _damageType; }

 private:
  std::string _name;
  std::string _expression;
  std::string _damageType;
};

// A damage roll offered with an attack: the roll tile shows one button per option.
class DamageOption {
 public:
  DamageOption(std::optional<std::string> name, std::string expression,
               std::optional<std::string> damageType = std::nullopt, std::vector<ExtraDamage> extra = {});

  static DamageOption fromJson(const base::Json& json);
  base::Json toJson() const;

  const std::optional<std::string>& name() const { return _name; }
  const std::string& expression() const { return _expression; }
  const std::optional<std::string>& damageType() const { return _damageType; }
  const std::vector<ExtraDamage>& extra() const { return _extra; }

 private:
  std::optional<std::string> _name;
  std::string _expression;
  std::optional<std::string> _damageType;
  std::vector<ExtraDamage> _extra;
};

class RollLabel {
 public:
  RollLabel(RollKind kind, std::string title, std::optional<std::string> characterId = std::nullopt,
            std::optional<std::string> characterName = std::nullopt, std::vector<DamageOption> damage = {},
            std::optional<std::string> attackRollId = std::nullopt,
            std::optional<std::string> damageType = std::nullopt, bool critical = false,
            std::vector<RollPart> parts = {});

  // Throws a TypeError for a missing or mistyped key and a FormatError for an unknown kind.
  static RollLabel fromJson(const base::Json& json);
  base::Json toJson() const;

  RollKind kind() const { return _kind; }
  // The check's, attack's or spell's name.
  const std::string& title() const { return _title; }
  const std::optional<std::string>& characterId() const { return _characterId; }
  const std::optional<std::string>& characterName() const { return _characterName; }
  // On an attack roll: the damage rolls offered with it.
  const std::vector<DamageOption>& damage() const { return _damage; }
  // On a damage roll: the id of the attack roll it follows, so the feed groups the two.
  const std::optional<std::string>& attackRollId() const { return _attackRollId; }
  // The main damage type's wire text.
  const std::optional<std::string>& damageType() const { return _damageType; }
  // The damage roll is a critical hit.
  bool critical() const { return _critical; }
  const std::vector<RollPart>& parts() const { return _parts; }

 private:
  RollKind _kind;
  std::string _title;
  std::optional<std::string> _characterId;
  std::optional<std::string> _characterName;
  std::vector<DamageOption> _damage;
  std::optional<std::string> _attackRollId;
  std::optional<std::string> _damageType;
  bool _critical;
  std::vector<RollPart> _parts;
};

}  // namespace protocol
