// The names of adjustment targets on a derived sheet.
#include <algorithm>

#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/sheet/character_sheet.h"

namespace rules {

// Kinds with an enumerated part are named from that part alone and need no row on the sheet.
// Spell, attack and resource targets look for their id among the sheet's rows and give none when
// it isn't there, which leaves the caller to use `fallbackName`.
std::optional<std::string> AdjustmentTarget::describe(const CharacterSheet& sheet) const {
  const auto& fields = sheet.fields();
  switch (_kind) {
    case TargetKind::ability:
      // Dereferencing is sound here and in the cases below because each factory stores the part
      // that its kind needs.
      return std::string(label(*ability()));
    case TargetKind::save:
      return std::string(label(*ability())) + " save";
    case TargetKind::skill:
      return std::string(label(*skill()));
    case TargetKind::vital:
      return std::string(label(*vital()));
    case TargetKind::sense:
      return enumLabel(jsonText(*sense()));
    case TargetKind::resistances:
      return "Resistances";
    case TargetKind::spellDc:
    case TargetKind::spellAttack: {
      // A spellcasting without a source id counts as "other", the id used for spells given outside
      // a class.
      const auto caster = std::find_if(
          fields.spellcasting.begin(), fields.spellcasting.end(),
          [this](const SheetSpellcasting& candidate) { return candidate.sourceId.value_or("other") == id(); });
      if (caster == fields.spellcasting.end()) return std::nullopt;
      // The "other" row shows a fixed name in place of the caster's own, so its target reads
      // "Given spells · spell attack".
      const std::string name = id() == "other" ? "Given spells" : caster->name;
      return name + (_kind == TargetKind::spellDc ? " · spell save DC" : " · spell attack");
    }
    case TargetKind::attackToHit:
    case TargetKind::attackDamage: {
      const auto attack = std::find_if(fields.attacks.begin(), fields.attacks.end(),
                                       [this](const SheetAttack& candidate) { return candidate.id == id(); });
      if (attack == fields.attacks.end()) return std::nullopt;
      return attack->name + (_kind == TargetKind::attackToHit ? " · to hit" : " · damage");
    }
    case TargetKind::resourceMax: {
      const auto resource = std::find_if(fields.resources.begin(), fields.resources.end(),
                                         [this](const SheetResource& candidate) { return candidate.key == id(); });
      if (resource == fields.resources.end()) return std::nullopt;
      return resource->name;
    }
  }
  return std::nullopt;
}

// The id kinds get a general name, since an id means little to a reader.
std::string AdjustmentTarget::fallbackName() const {
  switch (_kind) {
    case TargetKind::spellDc:
      return "Spell save DC";
    case TargetKind::spellAttack:
      return "Spell attack";
    case TargetKind::attackToHit:
      return "An attack · to hit";
    case TargetKind::attackDamage:
      return "An attack · damage";
    case TargetKind::resourceMax:
      return "A resource";
    // For the remaining kinds `describe` finds a name without the sheet, so the key serves here.
    default:
      return _key;
  }
}

}  // namespace rules
