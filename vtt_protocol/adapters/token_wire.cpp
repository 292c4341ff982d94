#include "vtt_protocol/adapters/token_wire.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/errors.h"
#include "base/json_read.h"
#include "tabletop_core/vision/light_types.h"
#include "vtt_protocol/adapters/light_wire.h"

namespace protocol {

using base::Json;
using tabletop::TokenCommitKind;
using tabletop::TokenField;
using tabletop::TokenModel;

namespace {

tabletop::SceneLayer layerFrom(const std::string& text) {
  if (text == "MAP") return tabletop::SceneLayer::map;
  if (text == "OVERHEAD") return tabletop::SceneLayer::overhead;
  return tabletop::SceneLayer::token;
}

std::string layerTo(tabletop::SceneLayer layer) {
  if (layer == tabletop::SceneLayer::map) return "MAP";
  if (layer == tabletop::SceneLayer::overhead) return "OVERHEAD";
  return "TOKEN";
}

tabletop::TokenLight lightFrom(const std::optional<TokenLightDto>& record) {
  if (!record) return tabletop::TokenLight();
  std::optional<tabletop::LightSource> source;
  if (record->source()) {
    if (const auto kind = tabletop::tryParseLightSourceKind(record->source()->kind())) {
      source = tabletop::LightSource(*kind, record->source()->id());
    }
  }
  return tabletop::TokenLight({.bright = record->bright(),
                               .dim = record->dim(),
                               .color = LightWire::colorFrom(record->color()),
                               .animation = LightWire::animationFrom(record->animation()),
                               .lit = record->lit(),
                               .source = std::move(source)});
}

TokenLightDto lightTo(const tabletop::TokenLight& light) {
  TokenLightDto::Fields fields;
  fields.bright = light.bright();
  fields.dim = light.dim();
  fields.color = LightWire::colorTo(light.color());
  fields.animation = LightWire::animationTo(light.animation());
  fields.lit = light.lit();
  if (light.source()) fields.source = LightSourceDto(tabletop::wireText(light.source()->kind()), light.source()->id());
  return TokenLightDto(std::move(fields));
}

Json recordOf(const TokenModel& token) { return TokenWire::toDto(token).toJson(); }

Json moveEntry(const TokenModel& token, const tabletop::TokenCommit& commit) {
  Json entry{{"id", token.id()},
             {"x", base::jsonNumber(token.position().x(), "x")},
             {"y", base::jsonNumber(token.position().y(), "y")}};
  const auto path = commit.paths().find(token.id());
  if (path != commit.paths().end()) {
    Json numbers = Json::array();
    for (const auto& point : path->second) {
      numbers.push_back(base::jsonNumber(point.x(), "path"));
      numbers.push_back(base::jsonNumber(point.y(), "path"));
    }
    entry["path"] = std::move(numbers);
  }
  return entry;
}

// Move, resize, rotate and edit commits all take this road: the kind names the gesture, the fields that
// really differ decide the command.
std::optional<WireCommand> changeCommand(const tabletop::TokenCommit& commit) {
  std::vector<std::pair<const TokenModel*, std::vector<TokenField>>> changed;
  for (const auto& change : commit.changes()) {
    if (!change.before() || !change.after()) {
      throw base::StateError(change.toString() + " lacks a side for a " + tabletop::name(commit.kind()));
    }
    auto fields = tabletop::changedTokenFields(*change.before(), *change.after());
    if (!fields.empty()) changed.emplace_back(&*change.after(), std::move(fields));
  }
  if (changed.empty()) return std::nullopt;

  const bool positionsOnly = std::all_of(changed.begin(), changed.end(), [](const auto& entry) {
    return entry.second.size() == 1 && entry.second.front() == TokenField::position;
  });
  Json entries = Json::array();
  if (positionsOnly) {
    for (const auto& [token, fields] : changed) entries.push_back(moveEntry(*token, commit));
    return WireCommand{"TOKEN_MOVE", Json{{"moves", std::move(entries)}}};
  }
  for (const auto& [token, fields] : changed) {
    Json names = Json::array();
    for (TokenField field : fields) names.push_back(tabletop::name(field));
    entries.push_back(Json{{"token", recordOf(*token)}, {"fields", std::move(names)}});
  }
  return WireCommand{"TOKEN_UPDATE", Json{{"updates", std::move(entries)}}};
}

}  // namespace

TokenModel TokenWire::toModel(const TokenDto& record) { return toModel(TokenDto(record)); }

TokenModel TokenWire::toModel(TokenDto&& record) {
  TokenDto::Fields fields = std::move(record).release();
  std::vector<tabletop::TokenCondition> conditions;
  conditions.reserve(fields.conditions.size());
  for (const auto& condition : fields.conditions) {
    conditions.emplace_back(condition.key(), condition.level(), condition.note());
  }
  tabletop::TokenVision vision;
  if (const auto& senses = fields.vision) {
    vision = tabletop::TokenVision({.enabled = senses->enabled(),
                                    .range = senses->range(),
                                    .darkvision = senses->darkvision(),
                                    .blindsight = senses->blindsight(),
                                    .truesight = senses->truesight(),
                                    .tremorsense = senses->tremorsense(),
                                    .devilsSight = senses->devilsSight()});
  }
  std::optional<tabletop::TokenCompanion> companion;
  if (fields.companion) companion.emplace(fields.companion->characterId(), fields.companion->companionId());
  return TokenModel(std::move(fields.id), std::move(fields.name), tabletop::WorldPoint(fields.x, fields.y),
                    {.width = fields.width,
                     .height = fields.height,
                     .rotation = fields.rotation,
                     .layer = layerFrom(fields.layer),
                     .z = fields.z,
                     .imageAssetId = std::move(fields.imageAssetId),
                     .characterId = std::move(fields.characterId),
                     .currentHp = fields.currentHp,
                     .maxHp = fields.maxHp,
                     .ac = fields.ac,
                     .visibility = fields.visibility == "GM_ONLY" ? tabletop::TokenVisibility::gmOnly
                                                                  : tabletop::TokenVisibility::visible,
                     .ownerIds = std::move(fields.ownerIds),
                     .conditions = std::move(conditions),
                     .hpVisibility = tabletop::hpVisibilityFromWire(fields.hpVisibility),
                     .hpStatus = tabletop::tryParseHpStatus(fields.hpStatus),
                     .monsterId = std::move(fields.monsterId),
                     .vision = vision,
                     .light = lightFrom(fields.light),
                     .dead = fields.dead,
                     .companion = std::move(companion),
                     .formMonsterId = std::move(fields.formMonsterId)});
}

TokenDto TokenWire::toDto(const TokenModel& token) {
  TokenDto::Fields fields;
  fields.id = token.id();
  fields.name = token.name();
  fields.x = token.position().x();
  fields.y = token.position().y();
  fields.width = token.width();
  fields.height = token.height();
  fields.rotation = token.rotation();
  fields.layer = layerTo(token.layer());
  fields.z = token.z();
  fields.imageAssetId = token.imageAssetId();
  fields.characterId = token.characterId();
  fields.currentHp = token.currentHp();
  fields.maxHp = token.maxHp();
  fields.ac = token.ac();
  fields.visibility = token.visibility() == tabletop::TokenVisibility::gmOnly ? "GM_ONLY" : "VISIBLE";
  fields.ownerIds = token.ownerIds();
  std::sort(fields.ownerIds.begin(), fields.ownerIds.end());
  for (const auto& condition : token.conditions()) {
    fields.conditions.emplace_back(condition.key(), condition.level(), condition.note());
  }
  fields.hpVisibility = tabletop::wireName(token.hpVisibility());
  fields.monsterId = token.monsterId();
  const auto& vision = token.vision();
  fields.vision = TokenVisionDto({.enabled = vision.enabled(),
                                  .range = vision.range(),
                                  .darkvision = vision.darkvision(),
                                  .blindsight = vision.blindsight(),
                                  .truesight = vision.truesight(),
                                  .tremorsense = vision.tremorsense(),
                                  .devilsSight = vision.devilsSight()});
  fields.light = lightTo(token.light());
  fields.dead = token.dead();
  if (token.companion()) fields.companion.emplace(token.companion()->characterId(), token.companion()->companionId());
  fields.formMonsterId = token.formMonsterId();
  return TokenDto(std::move(fields));
}

std::vector<TokenModel> TokenWire::listIn(const Json* payload) {
  std::vector<TokenDto> records = TokenDto::listIn(payload);
  std::vector<TokenModel> tokens;
  tokens.reserve(records.size());
  for (TokenDto& record : records) tokens.push_back(toModel(std::move(record)));
  return tokens;
}

std::optional<WireCommand> TokenWire::command(const tabletop::TokenCommit& commit) {
  switch (commit.kind()) {
    case TokenCommitKind::create: {
      Json records = Json::array();
      for (const auto& token : commit.after()) records.push_back(recordOf(token));
      return WireCommand{"TOKEN_CREATE", Json{{"tokens", std::move(records)}}};
    }
    case TokenCommitKind::delete_: {
      Json ids = Json::array();
      for (const auto& change : commit.changes()) ids.push_back(change.id());
      return WireCommand{"TOKEN_DELETE", Json{{"ids", std::move(ids)}}};
    }
    case TokenCommitKind::duplicate: {
      Json copies = Json::array();
      for (const auto& copy : commit.after()) {
        const auto source = commit.sources().find(copy.id());
        copies.push_back(Json{{"sourceId", source != commit.sources().end() ? Json(source->second) : Json(nullptr)},
                              {"newId", copy.id()},
                              {"x", base::jsonNumber(copy.position().x(), "x")},
                              {"y", base::jsonNumber(copy.position().y(), "y")}});
      }
      return WireCommand{"TOKEN_DUPLICATE", Json{{"copies", std::move(copies)}}};
    }
    case TokenCommitKind::move:
    case TokenCommitKind::resize:
    case TokenCommitKind::rotate:
    case TokenCommitKind::edit:
      return changeCommand(commit);
  }
  return std::nullopt;
}

}  // namespace protocol
