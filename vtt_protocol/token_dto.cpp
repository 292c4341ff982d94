#include "vtt_protocol/token_dto.h"

#include <utility>

#include "base/errors.h"
#include "base/json_read.h"
#include "base/number_text.h"

namespace protocol {

using base::Json;

namespace {

template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json numberOrNull(const std::optional<double>& value, std::string_view field) {
  return value ? base::jsonNumber(*value, field) : Json(nullptr);
}

// The parts that are dropped, not refused, when they have another shape.
const Json* objectOrNone(const Json& json, std::string_view key) {
  const auto it = json.find(key);
  return it != json.end() && it->is_object() ? &*it : nullptr;
}

TokenConditionDto conditionFromJson(const Json& json, std::string_view what) {
  base::requireObject(json, what);
  auto key = base::readString(json, "key");
  const auto level = base::readOptionalInt(json, "level");
  return TokenConditionDto(std::move(key), level, base::readOptionalString(json, "note"));
}

std::optional<LightSourceDto> sourceFromJson(const Json& light) {
  const Json* source = objectOrNone(light, "source");
  if (!source) return std::nullopt;
  const auto kind = source->find("kind");
  const auto id = source->find("id");
  if (kind == source->end() || id == source->end() || !kind->is_string() || !id->is_string()) return std::nullopt;
  return LightSourceDto(kind->get<std::string>(), id->get<std::string>());
}

}  // namespace

TokenConditionDto::TokenConditionDto(std::string key, std::optional<std::int64_t> level,
                                     std::optional<std::string> note)
    : _key(std::move(key)), _level(level), _note(std::move(note)) {}

Json TokenConditionDto::toJson() const {
  Json json{{"key", _key}};
  if (_level) json["level"] = *_level;
  if (_note) json["note"] = *_note;
  return json;
}

TokenVisionDto TokenVisionDto::fromJson(const Json& json) {
  base::requireObject(json, "A token vision");
  Fields fields;
  fields.enabled = base::readBool(json, "enabled");
  fields.range = base::readOptionalDouble(json, "range");
  fields.darkvision = base::readOptionalDouble(json, "darkvision").value_or(0);
  fields.blindsight = base::readOptionalDouble(json, "blindsight").value_or(0);
  fields.truesight = base::readOptionalDouble(json, "truesight").value_or(0);
  fields.tremorsense = base::readOptionalDouble(json, "tremorsense").value_or(0);
  fields.devilsSight = base::readOptionalDouble(json, "devilsSight").value_or(0);
  return TokenVisionDto(fields);
}

Json TokenVisionDto::toJson() const {
  return Json{{"enabled", _fields.enabled},
              {"range", numberOrNull(_fields.range, "range")},
              {"darkvision", base::jsonNumber(_fields.darkvision, "darkvision")},
              {"blindsight", base::jsonNumber(_fields.blindsight, "blindsight")},
              {"truesight", base::jsonNumber(_fields.truesight, "truesight")},
              {"tremorsense", base::jsonNumber(_fields.tremorsense, "tremorsense")},
              {"devilsSight", base::jsonNumber(_fields.devilsSight, "devilsSight")}};
}

Json LightSourceDto::toJson() const { return Json{{"kind", _kind}, {"id", _id}}; }

TokenLightDto TokenLightDto::fromJson(const Json& json) {
  base::requireObject(json, "A token light");
  Fields fields;
  fields.bright = base::readDouble(json, "bright");
  fields.dim = base::readDouble(json, "dim");
  fields.color = base::readOptionalString(json, "color");
  fields.animation = base::readOptionalString(json, "animation").value_or("NONE");
  fields.lit = base::readOptionalBool(json, "lit").value_or(true);
  fields.source = sourceFromJson(json);
  return TokenLightDto(std::move(fields));
}

Json TokenLightDto::toJson() const {
  Json json{{"bright", base::jsonNumber(_fields.bright, "bright")},
            {"dim", base::jsonNumber(_fields.dim, "dim")},
            {"color", orNull(_fields.color)},
            {"animation", _fields.animation},
            {"lit", _fields.lit}};
  if (_fields.source) json["source"] = _fields.source->toJson();
  return json;
}

TokenCompanionDto TokenCompanionDto::fromJson(const Json& json) {
  base::requireObject(json, "A token companion");
  auto characterId = base::readString(json, "characterId");
  return TokenCompanionDto(std::move(characterId), base::readString(json, "companionId"));
}

Json TokenCompanionDto::toJson() const { return Json{{"characterId", _characterId}, {"companionId", _companionId}}; }

double readTokenCells(const Json& json, std::string_view key) {
  const double cells = base::readDouble(json, key);
  if (!(cells > 0 && cells <= maxTokenCells)) {
    throw base::FormatError("\"" + std::string(key) + "\" must be above 0 and at most " +
                            std::to_string(static_cast<int>(maxTokenCells)) + " cells: " + base::formatNumber(cells));
  }
  return cells;
}

TokenDto TokenDto::fromJson(const Json& json) {
  const auto isText = [&json](std::string_view key) {
    if (!json.is_object()) return false;
    const auto it = json.find(key);
    return it != json.end() && it->is_string();
  };
  if (!isText("layer") || !isText("visibility")) {
    throw base::FormatError("Not a token: " + json.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  Fields fields;
  fields.id = base::readString(json, "id");
  fields.name = base::readString(json, "name");
  fields.x = base::readDouble(json, "x");
  fields.y = base::readDouble(json, "y");
  fields.width = readTokenCells(json, "width");
  fields.height = readTokenCells(json, "height");
  fields.rotation = base::readDouble(json, "rotation");
  fields.layer = json.at("layer").get<std::string>();
  fields.z = base::readInt(json, "z");
  fields.imageAssetId = base::readOptionalString(json, "imageAssetId");
  fields.characterId = base::readOptionalString(json, "characterId");
  fields.currentHp = base::readOptionalInt(json, "currentHp");
  fields.maxHp = base::readOptionalInt(json, "maxHp");
  fields.ac = base::readOptionalInt(json, "ac");
  fields.visibility = json.at("visibility").get<std::string>();
  fields.ownerIds = base::readStrings(json, "ownerIds");
  fields.conditions = base::readList(json, "conditions", conditionFromJson);
  fields.hpVisibility = base::readOptionalString(json, "hpVisibility").value_or("DESCRIPTIVE");
  fields.hpStatus = base::readOptionalString(json, "hpStatus");
  fields.monsterId = base::readOptionalString(json, "monsterId");
  if (const Json* vision = objectOrNone(json, "vision")) fields.vision = TokenVisionDto::fromJson(*vision);
  if (const Json* light = objectOrNone(json, "light")) fields.light = TokenLightDto::fromJson(*light);
  const auto dead = json.find("dead");
  fields.dead = dead != json.end() && dead->is_boolean() && dead->get<bool>();
  if (const Json* companion = objectOrNone(json, "companion"))
    fields.companion = TokenCompanionDto::fromJson(*companion);
  fields.formMonsterId = base::readOptionalString(json, "formMonsterId");
  return TokenDto(std::move(fields));
}

std::vector<TokenDto> TokenDto::listIn(const Json* payload) {
  if (!payload || !payload->is_object()) return {};
  const auto list = payload->find("tokens");
  if (list == payload->end() || !list->is_array()) return {};
  std::vector<TokenDto> tokens;
  tokens.reserve(list->size());
  std::size_t index = 0;
  for (const Json& element : *list) {
    // The element's name is made only for the error.
    if (!element.is_object()) base::requireObject(element, "\"tokens\"[" + std::to_string(index) + "]");
    tokens.push_back(fromJson(element));
    ++index;
  }
  return tokens;
}

Json TokenDto::toJson() const {
  Json conditions = Json::array();
  for (const auto& condition : _fields.conditions) conditions.push_back(condition.toJson());
  Json json{{"id", _fields.id},
            {"name", _fields.name},
            {"x", base::jsonNumber(_fields.x, "x")},
            {"y", base::jsonNumber(_fields.y, "y")},
            {"width", base::jsonNumber(_fields.width, "width")},
            {"height", base::jsonNumber(_fields.height, "height")},
            {"rotation", base::jsonNumber(_fields.rotation, "rotation")},
            {"layer", _fields.layer},
            {"z", _fields.z},
            {"imageAssetId", orNull(_fields.imageAssetId)},
            {"characterId", orNull(_fields.characterId)},
            {"currentHp", orNull(_fields.currentHp)},
            {"maxHp", orNull(_fields.maxHp)},
            {"ac", orNull(_fields.ac)},
            {"visibility", _fields.visibility},
            {"ownerIds", _fields.ownerIds},
            {"conditions", std::move(conditions)},
            {"hpVisibility", _fields.hpVisibility}};
  if (_fields.hpStatus) json["hpStatus"] = *_fields.hpStatus;
  if (_fields.monsterId) json["monsterId"] = *_fields.monsterId;
  if (_fields.vision) json["vision"] = _fields.vision->toJson();
  if (_fields.light) json["light"] = _fields.light->toJson();
  if (_fields.dead) json["dead"] = true;
  if (_fields.companion) json["companion"] = _fields.companion->toJson();
  if (_fields.formMonsterId) json["formMonsterId"] = *_fields.formMonsterId;
  return json;
}

}  // namespace protocol
