/*
 * Names picks for titles and view lookup, and opens objects in the draft for writing; an entry's
 * key contains its index, so it changes with its position.
 */
#include "vtt_app/content_editors/monster_editor/monster_parts.h"

#include <cassert>
#include <string>

#include "vtt_rules/monster_draft.h"

namespace app::content_editors {

QString monsterPartTitle(MonsterPart part) { return QString::fromUtf8(rules::label(part)); }

QString monsterPartKey(const MonsterPick& pick) {
  if (const auto* part = std::get_if<MonsterPart>(&pick)) {
    return QStringLiteral("part-") + QString::fromUtf8(rules::valueName(*part));
  }
  const auto& entry = std::get<MonsterEntryRef>(pick);
  return QStringLiteral("part-%1-%2").arg(QString::fromUtf8(rules::sectionWords(entry.section).key)).arg(entry.index);
}

base::Json& MonsterPartContext::object(std::string_view key) const {
  assert(draft);
  base::Json& data = draft->data();
  // Indexing adds a null member for a missing key, so one is_object() test covers missing and
  // unsuitable values.
  base::Json& value = data[std::string(key)];
  if (!value.is_object()) value = base::Json::object();
  return value;
}

}  // namespace app::content_editors
