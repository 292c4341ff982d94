#pragma once
// A token as it travels over the realtime session: in TOKEN_CREATE and TOKEN_UPDATE commands, in token events
// and view change sets, and per scene in the snapshot. The records hold the wire form only: enumerations and
// colours stay texts; the token wire adapter turns them into table values.
//
//   const TokenDto token = TokenDto::fromJson(record);  // "Not a token: ..." without layer or visibility
//   const std::vector<TokenDto> tokens = TokenDto::listIn(envelope.payload());
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace protocol {

// One condition marked on a token: its key ("blinded"), a level and a note.
class TokenConditionDto {
 public:
  explicit TokenConditionDto(std::string key, std::optional<std::int64_t> level = std::nullopt,
                             std::optional<std::string> note = std::nullopt);

  base::Json toJson() const;  // {"key", "level", "note"}: level and note only when set

  const std::string& key() const { return _key; }
  const std::optional<std::int64_t>& level() const { return _level; }
  const std::optional<std::string>& note() const { return _note; }

 private:
  std::string _key;
  std::optional<std::int64_t> _level;
  std::optional<std::string> _note;
};

// A token's senses; distances in feet.
class TokenVisionDto {
 public:
  struct Fields {
    bool enabled = false;
    std::optional<double> range = std::nullopt;  // none is no limit
    double darkvision = 0;
    double blindsight = 0;
    double truesight = 0;
    double tremorsense = 0;
    double devilsSight = 0;
  };

  explicit TokenVisionDto(Fields fields) : _fields(fields) {}

  // "enabled" is required; "range" may be absent or null; the five senses read absent or null as 0.
  static TokenVisionDto fromJson(const base::Json& json);
  base::Json toJson() const;  // all seven keys, "range" null when unset

  bool enabled() const { return _fields.enabled; }
  const std::optional<double>& range() const { return _fields.range; }
  double darkvision() const { return _fields.darkvision; }
  double blindsight() const { return _fields.blindsight; }
  double truesight() const { return _fields.truesight; }
  double tremorsense() const { return _fields.tremorsense; }
  double devilsSight() const { return _fields.devilsSight; }

 private:
  Fields _fields;
};

// The item or spell that gives a token its light: kind "ITEM" or "SPELL" and the id.
class LightSourceDto {
 public:
  LightSourceDto(std::string kind, std::string id) : _kind(std::move(kind)), _id(std::move(id)) {}

  base::Json toJson() const;  // {"kind", "id"}

  const std::string& kind() const { return _kind; }
  const std::string& id() const { return _id; }

 private:
  std::string _kind;
  std::string _id;
};

// The light a token carries; radii in feet.
class TokenLightDto {
 public:
  struct Fields {
    double bright = 0;
    double dim = 0;
    std::optional<std::string> color = std::nullopt;  // "#" and six hexadecimal digits
    std::string animation = "NONE";                   // "NONE", "TORCH", "PULSE"
    bool lit = true;
    std::optional<LightSourceDto> source = std::nullopt;
  };

  explicit TokenLightDto(Fields fields) : _fields(std::move(fields)) {}

  // "bright" and "dim" are required; a "source" is kept only when it is an object with text "kind" and "id",
  // and any other "source" is dropped without error.
  static TokenLightDto fromJson(const base::Json& json);
  base::Json toJson() const;  // "color" null when unset, "source" only when set

  double bright() const { return _fields.bright; }
  double dim() const { return _fields.dim; }
  const std::optional<std::string>& color() const { return _fields.color; }
  const std::string& animation() const { return _fields.animation; }
  bool lit() const { return _fields.lit; }
  const std::optional<LightSourceDto>& source() const { return _fields.source; }

 private:
  Fields _fields;
};

// The link of a token to a companion of a character.
class TokenCompanionDto {
 public:
  TokenCompanionDto(std::string characterId, std::string companionId)
      : _characterId(std::move(characterId)), _companionId(std::move(companionId)) {}

  static TokenCompanionDto fromJson(const base::Json& json);  // both ids required
  base::Json toJson() const;                                  // {"characterId", "companionId"}

  const std::string& characterId() const { return _characterId; }
  const std::string& companionId() const { return _companionId; }

 private:
  std::string _characterId;
  std::string _companionId;
};

// A token's "width" or "height" in cells, as every reader of token sizes takes it: a number above 0 and at most
// `maxTokenCells`, else a base::FormatError naming the key and the value. Sizes are multiplied by cell sizes
// and turned and added to positions later, so a size that would overflow there is refused here.
inline constexpr double maxTokenCells = 10000;
double readTokenCells(const base::Json& json, std::string_view key);

class TokenDto {
 public:
  // Every field in wire order. x and y are the centre in world units, width and height cells, rotation
  // degrees.
  struct Fields {
    std::string id = {};
    std::string name = {};
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;
    double rotation = 0;
    std::string layer = "TOKEN";  // "MAP", "TOKEN", "OVERHEAD"
    std::int64_t z = 0;
    std::optional<std::string> imageAssetId = std::nullopt;
    std::optional<std::string> characterId = std::nullopt;
    std::optional<std::int64_t> currentHp = std::nullopt;
    std::optional<std::int64_t> maxHp = std::nullopt;
    std::optional<std::int64_t> ac = std::nullopt;
    std::string visibility = "VISIBLE";  // "VISIBLE", "GM_ONLY"
    std::vector<std::string> ownerIds = {};
    std::vector<TokenConditionDto> conditions = {};
    std::string hpVisibility = "DESCRIPTIVE";  // "EXACT", "DESCRIPTIVE", "HIDDEN"
    // "UNHURT", "WOUNDED", "BLOODIED", "DOWN"; set by the service only.
    std::optional<std::string> hpStatus = std::nullopt;
    std::optional<std::string> monsterId = std::nullopt;
    std::optional<TokenVisionDto> vision = std::nullopt;
    std::optional<TokenLightDto> light = std::nullopt;
    bool dead = false;
    std::optional<TokenCompanionDto> companion = std::nullopt;
    std::optional<std::string> formMonsterId = std::nullopt;
  };

  // A record read in place: every check of `fromJson`, in its order, with its results, but the texts and the
  // owner ids left in the JSON value, which must outlive the view. For readers that turn a record into
  // something else and copy only what they keep.
  struct View {
    std::string_view id = {};
    std::string_view name = {};
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;
    double rotation = 0;
    std::string_view layer = {};
    std::int64_t z = 0;
    std::optional<std::string_view> imageAssetId = std::nullopt;
    std::optional<std::string_view> characterId = std::nullopt;
    std::optional<std::int64_t> currentHp = std::nullopt;
    std::optional<std::int64_t> maxHp = std::nullopt;
    std::optional<std::int64_t> ac = std::nullopt;
    std::string_view visibility = {};
    std::span<const base::Json> ownerIds = {};  // each a JSON text
    std::vector<TokenConditionDto> conditions = {};
    std::string_view hpVisibility = "DESCRIPTIVE";
    std::optional<std::string_view> hpStatus = std::nullopt;
    std::optional<std::string_view> monsterId = std::nullopt;
    std::optional<TokenVisionDto> vision = std::nullopt;
    std::optional<TokenLightDto> light = std::nullopt;
    bool dead = false;
    std::optional<TokenCompanionDto> companion = std::nullopt;
    std::optional<std::string_view> formMonsterId = std::nullopt;
  };

  explicit TokenDto(Fields fields) : _fields(std::move(fields)) {}

  // Fails with the base::FormatError "Not a token: " and the record's text when "layer" or "visibility" is
  // absent or not a text, before anything else is read; any other missing required key or key of another
  // JSON type is a base::TypeError; a width or height out of range is a FormatError (`readTokenCells`). A "vision",
  // "light" or "companion" that is not an object reads as none, and "dead" is true only for the JSON literal true.
  static TokenDto fromJson(const base::Json& json);
  // The token records under "tokens" of a payload, in order; none for no payload or no list there. Every
  // element must be an object (base::TypeError).
  static std::vector<TokenDto> listIn(const base::Json* payload);
  // `fromJson` and `listIn` read in place, with the same errors.
  static View viewOf(const base::Json& json);
  static std::vector<View> viewsIn(const base::Json* payload);

  // The keys in wire order: id to ownerIds, conditions and hpVisibility always (null for an unset optional),
  // then hpStatus, monsterId, vision, light, dead (only when true), companion and formMonsterId only when set.
  // Throws base::ArgumentError for a number that is not finite.
  base::Json toJson() const;

  const std::string& id() const { return _fields.id; }
  const std::string& name() const { return _fields.name; }
  double x() const { return _fields.x; }
  double y() const { return _fields.y; }
  double width() const { return _fields.width; }
  double height() const { return _fields.height; }
  double rotation() const { return _fields.rotation; }
  const std::string& layer() const { return _fields.layer; }
  std::int64_t z() const { return _fields.z; }
  const std::optional<std::string>& imageAssetId() const { return _fields.imageAssetId; }
  const std::optional<std::string>& characterId() const { return _fields.characterId; }
  const std::optional<std::int64_t>& currentHp() const { return _fields.currentHp; }
  const std::optional<std::int64_t>& maxHp() const { return _fields.maxHp; }
  const std::optional<std::int64_t>& ac() const { return _fields.ac; }
  const std::string& visibility() const { return _fields.visibility; }
  const std::vector<std::string>& ownerIds() const { return _fields.ownerIds; }
  const std::vector<TokenConditionDto>& conditions() const { return _fields.conditions; }
  const std::string& hpVisibility() const { return _fields.hpVisibility; }
  const std::optional<std::string>& hpStatus() const { return _fields.hpStatus; }
  const std::optional<std::string>& monsterId() const { return _fields.monsterId; }
  const std::optional<TokenVisionDto>& vision() const { return _fields.vision; }
  const std::optional<TokenLightDto>& light() const { return _fields.light; }
  bool dead() const { return _fields.dead; }
  const std::optional<TokenCompanionDto>& companion() const { return _fields.companion; }
  const std::optional<std::string>& formMonsterId() const { return _fields.formMonsterId; }

  // The fields, moved out of a record read only to be turned into something else.
  Fields release() && { return std::move(_fields); }

 private:
  Fields _fields;
};

}  // namespace protocol
