#pragma once
// The body of the table's floating initiative panel: the scene's order for everyone, the start controls and
// the GM's controls (add the party, the monsters, the selected tokens or a named entry, roll for the NPCs,
// set, reorder, edit, remove, move the turn, end the encounter), and a player's own rolls and "End turn".
// Everything it changes goes out as an encounter command; it redraws when the service's event has changed
// the campaign state. Rows are keyed by entry id and updated in place, so a field being typed keeps its
// text through an event about another entry.
//
//   auto* panel = new InitiativePanel({.campaignId = id, .session = session, .game = &game,
//                                      .container = &container, .links = links}, parent);
//
// UI thread only.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "tabletop_core/scene_model.h"
#include "vtt_app/combat/combat_rolls.h"
#include "vtt_app/combat/encounter_commands.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

class BrindleButton;
class BrindleChip;
class BrindleIconButton;
class CampaignSession;
class CombatantRow;
class TabletopGame;

// The candidates of the two "Add" buttons, in the scene's token order.
std::vector<tabletop::TokenModel> playerTokens(const tabletop::SceneModel& scene);
std::vector<tabletop::TokenModel> otherTokens(const tabletop::SceneModel& scene);
std::vector<tabletop::TokenModel> hiddenOthers(const tabletop::SceneModel& scene);

// The add buttons' tooltips; <scene> is the name, or "this scene" without one.
QString addPlayersTooltip(const tabletop::SceneModel& scene);
QString addOthersTooltip(const tabletop::SceneModel& scene);
// "Added 1 player", "Added <n> players"; "Added 1 monster or NPC", "Added <n> monsters & NPCs".
QString addedToast(bool players, std::size_t count);

struct InitiativePanelInputs {
  QString campaignId;
  std::shared_ptr<CampaignSession> session;
  TabletopGame* game = nullptr;
  platform::ProviderContainer* container = nullptr;
  CombatLinks links;
  // How a player's row roll is sent; the default is `sendCombatRoll`.
  CombatRollSender sendRoll = {};
};

class InitiativePanel final : public QWidget {
 public:
  // Below this height the GM's controls scroll with the order.
  static constexpr int pinnedControlsHeight = 300;
  static constexpr int rowHeight = 36;

  explicit InitiativePanel(InitiativePanelInputs inputs, QWidget* parent = nullptr);
  ~InitiativePanel() override;

  // Draws the current state again; the panel calls it on every change it listens to.
  void refresh();
  // The rows, in the order shown.
  std::vector<CombatantRow*> rows() const;
  CombatantRow* row(const std::string& entryId) const;
  const std::set<std::string>& rolling() const { return _rolling; }
  bool controlsScrollWithOrder() const { return _controlsInBody; }
  // Where the rows' portraits read their pictures.
  const QString& campaignId() const { return _inputs.campaignId; }
  platform::ProviderContainer* container() const { return _inputs.container; }

  // The panel's actions, as its buttons run them.
  void fill(bool players);
  void startEncounter();
  void addSelected();
  QCoro::Task<> addNamed();
  void rollNpcs();
  void next();
  void previous();
  QCoro::Task<> endEncounter();
  QCoro::Task<> edit(std::string entryId);
  void remove(const std::string& entryId);
  void setInitiative(const std::string& entryId, std::optional<int> value);
  // The player's roll from a row: once at a time per entry.
  QCoro::Task<> roll(std::string entryId);
  // Moves the dragged entry to its final index and sends the whole order.
  void moveEntry(const std::string& entryId, int index);
  // Selects the row's token alone and centres the camera on it.
  void tap(const std::string& entryId);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct View;

  std::optional<EncounterCommands> commands() const;
  const tabletop::SceneModel* scene() const;
  const tabletop::TokenModel* tokenOnScene(const std::optional<std::string>& tokenId) const;
  bool controls(const Combatant& combatant) const;
  std::vector<tabletop::TokenModel> selectedTokens() const;
  QCoro::Task<std::optional<std::int64_t>> rollAsSheet(Combatant combatant, int modifier,
                                                       std::optional<std::string> characterId);
  void toast(const QString& text);
  void placeControls();
  void refreshStart(const tabletop::SceneModel& scene);
  void refreshOrder(const Encounter& encounter);
  void refreshControls(const Encounter& encounter);
  void refreshAddRow(const tabletop::SceneModel& scene);

  InitiativePanelInputs _inputs;
  std::unique_ptr<View> _view;
  std::map<std::string, CombatantRow*> _rows;
  std::set<std::string> _rolling;
  bool _busy = false;
  bool _controlsInBody = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  std::vector<platform::Subscription> _listening;
};

// One entry of the order: drag handle (GM), turn marker, portrait, name, hidden and condition marks, the
// player's roll button, the initiative (a field for whoever controls it) and the GM's menu.
class CombatantRow final : public QWidget {
 public:
  struct Facts {
    Combatant combatant;
    bool gm = false;
    bool controlled = false;
    bool hasTurn = false;
    bool rolling = false;
    std::size_t conditions = 0;  // of its token on the scene
    // Its token's picture asset, read by the portrait through the campaign's assets.
    std::optional<std::string> imageAssetId;
  };

  CombatantRow(InitiativePanel& panel, Facts facts, QWidget* parent = nullptr);

  // Updates the row in place: a field being typed keeps its text.
  void show(Facts facts);
  const Facts& facts() const { return _facts; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void rebuild();

  InitiativePanel& _panel;
  Facts _facts;
  std::optional<Facts> _built;
  bool _pressed = false;
};

}  // namespace app
