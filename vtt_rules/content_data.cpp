#include "vtt_rules/content_data.h"

#include "vtt_rules/condition_data.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/monster_data.h"

namespace rules {

std::shared_ptr<const ContentData> ContentData::fromJson(ContentKind kind, const base::Json& data) {
  switch (kind) {
    case ContentKind::item:
      return std::make_shared<const ItemData>(ItemData::fromJson(data));
    case ContentKind::characterClass:
    case ContentKind::subclass:
    case ContentKind::species:
    case ContentKind::background:
    case ContentKind::feat:
    case ContentKind::spell:
      break;
    case ContentKind::condition:
      return std::make_shared<const ConditionData>(ConditionData::fromJson(data));
    case ContentKind::monster:
      return std::make_shared<const MonsterData>(MonsterData::fromJson(data));
  }
  return std::make_shared<const UntypedContentData>(kind);
}

}  // namespace rules
