#pragma once
// The content of the quick bar over a selected token: a character's attacks, spells and limited-use
// resources worked out from its derived sheet, its wild shape chip and the active band of its riders,
// states, form and marked conditions (`CharacterQuickBar`); or a monster's actions, bonus actions and
// legendary actions from its stat block (`MonsterQuickBar`). Which bar shows for which token is the table
// screen's choice.
//
//   QuickBarSheets sheets;                                   // one per table: the last sheet per build
//   QWidget* bar = CharacterQuickBar::make({.link = link, .characterId = "c1", .turnCharacter = &turn,
//                                           .sheets = &sheets, .actions = actions});   // none: nothing to show
//
// The items are built once per bar; a turn change only rebuilds the groups around the same items. Every
// change of a character goes through `CharacterBarActions::saveState` (and the wild shape's own calls). Given
// `QuickBarRolls`, the items roll, cast and share through the character's `CharacterRolls`, the monster's
// `MonsterRolls` and `shareDescription`; without them an item has no roll of its own.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QPointer>

#include "platform/state/observable_value.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "tabletop_core/token_model.h"
#include "vtt_app/scenes/table/campaign_records.h"
#include "vtt_app/tabletop/tokens/quick_items.h"
#include "vtt_protocol/roll_label.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_effects.h"
#pragma pop_macro("slots")

namespace app {

class CampaignTokenLink;
class QuickBar;
struct SheetShare;
class WildShapeChip;

// The last sheet derived for each character build, kept only while the build lives, with what it was
// derived from: a sheet is derived again only when the library, the states or the form differ.
class QuickBarSheets {
 public:
  rules::CharacterSheet sheetOf(const std::shared_ptr<const rules::CharacterBuild>& build,
                                const rules::ContentLibrary& library, const rules::ContentLibrary& ownersLibrary,
                                const std::set<std::string, std::less<>>& states, const std::optional<std::string>& form);
  int derivations() const { return _derivations; }

 private:
  struct Entry {
    std::weak_ptr<const rules::CharacterBuild> build;
    rules::ContentLibrary library;
    std::set<std::string, std::less<>> states;
    std::optional<std::string> form;
    std::shared_ptr<const rules::CharacterSheet> sheet;
  };
  std::vector<Entry> _entries;
  int _derivations = 0;
};

// What the bars hand on; none: that press or right click does nothing yet.
struct CharacterBarActions {
  std::function<QCoro::Task<>(Character)> saveState = {};
  std::function<QCoro::Task<>(std::string characterId, std::string monsterId)> wildShape = {};
  std::function<QCoro::Task<>(std::string characterId)> revert = {};
  std::function<void(std::string characterId, std::string conditionKey)> clearCondition = {};
  // The character's token on the shown scene; a condition is cleared only while there is one.
  std::function<std::optional<std::string>(const std::string& characterId)> tokenOf = {};
  std::function<void(const rules::SheetAttack&)> attack = {};
  std::function<void(const rules::SheetAttack&, int index, bool critical)> damage = {};
  std::function<void(const rules::SheetSpell&, const rules::SheetSpellRoll&)> castSpell = {};
  std::function<void(const rules::SheetSpell&, const rules::SheetSpellRoll&, bool critical)> spellDamage = {};
  std::function<void(const rules::SheetSpell&)> openSpellToCast = {};
  // A failed save, form change or revert, worded for a toast.
  std::function<void(const std::exception_ptr&)> failed = {};
};

// A cantrip's detail: an attack roll's bonus, signed (none without one); else "DC " and the save DC, "DC —"
// without one.
std::optional<QString> cantripDetail(const rules::SheetSpellRoll& roll);

// A character's quick actions as item sections, group by group: made once per bar.
using CharacterQuickItems = std::vector<std::pair<rules::QuickGroup, std::vector<QuickItemSection>>>;
CharacterQuickItems characterQuickItems(const rules::CharacterSheet& sheet, const Character& character,
                                        const CharacterBarActions& actions);

// Where the bars' rolls and shares go: the table's container and campaign. `context` is the view the rolls
// and their toasts belong to (none: the bar itself); it should outlive the bar, which is made again on every
// change of the characters.
struct QuickBarRolls {
  platform::ProviderContainer* container = nullptr;
  QString campaignId = {};
  QPointer<QWidget> context = {};
  std::function<QString(const std::exception_ptr&)> describeError = {};
};

struct CharacterQuickBarOptions {
  CampaignTokenLink& link;
  std::string characterId;
  const platform::ObservableValue<std::optional<std::string>>* turnCharacter = nullptr;
  // The conditions marked on the character's token.
  std::vector<tabletop::TokenCondition> conditions = {};
  bool standalone = false;
  QuickBarSheets* sheets = nullptr;
  CharacterBarActions actions = {};
  // None: the items roll, cast and share only through `actions`.
  std::optional<QuickBarRolls> rolls = std::nullopt;
};

class CharacterQuickBar final : public QWidget {
  Q_OBJECT

 public:
  // None when the character or the library is missing, or there is nothing to show.
  static CharacterQuickBar* make(CharacterQuickBarOptions options, QWidget* parent = nullptr);
  ~CharacterQuickBar() override;

  QuickBar& bar() const { return *_bar; }
  WildShapeChip* chip() const { return _chip; }
  // The row of what is active on the character; none when nothing is.
  QWidget* activeRow() const { return _activeRow; }
  const std::vector<QuickItemGroup>& groups() const { return _groups; }
  // How often the groups were put together around the items (the first build and each turn change).
  int groupBuilds() const { return _groupBuilds; }

 private:
  struct Built;
  CharacterQuickBar(CharacterQuickBarOptions options, Built built, QWidget* parent);
  std::vector<QuickItemGroup> groupsNow();

  CharacterQuickBarOptions _options;
  std::shared_ptr<const CharacterQuickItems> _items;
  std::vector<QuickItemGroup> _groups;
  QuickBar* _bar = nullptr;
  WildShapeChip* _chip = nullptr;
  QWidget* _activeRow = nullptr;
  int _groupBuilds = 0;
  platform::Subscription _turn;
};

// A monster's rolls in place of its `MonsterRolls`.
struct MonsterBarActions {
  std::function<void(const rules::StatBlockEntry&)> attack = {};
  std::function<void(const rules::StatBlockEntry&, int index, bool critical)> damage = {};
};

struct MonsterQuickBarOptions {
  tabletop::TokenModel token;
  rules::ContentEntry entry;  // its data reads as a stat block
  // Where its rolls' settings are kept: "player:<token id>" for a player; none: the token's id.
  std::optional<QString> rollsKey = std::nullopt;
  const platform::ObservableValue<std::optional<std::string>>* turnToken = nullptr;
  // The conditions on the token.
  rules::ConditionEffects effects = rules::ConditionEffects::none();
  // Used where `rolls` is none.
  MonsterBarActions actions = {};
  std::optional<QuickBarRolls> rolls = std::nullopt;
};

class MonsterQuickBar final : public QWidget {
  Q_OBJECT

 public:
  // None when the stat block has no actions, bonus actions or legendary actions.
  static MonsterQuickBar* make(MonsterQuickBarOptions options, QWidget* parent = nullptr);
  ~MonsterQuickBar() override;

  QuickBar& bar() const { return *_bar; }
  const std::vector<QuickItemGroup>& groups() const { return _groups; }

 private:
  MonsterQuickBar(MonsterQuickBarOptions options, std::vector<std::pair<rules::QuickGroup, std::vector<QuickItem>>> items,
                  std::shared_ptr<QPointer<QWidget>> self, QWidget* parent);
  std::vector<QuickItemGroup> groupsNow() const;

  MonsterQuickBarOptions _options;
  std::vector<std::pair<rules::QuickGroup, std::vector<QuickItem>>> _items;
  std::vector<QuickItemGroup> _groups;
  QuickBar* _bar = nullptr;
  platform::Subscription _turn;
};

// The damage options of a monster attack (`monsterDamageOptions`); none when its dice cannot be read.
std::vector<protocol::DamageOption> readableMonsterDamage(const rules::MonsterAttack& attack);

// A spell level section's heading tag and spoken slots text: "Pact" and "1 of 2 pact slots left", "3rd" and
// "1 of 2 3rd-level slots left" for slots of another level, none and "1 of 2 slots left" otherwise.
std::pair<std::optional<QString>, QString> quickSlotTexts(const rules::QuickPips& pips, int sectionLevel);

}  // namespace app
