#pragma once
// One token on a scene: a character, monster, companion or prop. Every value has passed the same checks
// (finite position, finite size above 0, a token layer), whether it was built or copied; the rotation is
// kept in [0, 360).
//
//   TokenModel goblin("t1", "Goblin", {350, 210}, {.rotation = -90, .monsterId = "goblin"});  // rotation 270
//   TokenModel hurt = goblin.copyWith({.currentHp = 3});
//   TokenModel unknown = hurt.copyWith({.currentHp = std::nullopt});  // an explicit none clears
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "base/nullable_change.h"
#include "base/shared.h"
#include "tabletop_core/scene_layer.h"
#include "tabletop_core/token_types.h"
#include "tabletop_core/vision/token_light.h"
#include "tabletop_core/vision/token_vision.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

// The constructor's named fields, each with its default.
struct TokenFields {
  double width = 1;     // cells before rotation; finite and > 0
  double height = 1;    // cells before rotation; finite and > 0
  double rotation = 0;  // degrees clockwise, 0 = top edge up; finite
  SceneLayer layer = SceneLayer::token;
  std::int64_t z = 0;  // stacking order; higher is drawn above
  std::optional<std::string> imageAssetId = std::nullopt;
  std::optional<std::string> characterId = std::nullopt;
  std::optional<std::int64_t> currentHp = std::nullopt;
  std::optional<std::int64_t> maxHp = std::nullopt;
  std::optional<std::int64_t> ac = std::nullopt;
  TokenVisibility visibility = TokenVisibility::visible;
  std::vector<std::string> ownerIds = {};  // user ids that control the token; repeats are dropped
  std::vector<TokenCondition> conditions = {};
  HpVisibility hpVisibility = HpVisibility::descriptive;
  std::optional<HpStatus> hpStatus = std::nullopt;
  std::optional<std::string> monsterId = std::nullopt;
  TokenVision vision = {};  // senses off
  TokenLight light = {};    // no light
  bool dead = false;
  std::optional<TokenCompanion> companion = std::nullopt;
  std::optional<std::string> formMonsterId = std::nullopt;  // the wild-shape form of the linked character
};

// The arguments of copyWith. A left-out field is kept; for the nullable fields an explicit none clears.
// The id, hpStatus, companion and formMonsterId are never changed by a copy.
struct TokenChanges {
  std::optional<std::string> name = std::nullopt;
  std::optional<WorldPoint> position = std::nullopt;
  std::optional<double> width = std::nullopt;
  std::optional<double> height = std::nullopt;
  std::optional<double> rotation = std::nullopt;
  std::optional<SceneLayer> layer = std::nullopt;
  std::optional<std::int64_t> z = std::nullopt;
  base::NullableChange<std::string> imageAssetId = {};
  base::NullableChange<std::string> characterId = {};
  base::NullableChange<std::int64_t> currentHp = {};
  base::NullableChange<std::int64_t> maxHp = {};
  base::NullableChange<std::int64_t> ac = {};
  std::optional<TokenVisibility> visibility = std::nullopt;
  std::optional<std::vector<std::string>> ownerIds = std::nullopt;
  std::optional<std::vector<TokenCondition>> conditions = std::nullopt;
  std::optional<HpVisibility> hpVisibility = std::nullopt;
  base::NullableChange<std::string> monsterId = {};
  std::optional<TokenVision> vision = std::nullopt;
  std::optional<TokenLight> light = std::nullopt;
  std::optional<bool> dead = std::nullopt;
};

class TokenModel {
 public:
  // Throws base::ArgumentError with the value on the first failing check, in this order: "position"
  // "must be finite", "rotation" "must be finite", "width" and "height" "must be finite and > 0",
  // "layer" "cannot hold tokens".
  TokenModel(std::string id, std::string name, WorldPoint position, TokenFields fields = {});
  // The token of `position` and `fields` but with the id, name, image, character, monster, form, companion,
  // owners, conditions and light of `textOf`, in the storage `textOf` holds them in; those fields of `fields`
  // are not read. The constructor's checks. For readers that found a record's texts unchanged from those of
  // the token it replaces: the new token copies and frees no strings and compares to the old one quickly.
  static TokenModel withTextOf(const TokenModel& textOf, WorldPoint position, const TokenFields& fields);

  const std::string& id() const { return _text->id; }
  const std::string& name() const { return _text->name; }
  WorldPoint position() const { return _position; }
  double width() const { return _width; }
  double height() const { return _height; }
  double rotation() const { return _rotation; }
  SceneLayer layer() const { return _layer; }
  std::int64_t z() const { return _z; }
  const std::optional<std::string>& imageAssetId() const { return _text->imageAssetId; }
  const std::optional<std::string>& characterId() const { return _text->characterId; }
  const std::optional<std::int64_t>& currentHp() const { return _currentHp; }
  const std::optional<std::int64_t>& maxHp() const { return _maxHp; }
  const std::optional<std::int64_t>& ac() const { return _ac; }
  TokenVisibility visibility() const { return _visibility; }
  // In the order first given, each once; compared as a set.
  const std::vector<std::string>& ownerIds() const { return _text->ownerIds; }
  const std::vector<TokenCondition>& conditions() const { return _text->conditions; }
  HpVisibility hpVisibility() const { return _hpVisibility; }
  const std::optional<HpStatus>& hpStatus() const { return _hpStatus; }
  const std::optional<std::string>& monsterId() const { return _text->monsterId; }
  const TokenVision& vision() const { return _vision; }
  const TokenLight& light() const { return _text->light; }
  bool dead() const { return _dead; }
  const std::optional<TokenCompanion>& companion() const { return _text->companion; }
  const std::optional<std::string>& formMonsterId() const { return _text->formMonsterId; }

  // A new token through the same checks, with the same id.
  TokenModel copyWith(const TokenChanges& changes) const;

  // One of the conditions has exactly this key.
  bool has(std::string_view key) const;
  // A monster token handed to a player: a user is given, the token runs a monster, stands for no
  // character or companion, and the user is among its owners.
  bool isGivenTo(std::optional<std::string_view> userId) const;

  // "TokenModel(t1, "Goblin", WorldPoint(350.0, 210.0), 1.0x1.0, 270.0°, token, z: 0)"
  std::string toString() const;

  friend bool operator==(const TokenModel& a, const TokenModel& b);

 private:
  // Everything that owns heap memory, shared between copies: a token moved, turned or hurt copies and
  // frees no strings, which is most of what a busy table does to its tokens.
  struct Text {
    std::string id;
    std::string name;
    std::optional<std::string> imageAssetId;
    std::optional<std::string> characterId;
    std::optional<std::string> monsterId;
    std::optional<std::string> formMonsterId;
    std::optional<TokenCompanion> companion;
    std::vector<std::string> ownerIds;
    std::vector<TokenCondition> conditions;
    TokenLight light;
  };
  static bool sameText(const Text& a, const Text& b);

  void normalizeAndCheck();

  base::Shared<Text> _text;
  WorldPoint _position;
  double _width;
  double _height;
  double _rotation;
  SceneLayer _layer;
  std::int64_t _z;
  std::optional<std::int64_t> _currentHp;
  std::optional<std::int64_t> _maxHp;
  std::optional<std::int64_t> _ac;
  TokenVisibility _visibility;
  HpVisibility _hpVisibility;
  std::optional<HpStatus> _hpStatus;
  TokenVision _vision;
  bool _dead;
};

std::ostream& operator<<(std::ostream& out, const TokenModel& token);

}  // namespace tabletop

template <>
struct std::hash<tabletop::TokenModel> {
  std::size_t operator()(const tabletop::TokenModel& token) const noexcept;
};
