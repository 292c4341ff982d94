/*
 * Converts fog regions and their shapes between JSON and typed records. Reading works from the
 * outside in: FogRegionDto checks "operation", reads "id" and hands the "shape" object to
 * FogShapeDto, which picks the record type by "kind". Writing takes the same path down, with the
 * shape held in the variant choosing its own writer.
 */
#include "vtt_protocol/fog_region_dto.h"

#include "base/errors.h"
#include "base/json_list.h"
#include "base/json_read.h"
#include "vtt_protocol/number_list.h"

namespace protocol {

base::Json FogCircleDto::toJson() const {
  return base::Json{{"kind", "CIRCLE"},
                    {"x", base::jsonNumber(_x, "x")},
                    {"y", base::jsonNumber(_y, "y")},
                    {"radius", base::jsonNumber(_radius, "radius")}};
}

base::Json FogRectDto::toJson() const {
  return base::Json{{"kind", "RECT"},
                    {"left", base::jsonNumber(_left, "left")},
                    {"top", base::jsonNumber(_top, "top")},
                    {"right", base::jsonNumber(_right, "right")},
                    {"bottom", base::jsonNumber(_bottom, "bottom")}};
}

base::Json FogStrokeDto::toJson() const {
  return base::Json{
      {"kind", "STROKE"}, {"radius", base::jsonNumber(_radius, "radius")}, {"points", numberList(_points, "points")}};
}

FogShapeDto FogShapeDto::fromJson(const base::Json& json) {
  const base::Json* kind = json.is_object() && json.contains("kind") ? &json["kind"] : nullptr;
  // A value that is no object, or whose "kind" is absent or not a text, becomes an empty text
  // here. That matches no branch below, so it ends in the same FormatError as an unknown kind.
  const std::string text = kind && kind->is_string() ? kind->get<std::string>() : std::string();
  if (text == "CIRCLE") {
    // Each key but the last gets its own statement because C++ does not fix the order in which
    // constructor arguments are evaluated. With both "x" and "radius" bad, the error is therefore
    // about "x".
    const double x = base::readDouble(json, "x");
    const double y = base::readDouble(json, "y");
    return FogCircleDto(x, y, base::readDouble(json, "radius"));
  }
  if (text == "RECT") {
    const double left = base::readDouble(json, "left");
    const double top = base::readDouble(json, "top");
    const double right = base::readDouble(json, "right");
    return FogRectDto(left, top, right, base::readDouble(json, "bottom"));
  }
  if (text == "STROKE") {
    const double radius = base::readDouble(json, "radius");
    return FogStrokeDto(radius, base::readRequiredList(json, "points", base::asDouble));
  }
  throw base::FormatError("Not a fog shape: " + base::jsonPreview(json));
}

base::Json FogShapeDto::toJson() const {
  // The lambda is compiled for each type in Kind, so a new shape needs a toJson() of its own here
  // and a matching "kind" branch in fromJson.
  return std::visit([](const auto& shape) { return shape.toJson(); }, _kind);
}

FogRegionDto FogRegionDto::fromJson(const base::Json& json) {
  const auto operation = json.is_object() ? json.find("operation") : json.end();
  // The object test comes first and short-circuits, so the iterator is compared and followed only
  // when it came from find on an object.
  if (!json.is_object() || operation == json.end() || !operation->is_string()) {
    throw base::FormatError("Not a region: " + base::jsonPreview(json));
  }
  // Read before the shape, so a record with a bad "id" and a bad "shape" fails on "id".
  auto id = base::readString(json, "id");
  return FogRegionDto(std::move(id), operation->get<std::string>(),
                      FogShapeDto::fromJson(base::readObject(json, "shape")));
}

std::vector<FogRegionDto> FogRegionDto::listIn(const base::Json* payload) {
  if (!payload) return {};
  return base::readRecords(*payload, "regions", fromJson);
}

base::Json FogRegionDto::toJson() const {
  return base::Json{{"id", _id}, {"operation", _operation}, {"shape", _shape.toJson()}};
}

}  // namespace protocol
