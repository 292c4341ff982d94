/*
 * Ties the live table to the encounter of the scene it shows. Commands from the hooks, the token
 * HUD, the sheet and the stat block first take a handle from encounter(), which is none without a
 * scene; the initiative rolls then meet in putInOrder. The panel's open and nudge flags belong to
 * the screen's notices, and followEncounter moves them as encounters come and go, remembering
 * which ones the user tucked away. Lighting a token from a spell has a fixed order: save the spent
 * slot, look the token up again, light it, post the cast.
 */
#include "vtt_app/scenes/table_initiative.h"

#include <QPointer>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_rolls.h"
#include "vtt_app/combat/initiative_panel.h"
#include "vtt_app/dice/monster_rolls.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/sidebar_controller.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table_notices.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/panels/floating_layer.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace app {

namespace {

// The id must be the same where the panel is raised and where its spec is built, or raising would
// miss the panel.
const QString initiativePanelId = QStringLiteral("initiative");

// There is no default case, so a compiler that checks enum switches can point out a new animation;
// until it is mapped, it falls through to no animation.
tabletop::LightAnimation tokenLightMotion(rules::ContentLightAnimation animation) {
  switch (animation) {
    case rules::ContentLightAnimation::torch:
      return tabletop::LightAnimation::torch;
    case rules::ContentLightAnimation::pulse:
      return tabletop::LightAnimation::pulse;
    case rules::ContentLightAnimation::none:
      break;
  }
  return tabletop::LightAnimation::none;
}

// Picks the text by preference: the wording set in the container, then the exception's own
// message, then a fixed sentence for anything that is not a std::exception. An exception_ptr can
// only be looked into by throwing it again.
QString tableErrorText(platform::ProviderContainer& container, const std::exception_ptr& error) {
  if (const ErrorWording& wording = container.read(tableErrorWordingProvider)) return wording(error);
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return QString::fromUtf8(failure.what());
  } catch (...) {
  }
  return QStringLiteral("Something went wrong.");
}

// The campaign's own record of a character, as the sheet's rolls take it; none while the list lacks it.
std::optional<characters::Character> campaignRecordOf(platform::ProviderContainer& container, const QString& campaignId,
                                                      const std::string& id) {
  const auto& list = container.read(characters::charactersProvider(std::optional<QString>(campaignId)));
  // A list that has no value yet gives none, just like an id the list lacks; callers treat both as
  // nothing to roll with.
  if (!list.value()) return std::nullopt;
  const QString wanted = QString::fromStdString(id);
  for (const characters::Character& record : *list.value()) {
    if (record.id() == wanted) return record;
  }
  return std::nullopt;
}

// The d20 "Initiative" roll (dexterity) of a character's or a monster's rolls: its total, none when nothing
// was rolled. The rolls are held here for as long as the roll takes.
template <class Rolls>
QCoro::Task<std::optional<std::int64_t>> initiativeTotal(Rolls rolls, int modifier) {
  QString title = QStringLiteral("Initiative");
  QCoro::Task<std::optional<protocol::DiceRoll>> rolling =
      rolls.d20(modifier, protocol::RollKind::initiative, std::move(title), rules::Ability::dexterity);
  const std::optional<protocol::DiceRoll> made = co_await std::move(rolling);
  // A roll that was not made stays none instead of becoming 0, which would read as a real total.
  if (!made) co_return std::nullopt;
  co_return made->result().total();
}

}  // namespace

// The light comes out already lit, and its source keeps the option's kind and id, so the token's
// light can be matched to what gave it. Any kind other than spell counts as an item.
tabletop::TokenLight tokenLightOf(const rules::LightSourceOption& option) {
  const rules::ContentLight& light = option.light();
  const tabletop::LightSourceKind kind =
      option.kind() == rules::SheetLightKind::spell ? tabletop::LightSourceKind::spell : tabletop::LightSourceKind::item;
  return tabletop::TokenLight({.bright = static_cast<double>(light.bright()),
                               .dim = static_cast<double>(light.dim()),
                               .color = light.argb(),
                               .animation = tokenLightMotion(light.animation()),
                               .lit = true,
                               .source = tabletop::LightSource(kind, option.id())});
}

// The functions hold the link by reference, so the link must outlive whatever keeps the returned
// struct.
CombatLinks tableCombatLinks(CampaignTokenLink& link) {
  return {.initiative = [&link](const std::string& id) { return link.initiative(id); },
          .monsterInitiative = [&link](const std::string& id) { return link.monsterInitiative(id); },
          .conditions = [&link] { return link.conditionLibrary(); },
          .listen = [&link](std::function<void()> changed) { return link.listen(std::move(changed)); }};
}

// Adds to the hooks it is given and hands them back, leaving the other fields as they came. With
// an empty dialog showToTable is not touched either, so a hook that was none stays none instead of
// becoming a command that does nothing.
TableHooks withTableInitiativeHooks(TableHooks hooks, ShowToTableDialog dialog) {
  hooks.addSelectedToInitiative = [](SceneTableScreen& table) { table.initiative().addSelectedToInitiative(); };
  hooks.nextTurn = [](SceneTableScreen& table, const protocol::EncounterDto& encounter) {
    table.initiative().nextTurn(encounter);
  };
  if (dialog) {
    hooks.showToTable = [dialog](SceneTableScreen& table) {
      platform::detach(table.initiative().openShowToTable(dialog), "Showing to the table", {});
    };
  }
  return hooks;
}

// The _alive flag is shared: a coroutine that copies the pointer can still ask, after a wait,
// whether this object exists.
TableInitiative::TableInitiative(SceneTableScreen& screen)
    : _screen(screen), _alive(std::make_shared<bool>(true)) {
  // A lit spell's cast goes to the chat through the character's rolls, without condition effects.
  postCast = [this](const Character& character, const rules::SheetSpell& spell, const rules::CastSlot& slot) {
    platform::ProviderContainer& container = _screen.container();
    const QString campaignId = _screen.campaign().id();
    std::optional<characters::Character> record = campaignRecordOf(container, campaignId, character.id);
    const std::optional<rules::CharacterSheet> sheet = _screen.link().sheetOf(character.id);
    // lightWith calls this after the token is lit, so a missing record or sheet costs only the
    // chat post, not the light.
    if (!record || !sheet) return;
    const characters::CharacterRolls rolls{.context = &_screen,
                                           .container = &container,
                                           .campaignId = campaignId,
                                           .character = std::move(*record),
                                           .sheet = *sheet,
                                           .describeError = container.read(tableErrorWordingProvider)};
    platform::detach(rolls.postCast(spell, slot), "Posting a cast", {});
  };
}

// The order matters. The flag falls first, so a waiting coroutine that resumes later leaves the
// object alone. The chip was built on the title state, so it goes before it; the listeners, whose
// callback reads that state, are dropped before it is disposed.
TableInitiative::~TableInitiative() {
  *_alive = false;
  delete _chip.data();
  _titleListeners.clear();
  if (_initiativeTitle) _initiativeTitle->dispose();
}

// A handle needs only a scene: its encounter pointer is null when none runs there, so a handle
// does not prove that there is an encounter. The callers in this class take just the commands and
// do not carry the pointer across a wait.
std::optional<TableInitiative::Handle> TableInitiative::encounter() const {
  const std::optional<tabletop::SceneModel>& scene = _screen.game().scene().value();
  if (!scene) return std::nullopt;
  EncounterCommands commands(_screen.container().read(campaignSessionProvider(_screen.campaign().id())), scene->id());
  const protocol::EncounterDto* current = _screen.session().state().value().encounterOn(scene->id());
  return Handle{std::move(commands), current};
}

void TableInitiative::addSelectedToInitiative() {
  const std::optional<tabletop::SceneModel>& scene = _screen.game().scene().value();
  if (!scene) return;
  std::vector<tabletop::TokenModel> tokens;
  for (const std::string& id : _screen.game().toolContext().selection.value().ids()) {
    // A selected id may no longer be on the scene, and only tokens of the token layer can join.
    // They are copied, since the scene can change while the command runs.
    const tabletop::TokenModel* token = scene->tokens().find(id);
    if (token && token->layer() == tabletop::SceneLayer::token) tokens.push_back(*token);
  }
  if (tokens.empty()) return;
  std::optional<Handle> handle = encounter();
  if (!handle) return;
  // The lambda captures nothing and takes all it needs as parameters. Parameters live in the
  // coroutine's frame until it ends, while captures would die with the lambda at the end of this
  // statement.
  platform::detach(
      [](EncounterCommands commands, std::vector<tabletop::TokenModel> tokens, CombatLinks links) -> QCoro::Task<> {
        // Named, not temporaries of the co_await: GCC 12 destroys such aggregate temporaries twice.
        auto adding = commands.addTokens(std::move(tokens), std::move(links));
        co_await std::move(adding);
      }(std::move(handle->commands), std::move(tokens), tableCombatLinks(_screen.link())),
      "Adding to initiative", {});
}

// The turn moves on from the encounter passed in, not from the one the handle found. It is
// converted before the task starts, so the coroutine does not depend on the caller's reference.
void TableInitiative::nextTurn(const protocol::EncounterDto& current) {
  std::optional<Handle> handle = encounter();
  if (!handle) return;
  platform::detach(
      [](EncounterCommands commands, Encounter from) -> QCoro::Task<> {
        auto moving = commands.next(from);
        co_await std::move(moving);
      }(std::move(handle->commands), Encounter::fromDto(current)),
      "Next turn", {});
}

platform::ObservableValue<bool>& TableInitiative::open() { return _screen.notices().initiativeOpen; }

platform::ObservableValue<bool>& TableInitiative::nudge() { return _screen.notices().initiativeNudge; }

void TableInitiative::showInitiative() {
  FloatingPanels& floating = _screen.floating();
  // The inset is set before raising, so the panel is placed clear of the rail and, when it is
  // open, of the sidebar too.
  floating.setRightInset(railInset + (_screen.sidebarController().open() ? sidebarInset : 0));
  floating.raise(initiativePanelId);
  open().set(true);
  nudge().set(false);
  // Showing the panel by hand cancels an earlier tuck, so followEncounter will open it again when
  // the table returns to this encounter.
  if (_followedEncounter) _tuckedEncounters.erase(*_followedEncounter);
}

void TableInitiative::tuckInitiative() {
  // Remembering the encounter is what keeps the panel closed when the table comes back to it; with
  // no encounter followed, the panel just closes.
  if (_followedEncounter) _tuckedEncounters.insert(*_followedEncounter);
  open().set(false);
}

void TableInitiative::toggleInitiative() {
  if (open().value()) {
    tuckInitiative();
  } else {
    showInitiative();
  }
}

// Expects the shown scene's id and its encounter, null when there is none. An unchanged encounter
// id returns at once, so repeated calls do not reopen a panel the user has closed.
void TableInitiative::followEncounter(const std::optional<std::string>& sceneId,
                                      const protocol::EncounterDto* encounter) {
  const std::optional<std::string> id = encounter ? std::optional(encounter->id()) : std::nullopt;
  if (id == _followedEncounter) return;
  // An encounter that ended or was replaced on the same scene is forgotten; one left behind on another
  // scene stays tucked.
  if (_followedEncounter && sceneId == _followedEncounterScene) _tuckedEncounters.erase(*_followedEncounter);
  _followedEncounter = id;
  _followedEncounterScene = sceneId;
  if (!id) {
    open().set(false);
    nudge().set(false);
  } else if (_tuckedEncounters.contains(*id)) {
    open().set(false);
  } else {
    showInitiative();
  }
}

// Made on first use and then kept until the destructor, so the chip and the panel's title share
// one state.
InitiativeTitle& TableInitiative::initiativeTitle() {
  if (!_initiativeTitle) _initiativeTitle = std::make_unique<InitiativeTitle>(_screen.game(), _screen.session());
  return *_initiativeTitle;
}

platform::ObservableValue<QString>& TableInitiative::title() {
  // The early return also keeps the listener single: it is added only when the observable is first
  // made. The observable is shared because the floating panel's spec holds it as well.
  if (_title) return *_title;
  InitiativeTitle& state = initiativeTitle();
  _title = std::make_shared<platform::ObservableValue<QString>>(state.value());
  _titleListeners.push_back(state.listen([this] { _title->set(_initiativeTitle->value()); }));
  return *_title;
}

InitiativeChip* TableInitiative::chip() {
  // The chip gets the same flags that the panel uses, so a click on it and a change elsewhere stay
  // in step.
  if (!_chip) _chip = new InitiativeChip(initiativeTitle(), open(), nudge(), [this] { toggleInitiative(); });
  return _chip;
}

std::optional<FloatingSpec> TableInitiative::floatingSpec() {
  if (!open().value() || !_screen.game().scene().value()) return std::nullopt;
  // Called for its effect: it fills _title, which the spec dereferences below and which is still
  // null the first time.
  title();
  // The body and onClose run later, when the screen may be gone, so they hold a guarded pointer.
  // Without a screen the body is a plain empty widget, never null.
  QPointer<SceneTableScreen> page(&_screen);
  return FloatingSpec{.id = initiativePanelId,
                      .kind = tabletop::FloatingKind::initiative,
                      .title = _title->value(),
                      .liveTitle = _title,
                      .body = [page]() -> std::unique_ptr<QWidget> {
                        if (!page) return std::make_unique<QWidget>();
                        auto body = std::make_unique<InitiativePanel>(InitiativePanelInputs{
                            .campaignId = page->campaign().id(),
                            .session = page->container().read(campaignSessionProvider(page->campaign().id())),
                            .game = &page->game(),
                            .container = &page->container(),
                            .links = tableCombatLinks(page->link())});
                        body->setObjectName(QStringLiteral("floating-initiative-body"));
                        return body;
                      },
                      .onClose = [page] {
                        // Closing goes through the tuck rather than just clearing the flag, so the
                        // encounter is remembered as put away.
                        if (page) page->initiative().tuckInitiative();
                      }};
}

// Rolls for a token by its character's sheet or, without a character, by its monster's entry. A
// token with neither, or whose data cannot be found, does nothing.
void TableInitiative::rollInitiativeFromHud(const tabletop::TokenModel& token) {
  std::optional<Handle> handle = encounter();
  if (!handle) return;
  CampaignTokenLink& link = _screen.link();
  platform::ProviderContainer& container = _screen.container();
  const QString campaignId = _screen.campaign().id();
  const ErrorWording& wording = container.read(tableErrorWordingProvider);
  // The token's conditions are turned into effects once, here, and both kinds of roll use them.
  const rules::ConditionEffects effects = conditionEffectsOf(token.conditions(), link.conditionLibrary());
  int modifier = 0;
  std::optional<QCoro::Task<std::optional<std::int64_t>>> roll;
  if (!token.characterId()) {
    if (!token.monsterId()) return;
    const rules::ContentEntry* entry = link.monsterEntry(*token.monsterId());
    if (entry == nullptr) return;
    // A monster without a known initiative rolls with a modifier of 0.
    modifier = link.monsterInitiative(*token.monsterId()).value_or(0);
    const QString tokenId = QString::fromStdString(token.id());
    const QString name = QString::fromStdString(token.name().empty() ? entry->name() : token.name());
    MonsterRolls rolls(&_screen, container, campaignId, _screen.isGm() ? tokenId : playerRollsKey(tokenId), name, effects,
                       wording);
    roll = initiativeTotal(std::move(rolls), modifier);
  } else {
    std::optional<characters::Character> record = campaignRecordOf(container, campaignId, *token.characterId());
    const std::optional<rules::CharacterSheet> sheet = link.sheetOf(*token.characterId());
    if (link.character(*token.characterId()) == nullptr || !record || !sheet) return;
    modifier = sheet->fields().initiative;
    characters::CharacterRolls rolls{.context = &_screen,
                                     .container = &container,
                                     .campaignId = campaignId,
                                     .character = std::move(*record),
                                     .sheet = *sheet,
                                     .effects = effects,
                                     .describeError = wording};
    roll = initiativeTotal(std::move(rolls), modifier);
  }
  InitiativeTarget target{.tokenId = token.id()};
  // Only the GM's target carries the token's name; a player's names the token by id alone.
  if (_screen.isGm()) target.subject = token.name();
  putInOrder(std::move(handle->commands), modifier, std::move(*roll), std::move(target));
}

// Takes a roll the sheet has already made. With a total of 17 and a bonus of 3, the ready task
// gives 17 and the modifier goes on as 3; nothing is added up here.
void TableInitiative::initiativeFromSheet(const std::string& characterId, int total, int bonus) {
  std::optional<Handle> handle = encounter();
  if (!handle) return;
  const std::optional<tabletop::SceneModel>& scene = _screen.game().scene().value();
  const std::optional<std::string> tokenId =
      characterTokenOn(scene ? &*scene : nullptr, characterId, _screen.game().toolContext().selection.value().ids());
  // A character for whom no token is found on the scene has no place in the order, so the roll is
  // not sent on.
  if (!tokenId) return;
  InitiativeTarget target{.tokenId = tokenId};
  if (_screen.isGm()) target.subject = scene->tokens().find(*tokenId)->name();
  // The sheet has rolled already: the total is the roll.
  QCoro::Task<std::optional<std::int64_t>> rolled = [](std::int64_t made) -> QCoro::Task<std::optional<std::int64_t>> {
    co_return made;
  }(total);
  putInOrder(std::move(handle->commands), bonus, std::move(rolled), std::move(target));
}

void TableInitiative::initiativeFromStatBlock(const std::string& tokenId, int bonus,
                                              QCoro::Task<std::optional<std::int64_t>> total) {
  std::optional<Handle> handle = encounter();
  if (!handle) {
    // Without a scene there is no order to join, but the roll has been handed over, so it is left
    // to finish on its own and its total goes unused.
    platform::detach(std::move(total), "Rolling initiative from a stat block", {});
    return;
  }
  InitiativeTarget target{.tokenId = tokenId};
  if (_screen.isGm()) {
    const std::optional<tabletop::SceneModel>& scene = _screen.game().scene().value();
    const tabletop::TokenModel* token = scene ? scene->tokens().find(tokenId) : nullptr;
    // If the token has left the scene, the GM's subject is an empty string rather than unset,
    // unlike a player's.
    target.subject = token ? token->name() : std::string();
  }
  putInOrder(std::move(handle->commands), bonus, std::move(total), std::move(target));
}

// The common end of the three ways to roll. The roll arrives as a task, so a roll still under way
// and a finished total are handled alike.
void TableInitiative::putInOrder(EncounterCommands commands, int modifier, QCoro::Task<std::optional<std::int64_t>> roll,
                                 InitiativeTarget target) {
  QPointer<SceneTableScreen> page(&_screen);
  std::function<void(const QString&)> notify = [page](const QString& text) {
    // The roll can outlast the table, so a notice is shown only while the screen exists and is
    // mounted.
    if (page && page->mounted()) page->notice(text);
  };
  platform::detach(
      [](EncounterCommands commands, int modifier, std::function<void(const QString&)> notify,
         QCoro::Task<std::optional<std::int64_t>> roll, InitiativeTarget target) -> QCoro::Task<> {
        // A std::exception becomes a notice to the user instead of leaving the task. The notifier
        // is passed on by copy, because the catch still needs it.
        try {
          // Named, not temporaries of the co_await: GCC 12 destroys such aggregate temporaries twice.
          QCoro::Task<InitiativeResult> putting =
              rollInitiativeFor(std::move(commands), modifier, notify, std::move(roll), std::move(target));
          co_await std::move(putting);
        } catch (const std::exception& failure) {
          notify(QString::fromUtf8(failure.what()));
        }
      }(std::move(commands), modifier, notify, std::move(roll), std::move(target)),
      "Rolling initiative", {});
}

QCoro::Task<> TableInitiative::lightFromHud(tabletop::TokenModel token, LightSourceOffer offer) {
  CampaignTokenLink& link = _screen.link();
  TabletopGame& game = _screen.game();
  if (!token.characterId()) co_return;
  const Character* found = link.character(*token.characterId());
  const std::optional<rules::CharacterSheet> sheet = link.sheetOf(*token.characterId());
  if (found == nullptr || !sheet || !game.canMove(token)) co_return;
  // Character and sheet are handed over by value: lightWith may wait for a save, and the link's
  // own data can change meanwhile.
  co_await lightWith(std::move(token), *found, *sheet, offer.option);
}

QCoro::Task<> TableInitiative::lightWith(tabletop::TokenModel token, Character character, rules::CharacterSheet sheetNow,
                                         rules::LightSourceOption option) {
  TabletopGame& game = _screen.game();
  if (!game.canMove(token)) co_return;
  const rules::CharacterSheet* sheet = &sheetNow;
  const std::optional<rules::SheetSpell> spell = rules::sheetSpellOf(*sheet, option);
  std::optional<rules::CastSlot> slot;
  std::optional<Character> spent;
  if (option.kind() == rules::SheetLightKind::spell) {
    if (!spell) co_return;
    // Reads the uses without a check, so for a spell character.uses must be set.
    slot = rules::lowestSlotFor(*sheet, *character.uses, *spell);
    if (!slot) {
      _screen.notice(QStringLiteral("No slots left for ") + QString::fromStdString(spell->name));
      co_return;
    }
    rules::CharacterUses after = rules::usesAfterCast(*character.uses, *slot);
    // A cast that leaves the uses as they were needs no save, and the light goes on without a
    // wait.
    if (!(after == *character.uses)) {
      // With no way to save the spent slot, the spell is not lit, since the light would then cost
      // nothing.
      if (!saveState) co_return;
      // The change goes into a copy; the original keeps the old uses, which is what putting the
      // slot back saves.
      spent = character;
      spent->uses = std::make_shared<const rules::CharacterUses>(std::move(after));
    }
  }
  // Copied before the first wait, because afterwards this object may be gone and its members may
  // be touched only once the flag has been checked.
  const std::shared_ptr<bool> alive = _alive;
  if (spent) {
    try {
      co_await saveState(*spent);
    } catch (...) {
      // When the save fails the light is not lit, and the user is told why if the table is still
      // there.
      if (*alive && _screen.mounted()) _screen.notice(tableErrorText(_screen.container(), std::current_exception()));
      co_return;
    }
    if (!*alive || !_screen.mounted()) co_return;
    const tabletop::SceneModel* scene = game.scene().value() ? &*game.scene().value() : nullptr;
    // The scene may have changed during the save, so the token is looked up afresh by id, and the
    // right to move it is checked again.
    const tabletop::TokenModel* now = scene ? scene->tokens().find(token.id()) : nullptr;
    if (now == nullptr || !game.canMove(*now)) {
      // The light cannot be lit any more: the slot goes back.
      platform::detach(saveState(character), "Putting the slot back", {});
      co_return;
    }
  }
  game.tokenInteraction().lightFrom(token.id(), tokenLightOf(option));
  // An item has no slot, so nothing is posted for it; a spell whose cast left the uses unchanged
  // still has one and is posted.
  if (spell && slot && postCast) postCast(character, *spell, *slot);
}

// The dialog is taken by value, so the coroutine keeps its own copy for as long as it is open.
QCoro::Task<> TableInitiative::openShowToTable(ShowToTableDialog dialog) {
  if (!dialog) co_return;
  const table_state::CampaignState& state = _screen.session().state().value();
  co_await dialog(&_screen, _screen.campaign().id(), state.book(), state.handouts(),
                  _screen.container().read(campaignSessionProvider(_screen.campaign().id())));
}

}  // namespace app
