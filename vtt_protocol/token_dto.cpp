/*
 * Reads tokens with their conditions, vision, light and companion from JSON and writes them back.
 * TokenDto::viewOf does the checking: it finds the record's members in one pass, then converts
 * them in a fixed order into a View whose texts and owner ids still lie in the JSON. fromJson and
 * listIn copy such views into owning records, while viewsIn hands them out as they are, so the
 * JSON must outlive them. A mistyped required field raises an error, while a vision, light or
 * companion that is no object is dropped. toJson writes the members in the order the lookup tries
 * first.
 */
#include "vtt_protocol/token_dto.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/json_read.h"
#include "base/number_text.h"

namespace protocol {

using base::Json;

namespace {

// Writes an unset value as an explicit null, so the key stays in the record.
template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json numberOrNull(const std::optional<double>& value, std::string_view field) {
  return value ? base::jsonNumber(*value, field) : Json(nullptr);
}

// One pass over a record's members finds every field the reader wants, in place of a keyed look-up per
// field and a scan of the whole record for each absent one. The readers then take the fields in their old
// order, so the first fault reported is the same whatever order the sender wrote. Objects hold each key once.
template <class Field, std::size_t N>
class TokenDtoMembers {
 public:
  // `object` must be a JSON object, or get_ref throws; the callers check that first. The table
  // keeps pointers to the members, so it must not outlive the JSON.
  TokenDtoMembers(const Json& object, const std::array<std::string_view, N>& names) {
    std::size_t next = 0;
    for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) {
      const std::size_t field = indexOf(names, key, next);
      // A key that is not among the names yields N and is skipped, so a record may carry members
      // unknown here.
      if (field < N) _values[field] = &value;
    }
  }

  // The field's value; null when absent.
  const Json* operator[](Field field) const { return _values[static_cast<std::size_t>(field)]; }
  // The field's value; null when absent or JSON null, which the typed readers treat alike.
  const Json* present(Field field) const {
    // A required field given as null is therefore reported as missing, just like one that is
    // absent.
    const Json* value = (*this)[field];
    return value && !value->is_null() ? value : nullptr;
  }

 private:
  // `names` is in the order writers emit, so the search starts after the field found last.
  static std::size_t indexOf(const std::array<std::string_view, N>& names, std::string_view key, std::size_t& next) {
    for (std::size_t step = 0; step < N; ++step) {
      // With keys in the writers' order the first comparison hits. After the last name `next`
      // equals N, and the remainder brings the search back to 0: with N = 7, a hit at 6 sets next
      // to 7, and 7 % 7 is 0. A key out of order costs more steps but is still found, as all N
      // names are tried.
      const std::size_t i = (next + step) % N;
      if (names[i] == key) {
        next = i + 1;
        return i;
      }
    }
    // `next` keeps its value here, so an unknown key in between does not cost the following keys
    // their first-try hit.
    return N;
  }

  // The braces set every pointer to null, which is what marks a field as absent.
  std::array<const Json*, N> _values{};
};

std::string tokenDtoQuoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// These read a member found by TokenDtoMembers::present with base::read...'s results and messages.
const Json& tokenDtoRequired(const Json* value, std::string_view key) {
  if (!value) throw base::TypeError("Missing field " + tokenDtoQuoted(key));
  return *value;
}

// A JSON text in place; anything else is refused with base::asString's error.
std::string_view tokenDtoTextOf(const Json& value, std::string_view key) {
  // base::asString is called for its error alone, so the quoted name is built only on refusal; the
  // get_ref below relies on it throwing.
  if (!value.is_string()) base::asString(value, tokenDtoQuoted(key));
  return value.get_ref<const std::string&>();
}

std::string_view tokenDtoString(const Json* value, std::string_view key) {
  return tokenDtoTextOf(tokenDtoRequired(value, key), key);
}

double tokenDtoDouble(const Json* value, std::string_view key) {
  const Json& found = tokenDtoRequired(value, key);
  // Integers pass is_number too, so 2 reads as 2.0.
  return found.is_number() ? found.get<double>() : base::asDouble(found, tokenDtoQuoted(key));
}

std::int64_t tokenDtoInt(const Json& value, std::string_view key) {
  // In the JSON library is_number_integer also holds for unsigned values, and the parser stores
  // non-negative integers that way. Those go to base::asInt, since an unsigned value can exceed
  // the int64 range; signed ones, such as -3, are taken directly.
  return value.is_number_integer() && !value.is_number_unsigned() ? value.get<std::int64_t>()
                                                                  : base::asInt(value, tokenDtoQuoted(key));
}

bool tokenDtoBool(const Json& value, std::string_view key) {
  return value.is_boolean() ? value.get<bool>() : base::asBool(value, tokenDtoQuoted(key));
}

// The returned text is a view into the JSON value, not a copy.
std::optional<std::string_view> tokenDtoOptionalString(const Json* value, std::string_view key) {
  if (!value) return std::nullopt;
  return tokenDtoTextOf(*value, key);
}

std::optional<std::string> tokenDtoOwned(const std::optional<std::string_view>& text) {
  // A string_view converts to a string only explicitly, hence the construction in place.
  return text ? std::optional<std::string>(std::in_place, *text) : std::nullopt;
}

std::optional<double> tokenDtoOptionalDouble(const Json* value, std::string_view key) {
  if (!value) return std::nullopt;
  return value->is_number() ? value->get<double>() : base::asDouble(*value, tokenDtoQuoted(key));
}

std::optional<std::int64_t> tokenDtoOptionalInt(const Json* value, std::string_view key) {
  if (!value) return std::nullopt;
  return tokenDtoInt(*value, key);
}

// As base::readList, over a member already found.
template <class Read>
auto tokenDtoList(const Json* value, std::string_view key, Read read)
    -> std::vector<decltype(read(std::declval<const Json&>(), std::string_view()))> {
  std::vector<decltype(read(std::declval<const Json&>(), std::string_view()))> out;
  if (!value) return out;
  if (!value->is_array()) base::requireArray(*value, tokenDtoQuoted(key));
  out.reserve(value->size());
  std::size_t index = 0;
  for (const Json& element : *value) {
    // Names the element for errors, such as "conditions"[1] for the second one.
    const std::string what = tokenDtoQuoted(key) + "[" + std::to_string(index++) + "]";
    // Nulls are refused here, before `read` sees them.
    if (element.is_null()) throw base::TypeError(what + " must not be null");
    out.push_back(read(element, what));
  }
  return out;
}

// As base::readStrings, in place, naming an element only when it is refused.
std::span<const Json> tokenDtoStrings(const Json* value, std::string_view key) {
  if (!value) return {};
  if (!value->is_array()) base::requireArray(*value, tokenDtoQuoted(key));
  const auto& elements = value->get_ref<const Json::array_t&>();
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Json& element = elements[index];
    if (element.is_string()) continue;
    const std::string what = tokenDtoQuoted(key) + "[" + std::to_string(index) + "]";
    if (element.is_null()) throw base::TypeError(what + " must not be null");
    base::asString(element, what);
  }
  // A span over the JSON's own array: nothing is copied, and by now each element is known to be a
  // string, which tokenDtoOwning relies on.
  return elements;
}

// In the order TokenDto::toJson writes them.
enum class TokenDtoField : std::size_t {
  id,
  name,
  x,
  y,
  width,
  height,
  rotation,
  layer,
  z,
  imageAssetId,
  characterId,
  currentHp,
  maxHp,
  ac,
  visibility,
  ownerIds,
  conditions,
  hpVisibility,
  hpStatus,
  monsterId,
  vision,
  light,
  dead,
  companion,
  formMonsterId,
};
// Position ties a name to its field: the text at index i belongs to the enumerator with value i,
// so both lists must change together. A swap would put one key's value into another field, and the
// assertion below would not notice, because it compares sizes only.
constexpr std::array<std::string_view, 25> tokenDtoFieldNames{"id",
                                                              "name",
                                                              "x",
                                                              "y",
                                                              "width",
                                                              "height",
                                                              "rotation",
                                                              "layer",
                                                              "z",
                                                              "imageAssetId",
                                                              "characterId",
                                                              "currentHp",
                                                              "maxHp",
                                                              "ac",
                                                              "visibility",
                                                              "ownerIds",
                                                              "conditions",
                                                              "hpVisibility",
                                                              "hpStatus",
                                                              "monsterId",
                                                              "vision",
                                                              "light",
                                                              "dead",
                                                              "companion",
                                                              "formMonsterId"};
// formMonsterId is the last enumerator with value 24, and 24 + 1 gives the 25 names.
static_assert(tokenDtoFieldNames.size() == static_cast<std::size_t>(TokenDtoField::formMonsterId) + 1);

enum class TokenVisionField : std::size_t {
  enabled,
  range,
  darkvision,
  blindsight,
  truesight,
  tremorsense,
  devilsSight
};
constexpr std::array<std::string_view, 7> tokenVisionFieldNames{"enabled",   "range",       "darkvision", "blindsight",
                                                                "truesight", "tremorsense", "devilsSight"};
static_assert(tokenVisionFieldNames.size() == static_cast<std::size_t>(TokenVisionField::devilsSight) + 1);

enum class TokenLightField : std::size_t { bright, dim, color, animation, lit, source };
constexpr std::array<std::string_view, 6> tokenLightFieldNames{"bright", "dim", "color", "animation", "lit", "source"};
static_assert(tokenLightFieldNames.size() == static_cast<std::size_t>(TokenLightField::source) + 1);

// A dropped part: present only when it is an object.
const Json* tokenDtoObjectOrNone(const Json* value) { return value && value->is_object() ? value : nullptr; }

// Key and level are read in statements of their own, so that a bad key is reported before a bad
// level or note.
TokenConditionDto conditionFromJson(const Json& json, std::string_view what) {
  base::requireObject(json, what);
  auto key = base::readString(json, "key");
  const auto level = base::readOptionalInt(json, "level");
  return TokenConditionDto(std::move(key), level, base::readOptionalString(json, "note"));
}

// Lenient where the rest of the light is strict: a source without a text for both kind and id
// counts as no source, and the light is kept.
std::optional<LightSourceDto> sourceFromJson(const Json* source) {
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
  // Level and note are left out when unset instead of written as null.
  if (_level) json["level"] = *_level;
  if (_note) json["note"] = *_note;
  return json;
}

TokenVisionDto TokenVisionDto::fromJson(const Json& json) {
  // The member lookup below needs an object, so this check comes first.
  base::requireObject(json, "A token vision");
  using Field = TokenVisionField;
  const TokenDtoMembers<Field, tokenVisionFieldNames.size()> members(json, tokenVisionFieldNames);
  Fields fields;
  fields.enabled = tokenDtoBool(tokenDtoRequired(members.present(Field::enabled), "enabled"), "enabled");
  // An unset range stays unset, distinct from a range of 0, whereas the senses below fall back to
  // 0.
  fields.range = tokenDtoOptionalDouble(members.present(Field::range), "range");
  fields.darkvision = tokenDtoOptionalDouble(members.present(Field::darkvision), "darkvision").value_or(0);
  fields.blindsight = tokenDtoOptionalDouble(members.present(Field::blindsight), "blindsight").value_or(0);
  fields.truesight = tokenDtoOptionalDouble(members.present(Field::truesight), "truesight").value_or(0);
  fields.tremorsense = tokenDtoOptionalDouble(members.present(Field::tremorsense), "tremorsense").value_or(0);
  fields.devilsSight = tokenDtoOptionalDouble(members.present(Field::devilsSight), "devilsSight").value_or(0);
  return TokenVisionDto(fields);
}

Json TokenVisionDto::toJson() const {
  // All seven keys are written: an unset range as null, the senses with their numbers, even 0.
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
  using Field = TokenLightField;
  const TokenDtoMembers<Field, tokenLightFieldNames.size()> members(json, tokenLightFieldNames);
  Fields fields;
  // Bright and dim are required; the other fields have a fallback.
  fields.bright = tokenDtoDouble(members.present(Field::bright), "bright");
  fields.dim = tokenDtoDouble(members.present(Field::dim), "dim");
  fields.color = tokenDtoOwned(tokenDtoOptionalString(members.present(Field::color), "color"));
  fields.animation = tokenDtoOptionalString(members.present(Field::animation), "animation").value_or("NONE");
  const Json* lit = members.present(Field::lit);
  // Absent or null reads as lit, while a value that is no boolean is refused.
  fields.lit = lit ? tokenDtoBool(*lit, "lit") : true;
  fields.source = sourceFromJson(tokenDtoObjectOrNone(members[Field::source]));
  return TokenLightDto(std::move(fields));
}

Json TokenLightDto::toJson() const {
  Json json{{"bright", base::jsonNumber(_fields.bright, "bright")},
            {"dim", base::jsonNumber(_fields.dim, "dim")},
            {"color", orNull(_fields.color)},
            {"animation", _fields.animation},
            {"lit", _fields.lit}};
  // Unlike an unset color, which is written as null, an unset source leaves no key.
  if (_fields.source) json["source"] = _fields.source->toJson();
  return json;
}

TokenCompanionDto TokenCompanionDto::fromJson(const Json& json) {
  base::requireObject(json, "A token companion");
  // Read before the call so that a missing characterId is reported ahead of a missing companionId.
  auto characterId = base::readString(json, "characterId");
  return TokenCompanionDto(std::move(characterId), base::readString(json, "companionId"));
}

Json TokenCompanionDto::toJson() const { return Json{{"characterId", _characterId}, {"companionId", _companionId}}; }

namespace {

double tokenCellsIn(double cells, std::string_view key) {
  // Put as a negated range so that NaN is refused too: both comparisons are false for it. 0 is
  // refused, maxTokenCells itself is accepted.
  if (!(cells > 0 && cells <= maxTokenCells)) {
    throw base::FormatError("\"" + std::string(key) + "\" must be above 0 and at most " +
                            std::to_string(static_cast<int>(maxTokenCells)) + " cells: " + base::formatNumber(cells));
  }
  return cells;
}

}  // namespace

// Applies the same limits as viewOf does to width and height; a missing or mistyped number fails
// earlier, in base::readDouble.
double readTokenCells(const Json& json, std::string_view key) { return tokenCellsIn(base::readDouble(json, key), key); }

TokenDto::View TokenDto::viewOf(const Json& json) {
  const auto notAToken = [&json] {
    // Bytes that are not valid UTF-8 are replaced in the message; with the default handling dump
    // would throw its own error in place of this one.
    return base::FormatError("Not a token: " + json.dump(-1, ' ', false, Json::error_handler_t::replace));
  };
  if (!json.is_object()) throw notAToken();
  using Field = TokenDtoField;
  const TokenDtoMembers<Field, tokenDtoFieldNames.size()> members(json, tokenDtoFieldNames);
  const Json* layer = members[Field::layer];
  const Json* visibility = members[Field::visibility];
  // Checked ahead of the other fields, so a record without a text layer or visibility is "Not a
  // token" whatever else is wrong with it. The get_ref calls further down rely on this check.
  if (!layer || !layer->is_string() || !visibility || !visibility->is_string()) throw notAToken();
  View view;
  view.id = tokenDtoString(members.present(Field::id), "id");
  view.name = tokenDtoString(members.present(Field::name), "name");
  view.x = tokenDtoDouble(members.present(Field::x), "x");
  view.y = tokenDtoDouble(members.present(Field::y), "y");
  // The number is read first, then held to the size limits, so a missing width is reported as
  // missing, not as out of range.
  view.width = tokenCellsIn(tokenDtoDouble(members.present(Field::width), "width"), "width");
  view.height = tokenCellsIn(tokenDtoDouble(members.present(Field::height), "height"), "height");
  view.rotation = tokenDtoDouble(members.present(Field::rotation), "rotation");
  view.layer = layer->get_ref<const std::string&>();
  view.z = tokenDtoInt(tokenDtoRequired(members.present(Field::z), "z"), "z");
  view.imageAssetId = tokenDtoOptionalString(members.present(Field::imageAssetId), "imageAssetId");
  view.characterId = tokenDtoOptionalString(members.present(Field::characterId), "characterId");
  view.currentHp = tokenDtoOptionalInt(members.present(Field::currentHp), "currentHp");
  view.maxHp = tokenDtoOptionalInt(members.present(Field::maxHp), "maxHp");
  view.ac = tokenDtoOptionalInt(members.present(Field::ac), "ac");
  view.visibility = visibility->get_ref<const std::string&>();
  view.ownerIds = tokenDtoStrings(members.present(Field::ownerIds), "ownerIds");
  view.conditions = tokenDtoList(members.present(Field::conditions), "conditions", conditionFromJson);
  // The fallback is a literal, which lives as long as the program, so the view stays valid without
  // an owner.
  view.hpVisibility =
      tokenDtoOptionalString(members.present(Field::hpVisibility), "hpVisibility").value_or("DESCRIPTIVE");
  view.hpStatus = tokenDtoOptionalString(members.present(Field::hpStatus), "hpStatus");
  view.monsterId = tokenDtoOptionalString(members.present(Field::monsterId), "monsterId");
  // A vision that is null or a text is dropped. An object is read strictly, so an error inside it
  // refuses the whole token. Light and companion follow the same rule.
  if (const Json* vision = tokenDtoObjectOrNone(members[Field::vision])) view.vision = TokenVisionDto::fromJson(*vision);
  if (const Json* light = tokenDtoObjectOrNone(members[Field::light])) view.light = TokenLightDto::fromJson(*light);
  const Json* dead = members[Field::dead];
  // Anything but a JSON true reads as false, so 1 or "true" does not count and raises no error.
  view.dead = dead && dead->is_boolean() && dead->get<bool>();
  if (const Json* companion = tokenDtoObjectOrNone(members[Field::companion])) {
    view.companion = TokenCompanionDto::fromJson(*companion);
  }
  view.formMonsterId = tokenDtoOptionalString(members.present(Field::formMonsterId), "formMonsterId");
  return view;
}

namespace {

// The record with its texts and owner ids copied out of the JSON.
TokenDto tokenDtoOwning(TokenDto::View&& view) {
  // The members must be named in their order of declaration in Fields, as C++ demands of
  // designated initializers.
  TokenDto::Fields fields{.id = std::string(view.id),
                .name = std::string(view.name),
                .x = view.x,
                .y = view.y,
                .width = view.width,
                .height = view.height,
                .rotation = view.rotation,
                .layer = std::string(view.layer),
                .z = view.z,
                .imageAssetId = tokenDtoOwned(view.imageAssetId),
                .characterId = tokenDtoOwned(view.characterId),
                .currentHp = view.currentHp,
                .maxHp = view.maxHp,
                .ac = view.ac,
                .visibility = std::string(view.visibility),
                .ownerIds = {},
                .conditions = std::move(view.conditions),
                .hpVisibility = std::string(view.hpVisibility),
                .hpStatus = tokenDtoOwned(view.hpStatus),
                .monsterId = tokenDtoOwned(view.monsterId),
                .vision = view.vision,
                .light = std::move(view.light),
                .dead = view.dead,
                .companion = std::move(view.companion),
                .formMonsterId = tokenDtoOwned(view.formMonsterId)};
  // The view holds the owner ids as JSON values, so they are converted one by one; tokenDtoStrings
  // has already made sure that each is a string.
  fields.ownerIds.reserve(view.ownerIds.size());
  for (const Json& id : view.ownerIds) fields.ownerIds.push_back(id.get<std::string>());
  return TokenDto(std::move(fields));
}

}  // namespace

// The view lasts only within this expression, and its texts are copied before it ends, so the
// result does not depend on `json`.
TokenDto TokenDto::fromJson(const Json& json) { return tokenDtoOwning(viewOf(json)); }

std::vector<TokenDto::View> TokenDto::viewsIn(const Json* payload) {
  // No payload, or one that is no object, counts as one without tokens.
  if (!payload || !payload->is_object()) return {};
  // "tokens" there but not a list is a broken event, not one of no tokens: read as none, its change would be
  // lost without a word while the event counted as applied.
  const Json* list = base::readOptionalArray(*payload, "tokens");
  if (!list) return {};
  std::vector<View> views;
  views.reserve(list->size());
  std::size_t index = 0;
  for (const Json& element : *list) {
    // The element's name is made only for the error.
    if (!element.is_object()) base::requireObject(element, "\"tokens\"[" + std::to_string(index) + "]");
    // One bad token throws and gives up the whole list; no partial result is returned.
    views.push_back(viewOf(element));
    ++index;
  }
  return views;
}

std::vector<TokenDto> TokenDto::listIn(const Json* payload) {
  // All elements are checked before the first owning record is built, so a bad token stops the
  // work early.
  std::vector<View> views = viewsIn(payload);
  std::vector<TokenDto> tokens;
  tokens.reserve(views.size());
  for (View& view : views) tokens.push_back(tokenDtoOwning(std::move(view)));
  return tokens;
}

Json TokenDto::toJson() const {
  Json conditions = Json::array();
  for (const auto& condition : _fields.conditions) conditions.push_back(condition.toJson());
  // imageAssetId, characterId, currentHp, maxHp and ac are written as null when unset, while the
  // optional fields added below are left out. Both forms read back as unset.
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
  // Written only when true, because an absent key reads as false.
  if (_fields.dead) json["dead"] = true;
  if (_fields.companion) json["companion"] = _fields.companion->toJson();
  if (_fields.formMonsterId) json["formMonsterId"] = *_fields.formMonsterId;
  return json;
}

}  // namespace protocol
