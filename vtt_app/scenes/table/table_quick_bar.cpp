/*
 * Decides which quick bar a token HUD gets and connects the bar's buttons to the table screen.
 * tableQuickBarInputs gathers the screen's turn, rolls and actions into one bundle, whose action
 * callbacks check that the screen still exists before they use it. tableQuickBars keeps that
 * bundle by value inside the function it returns, and each call of that function picks a bar
 * afresh from the token, the link and the scene. The widget that asks is written into a copy of
 * the roll settings, so one bundle can serve several HUDs.
 */
#include "vtt_app/scenes/table/table_quick_bar.h"

#include <QPointer>

#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/table_condition_marks.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/scenes/table_notices.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"

namespace app {

namespace {

// Works on a copy, so the bundle keeps its own context while each bar gets the asking widget.
// Without roll settings the result stays empty.
std::optional<QuickBarRolls> rollsFor(const TableQuickBarInputs& inputs, QWidget* context) {
  std::optional<QuickBarRolls> rolls = inputs.rolls;
  if (rolls) rolls->context = context;
  return rolls;
}

// A null token gives the bar an empty condition list. The sheets go in as a plain pointer, so a
// bar relies on the bundle's shared pointer to keep them alive.
QWidget* tableCharacterBar(CampaignTokenLink& link, const TableQuickBarInputs& inputs, QWidget* context,
                           const std::string& id, const tabletop::TokenModel* token, bool standalone) {
  return CharacterQuickBar::make({.link = link,
                                  .characterId = id,
                                  .turnCharacter = inputs.turnCharacter,
                                  .conditions = token ? token->conditions() : std::vector<tabletop::TokenCondition>(),
                                  .standalone = standalone,
                                  .sheets = inputs.sheets.get(),
                                  .actions = inputs.characterActions,
                                  .rolls = rollsFor(inputs, context)});
}

}  // namespace

TableQuickBarInputs tableQuickBarInputs(SceneTableScreen& screen) {
  TableQuickBarInputs inputs{.turnCharacter = &screen.notices().turnCharacter};
  // The callbacks below may run after the screen is destroyed. A QPointer turns null at that
  // point, so they then do nothing instead of reaching a dead widget.
  const QPointer<SceneTableScreen> page(&screen);
  CharacterBarActions& actions = inputs.characterActions;
  actions.saveState = [page](Character character) -> QCoro::Task<> {
    if (page && page->initiative().saveState) co_await page->initiative().saveState(std::move(character));
  };
  // The ids are taken by value because a coroutine copies such parameters into its frame, where
  // they stay valid across the co_await.
  actions.wildShape = [page](std::string id, std::string monsterId) -> QCoro::Task<> {
    if (page) co_await page->link().shape(id, monsterId);
  };
  actions.revert = [page](std::string id) -> QCoro::Task<> {
    if (page) co_await page->link().revert(id);
  };
  actions.clearCondition = [page](std::string id, std::string key) {
    if (page) page->conditionMarks().clear(id, key);
  };
  actions.tokenOf = [page](const std::string& id) -> std::optional<std::string> {
    return page ? page->conditionMarks().tokenOf(id) : std::nullopt;
  };
  inputs.rolls = QuickBarRolls{.container = &screen.container(),
                               .campaignId = screen.campaign().id(),
                               .describeError = screen.container().read(tableErrorWordingProvider)};
  actions.failed = [page](const std::exception_ptr& error) {
    // A failure can arrive late, so one that finds the screen gone or no longer mounted is dropped
    // without a notice.
    if (!page || !page->mounted()) return;
    // Rethrowing is how the type behind an exception_ptr is recovered, so `error` must not be
    // null. A std::exception shows its own text, and anything else gets the general sentence.
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& failure) {
      page->notice(QString::fromUtf8(failure.what()));
    } catch (...) {
      page->notice(QStringLiteral("Something went wrong."));
    }
  };
  return inputs;
}

TokenHudQuickBar tableQuickBars(CampaignTokenLink& link, TabletopGame& game, TableQuickBarInputs inputs) {
  return [&link, &game, inputs = std::move(inputs)](QWidget* context, const std::optional<tabletop::TokenModel>& token,
                                                    bool standalone) -> QWidget* {
    if (token) {
      // The character test comes first, so a token that passes both tests gets the character's
      // bar. A token that passes neither gets none, and never falls through to the search for the
      // player's only character.
      if (token->characterId() && link.plays(*token->characterId()))
        return tableCharacterBar(link, inputs, context, *token->characterId(), &*token, standalone);
      if (!link.runsStatBlock(*token)) return nullptr;
      // Dereferencing the monster id relies on runsStatBlock having accepted the token, so this
      // must stay below that check.
      const rules::ContentEntry* entry = link.monsterEntry(*token->monsterId());
      if (entry == nullptr) return nullptr;
      // A player's settings for a creature of their own are kept apart from the GM's.
      const QString tokenId = QString::fromStdString(token->id());
      return MonsterQuickBar::make({.token = *token,
                                    .entry = *entry,
                                    .rollsKey = link.isGm() ? std::nullopt : std::optional<QString>(playerRollsKey(tokenId)),
                                    .turnToken = &game.turnTokenId,
                                    .effects = conditionEffectsOf(token->conditions(), link.conditionLibrary()),
                                    .actions = inputs.monsterActions,
                                    .rolls = rollsFor(inputs, context)});
    }
    const auto& scene = game.scene().value();
    if (link.isGm() || !scene) return nullptr;
    std::optional<std::string> only;
    const tabletop::TokenModel* first = nullptr;
    for (const tabletop::TokenModel& each : scene->tokens()) {
      const std::optional<std::string>& id = each.characterId();
      // Skipping an id equal to `only` lets one character have several tokens. Tokens for A, A
      // give A's bar with the first token's conditions, while A, B, both owned, give no bar.
      if (!id || !link.owns(*id) || id == only) continue;
      if (only) return nullptr;  // several: the player picks a token
      only = id;
      first = &each;
    }
    return only ? tableCharacterBar(link, inputs, context, *only, first, standalone) : nullptr;
  };
}

}  // namespace app
