#pragma once
// The light an item or a spell sheds: bright and dim radii in feet, an optional "#rrggbb" colour and an
// animation.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "vtt_rules/enum_words.h"

namespace rules {

enum class ContentLightAnimation { none, torch, pulse };

inline constexpr EnumWords<ContentLightAnimation, 3> kContentLightAnimationWords{{
    {ContentLightAnimation::none, "none", "NONE", ""},
    {ContentLightAnimation::torch, "torch", "TORCH", ""},  // a flicker
    {ContentLightAnimation::pulse, "pulse", "PULSE", ""},
}};
static_assert(inDeclarationOrder(kContentLightAnimationWords));
constexpr const auto& wordsOf(ContentLightAnimation) { return kContentLightAnimationWords; }

// Lenient: anything but a stored word is `none`.
inline ContentLightAnimation contentLightAnimationFromJson(std::string_view text) {
  return findWord<ContentLightAnimation>(text).value_or(ContentLightAnimation::none);
}

class ContentLight {
 public:
  ContentLight(int bright, int dim, std::optional<std::string> color = std::nullopt,
               ContentLightAnimation animation = ContentLightAnimation::none);
  // "bright", "dim" (default 0), "color", "animation" (lenient).
  static ContentLight fromJson(const base::Json& object);
  // `fromJson` for an object; none for any other JSON value.
  static std::optional<ContentLight> tryParse(const base::Json& value);
  // {"bright", "dim"}, then "color" when set and "animation" when not `none`.
  base::Json toJson() const;

  int bright() const { return _bright; }
  int dim() const { return _dim; }
  const std::optional<std::string>& color() const { return _color; }
  ContentLightAnimation animation() const { return _animation; }

  // "20/40 ft".
  std::string radii() const;
  // The colour as 0xAARRGGBB with full alpha, when it is exactly "#" and six hexadecimal digits.
  std::optional<std::uint32_t> argb() const;
  // For logs: "ContentLight(20/40 ft, #ff8800, TORCH)".
  std::string toString() const;

  friend bool operator==(const ContentLight&, const ContentLight&) = default;

 private:
  int _bright;
  int _dim;
  std::optional<std::string> _color;
  ContentLightAnimation _animation;
};

}  // namespace rules
