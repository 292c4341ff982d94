#pragma once
// What every view of the monster editor shares: the parts of a stat block that open in the inspector, the
// reference to one entry of a section, a pick (either of them), the view key of a pick on the stat block, and
// the context through which the part editors reach the monster being edited.
//
//   const MonsterPick pick = MonsterEntryRef{2, rules::MonsterSection::actions};
//   page->findChild<QWidget*>(monsterPartKey(pick));   // the third action's row
#include <QString>
#include <functional>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/monster_data.h"

namespace rules {
class MonsterDraft;
}

namespace app::content_editors {

// The parts of a stat block, in stat block order; the label is the inspector's title.
enum class MonsterPart {
  name,
  kind,
  armorClass,
  hitPoints,
  speed,
  initiative,
  abilities,
  savingThrows,
  skills,
  defences,
  senses,
  languages,
  challenge
};

inline constexpr rules::EnumWords<MonsterPart, 13> kMonsterPartWords{{
    {MonsterPart::name, "name", "", "Name"},
    {MonsterPart::kind, "kind", "", "Size, type and alignment"},
    {MonsterPart::armorClass, "armorClass", "", "Armor Class"},
    {MonsterPart::hitPoints, "hitPoints", "", "Hit Points"},
    {MonsterPart::speed, "speed", "", "Speed"},
    {MonsterPart::initiative, "initiative", "", "Initiative"},
    {MonsterPart::abilities, "abilities", "", "Ability scores"},
    {MonsterPart::savingThrows, "savingThrows", "", "Saving throws"},
    {MonsterPart::skills, "skills", "", "Skills"},
    {MonsterPart::defences, "defences", "", "Defences"},
    {MonsterPart::senses, "senses", "", "Senses"},
    {MonsterPart::languages, "languages", "", "Languages"},
    {MonsterPart::challenge, "challenge", "", "Challenge"},
}};
static_assert(rules::inDeclarationOrder(kMonsterPartWords));
constexpr const auto& wordsOf(MonsterPart) { return kMonsterPartWords; }

// The inspector's title of a part ("Saving throws").
QString monsterPartTitle(MonsterPart part);

// One entry of a section: its position in the section's list.
struct MonsterEntryRef {
  int index = 0;
  rules::MonsterSection section = rules::MonsterSection::traits;
  friend bool operator==(const MonsterEntryRef&, const MonsterEntryRef&) = default;
};

// What the inspector shows: a part or an entry.
using MonsterPick = std::variant<MonsterPart, MonsterEntryRef>;

// The view key of the view that stands for `pick` on the stat block: equal keys for equal picks
// ("part-armorClass", "part-actions-2").
QString monsterPartKey(const MonsterPick& pick);

// How the part editors reach the monster; made for each build of the inspector, owning nothing.
struct MonsterPartContext {
  rules::MonsterDraft* draft = nullptr;
  // The working name, kept by the editor page outside the data.
  QString name = {};
  std::function<void(const QString&)> rename = nullptr;
  // The data changed: the page works the draft out again and rebuilds.
  std::function<void()> changed = nullptr;
  // Closes the inspector; every field's Enter.
  std::function<void()> done = nullptr;
  // The names of the conditions in use in the page's library, in the library's order.
  std::vector<QString> conditions = {};

  // The object under `key` in the draft's data, stored there empty first when the key holds nothing (or null,
  // or a value that is no object, which the data's reader refuses anyway). A live reference: writing into it
  // edits the monster (until the data next gains or loses a member at its level).
  base::Json& object(std::string_view key) const;
};

}  // namespace app::content_editors
