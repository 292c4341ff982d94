#pragma once
// A drawing or spell-area template as the realtime session carries it. On the wire the colour, width, fill
// and area width sit in a "style" object; the record keeps them as its own fields. The kind, colour and
// visibility stay wire texts; DrawingWire converts them.
//
//   {"id", "kind", "points": [x0, y0, ...], "style": {"color", "width", "fill"?, "areaWidth"?},
//    "visibility"?, "text"?, "authorId"?}
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace protocol {

class DrawingDto {
 public:
  DrawingDto(std::string id, std::string kind, std::vector<double> points, std::string color, double width,
             std::optional<std::string> authorId = std::nullopt, std::optional<std::string> visibility = std::nullopt,
             bool fill = false, std::optional<double> areaWidth = std::nullopt,
             std::optional<std::string> text = std::nullopt);

  // "kind" first: absent or not a text is a FormatError "Not a drawing: " with the record. Then "style"
  // (an object), "id", "points", the style's "color" and "width", "authorId", "visibility", the style's
  // "fill", "text" and the style's "areaWidth"; a TypeError names the first missing or mistyped key.
  static DrawingDto fromJson(const base::Json& json);
  // The records of the list under `key` of the payload, in order; none for no payload or no list.
  static std::vector<DrawingDto> listIn(const base::Json* payload, std::string_view key);
  // "id", "kind", "points", "style" always ("fill" only when true, "areaWidth" when set), then "visibility",
  // "text" and "authorId" when set. A number that is not finite is an ArgumentError.
  base::Json toJson() const;

  const std::string& id() const { return _id; }
  // The kind's wire name ("LINE_AREA") or any other text a peer sent.
  const std::string& kind() const { return _kind; }
  // x and y alternating, world units.
  const std::vector<double>& points() const { return _points; }
  // "#" and six hexadecimal digits, as sent.
  const std::string& color() const { return _color; }
  double width() const { return _width; }
  const std::optional<std::string>& authorId() const { return _authorId; }
  // "EVERYONE", "GMS" or any other text a peer sent.
  const std::optional<std::string>& visibility() const { return _visibility; }
  bool fill() const { return _fill; }
  const std::optional<double>& areaWidth() const { return _areaWidth; }
  const std::optional<std::string>& text() const { return _text; }

 private:
  std::string _id;
  std::string _kind;
  std::vector<double> _points;
  std::string _color;
  double _width;
  std::optional<std::string> _authorId;
  std::optional<std::string> _visibility;
  bool _fill;
  std::optional<double> _areaWidth;
  std::optional<std::string> _text;
};

}  // namespace protocol
