#pragma once
// What the live table shows of its characters: the floating panels' specs (sheets, the GM's stat block,
// initiative, dice), the dock's panel beside the tool drawer (the docked sheet, or a companion's, a given
// creature's, a book creature's or the selected monster's stat block) and a player's character rail. The
// character sheet is this table's own `CharacterSheetDock` and the rail its `MyCharactersRail`; the stat
// block, initiative and dice panels come from `tableCharacterViewsProvider`, and a panel whose view is none
// is not shown.
//
//   std::vector<FloatingSpec> specs = tableFloatingSpecs(screen);
//   auto* dock = new TableDockPanel(screen);   // refresh() after every change; width() is its room
//
// Also here: the feed of the campaign's characters and content library into the table's token link.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "tabletop_core/token_model.h"
#include "vtt_app/scenes/table_characters.h"
#include "vtt_app/tabletop/panels/floating_layer.h"
#include "vtt_app/tabletop/tokens/token_hud_link.h"

namespace app {

class CampaignTokenLink;
class SceneTableScreen;

// What a stat block panel at the table is given.
struct TableStatBlock {
  QString key;
  rules::ContentEntry entry;
  QString campaignId;
  std::optional<tabletop::TokenModel> token = std::nullopt;
  rules::ConditionEffects effects = rules::ConditionEffects::none();
  bool dead = false;
  bool floating = false;
  std::function<void()> onClose = {};
  std::optional<QString> subtitle = std::nullopt;
  std::optional<LinkedHitPoints> hitPoints = std::nullopt;
  std::function<void(HpChange, int amount)> onHpChange = {};
  bool tempAllowed = false;
  std::function<void()> onEdit = {};
  std::function<void()> onPopOut = {};
  // Where a player's roll settings for it are kept; none for the GM's.
  std::optional<QString> rollsKey = std::nullopt;
  // The table's container, which the block's rolls read.
  platform::ProviderContainer* container = nullptr;
  // Puts the block's initiative roll into the scene's order (its token's entry); none: the chat only.
  std::function<void(int bonus, QCoro::Task<std::optional<std::int64_t>> total)> onInitiative = {};
};

struct RailCompanions {
  std::function<std::string(const rules::Companion&)> name;
  std::function<std::optional<std::string>(const rules::Companion&)> image;
  std::function<bool(const std::string& companionId)> isOpen;
  std::function<void(const Character&, const rules::Companion&)> toggle;
};

struct RailGiven {
  std::vector<GivenCreature> given;
  std::function<bool(const std::string& tokenId)> isOpen;
  std::function<void(const std::string& tokenId)> toggle;
};

// What a player's character rail is given.
struct MyCharactersRailInputs {
  QString campaignId;
  std::vector<Character> characters;
  std::optional<Character> shown;
  std::function<bool(const std::string& characterId)> sheetOpen;
  std::function<void(const std::string& characterId)> toggleSheet;
  // None at a test player's table.
  std::function<void()> openCharacters;
  bool loaded = false;
  std::optional<RailEyes> eyes;
  RailCompanions companions;
  RailGiven given;
};

// The views of other areas the table's panels show; each none until its part exists.
struct TableCharacterViews {
  std::function<QWidget*(const TableStatBlock&)> statBlock = {};
  // The floating initiative panel's whole spec while it floats, in place of the table's own; none: the table's own.
  std::function<std::optional<FloatingSpec>(SceneTableScreen&)> initiative = {};
  std::function<QWidget*(SceneTableScreen&)> dice = {};
};

// The stat block dock (or floating body) of a table's stat block (table_stat_block.cpp).
QWidget* tableStatBlockDock(const TableStatBlock& block);

// The floating dice panel: the campaign's `DicePanel` over the session's realtime status.
QWidget* tableDicePanel(SceneTableScreen& screen);

inline const platform::Provider<TableCharacterViews> tableCharacterViewsProvider{
    [](platform::Ref&) {
      return TableCharacterViews{.statBlock = tableStatBlockDock, .dice = tableDicePanel};
    }};

// The table's floating panels in their order: sheets, the stat block, initiative, dice.
std::vector<FloatingSpec> tableFloatingSpecs(SceneTableScreen& screen);

// The dock's panel: kept while it shows the same thing, so a sheet keeps its place and focus.
class TableDockPanel final : public QWidget {
 public:
  explicit TableDockPanel(SceneTableScreen& screen, QWidget* parent = nullptr);
  ~TableDockPanel() override;

  // Shows what the table's characters choose; behind an open drawer it stays built but hidden.
  void refresh(bool behindDrawer);
  // The room it takes: 0 while it shows nothing or is behind the drawer.
  int room() const { return _room; }
  QWidget* panel() const { return _panel; }
  const DockPanelChoice& shown() const { return _shown; }

 private:
  QWidget* build(const DockPanelChoice& choice, int& width);
  void showGiven();
  void showMonster();

  SceneTableScreen& _screen;
  DockPanelChoice _shown;
  QWidget* _panel = nullptr;
  int _width = 0;
  int _room = 0;
  platform::Subscription _following;
  std::optional<tabletop::TokenModel> _monsterToken;
};

// A player's rail, rebuilt whenever what it shows may have changed; none for the GM.
QWidget* tableCharactersRail(SceneTableScreen& screen);

// Feeds `link` the campaign's characters (an empty list while loading or failed) and content library (none
// while loading), and keeps the character list in step with the session, while the subscriptions live.
std::vector<platform::Subscription> feedTableLink(platform::ProviderContainer& container, const QString& campaignId,
                                                  CampaignTokenLink& link);

}  // namespace app
