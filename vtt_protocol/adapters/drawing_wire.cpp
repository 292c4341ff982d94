#include "vtt_protocol/adapters/drawing_wire.h"

#include <cctype>
#include <unordered_set>
#include <vector>

#include "base/errors.h"
#include "base/json_read.h"
#include "vtt_protocol/adapters/flat_points.h"
#include "vtt_protocol/adapters/light_wire.h"

namespace protocol {

namespace {

using tabletop::Drawing;
using tabletop::DrawingKind;

// The kind a record can be built as: its own when its points (and text or width) fit, else freehand.
DrawingKind fittingKind(const std::optional<DrawingKind>& kind, std::size_t points, const DrawingDto& record) {
  if (!kind) return DrawingKind::freehand;
  switch (*kind) {
    case DrawingKind::freehand:
      return DrawingKind::freehand;
    case DrawingKind::text:
      return record.text() && points == 1 ? DrawingKind::text : DrawingKind::freehand;
    case DrawingKind::polygon:
      return points >= 3 && points <= 200 ? DrawingKind::polygon : DrawingKind::freehand;
    case DrawingKind::lineArea:
      return record.areaWidth() && points == 2 ? DrawingKind::lineArea : DrawingKind::freehand;
    default:
      return points == 2 ? *kind : DrawingKind::freehand;
  }
}

std::vector<Drawing> drawingsOf(const base::Json* payload, std::string_view key) {
  std::vector<Drawing> drawings;
  for (const DrawingDto& record : DrawingDto::listIn(payload, key)) drawings.push_back(DrawingWire::toDrawing(record));
  return drawings;
}

}  // namespace

Drawing DrawingWire::toDrawing(const DrawingDto& record) {
  std::vector<tabletop::WorldPoint> points = pairedPoints(record.points());
  const DrawingKind kind = fittingKind(tabletop::drawingKindFromWire(record.kind()), points.size(), record);
  const std::uint32_t color = colorOf(record.color());
  const auto visibility =
      record.visibility() == "GMS" ? tabletop::DrawingVisibility::gms : tabletop::DrawingVisibility::everyone;
  return Drawing(record.id(), kind, std::move(points), color, record.width(), record.authorId(), visibility,
                 {.fill = record.fill() && tabletop::fills(kind),
                  .text = kind == DrawingKind::text ? record.text() : std::nullopt,
                  .areaWidth = kind == DrawingKind::lineArea ? record.areaWidth() : std::nullopt});
}

DrawingDto DrawingWire::toDto(const Drawing& drawing) {
  return DrawingDto(
      drawing.id(), tabletop::wire(drawing.kind()), flattenedPoints(drawing.points()), hexOf(drawing.color()),
      drawing.width(), drawing.authorId(),
      drawing.visibility() == tabletop::DrawingVisibility::gms ? std::optional<std::string>("GMS") : std::nullopt,
      drawing.fill(), drawing.areaWidth(), drawing.text());
}

// The same texts as light colours, read strictly and written in lower case.
std::uint32_t DrawingWire::colorOf(std::string_view text) {
  if (const auto color = LightWire::colorFrom(text)) return *color;
  throw base::FormatError("Not a colour: " + std::string(text));
}

std::string DrawingWire::hexOf(std::uint32_t color) {
  std::string text = *LightWire::colorTo(color);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

WireCommand DrawingWire::command(const tabletop::DrawingEdit& edit) {
  if (const auto* add = dynamic_cast<const tabletop::DrawingAdd*>(&edit)) {
    base::Json drawings = base::Json::array();
    for (const Drawing& drawing : add->drawings()) {
      base::Json record = toDto(drawing).toJson();
      record.erase("authorId");
      drawings.push_back(std::move(record));
    }
    return {"DRAWING_CREATE", base::Json{{"drawings", std::move(drawings)}}};
  }
  if (const auto* update = dynamic_cast<const tabletop::DrawingUpdate*>(&edit)) {
    base::Json drawings = base::Json::array();
    for (const Drawing& drawing : update->drawings()) {
      const DrawingDto dto = toDto(drawing);
      // Visibility always, so that a drawing made visible to everyone again says so.
      base::Json record = DrawingDto(dto.id(), dto.kind(), dto.points(), dto.color(), dto.width(), std::nullopt,
                                     dto.visibility().value_or("EVERYONE"), dto.fill(), dto.areaWidth(), dto.text())
                              .toJson();
      record.erase("kind");
      drawings.push_back(std::move(record));
    }
    return {"DRAWING_UPDATE", base::Json{{"drawings", std::move(drawings)}}};
  }
  if (const auto* remove = dynamic_cast<const tabletop::DrawingRemove*>(&edit)) {
    return {"DRAWING_DELETE", base::Json{{"ids", remove->ids()}}};
  }
  if (dynamic_cast<const tabletop::DrawingClear*>(&edit)) return {"DRAWING_CLEAR", base::Json::object()};
  throw base::ArgumentError("edit", "is not a drawing edit", edit.toString());
}

DrawingWire::EditPtr DrawingWire::edit(const Envelope& envelope) {
  if (!envelope.type()) return nullptr;
  const std::string& type = *envelope.type();
  const base::Json* payload = envelope.payload();
  if (type == "DRAWING_CREATED") return std::make_shared<const tabletop::DrawingAdd>(drawingsOf(payload, "drawings"));
  if (type == "DRAWING_UPDATED") {
    std::vector<Drawing> drawings = drawingsOf(payload, "drawings");
    std::unordered_set<std::string> kept;
    for (const Drawing& drawing : drawings) kept.insert(drawing.id());
    std::vector<std::string> removed;
    for (const DrawingDto& before : DrawingDto::listIn(payload, "before")) {
      if (!kept.contains(before.id())) removed.push_back(before.id());
    }
    return std::make_shared<const tabletop::DrawingUpdate>(std::move(drawings), std::move(removed));
  }
  if (type == "DRAWING_DELETED") {
    return std::make_shared<const tabletop::DrawingRemove>(payload ? base::readStrings(*payload, "ids")
                                                                   : std::vector<std::string>());
  }
  if (type == "DRAWING_CLEARED") return std::make_shared<const tabletop::DrawingClear>();
  return nullptr;
}

}  // namespace protocol
