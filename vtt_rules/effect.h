#pragma once
// One machine-readable rule that content carries (a class feature, a species trait, a feat benefit, a magic
// item). Content stores it as an object whose "type" names its kind; `Effect::fromJson` reads it into the
// record of that type. A type this app does not know is not an error: it is kept whole as an UnknownEffect.
// Copies share the record.
//
//   const Effect effect = Effect::fromJson(object);
//   if (const auto* resource = effect.as<ResourceEffect>()) ...
//   effect.visit([](const auto& record) { ... });
#include "base/json.h"
#include "base/shared_variant.h"
#include "vtt_rules/effect_types.h"

namespace rules {

// In the order `fromJson` matches the stored types.
class Effect
    : public base::SharedVariant<ResourceEffect, ResourceRechargeEffect, ProficiencyEffect, ExpertiseEffect,
                                 SenseEffect, SpeedEffect, ArmorClassEffect, ArmorClassBonusEffect, HitPointsEffect,
                                 ResistanceEffect, SpellsEffect, AbilityScoresEffect, InitiativeEffect, AttackEffect,
                                 WeaponBonusEffect, FeatEffect, MartialArtsEffect, SpellBonusEffect, StateEffect,
                                 RollEdgeEffect, WildShapeEffect, UnknownEffect> {
 public:
  using SharedVariant::SharedVariant;

  // Reads a string-keyed object by its "type" (exact, case-sensitive). Fails on a non-object and where a
  // known type's fields fail to read; never for an unknown type.
  static Effect fromJson(const base::Json& object);
};

}  // namespace rules
