/*
 * Reads a light from JSON, writes it back and formats it for display and logs. Wrong JSON types
 * fail the read, while an unknown animation word becomes `none`. The colour is kept as any text
 * and is only interpreted when `argb` is asked for.
 */
#include "vtt_rules/content_light.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

ContentLight::ContentLight(int bright, int dim, std::optional<std::string> color, ContentLightAnimation animation)
    : _bright(bright), _dim(dim), _color(std::move(color)), _animation(animation) {}

ContentLight ContentLight::fromJson(const Json& object) {
  base::requireObject(object, "A light");
  const int bright = readTruncatedInt(object, "bright");
  const int dim = readTruncatedInt(object, "dim");
  auto color = base::readOptionalString(object, "color");
  const auto animation = contentLightAnimationFromJson(readText(object, "animation"));
  return ContentLight(bright, dim, std::move(color), animation);
}

std::optional<ContentLight> ContentLight::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  // Only a non-object gives none; an object with a field of the wrong type still throws.
  return fromJson(value);
}

Json ContentLight::toJson() const {
  Json json{{"bright", _bright}, {"dim", _dim}};
  // An unset colour and a `none` animation are left out, and reading the result gives them back as
  // defaults.
  if (_color) json["color"] = *_color;
  if (_animation != ContentLightAnimation::none) json["animation"] = std::string(jsonText(_animation));
  return json;
}

std::string ContentLight::radii() const { return std::to_string(_bright) + "/" + std::to_string(_dim) + " ft"; }

std::optional<std::uint32_t> ContentLight::argb() const {
  if (!_color || _color->size() != 7 || (*_color)[0] != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const char c = (*_color)[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Each digit shifts the earlier ones up four bits: "#ff8800" builds 0xFF8800, and the alpha
    // added below makes it 0xFFFF8800.
    rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
  }
  return rgb | 0xFF000000u;
}

std::string ContentLight::toString() const {
  return "ContentLight(" + radii() + ", " + _color.value_or("null") + ", " + std::string(jsonText(_animation)) + ")";
}

}  // namespace rules
