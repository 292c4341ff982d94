/*
 * Turns an initiative roll into a place in the scene's encounter. A caller can pick a character's
 * token with characterTokenOn; rollInitiativeFor then waits for the roll, looks the target up with
 * combatantOf in its own copy of the encounter, and either joins the token or sets the initiative
 * of the entry it found. Refusals are worded by initiativeRefusal and go to the notify callback,
 * while the returned value tells the caller which path was taken.
 */
#include "vtt_app/combat/initiative_roll.h"

#include "base/ascii_space.h"
#include "vtt_app/realtime/campaign_session.h"

namespace app {

namespace {

bool standsFor(const tabletop::TokenModel* token, const std::string& characterId) {
  return token != nullptr && token->layer() == tabletop::SceneLayer::token && token->characterId() == characterId;
}

}  // namespace

const Combatant* combatantOf(const Encounter& encounter, const std::optional<std::string>& tokenId,
                             const std::optional<std::string>& entryId) {
  // The entry id decides alone: when both ids are given, the token id is not used as a fallback.
  if (entryId) return encounter.entryById(entryId);
  if (!tokenId) return nullptr;
  return encounter.entryForToken(*tokenId);
}

std::optional<std::string> characterTokenOn(const tabletop::SceneModel* scene, const std::string& characterId,
                                            const std::vector<std::string>& selected) {
  if (scene == nullptr) return std::nullopt;
  // Selection order decides between several tokens of one character, and standsFor turns down a
  // null lookup result.
  for (const std::string& id : selected) {
    if (standsFor(scene->tokens().find(id), characterId)) return id;
  }
  for (const tabletop::TokenModel& token : scene->tokens()) {
    if (standsFor(&token, characterId)) return token.id();
  }
  return std::nullopt;
}

QString initiativeRefusal(const std::optional<protocol::Problem>& problem, bool adding,
                          const std::optional<std::string>& subject) {
  if (!subject) {
    // Only a join can clash with an entry of one's own, so a CONFLICT on a set falls through to
    // the general sentence.
    if (adding && problem && problem->code() == "CONFLICT") return QStringLiteral("You're already in the initiative order.");
    return adding ? QStringLiteral("Couldn't add you to the initiative order. Ask the GM to add you.")
                  : QStringLiteral("Couldn't set your initiative. Ask the GM to set it.");
  }
  const QString who =
      base::trimAsciiSpace(*subject).empty() ? QStringLiteral("the token") : QString::fromStdString(*subject);
  // The problem's detail is shown only when rolling for a named token: adding "Goblin" with the
  // detail "no encounter" gives "Couldn't add Goblin to the initiative order: no encounter".
  const QString detail = problem ? QStringLiteral(": ") + QString::fromStdString(problem->detail()) : QString();
  return adding ? QStringLiteral("Couldn't add ") + who + QStringLiteral(" to the initiative order") + detail
                : QStringLiteral("Couldn't set ") + who + QStringLiteral("'s initiative") + detail;
}

QCoro::Task<InitiativeResult> rollInitiativeFor(EncounterCommands commands, std::int64_t modifier,
                                                std::function<void(const QString&)> notify,
                                                QCoro::Task<std::optional<std::int64_t>> roll, InitiativeTarget target) {
  const std::optional<std::int64_t> total = co_await std::move(roll);
  if (!total) co_return InitiativeResult::notRolled;
  if (!target.tokenId && !target.entryId) co_return InitiativeResult::chatOnly;
  const std::optional<Encounter> encounter = commands.encounter();
  if (!encounter) co_return InitiativeResult::chatOnly;
  // Points into the local encounter copy, which the coroutine keeps until it ends.
  const Combatant* combatant = combatantOf(*encounter, target.tokenId, target.entryId);
  if (combatant && combatant->initiative) {
    // The subject only chooses between third and second person here; the name shown is the entry's
    // own.
    const QString who =
        target.subject ? QString::fromStdString(combatant->name) + QStringLiteral(" is") : QStringLiteral("You're");
    notify(who + QStringLiteral(" already in the order at ") + QString::number(*combatant->initiative) +
           QStringLiteral("."));
    co_return InitiativeResult::alreadyIn;
  }
  // Without an entry only a token can be joined. An entry id that matched nothing but came with a
  // token id goes on as a join.
  if (!combatant && !target.tokenId) co_return InitiativeResult::chatOnly;
  const bool adding = combatant == nullptr;
  const std::string entryId = combatant ? combatant->id : std::string();
  CampaignSession& session = *commands.session();
  QCoro::Task<CommandOutcome> sending = session.quietly([&] {
    return adding ? commands.join(*target.tokenId, *total, modifier) : commands.setInitiative({{entryId, *total}});
  });
  const CommandOutcome outcome = co_await std::move(sending);
  if (std::holds_alternative<CommandLost>(outcome)) {
    notify(initiativeRefusal(std::nullopt, adding, target.subject));
    co_return InitiativeResult::refused;
  }
  if (const auto* rejected = std::get_if<CommandRejected>(&outcome)) {
    notify(initiativeRefusal(rejected->problem, adding, target.subject));
    co_return InitiativeResult::refused;
  }
  // Maybe saved: the order shows the truth when the service's event comes, but the user is told.
  if (std::holds_alternative<CommandTimedOut>(outcome) || std::holds_alternative<CommandUnknown>(outcome)) {
    if (const std::optional<protocol::Problem> notice = noticeOf(outcome)) notify(QString::fromStdString(notice->detail()));
  }
  co_return adding ? InitiativeResult::joined : InitiativeResult::set;
}

}  // namespace app
