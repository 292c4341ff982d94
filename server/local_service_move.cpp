// The local service's move of a character between its owner's roster and the owner's campaigns: the
// preview (GET ".../move?to=<campaign id or roster>") and the move itself (POST ".../move" {"to"}). Only the
// owner moves a character, only into a campaign the owner is in. Tokens of the character leave the scenes
// of the campaign it leaves (each scene's table hears "TOKEN_DELETED"); homebrew the build names goes with
// it into the target campaign (copied there, with their ids, before the character moves; the campaign's table
// hears "CONTENT_CHANGED"), and entries of the campaign it leaves are copied into the owner's homebrew.
#include <QUrlQuery>
#include <algorithm>
#include <set>

#include "server/local_service.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/table_rules.h"

namespace server {

namespace {

using MoveRealtime = RealtimeService;

Reply moveProblem(int status, const char* code, const QString& detail) {
  return Reply::problem(status, QString::fromLatin1(code), detail);
}

// Every text anywhere in the build: the ids of the entries it names are among them.
void collectMoveTexts(const base::Json& value, std::set<std::string>& texts) {
  if (value.is_string()) {
    texts.insert(value.get<std::string>());
  } else if (value.is_array() || value.is_object()) {
    for (const base::Json& inner : value) collectMoveTexts(inner, texts);
  }
}

std::string moveEntryId(const base::Json& entry) {
  return entry.is_object() && entry.contains("id") && entry["id"].is_string() ? entry["id"].get<std::string>()
                                                                              : std::string();
}

std::string moveEntryName(const base::Json& entry) {
  return entry.is_object() && entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>()
                                                                                  : std::string("Unnamed entry");
}

// How the build does not fit a table's rules: a method the table does not allow, or point-buy scores
// outside its limits or over its budget.
std::vector<std::string> moveRuleProblems(const base::Json& character, const base::Json& tableRules) {
  std::vector<std::string> problems;
  if (!tableRules.is_object()) return problems;
  try {
    const rules::TableRules table = rules::TableRules::fromJson(tableRules);
    const rules::CharacterBuild build = rules::CharacterBuild::fromJson(character.value("build", base::Json::object()));
    const rules::AbilityMethod method = build.abilityMethod();
    if (!table.methods().contains(method)) {
      problems.push_back("Its scores were set by " + std::string(rules::label(method)) +
                         ", which this table doesn't allow.");
    } else if (method == rules::AbilityMethod::pointBuy && !build.scores().empty()) {
      std::vector<int> scores;
      bool inRange = true;
      for (const auto& [ability, score] : build.scores()) {
        scores.push_back(score);
        inRange = inRange && score >= table.pointBuy().lowest() && score <= table.pointBuy().highest();
      }
      if (!inRange || rules::PointBuyRules::spent(scores) > table.pointBuy().budget())
        problems.push_back("Its point-buy scores don't fit this table's limits.");
    }
  } catch (const std::exception&) {
    // A build or rules the service cannot read raise no problem of their own here.
  }
  return problems;
}

}  // namespace

LocalService::MovePlan LocalService::planMove(const base::Json& character, const QString* to) {
  MovePlan plan;
  const QString ownerId = QString::fromStdString(character.value("ownerId", std::string()));
  const base::Json home = character.value("campaignId", base::Json());
  std::set<std::string> named;
  collectMoveTexts(character.value("build", base::Json::object()), named);

  if (home.is_string()) {
    plan.from = QString::fromStdString(home.get<std::string>());
    const std::string id = character.value("id", std::string());
    for (const auto& [sceneId, scene] : tableOf(plan.from).scenes) {
      for (const base::Json& token : scene.tokens) {
        if (token.value("characterId", base::Json()) == id) ++plan.tokens;
      }
    }
  }
  std::set<std::string> homebrew;
  std::vector<base::Json> own = ownContent(nullptr, ownerId);
  if (const auto copies = _sampleCopies.find(ownerId); copies != _sampleCopies.end()) {
    own.insert(own.end(), copies->second.begin(), copies->second.end());
  }
  for (const base::Json& entry : own) homebrew.insert(moveEntryId(entry));
  // Leaving a campaign: the campaign's own entries it names come along into the owner's homebrew.
  if (!plan.from.isEmpty() && (!to || *to != plan.from)) {
    for (const base::Json& entry : ownContent(&plan.from, {})) {
      const std::string id = moveEntryId(entry);
      if (named.contains(id) && !homebrew.contains(id)) {
        plan.copies.push_back(entry);
        homebrew.insert(id);
        own.push_back(entry);
      }
    }
  }
  if (to) {
    std::set<std::string> there;
    for (const base::Json& entry : contentOf(to, {})) there.insert(moveEntryId(entry));
    for (const base::Json& entry : own) {
      const std::string id = moveEntryId(entry);
      if (named.contains(id) && !there.contains(id)) {
        plan.brings.push_back(entry);
        there.insert(id);
      }
    }
    if (const Campaign* target = findCampaign(*to)) plan.ruleProblems = moveRuleProblems(character, target->tableRules);
  }
  return plan;
}

std::optional<Reply> LocalService::answerCharacterMove(const RecordedRequest& request, const User& user,
                                                       base::Json& character, bool owner, const QStringList& rest,
                                                       const base::Json& body) {
  if (rest.size() != 2 || rest[1] != "move") return std::nullopt;
  const bool preview = request.method == "GET";
  if (!preview && request.method != "POST") return std::nullopt;
  if (!owner) return moveProblem(403, "FORBIDDEN", QStringLiteral("Only its owner moves a character."));

  std::optional<QString> to;
  if (preview) {
    const QString target = QUrlQuery(request.query).queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded);
    if (target.isEmpty()) return moveProblem(400, "VALIDATION_FAILED", QStringLiteral("Say where it goes."));
    if (target != QLatin1String("roster")) to = target;
  } else {
    if (!body.is_object() || !body.contains("to") || !(body["to"].is_null() || body["to"].is_string())) {
      return moveProblem(400, "VALIDATION_FAILED", QStringLiteral("Say where it goes: a campaign id or null."));
    }
    if (body["to"].is_string()) to = QString::fromStdString(body["to"].get<std::string>());
  }
  if (to && !memberOf(*to, user.id)) return moveProblem(404, "NOT_FOUND", QStringLiteral("No such campaign."));
  const base::Json target = to ? base::Json(to->toStdString()) : base::Json(nullptr);
  if (character.value("campaignId", base::Json()) == target) {
    return moveProblem(409, "CONFLICT", to ? QStringLiteral("The character is in that campaign already.")
                                           : QStringLiteral("The character is in the roster already."));
  }

  const MovePlan plan = planMove(character, to ? &*to : nullptr);
  if (preview) {
    base::Json brings = base::Json::array();
    base::Json copies = base::Json::array();
    for (const base::Json& entry : plan.brings) brings.push_back(moveEntryName(entry));
    for (const base::Json& entry : plan.copies) copies.push_back(moveEntryName(entry));
    return Reply::json({{"tokens", plan.tokens}, {"brings", brings}, {"copies", copies}, {"ruleProblems", plan.ruleProblems}});
  }

  // The homebrew it brings is copied first: a copy refused leaves the character where it was.
  if (to && !plan.brings.empty() && _moveCopiesRefused) {
    const Campaign* target = findCampaign(*to);
    return moveProblem(403, "FORBIDDEN",
                       QStringLiteral("Your homebrew couldn't be copied into %1, so the character stays where it was.")
                           .arg(target ? target->name : QStringLiteral("the campaign")));
  }
  const QString ownerId = QString::fromStdString(character.value("ownerId", std::string()));
  for (const base::Json& entry : plan.copies) ownContent(nullptr, ownerId).push_back(entry);
  if (to) {
    // Copied with their ids, which the build names.
    for (const base::Json& entry : plan.brings) ownContent(&*to, {}).push_back(entry);
  }
  if (!plan.from.isEmpty()) {
    const std::string id = character.value("id", std::string());
    Table& table = tableOf(plan.from);
    for (auto& [sceneId, scene] : table.scenes) {
      base::Json ids = base::Json::array();
      std::erase_if(scene.tokens, [&](const base::Json& token) {
        if (token.value("characterId", base::Json()) != id) return false;
        ids.push_back(token.value("id", std::string()));
        return true;
      });
      if (ids.empty()) continue;
      broadcast(plan.from, MoveRealtime::event(++table.seq, "TOKEN_DELETED", {{"ids", ids}}, std::nullopt, sceneId));
    }
  }
  character["campaignId"] = target;
  character["updatedAt"] = localCharacterStamp().toIso8601();
  if (!plan.from.isEmpty()) notice(plan.from, "CHARACTERS_CHANGED");
  if (to) notice(*to, "CHARACTERS_CHANGED");
  if (to && !plan.brings.empty()) notice(*to, "CONTENT_CHANGED");
  return Reply::json(character);
}

}  // namespace server
