#pragma once
// Placed lights between the table (`PlacedLight` and its edits) and the realtime session: records, the
// LIGHT_ADD, LIGHT_UPDATE and LIGHT_REMOVE commands and the LIGHTS_ADDED, LIGHTS_UPDATED and LIGHTS_REMOVED
// events. It also owns the light colour and animation texts that every light on the wire uses (placed
// lights, token lights, the lights of content entries). Stateless.
//
//   send(LightWire::command(LightAdd({light})));
//   std::optional<std::uint32_t> tint = LightWire::colorFrom("#ff9329");   // 0xFFFF9329
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tabletop_core/vision/light_edit.h"
#include "tabletop_core/vision/placed_light.h"
#include "vtt_protocol/envelope.h"
#include "vtt_protocol/light_dto.h"
#include "vtt_protocol/wire_enum.h"

namespace protocol {

inline constexpr std::array<WireName<tabletop::LightAnimation>, 3> lightAnimationNames{{
    {tabletop::LightAnimation::none, "NONE", "none"},
    {tabletop::LightAnimation::torch, "TORCH", "torch"},
    {tabletop::LightAnimation::pulse, "PULSE", "pulse"},
}};

class LightWire final {
 public:
  LightWire() = delete;

  using EditPtr = std::shared_ptr<const tabletop::LightEdit>;

  // A malformed colour reads as none and an unknown animation as none. Throws the light constructor's
  // base::ArgumentError for negative radii, a cone width outside (0, 360] or a value that is not finite.
  static tabletop::PlacedLight toModel(const LightDto& record);
  static LightDto toDto(const tabletop::PlacedLight& light);

  // LIGHT_ADD {"lights"}, LIGHT_UPDATE {"lights"} or LIGHT_REMOVE {"ids"}; never split. Throws
  // base::ArgumentError for a number that is not finite.
  static WireCommand command(const tabletop::LightEdit& edit);
  // The edit of a LIGHTS_ADDED, LIGHTS_UPDATED or LIGHTS_REMOVED event (no payload or no list: an edit of
  // nothing); null for every other type. Throws the record readers' errors and those of `toModel`.
  static EditPtr edit(const Envelope& envelope);

  // "#" and exactly six hexadecimal digits of either case give that colour, opaque; anything else none.
  static std::optional<std::uint32_t> colorFrom(const std::optional<std::string_view>& text);
  // "#" and the low 24 bits in six upper-case digits; the alpha is dropped.
  static std::optional<std::string> colorTo(const std::optional<std::uint32_t>& color);
  // "NONE", "TORCH", "PULSE" (exact case); any other text and none give none.
  static tabletop::LightAnimation animationFrom(const std::optional<std::string_view>& text);
  static std::string animationTo(tabletop::LightAnimation animation);
};

}  // namespace protocol
