#pragma once
// One machine-readable rule that content carries (a class feature, a species trait, a feat benefit, a magic
// item). Content stores it as an object whose "type" names its kind; `Effect::fromJson` reads it into the
// record of that type. A type this app does not know is not an error: it is kept whole as an UnknownEffect.
// Copies share the record.
//
//   const Effect effect = Effect::fromJson(object);
//   if (const auto* resource = effect.as<ResourceEffect>()) ...
//   effect.visit([](const auto& record) { ... });
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/json.h"
#include "vtt_rules/effect_types.h"

namespace rules {

class Effect {
 public:
  // In the order `fromJson` matches the stored types.
  using Variant =
      std::variant<ResourceEffect, ResourceRechargeEffect, ProficiencyEffect, ExpertiseEffect, SenseEffect, SpeedEffect,
                   ArmorClassEffect, ArmorClassBonusEffect, HitPointsEffect, ResistanceEffect, SpellsEffect,
                   AbilityScoresEffect, InitiativeEffect, AttackEffect, WeaponBonusEffect, FeatEffect,
                   MartialArtsEffect, SpellBonusEffect, StateEffect, RollEdgeEffect, WildShapeEffect, UnknownEffect>;

  template <class Record>
  requires std::is_constructible_v<Variant, Record> Effect(Record record)  // NOLINT: every effect record is an effect
      : _value(std::make_shared<const Variant>(std::move(record))) {}

  // Reads a string-keyed object by its "type" (exact, case-sensitive). Fails on a non-object and where a
  // known type's fields fail to read; never for an unknown type.
  static Effect fromJson(const base::Json& object);

  template <class Record>
  const Record* as() const {
    return std::get_if<Record>(_value.get());
  }
  template <class Visitor>
  decltype(auto) visit(Visitor&& visitor) const {
    return std::visit(std::forward<Visitor>(visitor), *_value);
  }
  const Variant& variant() const { return *_value; }

  bool isSameAs(const Effect& other) const { return _value == other._value; }
  friend bool operator==(const Effect& a, const Effect& b) { return a._value == b._value || *a._value == *b._value; }

 private:
  std::shared_ptr<const Variant> _value;
};

}  // namespace rules
