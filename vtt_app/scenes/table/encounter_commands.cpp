#include "vtt_app/scenes/table/encounter_commands.h"

#include <set>

#include "base/ascii_space.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/table/campaign_token_link.h"

namespace app {

namespace {

base::Json encounterEntries(const std::vector<NewCombatant>& entries) {
  base::Json list = base::Json::array();
  for (const NewCombatant& entry : entries) list.push_back(entry.toJson());
  return list;
}

const protocol::EncounterEntryDto* combatantOf(const protocol::EncounterDto& encounter, const InitiativeTarget& target) {
  for (const protocol::EncounterEntryDto& entry : encounter.entries()) {
    if (target.entryId ? entry.id() == *target.entryId : target.tokenId && entry.tokenId() == target.tokenId) return &entry;
  }
  return nullptr;
}

}  // namespace

base::Json NewCombatant::toJson() const {
  base::Json json = base::Json::object();
  if (tokenId) json["tokenId"] = *tokenId;
  if (name) json["name"] = *name;
  if (modifier) json["modifier"] = *modifier;
  if (hidden) json["hidden"] = true;
  return json;
}

NewCombatant newCombatantOf(const tabletop::TokenModel& token, CampaignTokenLink& link) {
  NewCombatant entry{.tokenId = token.id()};
  if (base::trimAsciiSpace(token.name()).empty()) entry.name = "Unnamed token";
  std::optional<int> modifier;
  if (token.characterId()) {
    modifier = link.initiative(*token.characterId());
  } else if (token.monsterId()) {
    modifier = link.monsterInitiative(*token.monsterId());
  }
  if (modifier) entry.modifier = *modifier;
  return entry;
}

EncounterCommands::EncounterCommands(std::shared_ptr<CampaignSession> session, std::string sceneId)
    : _session(std::move(session)), _sceneId(std::move(sceneId)) {}

const protocol::EncounterDto* EncounterCommands::encounter() const {
  return _session->state().value().encounterOn(_sceneId);
}

QCoro::Task<CommandOutcome> EncounterCommands::send(QString type, base::Json payload) {
  return _session->command(std::move(type), std::move(payload), {}, QString::fromStdString(_sceneId));
}

QCoro::Task<CommandOutcome> EncounterCommands::start(const std::vector<NewCombatant>& entries) {
  return send(QStringLiteral("ENCOUNTER_START"), {{"entries", encounterEntries(entries)}});
}

QCoro::Task<CommandOutcome> EncounterCommands::add(const std::vector<NewCombatant>& entries) {
  return send(QStringLiteral("ENCOUNTER_ADD"), {{"entries", encounterEntries(entries)}});
}

QCoro::Task<CommandOutcome> EncounterCommands::join(const std::string& tokenId, std::int64_t initiative,
                                                    std::int64_t modifier) {
  base::Json entry = {{"tokenId", tokenId}, {"modifier", modifier}, {"initiative", initiative}};
  return send(QStringLiteral("ENCOUNTER_ADD"), {{"entries", base::Json::array({entry})}});
}

QCoro::Task<CommandOutcome> EncounterCommands::setInitiative(
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>>& values) {
  base::Json list = base::Json::array();
  for (const auto& [entryId, initiative] : values) {
    list.push_back({{"entryId", entryId}, {"initiative", initiative ? base::Json(*initiative) : base::Json(nullptr)}});
  }
  return send(QStringLiteral("INITIATIVE_SET"), {{"values", list}});
}

QCoro::Task<CommandOutcome> EncounterCommands::next(const protocol::EncounterDto& encounter) {
  const std::optional<std::string>& from = encounter.activeEntryId();
  return send(QStringLiteral("TURN_NEXT"),
              {{"from", from ? base::Json(*from) : base::Json(nullptr)}, {"round", encounter.round()}});
}

QCoro::Task<CommandOutcome> EncounterCommands::end() { return send(QStringLiteral("ENCOUNTER_END"), base::Json::object()); }

std::vector<tabletop::TokenModel> EncounterCommands::newTokens(const std::vector<tabletop::TokenModel>& tokens) const {
  std::set<std::string> inOrder;
  if (const protocol::EncounterDto* current = encounter()) {
    for (const protocol::EncounterEntryDto& entry : current->entries()) {
      if (entry.tokenId()) inOrder.insert(*entry.tokenId());
    }
  }
  std::vector<tabletop::TokenModel> fresh;
  for (const tabletop::TokenModel& token : tokens) {
    if (!inOrder.contains(token.id())) fresh.push_back(token);
  }
  return fresh;
}

QCoro::Task<std::optional<CommandOutcome>> EncounterCommands::addTokens(const std::vector<tabletop::TokenModel>& tokens,
                                                                        CampaignTokenLink& link) {
  const bool running = encounter() != nullptr;
  std::vector<NewCombatant> entries;
  for (const tabletop::TokenModel& token : newTokens(tokens)) entries.push_back(newCombatantOf(token, link));
  if (!running) co_return co_await start(entries);
  if (entries.empty()) co_return std::nullopt;
  co_return co_await add(entries);
}

QString initiativeRefusal(const std::optional<protocol::Problem>& problem, bool adding,
                          const std::optional<std::string>& subject) {
  if (!subject) {
    if (adding && problem && problem->code() == "CONFLICT") return QStringLiteral("You're already in the initiative order.");
    return adding ? QStringLiteral("Couldn't add you to the initiative order. Ask the GM to add you.")
                  : QStringLiteral("Couldn't set your initiative. Ask the GM to set it.");
  }
  const std::string_view trimmed = base::trimAsciiSpace(*subject);
  const QString who = trimmed.empty() ? QStringLiteral("the token") : QString::fromStdString(*subject);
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
  const protocol::EncounterDto* encounter = commands.encounter();
  if (encounter == nullptr) co_return InitiativeResult::chatOnly;
  const protocol::EncounterEntryDto* combatant = combatantOf(*encounter, target);
  if (combatant && combatant->initiative()) {
    const QString who = target.subject ? QString::fromStdString(combatant->name()) + QStringLiteral(" is")
                                       : QStringLiteral("You're");
    notify(who + QStringLiteral(" already in the order at ") + QString::number(*combatant->initiative()) +
           QStringLiteral("."));
    co_return InitiativeResult::alreadyIn;
  }
  if (!combatant && !target.tokenId) co_return InitiativeResult::chatOnly;
  const bool adding = combatant == nullptr;
  const std::string entryId = combatant ? combatant->id() : std::string();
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
  co_return adding ? InitiativeResult::joined : InitiativeResult::set;
}

}  // namespace app
