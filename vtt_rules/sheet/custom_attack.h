#pragma once
// An attack the player added to a character by hand.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "base/json.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/damage_type.h"

namespace rules {

class CustomAttack {
 public:
  struct Fields {
    std::string id{};
    std::string name{};
    std::optional<Ability> ability{};
    bool proficient = true;
    // A dice expression.
    std::optional<std::string> dice{};
    std::optional<DamageType> damageType{};
    std::optional<std::string> range{};
    std::optional<std::string> notes{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit CustomAttack(Fields fields) : _fields(std::move(fields)) {}

  // "id" and "name" required; "ability" and "damageType" read as stored words when they are texts (an
  // unknown word fails: "Unknown ability: <text>") and as none otherwise; "proficient" default true.
  static CustomAttack fromJson(const base::Json& object);
  // "name", "ability", "proficient", "dice", "damageType", "range", "notes" (each optional one when set): the
  // body sent to add or change one.
  base::Json toRequestJson() const;
  // "id", then the request body.
  base::Json toJson() const;

  const std::string& id() const { return _fields.id; }
  const std::string& name() const { return _fields.name; }
  const std::optional<Ability>& ability() const { return _fields.ability; }
  bool proficient() const { return _fields.proficient; }
  const std::optional<std::string>& dice() const { return _fields.dice; }
  const std::optional<DamageType>& damageType() const { return _fields.damageType; }
  const std::optional<std::string>& range() const { return _fields.range; }
  const std::optional<std::string>& notes() const { return _fields.notes; }
  const Fields& fields() const { return _fields; }

  friend bool operator==(const CustomAttack&, const CustomAttack&) = default;

 private:
  Fields _fields;
};

}  // namespace rules

template <>
struct std::hash<rules::CustomAttack> {
  std::size_t operator()(const rules::CustomAttack& attack) const;
};
