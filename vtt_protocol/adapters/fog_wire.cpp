/*
 * Converts fog regions, snapshot entries and edits between wire records and table types. Inbound,
 * `toModel` and `edit` both read their region lists through `regionsOf` and `toRegion`; outbound,
 * `command` writes each region through `toDto`. Two visitors convert the shapes, one per
 * direction.
 */
#include "vtt_protocol/adapters/fog_wire.h"

#include <variant>
#include <vector>

#include "base/errors.h"
#include "base/id_list.h"
#include "base/json_read.h"
#include "vtt_protocol/adapters/flat_points.h"

namespace protocol {

namespace {

using tabletop::FogRegion;

// `payload` may be null, as `edit` hands over the envelope's payload unchecked. One region that
// the table refuses throws out of the loop, so the caller gets no regions rather than some of
// them.
std::vector<FogRegion> regionsOf(const base::Json* payload) {
  std::vector<FogRegion> regions;
  for (const FogRegionDto& record : FogRegionDto::listIn(payload)) regions.push_back(FogWire::toRegion(record));
  return regions;
}

// std::visit must be able to call this for every kind of wire shape and get one result type, so
// each overload returns the common `FogShape`.
struct ShapeOf {
  tabletop::FogShape operator()(const FogCircleDto& circle) const {
    return tabletop::FogCircle({circle.x(), circle.y()}, circle.radius());
  }
  tabletop::FogShape operator()(const FogRectDto& rect) const {
    return tabletop::FogRect(tabletop::WorldRect::fromLTRB(rect.left(), rect.top(), rect.right(), rect.bottom()));
  }
  tabletop::FogShape operator()(const FogStrokeDto& stroke) const {
    return tabletop::FogStroke(pairedPoints(stroke.points()), stroke.radius());
  }
};

// The way back, under the same rule: one overload for each table shape, all returning
// `FogShapeDto`.
struct RecordOf {
  FogShapeDto operator()(const tabletop::FogCircle& circle) const {
    return FogCircleDto(circle.center().x(), circle.center().y(), circle.radius());
  }
  FogShapeDto operator()(const tabletop::FogRect& rect) const {
    const tabletop::WorldRect& r = rect.rect();
    return FogRectDto(r.left(), r.top(), r.right(), r.bottom());
  }
  FogShapeDto operator()(const tabletop::FogStroke& stroke) const {
    // The record takes the radius first, while the table's stroke takes its points first.
    return FogStrokeDto(stroke.radius(), flattenedPoints(stroke.points()));
  }
};

}  // namespace

FogRegion FogWire::toRegion(const FogRegionDto& record) {
  // Only the exact text "HIDE" hides. The original text is not kept, so a region read with "SHADE"
  // is written back by `toDto` as "REVEAL".
  const auto operation = record.operation() == "HIDE" ? tabletop::FogOperation::hide : tabletop::FogOperation::reveal;
  return FogRegion(record.id(), operation, std::visit(ShapeOf{}, record.shape().kind()));
}

FogRegionDto FogWire::toDto(const FogRegion& region) {
  return FogRegionDto(region.id(), region.operation() == tabletop::FogOperation::hide ? "HIDE" : "REVEAL",
                      std::visit(RecordOf{}, region.shape().kind()));
}

tabletop::FogModel FogWire::toModel(const base::Json& entry) {
  base::requireObject(entry, "fog");
  const bool enabled = base::readOptionalBool(entry, "enabled").value_or(false);
  // A repeated region id keeps its first region, as a fog add does, so one bad entry cannot fail a snapshot.
  return tabletop::FogModel(enabled, base::firstOfEachId(regionsOf(&entry)));
}

// The edit's class picks the command, one cast after another. A class without a branch here ends
// at the throw, so a new kind of edit needs its own branch.
WireCommand FogWire::command(const tabletop::FogEdit& edit) {
  if (const auto* add = dynamic_cast<const tabletop::FogAdd*>(&edit)) {
    base::Json regions = base::Json::array();
    for (const FogRegion& region : add->regions()) regions.push_back(toDto(region).toJson());
    return {"FOG_ADD", base::Json{{"regions", std::move(regions)}}};
  }
  if (const auto* remove = dynamic_cast<const tabletop::FogRemove*>(&edit)) {
    return {"FOG_REMOVE", base::Json{{"ids", remove->ids()}}};
  }
  if (dynamic_cast<const tabletop::FogClear*>(&edit)) return {"FOG_CLEAR", base::Json::object()};
  if (const auto* enable = dynamic_cast<const tabletop::FogEnable*>(&edit)) {
    return {"FOG_ENABLE", base::Json{{"enabled", enable->enabled()}}};
  }
  throw base::ArgumentError("edit", "is not a fog edit", edit.toString());
}

// Only builds the edit; the caller applies it to its own model. Each branch that reads the payload
// has to cope with a null one.
FogWire::EditPtr FogWire::edit(const Envelope& envelope) {
  if (!envelope.type()) return nullptr;
  const std::string& type = *envelope.type();
  const base::Json* payload = envelope.payload();
  if (type == "FOG_ADDED") return std::make_shared<const tabletop::FogAdd>(regionsOf(payload));
  if (type == "FOG_REMOVED") {
    return std::make_shared<const tabletop::FogRemove>(payload ? base::readStrings(*payload, "ids")
                                                               : std::vector<std::string>());
  }
  if (type == "FOG_CLEARED") return std::make_shared<const tabletop::FogClear>();
  if (type == "FOG_ENABLED") {
    // Without a payload the && stops before the dereference and gives false.
    const bool enabled = payload && base::readOptionalBool(*payload, "enabled").value_or(false);
    return std::make_shared<const tabletop::FogEnable>(enabled);
  }
  return nullptr;
}

}  // namespace protocol
