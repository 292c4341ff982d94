#pragma once
// A fog region and its shape as the realtime session carries them, in "regions" lists of fog commands,
// events and the snapshot's fog entries. A shape is told apart by "kind": "CIRCLE", "RECT" or "STROKE";
// the stroke's points stay one flat list x0, y0, x1, y1, ...
#include <string>
#include <variant>
#include <vector>

#include "base/json.h"

namespace protocol {

class FogCircleDto {
 public:
  FogCircleDto(double x, double y, double radius) : _x(x), _y(y), _radius(radius) {}

  // {"kind": "CIRCLE", "x", "y", "radius"}
  base::Json toJson() const;

  // The centre, in world units.
  double x() const { return _x; }
  double y() const { return _y; }
  double radius() const { return _radius; }

 private:
  double _x;
  double _y;
  double _radius;
};

class FogRectDto {
 public:
  FogRectDto(double left, double top, double right, double bottom)
      : _left(left), _top(top), _right(right), _bottom(bottom) {}

  // {"kind": "RECT", "left", "top", "right", "bottom"}
  base::Json toJson() const;

  double left() const { return _left; }
  double top() const { return _top; }
  double right() const { return _right; }
  double bottom() const { return _bottom; }

 private:
  double _left;
  double _top;
  double _right;
  double _bottom;
};

class FogStrokeDto {
 public:
  FogStrokeDto(double radius, std::vector<double> points) : _radius(radius), _points(std::move(points)) {}

  // {"kind": "STROKE", "radius", "points"}, the points as given.
  base::Json toJson() const;

  // The brush radius.
  double radius() const { return _radius; }
  // x and y alternating along the stroke.
  const std::vector<double>& points() const { return _points; }

 private:
  double _radius;
  std::vector<double> _points;
};

// One of the three shape records.
class FogShapeDto {
 public:
  using Kind = std::variant<FogCircleDto, FogRectDto, FogStrokeDto>;

  // Implicit, so that a region can be built from any kind.
  FogShapeDto(FogCircleDto circle) : _kind(std::move(circle)) {}
  FogShapeDto(FogRectDto rect) : _kind(std::move(rect)) {}
  FogShapeDto(FogStrokeDto stroke) : _kind(std::move(stroke)) {}

  // Picks the record by "kind" (exact case, "CIRCLE", "RECT", "STROKE"), then reads its keys in order; any
  // other kind, an absent or non-text one included, is a FormatError "Not a fog shape: " with the object.
  static FogShapeDto fromJson(const base::Json& json);
  // The kind's own writer; a number that is not finite is an ArgumentError.
  base::Json toJson() const;

  const Kind& kind() const { return _kind; }
  // The shape as one record, or null when it is another.
  template <class T>
  const T* as() const {
    return std::get_if<T>(&_kind);
  }

 private:
  Kind _kind;
};

class FogRegionDto {
 public:
  FogRegionDto(std::string id, std::string operation, FogShapeDto shape)
      : _id(std::move(id)), _operation(std::move(operation)), _shape(std::move(shape)) {}

  // "operation" first: absent or not a text is a FormatError "Not a region: " with the record; then "id",
  // then "shape", which must be an object (TypeError), read by FogShapeDto.
  static FogRegionDto fromJson(const base::Json& json);
  // The records of the payload's "regions" list in order; none for no payload or no list.
  static std::vector<FogRegionDto> listIn(const base::Json* payload);
  // {"id", "operation", "shape"}
  base::Json toJson() const;

  const std::string& id() const { return _id; }
  // "REVEAL", "HIDE" or any other text a peer sent.
  const std::string& operation() const { return _operation; }
  const FogShapeDto& shape() const { return _shape; }

 private:
  std::string _id;
  std::string _operation;
  FogShapeDto _shape;
};

}  // namespace protocol
