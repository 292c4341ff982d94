#pragma once
// One monster's stat block, top to bottom: heading, description, AC, hit points, initiative, speed, the six
// abilities with their checks and saves, skills, traits, challenge, and the trait and action sections.
// Read-only (the book, a content entry's page, the sheet's companion dialog) or, with a campaign, every bonus a
// roll through `MonsterRolls` under the stat-block roll settings of `rollsKey` (else the title), with the roll
// mode and visibility controls and the creature's condition notes. It sizes itself to its content: callers
// put it into a scroll view of their own.
//
//   auto* plain = new StatBlockView(QStringLiteral("Wolf"), monster);              // read-only
//   auto* live = new StatBlockView(container, {.title = "Wolf", .monster = monster, .campaignId = id});
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_protocol/roll_label.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/monster_data.h"
#pragma pop_macro("slots")

namespace app {

class BrindleSegmented;
class RollSettings;

struct StatBlockFields {
  // None: the title keys the roll settings.
  std::optional<QString> rollsKey = std::nullopt;
  bool aiGenerated = false;
  rules::ConditionEffects effects = rules::ConditionEffects::none();
  bool dead = false;
  QString title;
  rules::MonsterData monster;
  // None: nothing rolls, and there are no mode or visibility controls.
  std::optional<QString> campaignId = std::nullopt;
  // The roller's name on every roll; none: the title.
  std::optional<QString> rollerName = std::nullopt;
  bool compactAbilities = false;
  // Shown at the end of the heading row and under it; the view takes them over.
  QWidget* trailing = nullptr;
  QWidget* header = nullptr;
  // Given: the initiative roll's total (none when nothing was rolled) is handed here with the bonus, so that
  // the table can put it into the order as well as the chat.
  std::function<void(int bonus, QCoro::Task<std::optional<std::int64_t>> total)> onInitiative = {};
};

class StatBlockView final : public QWidget {
  Q_OBJECT

 public:
  // Rollable when `fields.campaignId` is given; the container must outlive the view.
  StatBlockView(platform::ProviderContainer& container, StatBlockFields fields, QWidget* parent = nullptr);
  // Read-only: nothing rolls, no providers are read.
  StatBlockView(QString title, rules::MonsterData monster, bool aiGenerated = false, QWidget* parent = nullptr);
  // Read-only, from a monster's content entry; none when its data is not a monster.
  static StatBlockView* readOnly(const rules::ContentEntry& entry, QWidget* parent = nullptr);

  const StatBlockFields& fields() const { return _fields; }
  bool rollable() const { return _fields.campaignId.has_value() && _container != nullptr; }
  // The key of the roll settings it follows.
  QString settingsKey() const { return _fields.rollsKey.value_or(_fields.title); }

  // The entry's description with every "**" removed.
  static QString plainText(const std::string& markdown);

 private:
  void build();
  QWidget* speedItem();
  QWidget* abilities();
  QWidget* entryText(const rules::StatBlockEntry& entry);
  QWidget* rollToggles();
  void showSettings(const RollSettings& settings);
  void d20(int bonus, protocol::RollKind kind, const QString& title, std::optional<rules::Ability> ability) const;
  void attack(const rules::StatBlockEntry& entry) const;
  void rollForInitiative(int bonus) const;

  platform::ProviderContainer* _container = nullptr;
  StatBlockFields _fields;
  BrindleSegmented* _mode = nullptr;
  BrindleSegmented* _visibility = nullptr;
  platform::Subscription _settings;
};

}  // namespace app
