#pragma once
// The light a token carries (a lit torch, a Light cantrip): always a full circle round the token, radii in
// feet. A token without light has bright and dim 0. A light lit from the character's sheet remembers the
// item or spell that gives it.
//
//   TokenLight torch({.bright = 20, .dim = 20, .color = 0xFFFF9329, .animation = LightAnimation::torch});
//   TokenLight doused = torch.withLit(false);
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "base/hash.h"
#include "tabletop_core/vision/light_types.h"

namespace tabletop {

// The item or spell of the character's content that gives a token its light.
class LightSource {
 public:
  LightSource(LightSourceKind kind, std::string id) : _kind(kind), _id(std::move(id)) {}

  LightSourceKind kind() const { return _kind; }
  const std::string& id() const { return _id; }

  // "LightSource(SPELL light)"
  std::string toString() const;

  friend bool operator==(const LightSource&, const LightSource&) = default;

 private:
  LightSourceKind _kind;
  std::string _id;
};

// The fields of a token light, each with the value of a token that carries none.
struct TokenLightSettings {
  double bright = 0;                                  // feet of bright light
  double dim = 0;                                     // feet of dim light beyond `bright`
  std::optional<std::uint32_t> color = std::nullopt;  // ARGB tint; none is untinted
  LightAnimation animation = LightAnimation::none;
  bool lit = true;  // false: doused, no light until relit
  std::optional<LightSource> source = std::nullopt;
};

class TokenLight {
 public:
  TokenLight() : TokenLight(TokenLightSettings{}) {}
  explicit TokenLight(TokenLightSettings settings)
      : _bright(settings.bright),
        _dim(settings.dim),
        _color(settings.color),
        _animation(settings.animation),
        _lit(settings.lit),
        _source(std::move(settings.source)) {}

  double bright() const { return _bright; }
  double dim() const { return _dim; }
  const std::optional<std::uint32_t>& color() const { return _color; }
  LightAnimation animation() const { return _animation; }
  bool lit() const { return _lit; }
  const std::optional<LightSource>& source() const { return _source; }

  // Douses or relights the light; everything else, the source included, is kept.
  TokenLight withLit(bool lit) const;

  // "TokenLight(20.0/20.0, #ff9329, torch, doused, from ITEM torch-1)": the colour, a moving animation,
  // the doused mark and the source each only when there is one.
  std::string toString() const;

  friend bool operator==(const TokenLight&, const TokenLight&) = default;

 private:
  double _bright;
  double _dim;
  std::optional<std::uint32_t> _color;
  LightAnimation _animation;
  bool _lit;
  std::optional<LightSource> _source;
};

std::ostream& operator<<(std::ostream& out, const LightSource& source);
std::ostream& operator<<(std::ostream& out, const TokenLight& light);

}  // namespace tabletop

template <>
struct std::hash<tabletop::LightSource> {
  std::size_t operator()(const tabletop::LightSource& s) const noexcept { return base::hashValues(s.kind(), s.id()); }
};

template <>
struct std::hash<tabletop::TokenLight> {
  std::size_t operator()(const tabletop::TokenLight& l) const noexcept {
    return base::hashValues(l.bright(), l.dim(), l.color(), l.animation(), l.lit(), l.source());
  }
};
