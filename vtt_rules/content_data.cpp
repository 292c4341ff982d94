/*
 * Picks a reader by content kind and wraps the record it builds in a shared const object, returned
 * through the base type. Nothing is caught here: when a reader throws, the exception reaches the
 * caller and no record exists.
 */
#include "vtt_rules/content_data.h"

#include "vtt_rules/background_data.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/condition_data.h"
#include "vtt_rules/feat_data.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/monster_data.h"
#include "vtt_rules/species_data.h"
#include "vtt_rules/spell_data.h"

namespace rules {

std::shared_ptr<const ContentData> ContentData::fromJson(ContentKind kind, const base::Json& data) {
  switch (kind) {
    case ContentKind::item:
      return std::make_shared<const ItemData>(ItemData::fromJson(data));
    case ContentKind::characterClass:
      return std::make_shared<const ClassData>(ClassData::fromJson(data));
    case ContentKind::subclass:
      return std::make_shared<const SubclassData>(SubclassData::fromJson(data));
    case ContentKind::species:
      return std::make_shared<const SpeciesData>(SpeciesData::fromJson(data));
    case ContentKind::background:
      return std::make_shared<const BackgroundData>(BackgroundData::fromJson(data));
    case ContentKind::feat:
      return std::make_shared<const FeatData>(FeatData::fromJson(data));
    case ContentKind::spell:
      return std::make_shared<const SpellData>(SpellData::fromJson(data));
    case ContentKind::condition:
      return std::make_shared<const ConditionData>(ConditionData::fromJson(data));
    case ContentKind::monster:
      return std::make_shared<const MonsterData>(MonsterData::fromJson(data));
  }
  // The switch names all nine enumerators, so only a value cast from outside the enum arrives
  // here. Leaving out a `default` lets compilers warn when a new enumerator has no case.
  return std::make_shared<const UntypedContentData>(kind);
}

}  // namespace rules
