#pragma once
// The live table's glue to the scene's initiative order: the encounter of the scene on the table, adding
// the selected tokens to it, opening, tucking away and following the floating initiative panel, the
// panel's title, and two actions of the token HUD that need the character sheet and the session: rolling
// initiative for a token and lighting a character's light source on its token. It also opens the Show to
// table dialog once that dialog is given.
//
//   TableInitiative& initiative = screen.initiative();
//   initiative.addSelectedToInitiative();          // "initiative.add", the GM's "Add to initiative"
//   initiative.open().listen([](bool shown) {...});  // the floating panel "initiative" is shown
//
// The panel opens for every user when an encounter starts or is met on arriving at a scene, unless that
// user tucked that very encounter away before; the tucked encounters are kept for the screen's life.
// Everything runs on the UI thread; a step after a wait first checks that the page is still there.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/vision/token_light.h"
#include "vtt_app/combat/encounter_commands.h"
#include "vtt_app/combat/initiative_float.h"
#include "vtt_app/combat/initiative_roll.h"
#include "vtt_app/scenes/table_hooks.h"
#include "vtt_app/tabletop/tokens/token_hud_link.h"

namespace table_state {
class RevealedBook;
class ShownHandouts;
}  // namespace table_state

namespace app {

class CampaignSession;
struct Character;
class SceneTableScreen;

// The Show to table dialog of the pictures and handouts area: (context, campaign id, the revealed book,
// the shown handouts, the session); it ends when the dialog closes.
using ShowToTableDialog =
    std::function<QCoro::Task<>(QWidget* context, QString campaignId, const table_state::RevealedBook& revealed,
                                const table_state::ShownHandouts& shown, std::shared_ptr<CampaignSession> session)>;

// The table's initiative hooks over `hooks`: "initiative.add", "encounter.next", and "table.show" with T once
// `dialog` is given.
TableHooks withTableInitiativeHooks(TableHooks hooks, ShowToTableDialog dialog = {});

// The light a character's light source gives its token: radii in feet, the colour only when it is "#" and
// six hex digits, the same motion, lit, from that spell or item.
tabletop::TokenLight tokenLightOf(const rules::LightSourceOption& option);

class CampaignTokenLink;
struct FloatingSpec;

// What the initiative order reads of the table's token link.
CombatLinks tableCombatLinks(CampaignTokenLink& link);

class TableInitiative {
 public:
  // The panel's first place keeps this much free at the right: the rail, plus the sidebar's open panel.
  static constexpr double railInset = 56;
  static constexpr double sidebarInset = 340;

  explicit TableInitiative(SceneTableScreen& screen);
  TableInitiative(const TableInitiative&) = delete;
  TableInitiative& operator=(const TableInitiative&) = delete;
  ~TableInitiative();

  struct Handle {
    EncounterCommands commands;
    const protocol::EncounterDto* encounter;  // none when the scene has none
  };
  // The loaded scene's encounter commands and encounter; none without a scene.
  std::optional<Handle> encounter() const;

  void addSelectedToInitiative();
  void nextTurn(const protocol::EncounterDto& encounter);
  void showInitiative();
  void tuckInitiative();
  void toggleInitiative();
  void followEncounter(const std::optional<std::string>& sceneId, const protocol::EncounterDto* encounter);

  // The floating initiative panel is shown; the chip's attention flag.
  platform::ObservableValue<bool>& open();
  platform::ObservableValue<bool>& nudge();
  const std::optional<std::string>& followedEncounter() const { return _followedEncounter; }
  const std::set<std::string>& tuckedEncounters() const { return _tuckedEncounters; }
  // Feeds the top bar's chip and titles the floating panel; made on first use.
  platform::ObservableValue<QString>& title();
  InitiativeTitle& initiativeTitle();
  // The top bar's chip, made once; it opens and closes the floating panel.
  InitiativeChip* chip();
  // The floating "initiative" panel while it is open, its body the order of the scene on the table.
  std::optional<FloatingSpec> floatingSpec();

  // The token HUD's actions. The initiative roll is the token's character's or monster's d20 roll with its
  // conditions' effects.
  void rollInitiativeFromHud(const tabletop::TokenModel& token);
  // A character sheet's rolled initiative: the character's token on the scene (a selected one first) joins
  // the order with the total, or its entry takes it. Nothing without an encounter or a token.
  void initiativeFromSheet(const std::string& characterId, int total, int bonus);
  // A stat block's initiative roll for the token it stands for: the total, once rolled, joins that token to the
  // order or its entry takes it. Without an encounter the roll stays in the chat alone.
  void initiativeFromStatBlock(const std::string& tokenId, int bonus, QCoro::Task<std::optional<std::int64_t>> total);
  QCoro::Task<> lightFromHud(tabletop::TokenModel token, LightSourceOffer offer);
  // The light of `option` on the token, for the character with that derived sheet: a spell spends its
  // lowest slot first (saved before the light goes on; put back when the token can no longer be lit).
  QCoro::Task<> lightWith(tabletop::TokenModel token, Character character, rules::CharacterSheet sheet,
                          rules::LightSourceOption option);
  QCoro::Task<> openShowToTable(ShowToTableDialog dialog);

  // Saves a character's spent uses (the characters controller's save of the play state); none: spending is
  // not possible, and a light that spends a slot stays off.
  std::function<QCoro::Task<>(Character)> saveState = {};
  // Posts a spell's cast to the chat; the character's rolls unless a test puts its own here.
  std::function<void(const Character&, const rules::SheetSpell&, const rules::CastSlot&)> postCast = {};

 private:
  // Puts the roll's total into the order; what the user must know is a toast.
  void putInOrder(EncounterCommands commands, int modifier, QCoro::Task<std::optional<std::int64_t>> roll,
                  InitiativeTarget target);

  SceneTableScreen& _screen;
  std::shared_ptr<bool> _alive;
  std::optional<std::string> _followedEncounter;
  std::optional<std::string> _followedEncounterScene;
  std::set<std::string> _tuckedEncounters;
  std::unique_ptr<InitiativeTitle> _initiativeTitle;
  // The chip listens to this object's flags and title: it goes first.
  QPointer<InitiativeChip> _chip;
  std::shared_ptr<platform::ObservableValue<QString>> _title;
  std::vector<platform::Subscription> _titleListeners;
};

}  // namespace app
