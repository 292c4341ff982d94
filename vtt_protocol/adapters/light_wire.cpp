/*
 * Converts placed lights and their edits between wire records and table types, and holds the
 * colour and animation conversions they use. `command` goes through `lightRecords` to `toDto`, and
 * `edit` through `lightsOf` to `toModel`. Unreadable colour or animation text falls back to none,
 * while bad numbers are left for the light's constructor to refuse.
 */
#include "vtt_protocol/adapters/light_wire.h"

#include <charconv>

#include "base/errors.h"
#include "base/json_read.h"

namespace protocol {

namespace {

using tabletop::PlacedLight;

// Starts from an explicit array so that an edit without lights sends [] and not null.
base::Json lightRecords(const std::vector<PlacedLight>& lights) {
  base::Json list = base::Json::array();
  for (const PlacedLight& light : lights) list.push_back(LightWire::toDto(light).toJson());
  return list;
}

// One light that `toModel` refuses throws out of the loop, so none of the event's lights are
// returned.
std::vector<PlacedLight> lightsOf(const base::Json* payload) {
  std::vector<PlacedLight> lights;
  for (const LightDto& record : LightDto::listIn(payload)) lights.push_back(LightWire::toModel(record));
  return lights;
}

// Plain ranges do not depend on the locale and accept a negative char, for which std::isxdigit is
// undefined.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// The designated initializers must stay in the order in which the options declare their fields, or
// this does not compile.
PlacedLight LightWire::toModel(const LightDto& record) {
  return PlacedLight(record.id(), {record.x(), record.y()}, record.bright(), record.dim(),
                     {.angle = record.angle(),
                      .rotation = record.rotation(),
                      .enabled = record.enabled(),
                      .color = colorFrom(record.color()),
                      .animation = animationFrom(record.animation()),
                      .darkness = record.darkness()});
}

// Arguments go by position and the six from x to rotation are all numbers, so a swapped pair would
// still compile.
LightDto LightWire::toDto(const PlacedLight& light) {
  return LightDto(light.id(), light.position().x(), light.position().y(), light.bright(), light.dim(), light.angle(),
                  light.rotation(), light.enabled(), colorTo(light.color()), animationTo(light.animation()),
                  light.darkness());
}

// Add and update both send whole lights, not just the changed fields; a remove sends ids only.
WireCommand LightWire::command(const tabletop::LightEdit& edit) {
  if (const auto* add = dynamic_cast<const tabletop::LightAdd*>(&edit)) {
    return {"LIGHT_ADD", base::Json{{"lights", lightRecords(add->records())}}};
  }
  if (const auto* update = dynamic_cast<const tabletop::LightUpdate*>(&edit)) {
    return {"LIGHT_UPDATE", base::Json{{"lights", lightRecords(update->records())}}};
  }
  if (const auto* remove = dynamic_cast<const tabletop::LightRemove*>(&edit)) {
    return {"LIGHT_REMOVE", base::Json{{"ids", remove->ids()}}};
  }
  throw base::ArgumentError("edit", "is not a light add, update or remove", edit.toString());
}

LightWire::EditPtr LightWire::edit(const Envelope& envelope) {
  if (!envelope.type()) return nullptr;
  const std::string& type = *envelope.type();
  const base::Json* payload = envelope.payload();
  if (type == "LIGHTS_ADDED") return std::make_shared<const tabletop::LightAdd>(lightsOf(payload));
  if (type == "LIGHTS_UPDATED") return std::make_shared<const tabletop::LightUpdate>(lightsOf(payload));
  if (type == "LIGHTS_REMOVED") {
    return std::make_shared<const tabletop::LightRemove>(payload ? base::readStrings(*payload, "ids")
                                                                 : std::vector<std::string>());
  }
  return nullptr;
}

std::optional<std::uint32_t> LightWire::colorFrom(const std::optional<std::string_view>& text) {
  // The size is tested before the first character, so an empty text is not indexed.
  if (!text || text->size() != 7 || (*text)[0] != '#') return std::nullopt;
  const std::string_view digits = text->substr(1);
  // std::from_chars stops at the first character it cannot use and keeps the value so far: without
  // this loop "#ff93zz" would read as 0xFF93.
  for (char c : digits) {
    if (!isHexDigit(c)) return std::nullopt;
  }
  std::uint32_t rgb = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), rgb, 16);
  // For "#ff9329" the digits give 0xFF9329, and setting the top byte makes it 0xFFFF9329.
  return rgb | 0xFF000000u;
}

std::optional<std::string> LightWire::colorTo(const std::optional<std::uint32_t>& color) {
  if (!color) return std::nullopt;
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text = "#";
  // Takes four bits at a time from bit 23 down: 0x80FF9329 gives F, F, 9, 3, 2, 9. `shift` must be
  // signed, as the loop ends when it reaches -4.
  for (int shift = 20; shift >= 0; shift -= 4) text += hex[(*color >> shift) & 0xF];
  return text;
}

tabletop::LightAnimation LightWire::animationFrom(const std::optional<std::string_view>& text) {
  if (!text) return tabletop::LightAnimation::none;
  // The unknown text is lost here: "FLICKER" read and written again becomes "NONE".
  return fromWire(lightAnimationNames, *text).value_or(tabletop::LightAnimation::none);
}

std::string LightWire::animationTo(tabletop::LightAnimation animation) {
  return std::string(wireText(lightAnimationNames, animation));
}

}  // namespace protocol
