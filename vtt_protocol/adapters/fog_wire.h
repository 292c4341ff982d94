#pragma once
// The fog of war between the table (`FogModel`, `FogRegion` and the fog edits) and the realtime session:
// region records, a scene's snapshot fog entry, the FOG_ADD, FOG_REMOVE, FOG_CLEAR and FOG_ENABLE commands
// and the FOG_ADDED, FOG_REMOVED, FOG_CLEARED and FOG_ENABLED events. Stateless.
//
//   tabletop::FogModel fog = FogWire::toModel(snapshot["fog"][sceneId]);
//   if (auto edit = FogWire::edit(event)) fog = edit->applyTo(fog);
#include <memory>

#include "base/json.h"
#include "tabletop_core/fog_edit.h"
#include "tabletop_core/fog_model.h"
#include "vtt_protocol/envelope.h"
#include "vtt_protocol/fog_region_dto.h"

namespace protocol {

class FogWire final {
 public:
  FogWire() = delete;

  using EditPtr = std::shared_ptr<const tabletop::FogEdit>;

  // "HIDE" hides, any other operation reveals. Throws the shape constructors' base::ArgumentError (an empty
  // or inverted rectangle, a radius that is not above 0, a stroke without points).
  static tabletop::FogRegion toRegion(const FogRegionDto& record);
  static FogRegionDto toDto(const tabletop::FogRegion& region);
  // A scene's fog entry {"enabled", "regions"}: "enabled" absent or null is off, "regions" absent is none.
  // Throws a base::TypeError for an entry that is not an object, the record readers' errors, and the
  // model's base::ArgumentError for two regions with one id.
  static tabletop::FogModel toModel(const base::Json& entry);

  // FOG_ADD {"regions"}, FOG_REMOVE {"ids"}, FOG_CLEAR {} or FOG_ENABLE {"enabled"}. Throws
  // base::ArgumentError for a number that is not finite.
  static WireCommand command(const tabletop::FogEdit& edit);
  // The edit of a FOG_ADDED, FOG_REMOVED, FOG_CLEARED or FOG_ENABLED event (no payload or no list: an edit
  // of nothing, FOG_ENABLED without "enabled" switches fog off); null for every other type.
  static EditPtr edit(const Envelope& envelope);
};

}  // namespace protocol
