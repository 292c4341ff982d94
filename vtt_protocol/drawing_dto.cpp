/*
 * Converts drawings between their JSON record and a flat value object. Reading checks the kind
 * before anything else, then unpacks the nested style next to the top-level keys; writing builds
 * the style again and adds optional keys only when they hold something. Lists go through the same
 * single-record reader.
 */
#include "vtt_protocol/drawing_dto.h"

#include "base/errors.h"
#include "base/json_list.h"
#include "base/json_read.h"
#include "vtt_protocol/number_list.h"

namespace protocol {

DrawingDto::DrawingDto(std::string id, std::string kind, std::vector<double> points, std::string color, double width,
                       std::optional<std::string> authorId, std::optional<std::string> visibility, bool fill,
                       std::optional<double> areaWidth, std::optional<std::string> text)
    : _id(std::move(id)),
      _kind(std::move(kind)),
      _points(std::move(points)),
      _color(std::move(color)),
      _width(width),
      _authorId(std::move(authorId)),
      _visibility(std::move(visibility)),
      _fill(fill),
      _areaWidth(areaWidth),
      _text(std::move(text)) {}

DrawingDto DrawingDto::fromJson(const base::Json& json) {
  const auto kind = json.is_object() ? json.find("kind") : json.end();
  if (!json.is_object() || kind == json.end() || !kind->is_string()) {
    throw base::FormatError("Not a drawing: " + base::jsonPreview(json));
  }
  const base::Json& style = base::readObject(json, "style");
  // Each value is read into a local first because C++ leaves the evaluation order of call
  // arguments open. With several bad keys, the one reported is then always the first in this
  // sequence.
  auto id = base::readString(json, "id");
  auto points = base::readRequiredList(json, "points", base::asDouble);
  auto color = base::readString(style, "color");
  const double width = base::readDouble(style, "width");
  auto authorId = base::readOptionalString(json, "authorId");
  auto visibility = base::readOptionalString(json, "visibility");
  const bool fill = base::readOptionalBool(style, "fill").value_or(false);
  auto text = base::readOptionalString(json, "text");
  const auto areaWidth = base::readOptionalDouble(style, "areaWidth");
  return DrawingDto(std::move(id), kind->get<std::string>(), std::move(points), std::move(color), width,
                    std::move(authorId), std::move(visibility), fill, areaWidth, std::move(text));
}

std::vector<DrawingDto> DrawingDto::listIn(const base::Json* payload, std::string_view key) {
  if (!payload) return {};
  return base::readRecords(*payload, key, fromJson);
}

base::Json DrawingDto::toJson() const {
  // jsonNumber and numberList are given the key name along with the number, so a value that cannot
  // be written is reported under it.
  base::Json style{{"color", _color}, {"width", base::jsonNumber(_width, "width")}};
  // A fill of false is left out and reads back as false, so an input with "fill": false loses the
  // key but not the meaning.
  if (_fill) style["fill"] = true;
  if (_areaWidth) style["areaWidth"] = base::jsonNumber(*_areaWidth, "areaWidth");
  base::Json json{{"id", _id}, {"kind", _kind}, {"points", numberList(_points, "points")}, {"style", std::move(style)}};
  if (_visibility) json["visibility"] = *_visibility;
  if (_text) json["text"] = *_text;
  if (_authorId) json["authorId"] = *_authorId;
  return json;
}

}  // namespace protocol
