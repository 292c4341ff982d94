#pragma once
// Drawings between the table (`Drawing` and the drawing edits) and the realtime session: records, the
// DRAWING_CREATE, DRAWING_UPDATE, DRAWING_DELETE and DRAWING_CLEAR commands and the DRAWING_CREATED,
// DRAWING_UPDATED, DRAWING_DELETED and DRAWING_CLEARED events. Stateless.
//
//   send(DrawingWire::command(DrawingAdd({drawing})));
//   if (auto edit = DrawingWire::edit(event)) drawings = edit->applyTo(drawings);
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tabletop_core/drawing.h"
#include "tabletop_core/drawing_edit.h"
#include "vtt_protocol/drawing_dto.h"
#include "vtt_protocol/envelope.h"

namespace protocol {

class DrawingWire final {
 public:
  DrawingWire() = delete;

  using EditPtr = std::shared_ptr<const tabletop::DrawingEdit>;

  // An unknown kind, or points that do not fit the kind (a note needs its text and 1 point, a polygon 3 to
  // 200, a line area its width and 2, the other shapes 2), read as freehand. Fill is kept only for kinds
  // that fill, the text only for a note, the area width only for a line area; visibility "GMS" is the GMs',
  // anything else everyone's. Throws `colorOf`'s base::FormatError and the drawing constructor's
  // base::ArgumentError (a freehand line without points, a width that is not above 0, ...).
  static tabletop::Drawing toDrawing(const DrawingDto& record);
  // Visibility "GMS" for the GMs, none for everyone.
  static DrawingDto toDto(const tabletop::Drawing& drawing);

  // "#" and six hexadecimal digits of either case, opaque; anything else is a base::FormatError
  // "Not a colour: " with the text.
  static std::uint32_t colorOf(std::string_view text);
  // "#" and the low 24 bits in six lower-case digits; the alpha is dropped.
  static std::string hexOf(std::uint32_t color);

  // DRAWING_CREATE {"drawings"} without authors, DRAWING_UPDATE {"drawings"} without authors and kinds and
  // with "visibility" always, DRAWING_DELETE {"ids"} or DRAWING_CLEAR {}. An update's removed ids are not
  // sent. Throws base::ArgumentError for a number that is not finite.
  static WireCommand command(const tabletop::DrawingEdit& edit);
  // The edit of a DRAWING_CREATED, DRAWING_UPDATED (removing the ids of "before" that "drawings" lacks),
  // DRAWING_DELETED or DRAWING_CLEARED event; null for every other type.
  static EditPtr edit(const Envelope& envelope);
};

}  // namespace protocol
