#pragma once
// The side panel at the table that shows one creature's rollable stat block with its conditions, "Dead"
// banner and hit points, and the buttons "Edit…", "Pop out (float over the map)" and "Close"; floating, the
// same block fills a floating panel without the frame and buttons. `selected` and `changes` tell the table
// which monster token the GM's dock shows and when to look again.
//
//   auto* dock = new StatBlockDock(container, {.token = token, .entry = entry, .campaignId = id, .onClose = close});
//   std::optional<StatBlockPick> pick = StatBlockDock::selected(game, monsterOf);
#include <qcoro/qcorotask.h>

#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "tabletop_core/token_model.h"
#include "vtt_app/characters/sheet/sheet_vitals.h"
#include "vtt_app/tabletop/tokens/token_hud_link.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/content_entry.h"
#pragma pop_macro("slots")

namespace app {

class StatBlockView;
class TabletopGame;

struct StatBlockDockFields {
  bool allowTempHp = false;
  std::optional<QString> subtitle = std::nullopt;
  std::optional<LinkedHitPoints> hitPoints = std::nullopt;
  // None: the hit points are read-only.
  std::function<void(characters::HpChange, int amount)> onHitPoints = {};
  std::function<void()> onEdit = {};
  // None: the token's id keys the roll settings, else the entry's id.
  std::optional<QString> rollsKey = std::nullopt;
  std::function<void()> onPopOut = {};
  bool floating = false;
  std::optional<tabletop::TokenModel> token = std::nullopt;
  // Its data must be a monster's.
  rules::ContentEntry entry;
  QString campaignId;
  std::function<void()> onClose = {};
  rules::ConditionEffects effects = rules::ConditionEffects::none();
  bool dead = false;
  // The stat block's initiative roll, handed on to be put into the order (`StatBlockFields::onInitiative`).
  std::function<void(int bonus, QCoro::Task<std::optional<std::int64_t>> total)> onInitiative = {};
};

// The GM's single selected monster token and its library entry.
struct StatBlockPick {
  tabletop::TokenModel token;
  rules::ContentEntry entry;
};

// The library's monster entry of an id, or null (unknown, not a monster, or the library not loaded yet).
using MonsterEntryLookup = std::function<const rules::ContentEntry*(const std::string& entryId)>;

class StatBlockDock final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int dockWidth = 340;

  // A dock whose entry is not a monster shows nothing.
  StatBlockDock(platform::ProviderContainer& container, StatBlockDockFields fields, QWidget* parent = nullptr);

  StatBlockView* view() const { return _view; }
  // The same creature's new inputs (hit points, conditions): the block is made again inside the frame, which
  // does not grow in again. `floating` stays as it was made.
  void setFields(StatBlockDockFields fields);

  // The only selected token of the loaded scene, when it stands for a monster the library knows.
  static std::optional<StatBlockPick> selected(TabletopGame& game, const MonsterEntryLookup& monsterOf);
  // Fires when the selection, the current scene or (through `linkChanges`) the token link changes; ends with
  // the subscription.
  static platform::Subscription changes(
      TabletopGame& game, const std::function<platform::Subscription(std::function<void()>)>& linkChanges,
      std::function<void()> onChange);

 private:
  void replaceContent(QWidget* content);

  platform::ProviderContainer* _container;
  bool _floating;
  QScrollArea* _scroll = nullptr;
  StatBlockView* _view = nullptr;
};

}  // namespace app
