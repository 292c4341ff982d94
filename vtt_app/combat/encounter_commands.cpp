/*
 * Builds the payload of each encounter command and sends it for one scene through the campaign
 * session. The commands share `send`, which adds the scene id, and their results are the session's
 * own outcomes. `addTokens` sits on top: it reads the session's current state, drops tokens
 * already in the order, turns the rest into entries and picks between starting and adding. Nothing
 * is stored here, so each call sees the order as the session then has it.
 */
#include "vtt_app/combat/encounter_commands.h"

#include <set>

#include "base/ascii_space.h"
#include "vtt_app/realtime/campaign_session.h"

namespace app {

namespace {

base::Json encounterEntries(const std::vector<NewCombatant>& entries) {
  base::Json list = base::Json::array();
  for (const NewCombatant& entry : entries) list.push_back(entry.toJson());
  return list;
}

base::Json entryIdList(const std::vector<std::string>& ids) {
  base::Json list = base::Json::array();
  for (const std::string& id : ids) list.push_back(id);
  return list;
}

// Both keys go out even before the first turn, as {"from": null, "round": 0}: the position the
// step is taken from is always stated.
base::Json turnFrom(const Encounter& encounter) {
  const std::optional<std::string>& from = encounter.activeEntryId();
  return {{"from", from ? base::Json(*from) : base::Json(nullptr)}, {"round", encounter.round()}};
}

}  // namespace

base::Json NewCombatant::toJson() const {
  base::Json json = base::Json::object();
  if (tokenId) json["tokenId"] = *tokenId;
  if (name) json["name"] = *name;
  // Tests whether a modifier is set, not its value, so a modifier of 0 is still sent.
  if (modifier) json["modifier"] = *modifier;
  if (hidden) json["hidden"] = true;
  return json;
}

NewCombatant newCombatantOf(const tabletop::TokenModel& token, const CombatLinks& links) {
  NewCombatant entry{.tokenId = token.id()};
  // A name is put in only for a blank token; for a token called "Wren" the entry carries the token
  // id and no name.
  if (base::trimAsciiSpace(token.name()).empty()) entry.name = "Unnamed token";
  std::optional<int> modifier;
  // The character id decides alone: when its hook gives none, a monster id on the same token is
  // not tried.
  if (token.characterId()) {
    if (links.initiative) modifier = links.initiative(*token.characterId());
  } else if (token.monsterId()) {
    if (links.monsterInitiative) modifier = links.monsterInitiative(*token.monsterId());
  }
  if (modifier) entry.modifier = *modifier;
  // What the players cannot see on the map they do not learn of from the order either.
  entry.hidden = token.visibility() == tabletop::TokenVisibility::gmOnly;
  return entry;
}

EncounterCommands::EncounterCommands(std::shared_ptr<CampaignSession> session, std::string sceneId)
    : _session(std::move(session)), _sceneId(std::move(sceneId)) {}

std::optional<Encounter> EncounterCommands::encounter() const {
  const protocol::EncounterDto* dto = _session->state().value().encounterOn(_sceneId);
  if (dto == nullptr) return std::nullopt;
  // The caller gets its own copy, which stays as it was when later events change the scene's
  // order.
  return Encounter::fromDto(*dto);
}

// A plain function, as are the commands that call it: the payload is finished before the task is
// returned, so lists passed by reference need not outlive the call.
QCoro::Task<CommandOutcome> EncounterCommands::send(QString type, base::Json payload) {
  return _session->command(std::move(type), std::move(payload), {}, QString::fromStdString(_sceneId));
}

QCoro::Task<CommandOutcome> EncounterCommands::start(const std::vector<NewCombatant>& entries) {
  return send(QStringLiteral("ENCOUNTER_START"), {{"entries", encounterEntries(entries)}});
}

QCoro::Task<CommandOutcome> EncounterCommands::add(const std::vector<NewCombatant>& entries) {
  return send(QStringLiteral("ENCOUNTER_ADD"), {{"entries", encounterEntries(entries)}});
}

// Two integers of the same type stand side by side, the initiative first: join("t-hero", 17, 2)
// sends initiative 17 and modifier 2. The entry is built by hand because `NewCombatant` has no
// initiative.
QCoro::Task<CommandOutcome> EncounterCommands::join(const std::string& tokenId, std::int64_t initiative,
                                                    std::int64_t modifier) {
  base::Json entry = base::Json::object();
  entry["tokenId"] = tokenId;
  entry["modifier"] = modifier;
  entry["initiative"] = initiative;
  return send(QStringLiteral("ENCOUNTER_ADD"), {{"entries", base::Json::array({entry})}});
}

QCoro::Task<CommandOutcome> EncounterCommands::remove(const std::vector<std::string>& entryIds) {
  return send(QStringLiteral("ENCOUNTER_REMOVE"), {{"entryIds", entryIdList(entryIds)}});
}

QCoro::Task<CommandOutcome> EncounterCommands::reorder(const std::vector<std::string>& entryIds) {
  return send(QStringLiteral("ENCOUNTER_REORDER"), {{"entryIds", entryIdList(entryIds)}});
}

// Only the ids are sent; no number is rolled on this side.
QCoro::Task<CommandOutcome> EncounterCommands::roll(const std::vector<std::string>& entryIds) {
  return send(QStringLiteral("INITIATIVE_ROLL"), {{"entryIds", entryIdList(entryIds)}});
}

// All four values go out each time, so to change one the caller must pass the entry's present
// values for the others.
QCoro::Task<CommandOutcome> EncounterCommands::updateEntry(const std::string& entryId, bool hidden,
                                                           std::int64_t modifier, const std::string& name) {
  base::Json payload = base::Json::object();
  payload["entryId"] = entryId;
  payload["name"] = name;
  payload["modifier"] = modifier;
  payload["hidden"] = hidden;
  return send(QStringLiteral("ENCOUNTER_ENTRY_UPDATE"), std::move(payload));
}

QCoro::Task<CommandOutcome> EncounterCommands::setInitiative(
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>>& values) {
  base::Json list = base::Json::array();
  for (const auto& [entryId, initiative] : values) {
    list.push_back({{"entryId", entryId}, {"initiative", initiative ? base::Json(*initiative) : base::Json(nullptr)}});
  }
  return send(QStringLiteral("INITIATIVE_SET"), {{"values", list}});
}

QCoro::Task<CommandOutcome> EncounterCommands::next(const Encounter& encounter) {
  return send(QStringLiteral("TURN_NEXT"), turnFrom(encounter));
}

QCoro::Task<CommandOutcome> EncounterCommands::previous(const Encounter& encounter) {
  return send(QStringLiteral("TURN_PREVIOUS"), turnFrom(encounter));
}

// Without anything to say, the payload is still an empty object and not null.
QCoro::Task<CommandOutcome> EncounterCommands::end() { return send(QStringLiteral("ENCOUNTER_END"), base::Json::object()); }

std::vector<tabletop::TokenModel> EncounterCommands::newTokens(const std::vector<tabletop::TokenModel>& tokens) const {
  std::set<std::string, std::less<>> inOrder;
  if (const protocol::EncounterDto* current = _session->state().value().encounterOn(_sceneId)) {
    for (const protocol::EncounterEntryDto& entry : current->entries()) {
      if (entry.tokenId()) inOrder.insert(*entry.tokenId());
    }
  }
  std::vector<tabletop::TokenModel> fresh;
  for (const tabletop::TokenModel& token : tokens) {
    // Checks against the order only: a token listed twice in `tokens` and not yet in the order
    // comes back twice.
    if (!inOrder.contains(token.id())) fresh.push_back(token);
  }
  return fresh;
}

QCoro::Task<std::optional<CommandOutcome>> EncounterCommands::addTokens(std::vector<tabletop::TokenModel> tokens,
                                                                        CombatLinks links) {
  // Read before the first await, as is the order in `newTokens`, so both answers come from the
  // same state.
  const bool running = _session->state().value().encounterOn(_sceneId) != nullptr;
  std::vector<NewCombatant> entries;
  for (const tabletop::TokenModel& token : newTokens(tokens)) entries.push_back(newCombatantOf(token, links));
  // Comes before the check for no entries, because a scene without an encounter is started even
  // with an empty list.
  if (!running) co_return co_await start(entries);
  if (entries.empty()) co_return std::nullopt;
  co_return co_await add(entries);
}

}  // namespace app
