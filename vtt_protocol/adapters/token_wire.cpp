#include "vtt_protocol/adapters/token_wire.h"

#include <algorithm>
#include <span>
#include <string>
#include <type_traits>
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

tabletop::SceneLayer layerFrom(std::string_view text) {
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

namespace {

// What a token keeps of a record's texts and owner ids: moved out of an owned record, copied out of a view.
std::string keptText(std::string& text) { return std::move(text); }
std::string keptText(std::string_view text) { return std::string(text); }
std::optional<std::string> keptText(std::optional<std::string>& text) { return std::move(text); }
std::optional<std::string> keptText(const std::optional<std::string_view>& text) {
  return text ? std::optional<std::string>(std::in_place, *text) : std::nullopt;
}
std::vector<std::string> keptIds(std::vector<std::string>& ids) { return std::move(ids); }
std::vector<std::string> keptIds(std::span<const Json> ids) {
  std::vector<std::string> kept;
  kept.reserve(ids.size());
  for (const Json& id : ids) kept.push_back(id.get<std::string>());
  return kept;
}

bool sameConditions(const std::vector<TokenConditionDto>& records, const std::vector<tabletop::TokenCondition>& kept) {
  return std::equal(records.begin(), records.end(), kept.begin(), kept.end(),
                    [](const TokenConditionDto& record, const tabletop::TokenCondition& condition) {
                      return record.key() == condition.key() && record.level() == condition.level() &&
                             record.note() == condition.note();
                    });
}

// Whether a token made of the view would hold exactly `earlier`'s texts: the owner ids in the same order, so
// that their distinct list is `earlier`'s.
bool sameTexts(const TokenDto::View& view, const tabletop::TokenLight& light, const TokenModel& earlier) {
  const std::optional<TokenCompanionDto>& companion = view.companion;
  const std::optional<tabletop::TokenCompanion>& keptCompanion = earlier.companion();
  return view.id == earlier.id() && view.name == earlier.name() && view.imageAssetId == earlier.imageAssetId() &&
         view.characterId == earlier.characterId() && view.monsterId == earlier.monsterId() &&
         view.formMonsterId == earlier.formMonsterId() &&
         std::equal(view.ownerIds.begin(), view.ownerIds.end(), earlier.ownerIds().begin(), earlier.ownerIds().end(),
                    [](const Json& id, const std::string& kept) { return id.get_ref<const std::string&>() == kept; }) &&
         sameConditions(view.conditions, earlier.conditions()) && light == earlier.light() &&
         companion.has_value() == keptCompanion.has_value() &&
         (!companion || (companion->characterId() == keptCompanion->characterId() &&
                         companion->companionId() == keptCompanion->companionId()));
}

// A record's fields (TokenDto::Fields or TokenDto::View) as a token; with `earlier`, a view whose texts are
// unchanged keeps `earlier`'s.
template <class Record>
TokenModel modelOf(Record& fields, const TokenModel* earlier) {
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
  tabletop::TokenFields kept{.width = fields.width,
                             .height = fields.height,
                             .rotation = fields.rotation,
                             .layer = layerFrom(fields.layer),
                             .z = fields.z,
                             .currentHp = fields.currentHp,
                             .maxHp = fields.maxHp,
                             .ac = fields.ac,
                             .visibility = fields.visibility == "GM_ONLY" ? tabletop::TokenVisibility::gmOnly
                                                                          : tabletop::TokenVisibility::visible,
                             .hpVisibility = tabletop::hpVisibilityFromWire(fields.hpVisibility),
                             .hpStatus = tabletop::tryParseHpStatus(fields.hpStatus),
                             .vision = vision,
                             .dead = fields.dead};
  const tabletop::WorldPoint position(fields.x, fields.y);
  tabletop::TokenLight light = lightFrom(fields.light);
  if constexpr (std::is_same_v<Record, TokenDto::View>) {
    if (earlier && sameTexts(fields, light, *earlier)) return TokenModel::withTextOf(*earlier, position, kept);
  }
  kept.conditions.reserve(fields.conditions.size());
  for (const auto& condition : fields.conditions) {
    kept.conditions.emplace_back(condition.key(), condition.level(), condition.note());
  }
  if (fields.companion) kept.companion.emplace(fields.companion->characterId(), fields.companion->companionId());
  kept.imageAssetId = keptText(fields.imageAssetId);
  kept.characterId = keptText(fields.characterId);
  kept.ownerIds = keptIds(fields.ownerIds);
  kept.monsterId = keptText(fields.monsterId);
  kept.light = std::move(light);
  kept.formMonsterId = keptText(fields.formMonsterId);
  return TokenModel(keptText(fields.id), keptText(fields.name), position, std::move(kept));
}

}  // namespace

TokenModel TokenWire::toModel(TokenDto&& record) {
  TokenDto::Fields fields = std::move(record).release();
  return modelOf(fields, nullptr);
}

TokenModel TokenWire::toModel(const Json& record, const TokenModel* earlier) {
  TokenDto::View view = TokenDto::viewOf(record);
  return modelOf(view, earlier);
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

std::vector<TokenModel> TokenWire::listIn(const Json* payload) { return listIn(payload, tabletop::TokenMap()); }

std::vector<TokenModel> TokenWire::listIn(const Json* payload, const tabletop::TokenMap& current) {
  // Every record is read before any is converted, as `TokenDto::listIn` reads them.
  std::vector<TokenDto::View> views = TokenDto::viewsIn(payload);
  std::vector<TokenModel> tokens;
  tokens.reserve(views.size());
  for (TokenDto::View& view : views) tokens.push_back(modelOf(view, current.find(view.id)));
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
